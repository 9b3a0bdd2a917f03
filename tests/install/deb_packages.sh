#!/usr/bin/env bash
# cpack -G DEB of this build: the packages dvpack and libdvconsole-dev with
# their contents, dependencies and descriptions, and the program extracted
# into a scratch root tells the project's version. Usage: deb_packages.sh BUILD VERSION
set -euo pipefail
build=$1 version=$2
out=$(mktemp -d "${TMPDIR:-/tmp}/dvpack-deb.XXXXXX")
trap 'rm -rf "$out"' EXIT
(cd "$out" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" > cpack.log) || { cat "$out/cpack.log"; exit 1; }

status=0
fail() { echo "$*"; status=1; }
contents() { dpkg-deb -c "$1" | awk '{ print $6 }' | sed 's|^\./||'; }
# expectFiles DEB FILE...: each file is in the package.
expectFiles() {
    local deb=$1 file
    shift
    for file in "$@"; do
        contents "$deb" | grep -qx "$file" || fail "$(basename "$deb") lacks $file"
    done
}
# expectField DEB FIELD PATTERN: the control field matches the extended regular expression.
expectField() {
    dpkg-deb -f "$1" "$2" | grep -qE "$3" || fail "$(basename "$1") $2: $(dpkg-deb -f "$1" "$2")"
}

program=$(echo "$out"/dvpack_"$version"_*.deb)
library=$(echo "$out"/libdvconsole-dev_"$version"_*.deb)
for deb in "$program" "$library"; do
    [ -f "$deb" ] || { echo "not made: $deb"; ls "$out"; exit 1; }
    echo "$(basename "$deb"):"
    contents "$deb" | grep -v '/$'
done

expectFiles "$program" usr/bin/dvpack usr/share/man/man1/dvpack.1 usr/share/doc/dvpack/README.md \
    usr/share/doc/dvpack/doc/{README,durability,terminal,console-library}.md
contents "$program" | grep -qE '^usr/(include|lib)/' && fail "dvpack holds library files"
expectField "$program" Package '^dvpack$'
expectField "$program" Depends 'libstdc\+\+6'
expectField "$program" Description 'packs the player file'

expectFiles "$library" usr/include/dvconsole/window/window.h usr/include/dvconsole/console/screen.h \
    usr/include/dvconsole/platform/display/display.h usr/include/dvconsole/platform/pc/machine.h \
    usr/include/dvconsole/console/extras/text.h usr/lib/cmake/DvConsole/DvConsoleConfig.cmake \
    usr/lib/libdvconsole_window.a usr/lib/libdvconsole_console.a usr/lib/libdvconsole_pc.a
contents "$library" | grep -qE '^usr/(bin|share/man)/' && fail "libdvconsole-dev holds the program"
expectField "$library" Package '^libdvconsole-dev$'
expectField "$library" Depends 'libstdc\+\+'
expectField "$library" Description 'console'

dpkg -x "$program" "$out/root"
answer=$("$out/root/usr/bin/dvpack" --version | head -n 1)
[ "$answer" = "dvpack $version" ] || fail "dvpack --version from the package: $answer"
exit $status
