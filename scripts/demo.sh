#!/usr/bin/env bash
# A first look at dvpack: installs what is missing, builds it, makes a sample
# game directory in a temporary folder (players, some of them deleted, their
# mail, a marriage), packs it in this terminal so the status window is seen,
# and lists what changed.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

source scripts/lib/install.sh
installMissing cmake ninja-build g++ libtinfo-dev

cmake -S . -B build-demo -G Ninja -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDVPACK_BENCH=OFF \
    -DBUILD_TESTING=OFF \
    >/dev/null
cmake --build build-demo --target dvpack
dvpack="$root/build-demo/src/packer/dvpack"

game=$(mktemp -d "${TMPDIR:-/tmp}/dvpack-demo.XXXXXX")
cd "$game"

# A player's record: 236 bytes, here the name and blanks. A deleted player's
# record carries 01h 'X' at bytes 0 and 21.
player() { printf '%-236.236s' "$1"; }
deleted() { printf '\001X%-19.19s\001X%-213.213s' "$1" ""; }
{
    player "Aldric the Bold"
    deleted "Brannoc"
    player "Cerys Underhill"
    deleted "Dunstan"
    deleted "Elowen"
    player "Fenwick Marsh"
    player "Gwendolyn Reed"
} > PLAYER.DAT
printf 'From Fenwick: meet me at the well.\r\n' > MAIL0.DAT
printf 'Brannoc, your debts are due.\r\n' > MAIL1.DAT
printf 'Cerys, the council awaits.\r\nBring the map.\r\n' > MAIL2.DAT
printf 'Elowen, farewell.\r\n' > MAIL4.DAT
printf 'Fenwick, your horse is shod.\r\n' > MAIL5.DAT
printf '6\r\n' > MARRAGE.DAT

# The players by slot, the mail files with their first line, and the marriage.
describe() {
    local slot=0 record
    while record=$(dd if=PLAYER.DAT bs=236 skip=$slot count=1 2>/dev/null | tr '\000' ' ') && [ -n "$record" ]; do
        if [ "${record:0:2}" = $'\001X' ] && [ "${record:21:2}" = $'\001X' ]; then
            printf 'slot %d: (deleted: %s)\n' "$slot" "$(echo "${record:2:19}" | sed 's/ *$//')"
        else
            printf 'slot %d: %s\n' "$slot" "$(echo "$record" | sed 's/ *$//')"
        fi
        slot=$((slot + 1))
    done
    for mail in MAIL*.DAT; do
        [ -e "$mail" ] && printf '%s: %s\n' "$mail" "$(head -n 1 "$mail" | tr -d '\r')"
    done
    printf 'MARRAGE.DAT: married player in slot %s\n' "$(tr -d '\r\n' < MARRAGE.DAT)"
}

describe > "$game.before"
echo "Sample game directory: $game"
echo "Packing it with dvpack..."
sleep 1
status=0
"$dvpack" || status=$?
describe > "$game.after"
echo
echo "dvpack ended with exit code $status (1: the run completed)."
echo "What changed (- before, + after):"
diff -u "$game.before" "$game.after" | tail -n +3 || true
rm -f "$game.before" "$game.after"
echo
echo "The directory is left for you to look at: $game"
