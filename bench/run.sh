#!/usr/bin/env bash
# Builds dvpack and the benchmarks in build/ and measures them: packing
# against `cp -a && sync` with syncs per move and peak memory, pacing and CPU
# on the real clock, terminal bytes per changed cell, and the waits' CPU.
# --quick: 1,000 records only and one real-clock run. --dir DIR: make the game
# directories in DIR (a folder on the disk to measure; default TMPDIR or /tmp).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
for tool in /usr/bin/time strace findmnt python3; do
    command -v "$tool" >/dev/null || { echo "bench/run.sh needs $tool (Debian: time, strace, util-linux, python3)" >&2; exit 2; }
done
started=$SECONDS
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target dvpack wait_cpu >/dev/null
echo "dvpack $(git rev-parse --short HEAD 2>/dev/null || echo '(no git)'), $(grep -o 'CMAKE_BUILD_TYPE:STRING=.*' build/CMakeCache.txt | cut -d= -f2), Linux $(uname -r), $(nproc) cores"
python3 bench/measure.py "$@" build/src/packer/dvpack
echo
build/bench/wait_cpu
echo
echo "bench/run.sh took $((SECONDS - started)) s"
