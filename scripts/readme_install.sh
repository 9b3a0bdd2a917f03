#!/usr/bin/env bash
# README's Install commands as a new user types them, in a scratch copy of the
# tree: configured, built and installed as written, only `sudo` left out and
# the install put under a scratch DESTDIR. The documented build gives no
# warning and the installed program runs. Then the same build with its tests,
# built only, at the same optimisation: nothing in the tree warns there either.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/dvpack-readme.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The block of indented lines under "## Install" that installs.
mapfile -t commands < <(awk '
    function flush() {
        if (installs) { printf "%s", block; printed = 1; exit }
        block = ""
    }
    /^## / { flush(); inside = ($0 == "## Install"); next }
    !inside { next }
    /^    / { line = substr($0, 5); block = block line "\n"; if (line ~ /cmake --install/) installs = 1; next }
    NF { flush() }
    END { if (!printed) flush() }' "$root/README.md")
[[ ${commands[0]:-} =~ -B\ ([^ ]+) ]] || { echo "README.md: no commands that install under ## Install"; exit 1; }
build=$work/tree/${BASH_REMATCH[1]}

# The tree as checked out, edits and new files included, without its builds.
mkdir "$work/tree"
git -C "$root" ls-files -z --cached --others --exclude-standard |
    tar -C "$root" --null -T - --ignore-failed-read -cf - | tar -C "$work/tree" -xf -

log=$work/log
for command in "${commands[@]}"; do
    command=${command#sudo }
    echo "+ $command"
    (cd "$work/tree" && DESTDIR="$work/root" bash -c "$command") 2>&1 | tee -a "$log"
done

status=0
if grep -E 'warning:|CMake Warning' "$log"; then
    echo "README's Install commands warn"
    status=1
fi
program=$(find "$work/root" -path '*/bin/dvpack')
[ -n "$program" ] || { echo "README's Install commands installed no bin/dvpack"; exit 1; }
"$program" --version

echo "+ the same build with its tests"
cmake -S "$work/tree" -B "$build" -DBUILD_TESTING=ON > "$log"
cmake --build "$build" >> "$log" 2>&1 || { cat "$log"; exit 1; }
if grep -qE 'warning:|CMake Warning' "$log"; then
    grep -v '^\[[0-9]*/[0-9]*\] ' "$log"
    echo "the tests warn in README's build"
    status=1
fi
exit $status
