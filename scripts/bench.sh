#!/usr/bin/env bash
# Builds the benchmarks in their own tree (BUILD_DIR, build-bench/ by default) and prints the table.
set -euo pipefail
cd "$(dirname "$0")/.."
pkg-config --exists libmodbus Qt6Widgets || scripts/setup.sh
build=${BUILD_DIR:-build-bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target talvera-bench >/dev/null
QT_QPA_PLATFORM=offscreen "$build/bench/talvera-bench" "$@"
