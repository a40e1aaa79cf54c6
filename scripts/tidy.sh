#!/usr/bin/env bash
# Runs clang-tidy with the checks in .clang-tidy over the tool and the simulated luminaire.
# BUILD_DIR names a tree already built (scripts/setup.sh's build/, say) whose compile commands it
# reads; without it, a tree of its own is built with clang.
#
# With --changed, only over the sources a change touched (a header stands for the source beside
# it), as CI runs it: the whole tree takes seven minutes. The change runs from the commit in
# .ci/change-base, the main that last passed CI, which a session sets as it starts.
set -euo pipefail
cd "$(dirname "$0")/.."

files="(src/[a-z]+|simulator)/[^/]*"
if [ "${1:-}" = --changed ]; then
    base=$(cat .ci/change-base)
    mapfile -t changed < <(git diff --name-only "$base" -- src simulator |
        sed -nE 's/\.(cpp|h)$//p' | sort -u)
    sources=()
    for stem in "${changed[@]}"; do
        [ -f "$stem.cpp" ] && sources+=("$stem")
    done
    if [ ${#sources[@]} -eq 0 ]; then
        echo "tidy: no source changed since ${base:0:7}"
        exit 0
    fi
    echo "tidy: ${#sources[@]} sources changed since ${base:0:7}"
    files="($(IFS='|'; echo "${sources[*]}"))"
fi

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
# A gcc build's compile commands may name warnings clang does not know.
run-clang-tidy-14 -p "$build" -quiet -j2 -extra-arg=-Wno-unknown-warning-option "^$PWD/$files\.cpp$"
