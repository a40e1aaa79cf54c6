#!/usr/bin/env bash
# The reader's window against a simulated luminaire, no hardware needed. Without a display it runs
# the scripted session, prints the log, shows the register window, exports it to CSV and saves
# screenshots; options go to talvera-demo. Its register lives in a temporary folder of its own.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
[ -f "$root/build/CMakeCache.txt" ] || "$root/scripts/setup.sh"
out=$(cmake --build "$root/build" -j2 --target talvera-demo 2>&1) || { echo "$out"; exit 1; }
exec "$root/build/demo/talvera-demo" --screenshot "$root/build/demo-session.png" \
    --csv "$root/build/demo-luminaires.csv" "$@"
