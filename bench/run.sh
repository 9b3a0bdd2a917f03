#!/usr/bin/env bash
# Builds the benchmarks in build/ and runs them on the real clock.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target wait_cpu >/dev/null
build/bench/wait_cpu
