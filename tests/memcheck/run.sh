#!/usr/bin/env bash
# One run of each road of the tool under valgrind memcheck, on the simulated
# module preloaded into the real binary: no invalid access, no leak beyond the
# program-wide objects that live until exit (program-objects.supp).
#   tests/memcheck/run.sh <builddir>     (a build without sanitizers)
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: $0 <builddir>"
  exit 2
fi
builddir=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
files="$here/../files"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# run <name> <module.conf line or ""> <a line the run must print>, then the tool's arguments
run() {
  local name=$1 conf=$2 wanted=$3
  shift 3
  local module="$scratch/$name"
  mkdir -p "$module"
  if [ -n "$conf" ]; then
    echo "$conf" >"$module/module.conf"
  fi
  if ! OLMSIM_DIR="$module" LD_PRELOAD="$builddir/libolmsim.so" \
      valgrind --quiet --error-exitcode=99 --leak-check=full --show-leak-kinds=all \
      --errors-for-leak-kinds=all --suppressions="$here/program-objects.supp" \
      --log-file="$scratch/$name.log" "$builddir/olmtool" "$@" >"$scratch/$name.out"; then
    echo "memcheck: olmtool $* FAILED"
    cat "$scratch/$name.log"
    exit 1
  fi
  if [ -s "$scratch/$name.log" ]; then
    echo "memcheck: olmtool $* reported:"
    cat "$scratch/$name.log"
    exit 1
  fi
  # A run that took another road would prove nothing about this one.
  if ! grep -qxF -- "$wanted" "$scratch/$name.out"; then
    echo "memcheck: olmtool $* did not print \"$wanted\":"
    cat "$scratch/$name.out"
    exit 1
  fi
}

run help "" " '-p'                        Program the Module."
run info "" "TX Module detected." -i
run dump "" "EEPROM dump complete." -d
run firmware "" "Module Erase, Program, Verify Completed Successfully." -f "$files/fw.hex" -p -v
run refused "" "Attempt to load TX Code to RX Module or vice-versa." -f "$files/rx.hex" -p
run broken "" "Error in hex file." -f "$files/bad.hex" -p
run eeprom "" "Module Erase, Program, Verify Completed Successfully." -WE 0410A1B2C3D4 -SDisCec -p -v
run absent "present=0" "Device Not Detected.  Verify device is attached and in firmware update mode." -i
echo "memcheck: 8 runs (help, -i, -d, -f -p, refused and broken -f -p, -WE -p, absent module): no invalid access, no leak"
