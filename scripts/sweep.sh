#!/usr/bin/env bash
# The whole fault sweep of the real binary: every error on every call, once and
# from then on, in every fixture and temporary place (of the large fixture a
# fixed seeded sample of calls), with the kills, the ordering check, the full
# disk and the odd files; says how long it took.
#   scripts/sweep.sh                 compare with tests/reliability/expected_failures.txt
#   scripts/sweep.sh --regenerate    rewrite that list from what fails now
# Further arguments go to tests/reliability/sweep.py (e.g. --suite errors, --jobs 2).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

source scripts/lib/install.sh
installMissing cmake ninja-build g++ strace python3 util-linux mount

cmake -S . -B build -G Ninja -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target dvpack

start=$(date +%s)
status=0
python3 tests/reliability/sweep.py --dvpack build/src/packer/dvpack --full "$@" || status=$?
echo "sweep.sh: the sweep took $(( $(date +%s) - start )) s"
exit "$status"
