#!/usr/bin/env bash
# Runs the commands the README and CONTRIBUTING.md give, as a technician, a bench engineer or a
# maintainer would type them, after scripts/test.sh has built the tree. The long ones run shortened
# through their own variables; clang-tidy and the format check run before, from .ci/run.
set -euo pipefail
cd "$(dirname "$0")/.."
# The tools record what they do in the user's data folder; the run keeps that record to itself.
XDG_DATA_HOME=$(mktemp -d)
export XDG_DATA_HOME
trap 'rm -rf "$XDG_DATA_HOME"' EXIT

runs() {
    local status=0
    QT_QPA_PLATFORM=offscreen timeout 3 "$@" >/dev/null 2>&1 || status=$?
    [ "$status" -eq 124 ] || { echo "$* exited with $status"; exit 1; }
}
step() { echo "== $* (at $SECONDS s)"; }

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
build/src/talvera-cli --port "$port" --place "Корпус 2, этаж 3" serial alarm off
build/src/talvera-cli --export-register "$XDG_DATA_HOME/luminaires.csv" --search "этаж 3"
grep -q "Корпус 2, этаж 3" "$XDG_DATA_HOME/luminaires.csv"
build/src/talvera-cli --export-register "$XDG_DATA_HOME/today.csv" --since "$(date +%F)" \
    --until "$(date +%d.%m.%Y)"
grep -q "Корпус 2, этаж 3" "$XDG_DATA_HOME/today.csv"
(cd "$XDG_DATA_HOME" && "$OLDPWD/build/src/talvera-cli" --port "$port" --confirm yes \
    --certificate protocols check)
ls "$XDG_DATA_HOME"/protocols/*.pdf >/dev/null
build/src/talvera-cli --due 30
step backup and restore
# The README's move, onto the same computer: the register comes back whole, the old one kept.
usb=$(mktemp -d)
build/src/talvera-cli --backup-register "$usb/talvera-register.sqlite"
build/src/talvera-cli --restore-register "$usb/talvera-register.sqlite"
ls "$XDG_DATA_HOME"/talvera/register.sqlite.before-restore-* >/dev/null
build/src/talvera-cli --export-register "$XDG_DATA_HOME/luminaires.csv" --search "этаж 3"
grep -q "Корпус 2, этаж 3" "$XDG_DATA_HOME/luminaires.csv"
rm -rf "$usb"
kill "$sim"; wait "$sim" || true
rm -f "$sim_out"

step package
cpack --config build/CPackConfig.cmake -B build/package >/dev/null
# Unpacked rather than installed, so that the CI host stays as it was.
root=$(mktemp -d)
dpkg-deb -x ./build/package/talvera-reader_*.deb "$root"
runs "$root/usr/bin/talvera-reader"
"$root/usr/bin/talvera-cli" --version
rm -rf "$root"

step install
home=$(mktemp -d)
HOME=$home cmake --install build --prefix "$home/.local" >/dev/null
runs "$home/.local/bin/talvera-reader"
rm -rf "$home"

# From here on CONTRIBUTING.md's commands, but for the simulated luminaire's, which the README
# gives.
step plain cmake
# Its ctest is the suite that scripts/test.sh has run, built with the sanitizers.
cmake -S . -B build >/dev/null && cmake --build build -j2 >/dev/null

step soak
SOAK_OPERATIONS=10 scripts/soak.sh | grep -E '^Totals'

step simulator
build/simulator/luminaire-sim --help >/dev/null
runs build/simulator/luminaire-sim --echo --latency-timer 16

step valgrind
BUILD_DIR=build scripts/valgrind.sh tst_frame tst_texts tst_mainwindow

step bench
# Every bench runs to its end, on a tenth of the registers' data and the line's sweep in steps of
# 50 ms rather than 5. A bench that waits on something nobody answers fails here rather than
# holding the run.
BENCH_SHRINK=10 BENCH_SWEEP_STEP_MS=50 BUILD_DIR=build timeout 1200 scripts/bench.sh | tail -30
