#!/usr/bin/env bash
# The test command. First the steps of scripts/run.sh that need no display
# (its build and the sample game folder), as a player's first run does them;
# then every test on both builds: the optimised one that players run (with the
# benchmarks built, not run) and the one with AddressSanitizer and UBSan.
# Window tests run on a virtual X display. ctest runs one job a processor;
# a test that runs whole clients takes a job slot for each (their PROCESSORS,
# tests/CMakeLists.txt), so a loaded machine is not oversubscribed by the
# tests themselves. Arguments go to both ctest runs.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/run.sh --no-start

cmake --preset default
cmake --build --preset default -j "$(nproc)"
cmake --preset asan
cmake --build --preset asan -j "$(nproc)"

xvfb-run -a -s "-screen 0 1024x768x24" ctest --preset default --parallel "$(nproc)" "$@" || optimised=$?
if [ -n "${optimised:-}" ]; then echo "The optimised build's tests failed (above)."; fi
# The failed tests again at the end, where a truncated log still shows them:
# the last lines each of the first four printed (from ctest's own log), then
# all their names.
failed_tests() {
    local log="build/$1/Testing/Temporary/LastTestsFailed.log"
    [ -s "$log" ] || return 0
    local name
    head -n 4 "$log" | while IFS=: read -r _ name; do
        echo "The end of what $name printed ($1 build):"
        awk -v test="$name" '
            /^[0-9]+\/[0-9]+ Test: / { line = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", line); if (line == test) { inside = 1; n = 0; next } }
            inside && /^<end of output>$/ { inside = 0 }
            inside { lines[n++ % 25] = $0 }
            END { for (i = (n > 25 ? n - 25 : 0); i < n; ++i) print "    " lines[i % 25] }
        ' "build/$1/Testing/Temporary/LastTest.log"
    done
    echo "Failed in the $1 build:"
    sed 's/^/  /' "$log"
}

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Last, so the output ends with its summary.
status=0
xvfb-run -a -s "-screen 0 1024x768x24" ctest --preset asan --parallel "$(nproc)" "$@" || status=$?
if [ -n "${optimised:-}" ]; then failed_tests default; fi
if [ "$status" -ne 0 ]; then failed_tests asan; fi
if [ "$status" -eq 0 ] && [ -n "${optimised:-}" ]; then status=$optimised; fi
exit "$status"
