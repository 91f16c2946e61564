#!/usr/bin/env bash
# Installs what is needed, checks the house style, builds and runs every test: once plainly, once under
# AddressSanitizer and UndefinedBehaviorSanitizer, then the fuzz targets for a bounded time. The plain
# build also builds the benchmarks, so that a change that breaks them fails here; bench/run.sh runs them.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test
bash scripts/check-format.sh
jobs=$(nproc)

bash scripts/build.sh build -DOLM_TESTS=ON -DOLM_BENCH=ON
ctest --test-dir build --output-on-failure -j"$jobs"
grep -h '^Fault sweep:' build/Testing/Temporary/LastTest.log || true
bash tests/memcheck/run.sh build

bash scripts/build.sh build-sanitize -DOLM_TESTS=ON -DOLM_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
ctest --test-dir build-sanitize --output-on-failure -j"$jobs"
grep -h '^Fault sweep:' build-sanitize/Testing/Temporary/LastTest.log || true

CC=clang CXX=clang++ bash scripts/build.sh build-fuzz -DOLM_FUZZ=ON -DOLM_TESTS=OFF
bash tests/fuzz/run-fuzzers.sh build-fuzz "${OLM_FUZZ_SECONDS:-60}"
echo "All tests passed."
