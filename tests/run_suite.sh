#!/bin/sh
# Runs one test suite for CTest: run_suite.sh <suite> [arguments...]
#
# Qt Test and GoogleTest exit 0 when cases were skipped, which CTest would
# count as passed. A suite that passed but skipped a case exits 77, the
# SKIP_RETURN_CODE of every suite, so CTest reports it as skipped. CI runs as
# root, where every case can run: with CI set, a skip fails the suite.
output=$(mktemp) || exit 1
status=$(mktemp) || exit 1
trap 'rm -f "$output" "$status"' EXIT

{ "$@" 2>&1; echo "$?" >"$status"; } | tee "$output"
code=$(cat "$status")

# A suite that failed keeps its failure; 77 failed cases are no skip.
if [ "$code" -ne 0 ]; then
    [ "$code" -eq 77 ] && exit 1
    exit "$code"
fi
grep -E '^(SKIP   :|\[  SKIPPED \])' "$output" >/dev/null || exit 0
if [ "${CI+set}" = set ]; then
    echo "run_suite.sh: cases were skipped, and CI is set: CI runs every case."
    exit 1
fi
exit 77
