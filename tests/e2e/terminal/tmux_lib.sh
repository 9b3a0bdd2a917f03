# Sourced by the terminal tests: runs the showcase program in an 80 x 25 pane
# of a private tmux server, which is killed on exit. Usage of the sourcing
# script: SCRIPT SHOWCASE CAPTURE_CHECK.
set -euo pipefail

showcase=$1
check=$2
work=$(mktemp -d)
sockBase="dvpack-test-$$-$RANDOM"
sock="$sockBase-0"
runs=0
# A program left running (a test that failed half-way) is ended with the server.
cleanUp() {
    [ ! -e "$work/pid" ] || kill "$(cat "$work/pid")" 2>/dev/null || true
    tmux -L "$sock" kill-server 2>/dev/null || true
    rm -rf "$work"
}
trap cleanUp EXIT

printf 'set -g remain-on-exit on\nset -g status off\nset -g history-limit 100\n' > "$work/tmux.conf"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# run ENV-ASSIGNMENTS... -- SHOWCASE-OPTIONS...: a fresh session running the
# showcase in a clean environment; its exit status lands in $work/status, and
# the pane lives on so that its modes can be read.
run() {
    local vars=()
    while [ "$1" != "--" ]; do vars+=("$1"); shift; done
    shift
    tmux -L "$sock" kill-server 2>/dev/null || true
    # A server just told to exit may still answer a new session and then die
    # under it: each run gets a server of its own.
    runs=$((runs + 1))
    sock="$sockBase-$runs"
    rm -f "$work"/{go,finished,pid,status,keys}
    printf '"%s" "%s" %s\necho $? > "%s/status"\nexec sleep 60\n' "$showcase" "$work" "$*" "$work" > "$work/run.sh"
    env -i PATH="$PATH" HOME="$work" TERM=xterm-256color "${vars[@]}" \
        tmux -L "$sock" -f "$work/tmux.conf" new-session -d -x 80 -y 25 -s t "sh $work/run.sh"
}

# within SECONDS COMMAND...: polls COMMAND until it succeeds; false when it
# has not by then.
within() {
    local end=$((SECONDS + $1))
    shift
    until "$@" >/dev/null 2>&1; do
        [ "$SECONDS" -le "$end" ] || return 1
        sleep 0.02
    done
}

# await DESCRIPTION COMMAND...: within 5 seconds, or the test fails.
await() {
    local what=$1
    shift
    within 5 "$@" || fail "timed out waiting for $what"
}

pane() { tmux -L "$sock" display -p -t t "$1"; }
capture() { tmux -L "$sock" capture-pane -p -e -N -t t "$@"; }
# The pane's text with its history, without colours.
text() { tmux -L "$sock" capture-pane -p -S - -t t; }
checkScreen() { capture | "$check" "$@"; }
checkTranscript() { capture -S - | "$check" transcript "$@"; }
paneIs() { [ "$(pane "$1")" = "$2" ]; }
exists() { [ -e "$work/$1" ]; }

# expectScreen CHECKER-ARGUMENTS...: waits until the page shows as the
# checker expects it, else prints the checker's findings.
expectScreen() {
    if ! within 5 checkScreen "$@"; then
        checkScreen "$@" || true
        fail "the page is not shown as it should be"
    fi
}

expectPane() {
    local got
    got=$(pane "$1")
    [ "$got" = "$2" ] || fail "$1 is '$got', expected '$2' ($3)"
}

finishRun() {
    touch "$work/go"
    await "the program's exit" exists status
}
