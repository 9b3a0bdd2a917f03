#!/usr/bin/env bash
# Draws the pictures in doc/pictures/ from the programs' own frames, recorded
# on the virtual clock (DVPACK_DISPLAY=record), so they are the same on every
# machine: dvpack's status window mid-run, the screen a -130 failure leaves,
# dvtour's menu, the menu and the window on other terminals (LANG=C,
# NO_COLOR, 60 x 20), and a whole run as an animated SVG and an asciicast.
#
# Usage: scripts/pictures.sh [--check] [--out DIR] [--build DIR] [--keep DIR]
#   --check      draws into a scratch folder instead, and fails when any
#                picture in doc/pictures/ differs from it
#   --out DIR    draws into DIR instead
#   --build DIR  takes the programs from that build; otherwise build/ is built
#   --keep DIR   leaves the recordings, and the games as they were before
#                the runs (*.before), in DIR
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
check=false
out=
build=
keep=
while [ $# -gt 0 ]; do
    case $1 in
    --check) check=true ;;
    --out) out=$(realpath "$2"); shift ;;
    --build) build=$(realpath "$2"); shift ;;
    --keep) keep=$(realpath "$2"); shift ;;
    *) echo "usage: scripts/pictures.sh [--check] [--out DIR] [--build DIR] [--keep DIR]" >&2; exit 2 ;;
    esac
    shift
done

if [ -z "$build" ]; then
    source "$root/scripts/lib/install.sh"
    installMissing cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev libtinfo-dev
    build="$root/build"
    [ -e "$build/CMakeCache.txt" ] ||
        cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON
    cmake --build "$build" --target dvpack dvtour pictures
fi
dvpack="$build/src/packer/dvpack"
dvtour="$build/examples/dvtour/dvtour"
pictures="$build/tools/pictures/pictures"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
work=${keep:-$scratch/work}
mkdir -p "$work"
pictured="$root/doc/pictures"
if [ -z "$out" ]; then
    out=$pictured
    $check && out="$scratch/pictures"
fi
mkdir -p "$out"

# A player's record: 236 bytes, the name and blanks; a deleted player's
# carries 01h 'X' at bytes 0 and 21.
player() { printf '%-236.236s' "$1"; }
deleted() { printf '\001X%-19.19s\001X%-213.213s' "$1" ""; }

# Twelve players, every third one deleted, mail that moves, a marriage.
packingGame() {
    local names=(Aldric Brannoc Cerys Dunstan Elowen Fenwick Gwendolyn Hale Isolde Jory Kestrel Lorcan) i
    for i in "${!names[@]}"; do
        if [ $((i % 3)) -eq 1 ]; then deleted "${names[$i]}"; else player "${names[$i]}"; fi
    done > PLAYER.DAT
    printf 'Cerys, the council awaits.\r\n' > MAIL2.DAT
    printf '2\r\n' > MARRAGE.DAT
}

# A dropped player's mail is a folder, so the run sets it aside with a -130.
mailFailureGame() {
    { player Aldric; deleted Brannoc; player Cerys; deleted Dunstan; player Elowen; } > PLAYER.DAT
    mkdir MAIL1.DAT
    printf 'kept\r\n' > MAIL1.DAT/LETTER
    printf 'Cerys, the council awaits.\r\n' > MAIL2.DAT
}

# record NAME EXIT-STATUS PROGRAM [MAKE-GAME]: runs the program in a folder
# of its own (made by MAKE-GAME) with keys from standard input; its frames
# go to NAME.rec, its standard error to NAME.err.
record() {
    local name=$1 expected=$2 program=$3 makeGame=${4:-true} status=0
    rm -rf "$work/$name.before"
    mkdir "$work/$name.before"
    (cd "$work/$name.before" && "$makeGame")
    cp -a "$work/$name.before" "$work/$name.game"
    (cd "$work/$name.game" && env -i PATH=/usr/bin:/bin DVPACK_CLOCK=virtual DVPACK_DISPLAY=record "$program") \
        > "$work/$name.rec" 2> "$work/$name.err" || status=$?
    # The summary line names the data directory: shown as a sysop's game
    # would be, not as this scratch folder, so the pictures stay the same.
    sed -i "s|$work/$name.game|/srv/game|g" "$work/$name.err"
    rm -rf "$work/$name.game"
    if [ "$status" != "$expected" ]; then
        echo "pictures: $name ended with exit status $status, not $expected:" >&2
        cat "$work/$name.err" >&2
        exit 1
    fi
}

record run 1 "$dvpack" packingGame < /dev/null
record mail 1 "$dvpack" mailFailureGame < /dev/null
printf '\033' | record tour 0 "$dvtour"

# draw [VAR=VALUE...] -- ARGUMENTS...: the pictures program on a UTF-8
# xterm of 16 colours, with the settings given.
draw() {
    local settings=()
    while [ "$1" != -- ]; do settings+=("$1"); shift; done
    shift
    env -i TERM=xterm-256color LANG=C.UTF-8 "${settings[@]}" "$pictures" "$@"
}
window='showing:Writing Record'
menu='showing:8  Region slides and rotations'
draw -- page "$work/run.rec" "$window" "$out/status-window.svg"
draw -- page "$work/mail.rec" last "$out/mail-failure.svg"
draw -- page "$work/tour.rec" "$menu" "$out/dvtour-menu.svg"
draw LANG=C -- terminal "$work/tour.rec" "$menu" 80x25 "$out/terminal-lang-c.svg"
draw NO_COLOR=1 -- terminal "$work/tour.rec" "$menu" 80x25 "$out/terminal-no-color.svg"
draw -- terminal "$work/run.rec" "$window" 60x20 "$out/terminal-60x20.svg"
draw -- animation "$work/run.rec" "$work/run.err" "$out/dvpack-run.svg"
draw -- cast "$work/run.rec" "$work/run.err" "$out/dvpack-run.cast"

$check || exit 0
stale=()
for drawn in "$out"/*; do
    cmp -s "$drawn" "$pictured/$(basename "$drawn")" || stale+=("doc/pictures/$(basename "$drawn")")
done
for kept in "$pictured"/*; do
    [ "$(basename "$kept")" = README.md ] || [ -e "$out/$(basename "$kept")" ] || stale+=("doc/pictures/$(basename "$kept") (no longer drawn)")
done
if [ ${#stale[@]} -gt 0 ]; then
    printf 'pictures: not what scripts/pictures.sh draws now: %s\n' "${stale[@]}" >&2
    echo "pictures: run scripts/pictures.sh and commit the pictures with the change" >&2
    exit 1
fi
echo "pictures: all $(ls "$out" | wc -l) pictures are current"
