# Every key of the list, sent by tmux one at a time to the showcase reading
# keystrokes, arrives as its BIOS keystroke; what is dropped leaks nothing.
# Then the same decoding from piped standard input with the headless display.
source "$(dirname "$0")/tmux_lib.sh"

# how | what | keystroke: k = a tmux key name, l = literal text, h = hex bytes.
# A dropped input is followed by "x", which must come next.
keys=(
    "k|a|1E61" "k|A|1E41" "k|z|2C7A" "k|1|0231" "k|!|0221" "k|Space|3920" "k|~|297E" "l|é|0082" "l|░|00B0"
    "k|Enter|1C0D" "k|Escape|011B" "k|BSpace|0E08" "k|C-h|0E08" "k|Tab|0F09" "k|BTab|0F00"
    "k|F1|3B00" "k|F2|3C00" "k|F3|3D00" "k|F4|3E00" "k|F5|3F00" "k|F6|4000" "k|F7|4100" "k|F8|4200"
    "k|F9|4300" "k|F10|4400" "k|F11|8500" "k|F12|8600"
    "k|Home|4700" "k|End|4F00" "k|Up|4800" "k|Down|5000" "k|Left|4B00" "k|Right|4D00" "k|PPage|4900"
    "k|NPage|5100" "k|IC|5200" "k|DC|5300" "k|C-Left|7300" "k|C-Right|7400" "k|C-Home|7700" "k|C-End|7500"
    "k|M-1|7800" "k|M-2|7900" "k|M-3|7A00" "k|M-4|7B00" "k|M-5|7C00" "k|M-6|7D00" "k|M-7|7E00"
    "k|M-8|7F00" "k|M-9|8000" "k|M-0|8100" "k|M-a|1E00" "k|M-z|2C00"
    "k|C-a|1E01" "k|C-c|2E03" "k|C-s|1F13" "k|C-q|1011" "k|C-y|1519" "k|C-z|2C1A"
    "h|1b 5b 5b 41|3B00" "h|1b 5b 5b 45|3F00" "h|1b 5b 31 35 3b 32 7e|5800" "h|1b 4f 51|3C00"
    "h|1b 31|7800"
    "l|€|2D78" "h|1b 5b 39 39 7e|2D78" "h|1b 5b 31 3b 35 58|2D78" "h|1b 5b 3c 30 3b 31 3b 31 4d|2D78"
)

run COLORTERM= LANG=C.UTF-8 -- keys "${#keys[@]}"
expectScreen screen 16
lines() { [ -e "$work/keys" ] && wc -l < "$work/keys" || echo 0; }
atLeast() { [ "$(lines)" -ge "$1" ]; }
n=0
for entry in "${keys[@]}"; do
    IFS='|' read -r how what code <<<"$entry"
    case $how in
        k) tmux -L "$sock" send-keys -t t "$what" ;;
        l) tmux -L "$sock" send-keys -t t -l "$what" ;;
        # shellcheck disable=SC2086
        h) tmux -L "$sock" send-keys -t t -H $what ;;
    esac
    [ "$code" != 2D78 ] || tmux -L "$sock" send-keys -t t x
    n=$((n + 1))
    await "the keystroke for $what" atLeast "$n"
    got=$(sed -n "${n}p" "$work/keys")
    [ "$got" = "$code" ] || fail "$how $what: got $got, expected $code"
done
await "the program's exit" exists status
[ "$(lines)" = "${#keys[@]}" ] || fail "more keystrokes than keys: $(tr '\n' ' ' < "$work/keys")"
expectPane '#{alternate_on}' 0 "the main screen after exit"

# Piped keys: decoded the same way; their end makes the next key read end the
# program with code 3.
rm -f "$work/keys"
status=0
printf 'a\033[A\033OP\033[1;5D\033[[A\003\0331\303\251\342\202\254\033[99~\r\033' |
    env -i PATH="$PATH" TERM=xterm "$showcase" "$work" keys 99 > "$work/out" 2> "$work/err" || status=$?
[ "$status" = 3 ] || fail "piped keys: exit status $status, expected 3"
expected="1E61 4800 3B00 7300 3B00 2E03 7800 0082 1C0D 011B"
[ "$(tr '\n' ' ' < "$work/keys" | sed 's/ $//')" = "$expected" ] ||
    fail "piped keys: got $(tr '\n' ' ' < "$work/keys"), expected $expected"
grep -q "waiting for a key that can never come" "$work/err" || fail "piped keys: no message on standard error"
grep -q "1E61 4800 3B00" "$work/out" || fail "piped keys: the transcript lacks the echoed keys"
echo "keys: all cases passed"
