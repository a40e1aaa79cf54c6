#!/usr/bin/env bash
# Runs test suites under valgrind memcheck: every tst_* suite, or those named as arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-valgrind}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2

suites=("$@")
if [ ${#suites[@]} -eq 0 ]; then
    for exe in "$build"/tests/tst_*; do
        [ -x "$exe" ] && [ -f "$exe" ] && suites+=("$(basename "$exe")")
    done
fi

mkdir -p "$build/valgrind"
failed=0
for suite in "${suites[@]}"; do
    log="$build/valgrind/$suite.log"
    status=0
    # memcheck cannot follow the regular-expression code that PCRE2 compiles at run time.
    QT_QPA_PLATFORM=offscreen QT_ENABLE_REGEXP_JIT=0 TEST_CPU_BUDGET_SCALE=20 valgrind --tool=memcheck --leak-check=full \
        --show-leak-kinds=definite --errors-for-leak-kinds=definite --error-exitcode=99 \
        --num-callers=40 --suppressions=suppressions/valgrind.supp --log-file="$log" \
        "$build/tests/$suite" >"$build/valgrind/$suite.out" 2>&1 || status=$?
    summary=$(grep -h 'ERROR SUMMARY' "$log" | tail -1 | sed 's/^==[0-9]*== //')
    lost=$(grep -h 'definitely lost:' "$log" | tail -1 | sed 's/^==[0-9]*== *//')
    totals=$(grep -h '^Totals:' "$build/valgrind/$suite.out" | tail -1)
    echo "$suite: ${totals:-no totals}; $summary; ${lost:-definitely lost: 0 bytes}"
    [ "$status" -eq 0 ] || { echo "  failed with $status, see $log"; failed=1; }
done
exit $failed
