#!/usr/bin/env bash
# Builds everything with ThreadSanitizer and runs every test. A race reported by
# a test program, or by a program a test starts (the launcher, the scripted
# servers), fails the run: the reports go to files that are checked at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset tsan
cmake --build --preset tsan -j "$(nproc)"

reports="$PWD/build/tsan/races"
rm -rf "$reports"
mkdir -p "$reports"
export TSAN_OPTIONS="second_deadlock_stack=1:log_path=$reports/race"
status=0
xvfb-run -a -s "-screen 0 1024x768x24" ctest --preset tsan --parallel "$(nproc)" "$@" || status=$?
if compgen -G "$reports/race*" > /dev/null; then
  cat "$reports"/race*
  echo "ThreadSanitizer reported the races above."
  exit 1
fi
exit "$status"
