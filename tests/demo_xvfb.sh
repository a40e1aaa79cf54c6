#!/usr/bin/env bash
# The scripted demo on a private Xvfb display, then headless with a luminaire that cannot report
# its firmware version. Usage: demo_xvfb.sh TALVERA_DEMO SCREENSHOTCHECK
set -euo pipefail
demo=$1 check=$2
work=$(mktemp -d)
xvfb=""
cleanup() {
    [ -z "$xvfb" ] || { kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; }
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; cat "$work/out.txt" 2>/dev/null || true; exit 1; }

# Xvfb picks a free display number itself and writes it once it accepts connections.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 300); do [ -s "$work/display" ] || ! kill -0 "$xvfb" 2>/dev/null && break; sleep 0.1; done
[ -s "$work/display" ] || { cat "$work/xvfb.log"; fail "Xvfb did not start"; }

rc=0
DISPLAY=":$(cat "$work/display")" WAYLAND_DISPLAY="" QT_QPA_PLATFORM=xcb \
    "$demo" --scripted --screenshot "$work/session.png" --csv "$work/luminaires.csv" \
    >"$work/out.txt" 2>"$work/err.txt" || rc=$?
[ "$rc" -eq 0 ] || fail "demo exited with $rc: $(cat "$work/err.txt")"
expected=(
    "✓ Серийный номер: 0123 4567 89AB CDEF"
    "✓ Режим изменён: Выкл → Дежурный (30%)"
    "✓ Режим изменён: Дежурный (30%) → Тревога (100%)"
    "✓ Режим установлен: Тревога (100%) (светильник уже был в этом режиме)"
    "✓ Температура: 25.0 °C"
    "✓ Версия прошивки: 1.04"
    "All 6 steps worked."
)
for line in "${expected[@]}"; do grep -qF -- "$line" "$work/out.txt" || fail "missing: $line"; done
[ "$(grep -cxF '    · Адрес светильника сброшен' "$work/out.txt")" -eq 5 ] || fail "address not reset 5 times"
[ "$(grep -cE '^[0-9]{2}:[0-9]{2}:[0-9]{2}  ' "$work/out.txt")" -eq 6 ] || fail "expected 6 timed titles"
size=$(sed -n 's/^Screenshot: .* window \([0-9]*\)x\([0-9]*\))$/\1 \2/p' "$work/out.txt")
[ -n "$size" ] || fail "no screenshot line"
# shellcheck disable=SC2086
"$check" "$work/session.png" $size || fail "bad screenshot"
# The session ends in the register window: the luminaire read, with the place typed for it,
# exported for a spreadsheet (UTF-8 with a byte-order mark), and the demo's register not the
# technician's.
grep -q "^Register: " "$work/out.txt" || fail "the demo does not say where its register is"
! grep -qF "Register: ${XDG_DATA_HOME:-$HOME/.local/share}/talvera/" "$work/out.txt" ||
    fail "the demo recorded to the technician's register"
grep -qxF "Register window: 1 luminaire(s)" "$work/out.txt" || fail "register window not shown"
grep -qF "Серийный номер: 0123 4567 89AB CDEF; Место: Демо-стенд, этаж 1" "$work/out.txt" ||
    fail "the luminaire and its place are not in the register window"
[ "$(head -c 3 "$work/luminaires.csv" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "CSV without BOM"
grep -qF "0123 4567 89AB CDEF;Демо-стенд, этаж 1;" "$work/luminaires.csv" || fail "luminaire not in CSV"
[ -s "$work/session-register.png" ] || fail "no screenshot of the register window"

rc=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
    "$demo" --firmware none --screenshot "$work/failed.png" --csv "$work/failed.csv" \
    >"$work/out.txt" 2>/dev/null || rc=$?
[ "$rc" -eq 1 ] || fail "headless demo without firmware version exited with $rc, expected 1"
grep -qF "! Прошивка светильника не поддерживает чтение версии" "$work/out.txt" || fail "no warning"
grep -qxF "Failed: firmware version" "$work/out.txt" || fail "failure not reported"
[ -s "$work/failed.png" ] || fail "headless demo saved no screenshot"
echo "demo: scripted session under Xvfb and headless failure both as expected"
