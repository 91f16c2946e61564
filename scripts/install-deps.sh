#!/usr/bin/env bash
# Installs the Debian packages a task needs, only those not installed yet:
#   bash scripts/install-deps.sh build   the tool and the simulated module
#   bash scripts/install-deps.sh test    also the tests, fuzzing, memcheck, benchmarks and the style check
set -euo pipefail
build=(cmake g++ make pkg-config libhidapi-dev libxxhash-dev)
test=(libgtest-dev libgmock-dev clang libclang-rt-14-dev clang-format binutils srecord valgrind libbenchmark-dev)
case "${1:-}" in
  build) packages=("${build[@]}") ;;
  test) packages=("${build[@]}" "${test[@]}") ;;
  *) echo "usage: $0 build|test" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
