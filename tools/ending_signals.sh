#!/usr/bin/env bash
# ending_signals.sh [BUILD_DIR] [TRIES]: ends many runs of the built vok with
# ^C^C and SIGTERM at random moments (the suite's ending-signal tests, with
# TRIES tries per case instead of a few) and prints, for each case, the tries,
# the runs that hung, the statuses and how long the endings took.
#
#   tools/ending_signals.sh build 25
#
# The window cases run on a private Xvfb. VOK_ENDING_ONLY=TEXT runs only the
# cases whose names hold TEXT, VOK_ENDING_AT_ONCE=N runs N at a time (4),
# VOK_ENDING_SEED=S repeats a draw, and VOK_ENDING_STACKS=1 keeps the stacks
# of a hung run (with gdb) in the failure's report.
set -u
build=${1:-build}
tries=${2:-25}
status=0
for t in tests/gui/test_ending_signals_run tests/app/test_ending_signals; do
  if [ ! -x "$build/$t" ]; then
    echo "ending_signals.sh: $build/$t is not built (configure with -DVOK_TESTS=ON)" >&2
    exit 2
  fi
  log=$(mktemp "${TMPDIR:-/tmp}/ending_signals.XXXXXX")
  if VOK_ENDING_TRIES=$tries "$build/$t" >"$log" 2>&1; then
    grep -E '^seed |: [0-9]+ tries,' "$log"
    rm -f "$log"
  else
    grep -E '^seed |: [0-9]+ tries,' "$log"
    echo "  (failures: see $log)"
    status=1
  fi
done
exit $status
