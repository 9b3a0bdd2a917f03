#!/usr/bin/env bash
# The project's one test command: installs what is missing, builds a normal and
# a sanitizer build, and runs every test in both.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

source scripts/lib/install.sh
packages=(cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev
          libbenchmark-dev tmux strace libvterm-dev locales libtinfo-dev
          mandoc dpkg-dev file python3 util-linux mount)
installMissing "${packages[@]}"

jobs=$(nproc)

# Normal build: g++, every test.
cmake -S . -B build -G Ninja -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

# Sanitizer build: clang, address and undefined behaviour, with the fuzz
# targets run from a fixed seed for a fixed number of executions. Tests that
# install their own signal handlers, inject system-call faults or install the
# build are labelled nosan.
cmake -S . -B build-san -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
      -DDVPACK_SANITIZE=ON -DDVPACK_BENCH=OFF -DBUILD_TESTING=ON -DDVPACK_FUZZ=ON
cmake --build build-san -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-san --output-on-failure -j "$jobs" -LE nosan
