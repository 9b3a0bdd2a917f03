# The showcase page in tmux: every glyph and attribute in 16 colours and in
# true colour, blink off, no colours, the cursor, and the main screen after
# exit with the transcript and the held-back standard error.
source "$(dirname "$0")/tmux_lib.sh"

cases=(
    # environment | showcase options | checker mode
    "COLORTERM= LANG=C.UTF-8||16"
    "COLORTERM=truecolor LANG=C.UTF-8|palette|truecolor"
    "COLORTERM=24bit LC_ALL=C.UTF-8 LANG=C|bright|truecolor"
    "COLORTERM= LANG=C.UTF-8|bright palette|16"
    "COLORTERM=truecolor NO_COLOR=1 LANG=C.UTF-8||none"
)
for c in "${cases[@]}"; do
    IFS='|' read -r vars options mode <<<"$c"
    # shellcheck disable=SC2086
    run $vars -- $options
    expectScreen screen "$mode" $options
    expectPane '#{alternate_on}' 1 "$c: the alternate screen while running"
    expectPane '#{cursor_x},#{cursor_y},#{cursor_flag}' 39,21,1 "$c: the cursor at its cell"
    finishRun
    expectPane '#{alternate_on}' 0 "$c: the main screen after exit"
    expectPane '#{cursor_flag}' 1 "$c: the cursor shown after exit"
    [ "$(cat "$work/status")" = 1 ] || fail "$c: exit status $(cat "$work/status")"
    capture -S - | "$check" transcript "$mode" $options >/dev/null || {
        capture -S - | "$check" transcript "$mode" $options
        fail "$c: the transcript"
    }
    text | grep -q '^showcase: this line was held back' || fail "$c: the held standard error"
    # The held line comes after the transcript: it was not written over the page.
    [ "$(text | grep -n 'held back' | cut -d: -f1)" -gt 24 ] || fail "$c: standard error written early"
done

run COLORTERM= LANG=C.UTF-8 -- hidecursor
expectScreen screen 16
expectPane '#{cursor_flag}' 0 "shape 3, 0 hides the cursor"
finishRun
expectPane '#{cursor_flag}' 1 "the cursor shown after exit"
# A resize redraws: a smaller terminal shows what fits (the cursor, off it,
# hidden), a larger one the page and blanks beyond.
run COLORTERM= LANG=C.UTF-8 --
expectScreen screen 16
tmux -L "$sock" resize-window -t t -x 60 -y 20
expectScreen screen=60x20 16
expectPane '#{cursor_flag}' 0 "the cursor hidden when its cell is off the terminal"
tmux -L "$sock" resize-window -t t -x 100 -y 30
expectScreen screen=100x30 16
expectPane '#{cursor_x},#{cursor_y},#{cursor_flag}' 39,21,1 "the cursor back at its cell"
finishRun
echo "page: all cases passed"
