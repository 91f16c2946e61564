#!/usr/bin/env bash
# Builds the benchmarks in a Release tree and prints every figure with its goal:
#   bash bench/run.sh [build folder, default build-bench]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-bench}
bash scripts/install-deps.sh test >/dev/null
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DOLM_TESTS=OFF -DOLM_BENCH=ON >/dev/null
cmake --build "$dir" -j"$(nproc)" >/dev/null
echo "olmtool benchmarks, $(nproc) cores, $(g++ --version | head -n1), $(objcopy --version | head -n1)"
"$dir/olmbench"
