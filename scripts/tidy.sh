#!/usr/bin/env bash
# Runs clang-tidy with the checks in .clang-tidy over the tool and the simulated luminaire.
# BUILD_DIR names a tree already built (scripts/setup.sh's build/, say) whose compile commands it
# reads; without it, a tree of its own is built with clang.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -n "${BUILD_DIR:-}" ]; then
    build=$BUILD_DIR
    cmake -S . -B "$build" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
else
    build=build-tidy
    cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
        -DBUILD_TESTING=OFF
fi
# The sources include the headers that moc and uic generate.
cmake --build "$build" -j2
run-clang-tidy-14 -p "$build" -quiet -j2 "^$PWD/(src/[a-z]+|simulator)/[^/]*\.cpp$"
