#!/usr/bin/env bash
# Installs what is needed, builds the tool and shows the simulated module's
# information. The module is kept in ./sim-module between runs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh build >/dev/null
bash scripts/build.sh build -DOLM_TESTS=OFF >/dev/null
export OLMSIM_DIR="$PWD/sim-module"
LD_PRELOAD="$PWD/build/libolmsim.so" build/olmtool "${@:--i}"
