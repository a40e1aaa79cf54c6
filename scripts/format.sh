#!/usr/bin/env bash
# Formats the tool's C++ sources with the repository's .clang-format; with --check, changes
# nothing and fails on the first file that is not formatted, naming it (as CI runs it).
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = --check ]; then
    clang-format --dry-run -Werror "${files[@]}"
else
    clang-format -i "${files[@]}"
fi
