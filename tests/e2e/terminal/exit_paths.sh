# The terminal handed back on a fatal signal, and a hang-up that leaves the
# program running to its end.
source "$(dirname "$0")/tmux_lib.sh"

for sig in TERM INT SEGV; do
    run COLORTERM= LANG=C.UTF-8 -- hidecursor
    expectScreen screen 16
    await "the pid file" exists pid
    kill -s "$sig" "$(cat "$work/pid")"
    await "the program's death" exists status
    expected=$((128 + $(kill -l "$sig")))
    [ "$(cat "$work/status")" = "$expected" ] || fail "SIG$sig: status $(cat "$work/status"), expected $expected"
    expectPane '#{alternate_on}' 0 "SIG$sig: the main screen back"
    expectPane '#{cursor_flag}' 1 "SIG$sig: the cursor shown"
    text | grep -q '^showcase: this line was held back' || fail "SIG$sig: the held standard error"
    ! exists finished || fail "SIG$sig: the program ran on"
done

run COLORTERM= LANG=C.UTF-8 --
expectScreen screen 16
await "the pid file" exists pid
pid=$(cat "$work/pid")
tmux -L "$sock" kill-server
sleep 0.2
kill -0 "$pid" 2>/dev/null || fail "the hang-up ended the program"
touch "$work/go"
await "the program to finish" exists finished
await "the program's exit" sh -c "! kill -0 $pid"
echo "exit paths: all cases passed"
