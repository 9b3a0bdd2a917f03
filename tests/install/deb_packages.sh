#!/usr/bin/env bash
# cpack -G DEB of this build: the packages dvpack and libdvconsole-dev with
# their contents, dependencies and descriptions, lintian finds neither an
# error nor a warning in them, and the program extracted into a scratch root
# is stripped and tells the project's version. Skips (77) unless the build is
# configured for /usr, the only prefix the packages are made from.
# Usage: deb_packages.sh BUILD VERSION LIBDIR
set -euo pipefail
# A step that stops the script says which, so a failure is never silent.
trap 'echo "deb_packages.sh: line $LINENO failed: $BASH_COMMAND"' ERR
build=$1 version=$2 libdir=$3
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
[ "$prefix" = /usr ] || { echo "configured for $prefix, not /usr: skipped"; exit 77; }
out=$(mktemp -d "${TMPDIR:-/tmp}/dvpack-deb.XXXXXX")
trap 'rm -rf "$out"' EXIT
(cd "$out" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" > cpack.log) || { cat "$out/cpack.log"; exit 1; }

status=0
fail() { echo "$*"; status=1; }
# Each listing and field is read whole before a grep -q looks at it: a grep
# that stops at its first match would end the writer with SIGPIPE, which
# pipefail takes for a failure.
contents() { dpkg-deb -c "$1" | awk '{ print $6 }' | sed 's|^\./||'; }
# expectFiles DEB FILE...: each file is in the package.
expectFiles() {
    local deb=$1 file listing
    shift
    listing=$(contents "$deb")
    for file in "$@"; do
        grep -qx "$file" <<<"$listing" || fail "$(basename "$deb") lacks $file"
    done
}
# expectField DEB FIELD PATTERN: the control field matches the extended regular expression.
expectField() {
    local value
    value=$(dpkg-deb -f "$1" "$2")
    grep -qE "$3" <<<"$value" || fail "$(basename "$1") $2: $value"
}

program=$(echo "$out"/dvpack_"$version"_*.deb)
library=$(echo "$out"/libdvconsole-dev_"$version"_*.deb)
for deb in "$program" "$library"; do
    [ -f "$deb" ] || { echo "not made: $deb"; ls "$out"; exit 1; }
    echo "$(basename "$deb"):"
    contents "$deb" | grep -v '/$'
done

expectFiles "$program" usr/bin/dvpack usr/share/man/man1/dvpack.1.gz usr/share/doc/dvpack/README.md \
    usr/share/doc/dvpack/doc/{README,durability,terminal,console-library}.md \
    usr/share/doc/dvpack/copyright usr/share/doc/dvpack/changelog.gz \
    usr/lib/systemd/system/dvpack@.service usr/lib/systemd/system/dvpack@.timer
programFiles=$(contents "$program")
libraryFiles=$(grep -v '/$' <<<"$programFiles" | grep -E '^usr/(include|lib)/' | grep -v '^usr/lib/systemd/' || true)
[ -z "$libraryFiles" ] || fail "dvpack holds library files:" $libraryFiles
# The copyright files carry the licence.
grep -q LICENSE <<<"$programFiles" && fail "dvpack holds LICENSE"
expectField "$program" Package '^dvpack$'
expectField "$program" Depends 'libstdc\+\+6'
expectField "$program" Description 'packs the player file'

expectFiles "$library" usr/include/dvconsole/window/window.h usr/include/dvconsole/console/screen.h \
    usr/include/dvconsole/platform/display/display.h usr/include/dvconsole/platform/pc/machine.h \
    usr/include/dvconsole/console/extras/text.h usr/"$libdir"/cmake/DvConsole/DvConsoleConfig.cmake \
    usr/"$libdir"/libdvconsole_window.a usr/"$libdir"/libdvconsole_console.a usr/"$libdir"/libdvconsole_pc.a \
    usr/"$libdir"/pkgconfig/dvconsole.pc usr/share/doc/libdvconsole-dev/copyright \
    usr/share/doc/libdvconsole-dev/changelog.gz
grep -qE '^usr/(bin|share/man)/' <<<"$(contents "$library")" && fail "libdvconsole-dev holds the program"
expectField "$library" Package '^libdvconsole-dev$'
# What the installed targets link beyond the archives.
expectField "$library" Depends 'libncurses-dev'
expectField "$library" Depends 'libstdc\+\+'
expectField "$library" Description 'console'

# Informational lines stay; an error or a warning fails.
lintian --display-info --fail-on error,warning "$program" "$library" || fail "lintian: see above"

dpkg -x "$program" "$out/root"
sections=$(readelf -S --wide "$out/root/usr/bin/dvpack" | grep -oE '\.(symtab|debug_[a-z]+)' || true)
[ -z "$sections" ] || fail "usr/bin/dvpack not stripped:" $sections
# All of it read, so the program never writes into a closed pipe.
answer=$("$out/root/usr/bin/dvpack" --version | sed -n 1p)
[ "$answer" = "dvpack $version" ] || fail "dvpack --version from the package: $answer"
exit $status
