#!/usr/bin/env bash
# The project's one test command: installs what is missing, builds README's
# Install commands as written, then a normal and a sanitizer build, both with
# warnings as errors, and runs every test in both.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

source scripts/lib/install.sh
packages=(cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev
          libbenchmark-dev tmux strace libvterm-dev locales libncurses-dev
          mandoc dpkg-dev file python3 util-linux mount git dosfstools
          lintian man-db pkg-config systemd)
installMissing "${packages[@]}"

jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs

# README's Release build and install, and its tests built at -O3.
bash scripts/readme_install.sh

# Normal build: g++, every test. Configured as Debian builds its packages,
# for /usr and with Debian's flags (hardening included), so the packages the
# tests make and lint are those a sysop would install.
cmake -S . -B build -G Ninja -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
      -DDVPACK_WERROR=ON -DCMAKE_INSTALL_PREFIX=/usr \
      -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
      -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

# Sanitizer build: clang, address and undefined behaviour, with the fuzz
# targets run from a fixed seed for a fixed number of executions. Tests that
# install their own signal handlers, inject system-call faults or install the
# build are labelled nosan.
cmake -S . -B build-san -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
      -DDVPACK_SANITIZE=ON -DDVPACK_BENCH=OFF -DBUILD_TESTING=ON -DDVPACK_FUZZ=ON -DDVPACK_WERROR=ON
cmake --build build-san -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-san --output-on-failure -j "$jobs" -LE nosan
