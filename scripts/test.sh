#!/usr/bin/env bash
# Builds the tool with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/) and runs the
# whole test suite headless there, so that every test is a memory check too.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --packages
scripts/sanitize.sh
