#!/usr/bin/env bash
# Checks that every project C++ source and header follows the repository's .clang-format; lists
# the files that do not and fails. Usage: check-format.sh [clang-format program]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

tool=${1:-clang-format-14}
if ! command -v "$tool" >/dev/null; then
  echo "$tool is not installed (scripts/install-deps.sh installs it)" >&2
  exit 2
fi

folders=(app hud config net text audio http services panels util tests bench fuzz sim)
checked=0
unformatted=()
while IFS= read -r -d '' file; do
  # Files written by a script (their first line says so) keep the script's layout.
  if head -n 1 "$file" | grep -q 'Written by scripts/'; then
    continue
  fi
  checked=$((checked + 1))
  if ! "$tool" --style=file --dry-run --Werror "$file" >/dev/null 2>&1; then
    unformatted+=("$file")
  fi
done < <(find "${folders[@]}" -path fuzz/corpus -prune -o -type f \
  \( -name '*.cpp' -o -name '*.h' -o -name '*.cc' -o -name '*.hpp' \) -print0 | sort -z)

if [ "$checked" -eq 0 ]; then
  echo "no C++ files found under ${folders[*]}" >&2
  exit 2
fi
if [ ${#unformatted[@]} -ne 0 ]; then
  echo "${#unformatted[@]} of $checked files are not formatted with .clang-format:"
  printf '  %s\n' "${unformatted[@]}"
  echo "Format them with: $tool -i --style=file FILE..."
  exit 1
fi
echo "all $checked files are formatted"
