#!/bin/sh
# Runs one test suite for CTest: run_suite.sh <suite> [arguments...]
#
# Qt Test and GoogleTest exit 0 when cases were skipped, which CTest would
# count as passed. A suite that passed but skipped a case exits 77, the
# SKIP_RETURN_CODE of every suite, so CTest reports it as skipped. CI runs as
# root, where every case can run: with CI set, a skip fails the suite.

# The copy of the output is unlinked at once, so that nothing is left behind
# when CTest kills the run at its timeout.
output=$(mktemp) || exit 1
exec 5>"$output" 6<"$output"
rm -f "$output"

# The suite's output goes on to CTest as it comes; its exit status comes
# back through descriptor 3.
{ code=$( { { "$@" 3>&- 2>&1; echo "$?" >&3; } | tee /dev/fd/5 >&4; } 3>&1 ); } 4>&1

# A suite that failed keeps its failure; 77 failed cases are no skip.
if [ "$code" -ne 0 ]; then
    [ "$code" -eq 77 ] && exit 1
    exit "$code"
fi
grep -E '^(SKIP   :|\[  SKIPPED \])' <&6 >/dev/null || exit 0
if [ "${CI+set}" = set ]; then
    echo "run_suite.sh: cases were skipped, and CI is set: CI runs every case."
    exit 1
fi
exit 77
