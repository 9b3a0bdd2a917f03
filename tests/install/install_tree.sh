#!/usr/bin/env bash
# cmake --install --strip into a fresh prefix: the program, stripped, with its
# manual page, README, documents, licence and systemd units, the console
# library's archives, headers, CMake package and pkg-config file, nothing of
# the program's own libraries, and the program tells the project's version.
# Usage: install_tree.sh BUILD VERSION LIBDIR
set -euo pipefail
build=$1 version=$2 libdir=$3
prefix=$(mktemp -d "${TMPDIR:-/tmp}/dvpack-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" --strip > /dev/null

status=0
for file in bin/dvpack share/man/man1/dvpack.1.gz share/doc/dvpack/README.md share/doc/dvpack/LICENSE \
            share/doc/dvpack/doc/{README,durability,terminal,console-library}.md \
            lib/systemd/system/dvpack@.service lib/systemd/system/dvpack@.timer \
            "$libdir"/libdvconsole_{pc,display,console,extras,window}.a \
            "$libdir"/cmake/DvConsole/DvConsoleConfig.cmake "$libdir"/cmake/DvConsole/DvConsoleConfigVersion.cmake \
            "$libdir"/pkgconfig/dvconsole.pc \
            include/dvconsole/platform/pc/machine.h include/dvconsole/platform/display/display.h \
            include/dvconsole/console/screen.h include/dvconsole/console/extras/text.h \
            include/dvconsole/window/window.h; do
    [ -f "$prefix/$file" ] || { echo "not installed: $file"; status=1; }
done
display_headers=$(cd "$prefix/include/dvconsole/platform/display" && ls | tr '\n' ' ')
[ "$display_headers" = "capabilities.h display.h signal_keys.h " ] || { echo "display headers installed: $display_headers"; status=1; }
program_own=$(cd "$prefix" && find . -path '*packer*' -o -path '*dos*')
[ -z "$program_own" ] || { echo "the program's own libraries installed:"; echo "$program_own"; status=1; }

# Stripped: no symbol table and no debugging sections left.
sections=$(readelf -S --wide "$prefix/bin/dvpack" | grep -oE '\.(symtab|debug_[a-z]+)' || true)
[ -z "$sections" ] || { echo "bin/dvpack not stripped:" $sections; status=1; }
gzip -t "$prefix/share/man/man1/dvpack.1.gz" || status=1

# All of it read, so the program never writes into a closed pipe.
answer=$("$prefix/bin/dvpack" --version | sed -n 1p)
[ "$answer" = "dvpack $version" ] || { echo "dvpack --version: $answer"; status=1; }
exit $status
