#!/usr/bin/env bash
# Fails on a C or C++ file of the repository that the repository's .clang-format would change, and
# names each such file. The formatter is Debian's clang-format 14 (scripts/install-deps.sh), the one
# the tree was formatted with: another version may lay out a few constructs differently.
#   scripts/check-format.sh        check every tracked file
#   scripts/check-format.sh --fix  format them in place instead
set -euo pipefail
cd "$(dirname "$0")/.."
formatter=$(command -v clang-format-14 || command -v clang-format || true)
[ -n "$formatter" ] || { echo "check-format: clang-format is not installed (scripts/install-deps.sh)" >&2; exit 2; }
mapfile -t files < <(git ls-files -- '*.c' '*.cpp' '*.h')
if [ "${1:-}" = --fix ]; then
    printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" "$formatter" -i
    exit 0
fi
off=()
for file in "${files[@]}"; do
    "$formatter" --dry-run -Werror "$file" >/dev/null 2>&1 || off+=("$file")
done
if [ ${#off[@]} -gt 0 ]; then
    printf 'check-format: off the format of .clang-format (%s):\n' "$("$formatter" --version)" >&2
    printf '  %s\n' "${off[@]}" >&2
    echo "check-format: ${#off[@]} of ${#files[@]} files; scripts/check-format.sh --fix formats them" >&2
    exit 1
fi
echo "check-format: ${#files[@]} files on the format"
