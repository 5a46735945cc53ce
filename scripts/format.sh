#!/usr/bin/env bash
# Formats every C++ source the project tracks with the root .clang-format.
# --check: report files that need formatting and exit non-zero, change nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=(-i)
[ "${1:-}" = "--check" ] && mode=(--dry-run --Werror)
git ls-files '*.cpp' '*.h' | xargs -r clang-format "${mode[@]}"
