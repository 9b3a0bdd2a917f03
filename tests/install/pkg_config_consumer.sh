#!/usr/bin/env bash
# The console library through pkg-config: install this build into a fresh
# prefix, compile examples/consumer with nothing but what
# `pkg-config --cflags --libs dvconsole` gives, run it headless on the virtual
# clock and compare its dump. Usage: pkg_config_consumer.sh BUILD VERSION LIBDIR
# CONSUMER_SOURCE EXPECTED_DUMP CXX
set -euo pipefail
build=$1 version=$2 libdir=$3 source=$4 expected=$5 cxx=$6
work=$(mktemp -d "${TMPDIR:-/tmp}/dvpack-pkg-config.XXXXXX")
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" > /dev/null
export PKG_CONFIG_PATH="$work/prefix/$libdir/pkgconfig"

answer=$(pkg-config --modversion dvconsole)
[ "$answer" = "$version" ] || { echo "pkg-config --modversion dvconsole: $answer"; exit 1; }
read -ra flags <<< "$(pkg-config --cflags --libs dvconsole)"
"$cxx" -std=c++20 -o "$work/consumer" "$source/main.cpp" "${flags[@]}"
env -i PATH="$PATH" DVPACK_DISPLAY=dump DVPACK_CLOCK=virtual "$work/consumer" > "$work/dump"
diff -u "$expected" "$work/dump"
