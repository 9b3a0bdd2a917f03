# dvtour in an 80 x 25 pane of a private tmux server, in a UTF-8 true-colour
# terminal: the line editor's keys and modes on its row, then one pass over
# every other screen, and the terminal handed back after Escape in the menu.
# Usage: tour.sh DVTOUR
set -euo pipefail

dvtour=$1
work=$(mktemp -d)
sockBase="dvtour-test-$$-$RANDOM"
sock=$sockBase
cleanUp() {
    tmux -L "$sock" kill-server 2>/dev/null || true
    rm -rf "$work"
}
trap cleanUp EXIT
printf 'set -g remain-on-exit on\nset -g status off\n' > "$work/tmux.conf"

fail() {
    echo "FAIL: $*" >&2
    echo "--- the pane:" >&2
    tmux -L "$sock" capture-pane -p -t t >&2 || true
    exit 1
}

# A server of its own for each start: one that is still shutting down can
# make a new one on its socket exit at once.
newServer() {
    tmux -L "$sock" kill-server 2>/dev/null || true
    starts=$((${starts:-0} + 1))
    sock="$sockBase-$starts"
}

# start CLOCK [VAR=VALUE...]: a fresh 80 x 25 session (COLUMNS x LINES when
# given) running the tour with those settings (TERM too, which tmux sets for
# its panes); its exit status lands in $work/status, its pid in $work/pid.
start() {
    local clock=$1
    shift
    newServer
    rm -f "$work/status" "$work/pid"
    printf 'env %s sh -c '"'"'echo $$ > "%s/pid"; exec "%s"'"'"'\necho $? > "%s/status"\nexec sleep 60\n' \
        "$*" "$work" "$dvtour" "$work" > "$work/run.sh"
    env -i PATH="$PATH" HOME="$work" TERM=xterm-256color COLORTERM=truecolor LANG=C.UTF-8 DVPACK_CLOCK="$clock" \
        tmux -L "$sock" -f "$work/tmux.conf" new-session -d -x "${COLUMNS:-80}" -y "${LINES:-25}" -s t "sh $work/run.sh"
}

keys() { tmux -L "$sock" send-keys -t t "$@"; }
typed() { tmux -L "$sock" send-keys -t t -l "$1"; }
row() { tmux -L "$sock" capture-pane -p -t t | sed -n "$1p"; }
colouredRow() { tmux -L "$sock" capture-pane -p -e -t t | sed -n "$1p"; }
pane() { tmux -L "$sock" display -p -t t "$1"; }

# await DESCRIPTION COMMAND...: polls for 5 seconds, then fails.
await() {
    local what=$1 end=$((SECONDS + 5))
    shift
    until "$@" >/dev/null 2>&1; do
        [ "$SECONDS" -le "$end" ] || fail "timed out waiting for $what"
        sleep 0.02
    done
}
rowIs() { [ "$(row "$1")" = "$2" ]; }
rowHas() { row "$1" | grep -qF -- "$2"; }
colouredRowHas() { colouredRow "$1" | grep -qF -- "$2"; }
paneIs() { [ "$(pane "$1")" = "$2" ]; }
finished() { [ -e "$work/status" ]; }

dots() { printf '·%.0s' $(seq "$1"); }

awaitMenu() { await "the menu" rowHas 16 "8  Region slides and rotations"; }

# endTour [KEY...]: from the menu, Escape (or the keys given) ends the tour,
# which must hand the terminal back. Only in the menu does one Escape end it:
# waiting for the menu after that Escape would race the tour's exit.
endTour() {
    awaitMenu
    keys "${@:-Escape}"
    await "the tour's end" finished
    [ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status")"
    await "the main screen back" paneIs '#{alternate_on}' 0
    await "the cursor shown" paneIs '#{cursor_flag}' 1
}

# The line editor, on the real clock.
start real
awaitMenu
keys 1
await "the editor's field" rowIs 6 "  Text: the quick brown fox$(dots 31)"
rowHas 25 "Esc back to the menu" || fail "the editor's key line: $(row 25)"
typed " jumps"
keys C-Left C-Left
typed "red "
await "the insertion by words" rowIs 6 "  Text: the quick brown red fox jumps$(dots 21)"
await "the cursor after the insertion" paneIs '#{cursor_x},#{cursor_y}' 28,5
keys IC
typed "F"
keys End BSpace Home C-Right
typed "Q"
await "overwriting" rowIs 6 "  Text: the Quick brown red Fox jump$(dots 22)"
keys Enter
await "the accepted text" rowIs 16 '  "the Quick brown red Fox jump"'
keys Escape
endTour

# Every other screen, once, on the virtual clock.
start virtual
awaitMenu
keys 2
await "the question screen" rowHas 25 "Q ask, Enter is yes"
keys q x y
await "a yes" rowIs 10 "  The answer: Yes"
keys w Enter
await "the default no" rowIs 10 "  The answer: No"
keys Escape
awaitMenu
keys Down Enter
await "the prompt screen" rowHas 1 "press-Enter prompt"
keys p
await "the built-in prompt" rowIs 9 "         Press [ENTER] to continue..."
keys Enter
await "the prompt erased" rowIs 9 ""
rowIs 12 "  The prompt took key code 13 and erased itself." || fail "the prompt's key: $(row 12)"
keys Escape
awaitMenu
keys 4
await "the colour bars" rowHas 6 "1  blue"
keys f
await "blue back after the fade" colouredRowHas 6 "38;2;0;0;170m"
keys Escape
awaitMenu
keys 5
await "blinking text" colouredRowHas 9 "[5m"
keys b
await "a bright background" colouredRowHas 9 "48;2;85;85;255m"
rowIs 18 "  Bit 7 now gives bright backgrounds." || fail "the blink note: $(row 18)"
keys Escape
awaitMenu
keys 6
await "the off-screen page shown" rowHas 1 "page composed off screen"
keys w w
# Nothing may show: give the keys a moment to be read before looking.
sleep 0.3
rowIs 8 "" || fail "a line written out of sight shows: $(row 8)"
keys s
await "the page shown with its lines" rowIs 8 "  Line 2, written while the screen showed the page before it."
keys Escape
awaitMenu
keys 7
await "page 0" rowHas 8 "This is video page 0"
keys Space
await "page 1" rowHas 8 "This is video page 1"
keys 3
await "page 3" rowHas 8 "This is video page 3"
keys Escape
awaitMenu
keys 8
await "the region" rowIs 8 "                    ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMN"
keys Right
await "a rotation right" rowIs 8 "                    NABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLM"
keys Tab Left
await "a slide left" rowIs 8 "                    ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLM"
keys Escape
endTour

# Any terminal, any link.
esc=$'\e'
chosenRow() { colouredRow "$1" | grep -qF "${esc}[7m" && colouredRow "$1" | grep -qF "$2"; }

# LANG=C in a UTF-8 terminal: box lines through the line-drawing set, shades
# in ASCII. tmux captures line-drawing cells as their letters between SO and SI.
start virtual LANG=C
awaitMenu
rowIs 7 ".....................lqqqqqqqq[ Console extras ]qqqqqqqqqqk....................." ||
    fail "the frame under LANG=C: $(row 7)"
colouredRowHas 7 $'\016lqqqqqqqq' || fail "the frame not in the line-drawing set: $(colouredRow 7 | od -c | head)"
colouredRowHas 8 $'\016x' || fail "the frame's sides not in the line-drawing set"
rowHas 25 "^v choose" || fail "the arrows under LANG=C: $(row 25)"
endTour

# NO_COLOR: the selection in reverse video. An arrow whose bytes come 300 ms
# apart, as over a slow link, is still an arrow under an ESCDELAY of a minute:
# a loaded host can stretch any gap past a short wait, so the default 100 ms
# is left to the decoder's unit test.
start virtual NO_COLOR=1 ESCDELAY=60000
awaitMenu
await "the selection in reverse" chosenRow 9 "1  Line editor"
keys Escape
sleep 0.3
typed "[B"
await "the slow arrow" chosenRow 10 "2  Yes or no question"
finished && fail "the slow arrow ended the tour"
# A second Escape settles the first at once, where a lone one would wait out
# the minute.
endTour Escape Escape

# Job control as a shell does it: a stop hands the terminal back; bg runs the
# tour on in the background without stopping it again; fg takes the terminal
# again, raw, and redraws the page.
startUnderJobControl() {
    newServer
    rm -f "$work"/{status,pid,stopped,bg,fg,backgrounded}
    cat > "$work/run.sh" <<SCRIPT
set -m
sh -c 'echo \$\$ > "$work/pid"; exec "$dvtour"'
s=\$?
if [ "\$s" = 148 ]; then
    touch "$work/stopped"
    until [ -e "$work/bg" ]; do sleep 0.05; done
    bg >/dev/null
    touch "$work/backgrounded"
    until [ -e "$work/fg" ]; do sleep 0.05; done
    fg >/dev/null
    s=\$?
fi
echo \$s > "$work/status"
exec sleep 60
SCRIPT
    env -i PATH="$PATH" HOME="$work" TERM=xterm-256color COLORTERM=truecolor LANG=C.UTF-8 DVPACK_CLOCK=virtual \
        NO_COLOR=1 tmux -L "$sock" -f "$work/tmux.conf" new-session -d -x 80 -y 25 -s t "bash $work/run.sh"
}
stateOf() { cut -d' ' -f3 "/proc/$1/stat"; }
exists() { [ -e "$work/$1" ]; }

startUnderJobControl
awaitMenu
tour=$(cat "$work/pid")
kill -TSTP "$tour"
await "the shell told of the stop" exists stopped
await "the main screen while stopped" paneIs '#{alternate_on}' 0
await "the cursor shown while stopped" paneIs '#{cursor_flag}' 1
touch "$work/bg"
await "the tour in the background" exists backgrounded
sleep 0.5
[ "$(stateOf "$tour")" != T ] || fail "the tour stopped again in the background"
paneIs '#{alternate_on}' 0 || fail "the tour took the terminal from the background"
touch "$work/fg"
awaitMenu
await "the alternate screen again" paneIs '#{alternate_on}' 1
await "the cursor hidden again" paneIs '#{cursor_flag}' 0
keys Down
await "a key read as a key after fg" chosenRow 10 "2  Yes or no question"
endTour

# A small terminal says what it needs on its last row.
COLUMNS=60 LINES=20 start virtual
await "the small terminal's notice" rowHas 20 " Terminal 60 x 20: needs 80 x 25 "
tmux -L "$sock" resize-window -t t -x 80 -y 25
await "the notice gone" rowHas 25 "Esc end the tour"
rowHas 20 "Terminal" && fail "the notice stays: $(row 20)"
endTour

# After a hang-up no key can come: exit 3, as when piped keys run out.
start virtual
awaitMenu
kill -HUP "$(cat "$work/pid")"
await "the end after the hang-up" finished
[ "$(cat "$work/status")" = 3 ] || fail "exit status $(cat "$work/status") after a hang-up"

# Without a terminal and with no keys piped in it says so.
start virtual TERM=dumb
await "the end without a terminal" finished
[ "$(cat "$work/status")" = 2 ] || fail "exit status $(cat "$work/status") with TERM=dumb"
rowHas 1 "dvtour: needs a terminal" || fail "the message with TERM=dumb: $(row 1)"
echo "dvtour: all checks passed"
