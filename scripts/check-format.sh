#!/usr/bin/env bash
# Fails, naming the files, when a C++ source of the project is not in the house style
# of .clang-format (clang-format -i on a file puts it right).
set -euo pipefail
cd "$(dirname "$0")/.."
unformatted=()
while IFS= read -r file; do
  clang-format --dry-run -Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
done < <(git ls-files '*.cpp' '*.h')
if [ ${#unformatted[@]} -gt 0 ]; then
  echo "Not in the house style (run clang-format -i on them):"
  printf '  %s\n' "${unformatted[@]}"
  exit 1
fi
