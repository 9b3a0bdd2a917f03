#!/usr/bin/env bash
# dvpack typed at an interactive shell in an 80 x 25 tmux pane, on the real
# clock: Ctrl-C ends the run at once with the data directory as it was or as
# packed, never in between; Ctrl-Z hands the terminal back to the shell, and
# `fg` takes it again, redraws the page and the run completes. Usage:
# tmux_signal_keys.sh DVPACK
source "$(dirname "$0")/../terminal/tmux_lib.sh" "$1" ""
dvpack=$(realpath "$1")
game="$work/game"

# COUNT players, every third one deleted; the packed file is kept aside too.
makeGame() {
    rm -rf "$game" "$work/before" "$work/packed"
    mkdir "$game"
    live() { head -c 236 /dev/zero | tr '\0' "$1"; }
    deleted() { printf '\001X%019d\001X' 0; head -c 213 /dev/zero; }
    local letters=ABCDEFGHIJKLMNOPQRSTUVWXYZ i
    for i in $(seq 0 $(($1 - 1))); do
        if [ $((i % 3)) -eq 1 ]; then deleted; else live "${letters:$((i % 26)):1}"; fi
    done > "$game/PLAYER.DAT"
    for i in $(seq 0 $(($1 - 1))); do
        [ $((i % 3)) -eq 1 ] || live "${letters:$((i % 26)):1}"
    done > "$work/packed"
    cp -a "$game" "$work/before"
}

printf "PS1='ready> '\nunset HISTFILE\n" > "$work/bashrc"
# An interactive shell, so that the run is a job of its own under job control.
startShell() {
    tmux -L "$sock" kill-server 2>/dev/null || true
    sock="$sock-again"
    rm -f "$work/status" "$work/dvpack.pid"
    env -i PATH="$PATH" HOME="$work" TERM=xterm-256color LANG=C.UTF-8 DVPACK_CLOCK=real \
        tmux -L "$sock" -f "$work/tmux.conf" new-session -d -x 80 -y 25 -s t "bash --rcfile $work/bashrc -i"
    await "the shell's prompt" paneShows 'ready>'
    tmux -L "$sock" send-keys -t t "cd '$game' && sh -c 'echo \$\$ > $work/dvpack.pid; exec $dvpack 2> $work/err'" Enter
}

paneShows() { tmux -L "$sock" capture-pane -p -t t | grep -qF -- "$1"; }
row() { tmux -L "$sock" capture-pane -p -N -t t | sed -n "${1}p"; }
recordStatus() { [[ "$(row 10)" == *"[Reading Record..."* || "$(row 10)" == *"[Writing Record..."* ]]; }
running() { kill -0 "$(cat "$work/dvpack.pid")" 2>/dev/null; }
ended() { ! running; }
# The shell's $? for the job that ended, typed at its prompt.
exitStatus() {
    tmux -L "$sock" send-keys -t t "echo \$? > $work/status" Enter
    await "the exit status" exists status
    cat "$work/status"
}

# Ctrl-C in the middle of the record loop: the run stops within a second.
makeGame 300
startShell
await "the record loop's messages" recordStatus
tmux -L "$sock" send-keys -t t C-c
within 1 ended || fail "dvpack ran on after Ctrl-C"
status=$(exitStatus)
[ "$status" = 130 ] || fail "exit status $status after Ctrl-C, expected 130 (SIGINT)"
if cmp -s "$game/PLAYER.DAT" "$work/packed"; then
    [ "$(ls "$game")" = PLAYER.DAT ] || fail "files left beside the packed file: $(ls "$game")"
else
    diff -r "$work/before" "$game" >/dev/null || fail "Ctrl-C left the directory neither as it was nor packed"
fi
expectPane '#{alternate_on}' 0 "the main screen after Ctrl-C"

# Ctrl-Z: the shell has the terminal back, with its own modes; `fg` redraws.
makeGame 24
startShell
await "the record loop's messages" recordStatus
tmux -L "$sock" send-keys -t t C-z
await "the stop" paneShows Stopped
expectPane '#{alternate_on}' 0 "the main screen while stopped"
expectPane '#{cursor_flag}' 1 "the cursor shown while stopped"
running || fail "dvpack ended on Ctrl-Z"
tmux -L "$sock" send-keys -t t "stty -a | grep -o ' -icanon\| icanon' > $work/stty" Enter
await "the shell's terminal settings" exists stty
within 2 test -s "$work/stty" || fail "stty printed nothing"
[ "$(cat "$work/stty")" = " icanon" ] || fail "the terminal was left in raw mode while stopped"
tmux -L "$sock" send-keys -t t fg Enter
await "the page redrawn" paneShows "Dorvane Status"
expectPane '#{alternate_on}' 1 "the alternate screen again after fg"
within 60 ended || fail "dvpack did not complete after fg"
status=$(exitStatus)
[ "$status" = 1 ] || fail "exit status $status after fg, expected 1"
cmp -s "$game/PLAYER.DAT" "$work/packed" || fail "the run continued with fg did not pack the file"
echo "tmux signal keys: passed"
