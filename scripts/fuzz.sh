#!/usr/bin/env bash
# Fuzzes every target for longer than the tests do: scripts/fuzz.sh [SECONDS]
# runs each one for SECONDS (default 300) in the sanitizer build, from its kept
# inputs and what earlier long runs found, kept in build-san/fuzz-long/. A
# crasher stops that target's run; keep it under tests/fuzz/corpus/TARGET/
# with a name that says what it broke, mend the fault, and the tests replay it.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
seconds=${1:-300}

source scripts/lib/install.sh
installMissing cmake ninja-build clang libclang-rt-14-dev libgtest-dev libgmock-dev

cmake -S . -B build-san -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
      -DDVPACK_SANITIZE=ON -DDVPACK_BENCH=OFF -DDVPACK_FUZZ=ON
targets=(markup key_decoder line_editor window regions journal_line)
cmake --build build-san -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

start=$SECONDS
failed=()
for t in "${targets[@]}"; do
    work=build-san/fuzz-long/$t
    mkdir -p "$work/corpus"
    echo "== $t, ${seconds}s"
    build-san/tests/fuzz/fuzz_$t -max_total_time="$seconds" -max_len=1024 -print_final_stats=1 \
        -artifact_prefix="$work/" "$work/corpus" "tests/fuzz/corpus/$t" || failed+=("$t")
done
echo "fuzzed ${#targets[@]} targets for ${seconds}s each in $((SECONDS - start))s"
for t in "${failed[@]}"; do
    echo "$t found: $(cd "build-san/fuzz-long/$t" && ls -t | grep -E '^(crash|leak|timeout|oom)-' | head -1)"
done
[ ${#failed[@]} -eq 0 ]
