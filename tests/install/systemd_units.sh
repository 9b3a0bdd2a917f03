#!/usr/bin/env bash
# The program's component installed into a scratch root beside a copy of this
# machine's own systemd units, and `systemd-analyze verify` on an instance of
# the service and of the timer there: any message fails, as it would only warn
# of a line systemd ignores. Skips (77) without systemd-analyze.
# Usage: systemd_units.sh BUILD PREFIX
set -euo pipefail
build=$1 prefix=$2
command -v systemd-analyze > /dev/null || { echo "no systemd-analyze: skipped"; exit 77; }
root=$(mktemp -d "${TMPDIR:-/tmp}/dvpack-systemd.XXXXXX")
trap 'rm -rf "$root"' EXIT
# The targets the units start after and are wanted by, and none of ours that
# this machine may have installed.
mkdir -p "$root/usr/lib/systemd/system"
cp -a "$(realpath /usr/lib/systemd/system)/." "$root/usr/lib/systemd/system/"
rm -f "$root"/usr/lib/systemd/system/dvpack@*
DESTDIR=$root cmake --install "$build" --component program > /dev/null

# /srv/game, as systemd-escape --path writes it. The manual page the units
# name is looked up in the scratch root.
status=0
messages=$(MANPATH="$root$prefix/share/man" systemd-analyze verify --root="$root" \
    dvpack@srv-game.service dvpack@srv-game.timer 2>&1) || status=$?
if [ $status -ne 0 ] || [ -n "$messages" ]; then
    printf '%s\n' "$messages"
    echo "systemd-analyze verify: exit status $status"
    exit 1
fi
