#!/usr/bin/env bash
# The whole crash-state explorer: every crash point of every recording, every state each
# persistence model (kill, pessimistic, ext4) allows there, on tmpfs and on an ext4 loop
# mount (as root); says how long it took.
#   scripts/explore.sh                 compare with tests/reliability/explorer_failures.txt
#   scripts/explore.sh --regenerate    rewrite that list from what fails now
# Further arguments go to tests/reliability/explore.py (e.g. --model pessimistic, --fs tmpfs).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

source scripts/lib/install.sh
installMissing cmake ninja-build g++ strace python3 util-linux mount e2fsprogs

cmake -S . -B build -G Ninja -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target dvpack

start=$(date +%s)
status=0
python3 tests/reliability/explore.py --dvpack build/src/packer/dvpack --full "$@" || status=$?
echo "explore.sh: the exploration took $(( $(date +%s) - start )) s"
exit "$status"
