#!/usr/bin/env bash
# Runs clang-tidy with the checks in .clang-tidy over the tool and the simulated luminaire.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-tidy}

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
    -DBUILD_TESTING=OFF
# The sources include the headers that moc and uic generate.
cmake --build "$build" -j2
run-clang-tidy-14 -p "$build" -quiet -j2 "^$PWD/(src/[a-z]+|simulator)/[^/]*\.cpp$"
