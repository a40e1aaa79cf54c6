#!/usr/bin/env bash
# Runs the README's commands as a technician or maintainer would type them, after scripts/test.sh
# has built the tree. The long ones run shortened through their own variables.
set -euo pipefail
cd "$(dirname "$0")/.."

sudo() { if [ "$(id -u)" -eq 0 ]; then "$@"; else command sudo "$@"; fi; }
runs() {
    local status=0
    QT_QPA_PLATFORM=offscreen timeout 3 "$@" >/dev/null 2>&1 || status=$?
    [ "$status" -eq 124 ] || { echo "$* exited with $status"; exit 1; }
}
step() { echo "== $*"; }

step demo
scripts/setup.sh >/dev/null && scripts/demo.sh >/dev/null
step the tool
runs build/src/talvera-reader
step the tool with its line trace
QT_LOGGING_RULES="talvera.line.debug=true" runs build/src/talvera-reader

step from a shell
sim_out=$(mktemp)
build/simulator/luminaire-sim >"$sim_out" &
sim=$!
for _ in $(seq 50); do grep -q '^Simulated luminaire on ' "$sim_out" && break; sleep 0.1; done
port=$(sed -n 's/^Simulated luminaire on //p' "$sim_out")
build/src/talvera-cli --port "$port" serial alarm temperature version off
build/src/talvera-cli --port "$port" --serial "0123 4567 89AB CDEF" --json temperature
kill "$sim"; wait "$sim" || true
rm -f "$sim_out"

step package
cpack --config build/CPackConfig.cmake -B build/package >/dev/null
sudo apt install -y ./build/package/talvera-reader_1.2_amd64.deb >/dev/null 2>&1
runs talvera-reader
talvera-cli --version
sudo apt-get remove -y talvera-reader >/dev/null 2>&1

step install
home=$(mktemp -d)
HOME=$home cmake --install build --prefix "$home/.local" >/dev/null
runs "$home/.local/bin/talvera-reader"
rm -rf "$home"

step plain cmake
cmake -S . -B build >/dev/null && cmake --build build -j2 >/dev/null && ctest --test-dir build | tail -3

step soak
SOAK_OPERATIONS=60 scripts/soak.sh | grep -E '^Totals'

step simulator
build/simulator/luminaire-sim --help >/dev/null
runs build/simulator/luminaire-sim --echo --latency-timer 16

step valgrind
BUILD_DIR=build scripts/valgrind.sh tst_frame tst_texts tst_mainwindow

step tidy
scripts/tidy.sh >/dev/null

step bench
BUILD_DIR=build scripts/bench.sh | tail -30
