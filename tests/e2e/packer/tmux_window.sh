#!/usr/bin/env bash
# dvpack in an 80 x 25 tmux pane on the real clock: the status window opens
# on rows 8 to 12 with its title, shadow and status messages, and after the
# run the terminal is handed back as it was, with the cursor shown at its
# start. Standard error goes to a file, for the summary line. Usage:
# tmux_window.sh DVPACK
source "$(dirname "$0")/../terminal/tmux_lib.sh" "$1" ""
dvpack=$(realpath "$1")

# A game directory of 12 players, every third one deleted: a run of about four seconds.
game="$work/game"
makeGame() {
    rm -rf "$game"
    mkdir "$game"
    live() { head -c 236 /dev/zero | tr '\0' "$1"; }
    deleted() { printf '\001X%019d\001X' 0; head -c 213 /dev/zero; }
    local letters=ABCDEFGHIJKL i
    for i in $(seq 0 11); do
        if [ $((i % 3)) -eq 1 ]; then deleted; else live "${letters:$i:1}"; fi
    done > "$game/PLAYER.DAT"
    printf 'for player two\r\n' > "$game/MAIL2.DAT"
    printf '2\r\n' > "$game/MARRAGE.DAT"
}

# A server of its own for each run: one that is still shutting down can make
# a new one on its socket exit at once.
startDvpack() {
    tmux -L "$sock" kill-server 2>/dev/null || true
    sock="$sock-again"
    rm -f "$work/status" "$work/dvpack.pid"
    makeGame
    # dvpack takes over the inner shell, so the pid is its own.
    # The pane's title before the run, to be seen again after it.
    printf 'printf "\\033]2;before the run\\033\\\\\\\\"\ncd "%s" && sh -c '"'"'echo $$ > "%s/dvpack.pid"; exec "%s" 2> "%s/err"'"'"'\necho $? > "%s/status"\nexec sleep 60\n' \
        "$game" "$work" "$dvpack" "$work" "$work" > "$work/run.sh"
    env -i PATH="$PATH" HOME="$work" TERM=xterm-256color LANG=C.UTF-8 \
        tmux -L "$sock" -f "$work/tmux.conf" new-session -d -x 80 -y 25 -s t "sh $work/run.sh"
}

expectPacked() {
    [ "$(stat -c %s "$game/PLAYER.DAT")" = $((8 * 236)) ] || fail "PLAYER.DAT not packed ($1)"
    [ "$(cat "$game/MAIL1.DAT")" = $'for player two\r' ] || fail "the mail did not follow its player ($1)"
    [ "$(cat "$game/MARRAGE.DAT")" = $'1\r' ] || fail "the marriage did not follow its player ($1)"
}

startDvpack

row() { tmux -L "$sock" capture-pane -p -N -t t | sed -n "${1}p"; }
colourRow() { tmux -L "$sock" capture-pane -p -e -N -t t | sed -n "${1}p"; }
repeat() { local s=""; for _ in $(seq "$2"); do s+=$1; done; printf '%s' "$s"; }

pad=$(repeat ' ' 11)
edge=$(repeat '─' 55)
windowShown() {
    [ "$(row 8)" = "$pad┌$(repeat '─' 18)[ Dorvane Status ]$(repeat '─' 19)┐$(repeat ' ' 12)" ] &&
        [ "$(row 9)" = "$pad│$(repeat ' ' 55)│$(repeat ' ' 12)" ] &&
        [ "$(row 11)" = "$pad│$(repeat ' ' 55)│$(repeat ' ' 12)" ] &&
        [ "$(row 12)" = "$pad└$edge┘$(repeat ' ' 12)" ]
}
# A message with its dots inside the brackets of the status field.
statusShown() { [[ "$(row 10)" =~ ^${pad}│\ \ \[[A-Za-z\ ,]+\.\.\.\ *\]\ \ │\ {12}$ ]]; }
recordStatus() { [[ "$(row 10)" == *"[Reading Record..."* || "$(row 10)" == *"[Writing Record..."* ]]; }

await "the status window" windowShown
await "a status message" statusShown
await "the record loop's messages" recordStatus
titleShowsProgress() { [[ "$(pane '#{pane_title}')" =~ ^dvpack:\ record\ ([1-9]|1[0-2])\ of\ 12$ ]]; }
await "the run's progress in the pane's title" titleShowsProgress
expectPane '#{alternate_on}' 1 "the page shown on the alternate screen"
expectPane '#{cursor_flag}' 0 "the cursor hidden while the window is open"

# The shadow recolours what lies beneath it dark grey: two columns right of
# the window on rows 9 to 12, and row 13 from column 14 to 70.
esc=$'\e'
for r in 9 10 11 12; do
    [[ "$(colourRow "$r")" =~ "${esc}[90m"("${esc}[40m")?"  " ]] || fail "no shadow right of row $r"
done
[[ "$(colourRow 13)" =~ ^$(repeat ' ' 13)"${esc}[90m"$(repeat ' ' 57) ]] || fail "no shadow on row 13"
# The title's brackets and name in their colours on the blue edge.
[[ "$(colourRow 8)" == *"${esc}[30m[${esc}[97m Dorvane Status ${esc}[94m]"* ]] || fail "the title's colours"

within 30 exists status || fail "dvpack did not end"
[ "$(cat "$work/status")" = 1 ] || fail "exit status $(cat "$work/status"), expected 1"
expectPane '#{alternate_on}' 0 "the main screen after the run"
expectPane '#{pane_title}' "before the run" "the pane's title put back after the run"
expectPane '#{cursor_flag}' 1 "the cursor shown after the run"
expectPane '#{cursor_x},#{cursor_y}' 0,0 "the cursor back at its start"
[ -z "$(tmux -L "$sock" capture-pane -p -t t | tr -d ' \n')" ] || fail "the screen was left changed"

expectPacked "a run left alone"
summary="dvpack: $(realpath "$game")/PLAYER.DAT: 12 records, 8 kept, 4 dropped; 1 mail file moved, 0 deleted, 0 set aside; MARRAGE.DAT 2 -> 1"
[ "$(cat "$work/err")" = "$summary" ] || fail "standard error: $(cat "$work/err")"

# Once the window is shown, a hang-up (a dropped connection often sends two)
# only lets the terminal go: the run goes on to its end.
startDvpack
await "the status window" windowShown
run=$(cat "$work/dvpack.pid")
kill -HUP "$run"
kill -HUP "$run"
within 30 exists status || fail "dvpack did not end after the hang-ups"
[ "$(cat "$work/status")" = 1 ] || fail "exit status $(cat "$work/status") after the hang-ups, expected 1"
expectPacked "two hang-ups"
echo "tmux window: passed"
