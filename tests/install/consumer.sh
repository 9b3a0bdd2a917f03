#!/usr/bin/env bash
# A program of its own against the installed console library: install this
# build into a fresh prefix, configure examples/consumer out of this tree with
# CMAKE_PREFIX_PATH, build it, run it headless on the virtual clock and
# compare its dump. Usage: consumer.sh BUILD CONSUMER_SOURCE EXPECTED_DUMP CXX
set -euo pipefail
build=$1 source=$2 expected=$3 cxx=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/dvpack-consumer.XXXXXX")
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" > /dev/null
cmake -S "$source" -B "$work/build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH="$work/prefix" \
    > "$work/configure.log" || { cat "$work/configure.log"; exit 1; }
cmake --build "$work/build" > "$work/build.log" || { cat "$work/build.log"; exit 1; }
env -i PATH="$PATH" DVPACK_DISPLAY=dump DVPACK_CLOCK=virtual "$work/build/consumer" > "$work/dump"
diff -u "$expected" "$work/dump"
