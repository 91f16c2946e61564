#!/usr/bin/env bash
# An install into a temporary prefix holds the tool, which runs from there, and the udev rules.
#   install-layout.sh CMAKE BUILD_DIR BUILT_TOOL RULES_SOURCE RULES_DIR
set -euo pipefail
cmake=$1 build=$2 built=$3 rules_source=$4 rules_dir=$5

prefix=$(mktemp -d "${TMPDIR:-/tmp}/olminstall-XXXXXX")
trap 'rm -rf "$prefix"' EXIT
root=
case $rules_dir in
  # An absolute rules folder would land in the running system: stage the install instead.
  /*) root=$prefix/root; rules=$root$rules_dir/70-olmtool.rules ;;
  *) rules=$prefix/$rules_dir/70-olmtool.rules ;;
esac
DESTDIR=$root "$cmake" --install "$build" --prefix "$prefix" >/dev/null
tool=$root$prefix/bin/olmtool

fail() { echo "FAILED: $*"; exit 1; }
[ -f "$tool" ] && [ -x "$tool" ] || fail "no executable $tool"
[ -f "$rules" ] || fail "no rules file $rules"
cmp -s "$rules" "$rules_source" || fail "$rules differs from $rules_source"
[ "$(stat -c %a "$rules")" = 644 ] || fail "$rules is not readable by udev alone (mode $(stat -c %a "$rules"))"
# The installed binary is the tool itself: it prints the help text of the built one.
installed_help=$("$tool" -h) || fail "$tool -h did not run"
[ -n "$installed_help" ] || fail "$tool -h printed nothing"
[ "$installed_help" = "$("$built" -h)" ] || fail "$tool -h differs from $built -h"
echo "installed: $tool, $rules"
