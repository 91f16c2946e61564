#!/usr/bin/env bash
# Runs every fuzz target of a build tree at once, each for a bounded time on a
# scratch copy of its seed corpus; fails on any finding. One line per target.
#   tests/fuzz/run-fuzzers.sh <builddir> <seconds>
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 <builddir> <seconds>"
  exit 2
fi
builddir=$(cd "$1" && pwd)
seconds=$2
corpora="$(cd "$(dirname "$0")" && pwd)/corpus"

targets=()
for target in "$builddir"/fuzz_*; do
  if [ -f "$target" ] && [ -x "$target" ]; then
    targets+=("$target")
  fi
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets in $builddir"
  exit 1
fi

# In memory where possible, since the targets write every input to a file. Kept after
# a finding so that the crashing input can be looked at.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  scratchbase=/dev/shm
else
  scratchbase=${TMPDIR:-/tmp}
fi
scratch=$(mktemp -d "$scratchbase/olm-fuzz.XXXXXX")
for target in "${targets[@]}"; do
  name=$(basename "$target")
  work="$scratch/$name"
  mkdir -p "$work/corpus" "$work/findings"
  if [ -d "$corpora/${name#fuzz_}" ]; then
    cp -R "$corpora/${name#fuzz_}/." "$work/corpus/"
  fi
  (
    cd "$work"
    export TMPDIR="$work"
    rc=0
    # A single input that runs for 20 s counts as a hang.
    "$target" -max_total_time="$seconds" -timeout=20 -print_final_stats=1 \
      -artifact_prefix="$work/findings/" corpus >log 2>&1 || rc=$?
    echo "$rc" >rc
  ) &
done
wait

failed=0
for target in "${targets[@]}"; do
  name=$(basename "$target")
  work="$scratch/$name"
  rc=$(cat "$work/rc")
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -n 1)
  findings=$(find "$work/findings" -type f | wc -l)
  if [ "$rc" -eq 0 ] && [ "$findings" -eq 0 ]; then
    echo "$name: passed, ${runs:-0} runs in ${seconds} s"
  else
    echo "$name: FAILED (exit $rc, $findings finding(s)), log and inputs in $work"
    failed=1
  fi
done
if [ "$failed" -ne 0 ]; then
  for target in "${targets[@]}"; do
    work="$scratch/$(basename "$target")"
    if [ "$(cat "$work/rc")" -ne 0 ]; then
      tail -n 40 "$work/log"
    fi
  done
  exit 1
fi
rm -rf "$scratch"
