#!/usr/bin/env bash
# Long seeded soak through the real window. SOAK_SEED (default: the clock) replays a run,
# SOAK_OPERATIONS (default 2000) sets its length, SOAK_FAULT_RATE the share of garbled requests.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
[ "$build" != build ] || scripts/setup.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target tst_soak
export SOAK_SEED=${SOAK_SEED:-$(date +%s)} SOAK_OPERATIONS=${SOAK_OPERATIONS:-2000}
QT_QPA_PLATFORM=offscreen "$build/tests/tst_soak" -maxwarnings 0
