#!/usr/bin/env bash
# run_fuzz.sh TARGET CORPUS WORK RUNS: replays the kept inputs of CORPUS, then
# fuzzes from a fixed seed for RUNS executions in all. New inputs and any
# crasher go to WORK, emptied first, never into the kept corpus.
#
# The same every time: no corpus reloads on a timer, and without address
# randomization where the system allows it, since the addresses a target
# compares and its stack depth steer libFuzzer's mutations too.
set -euo pipefail

target=$1 corpus=$2 work=$3 runs=$4
rm -rf "$work"
mkdir -p "$work/new"
fixed=()
if setarch "$(uname -m)" -R true 2>/dev/null; then fixed=(setarch "$(uname -m)" -R); fi
exec "${fixed[@]}" "$target" -seed=1 -runs="$runs" -max_len=1024 -reload=0 -print_final_stats=1 \
     -artifact_prefix="$work/" "$work/new" "$corpus"
