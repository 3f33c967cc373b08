#!/bin/sh
# Runs one test suite for CTest: run_suite.sh <suite> [arguments...]
#
# Qt Test and GoogleTest exit 0 when cases were skipped, which CTest would
# count as passed. A suite that passed but skipped a case exits 77, the
# SKIP_RETURN_CODE of every suite, so CTest reports it as skipped. CI runs as
# root, where every case can run: with CI set, a skip fails the suite.

# The suite's temporary files go into a folder of its own, made like /tmp so
# that a case run as another user can use it too, and removed with everything
# in it once the suite has ended, however it ended: a suite that aborted
# leaves neither its deep trees nor a directory its user may not read. When
# CTest kills this script at its timeout, the watcher started here, in a
# session of its own and no longer a child of anyone here, sees the end of
# its pipe and removes the folder instead.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/halvex-test.XXXXXX") || exit 1
chmod 1777 "$scratch" || exit 1
removal='chmod -R u+rwX "$1" 2>/dev/null; rm -rf "$1"'
mkfifo "$scratch/.ended" || exit 1
( setsid sh -c "cat >/dev/null; $removal" sh "$scratch" <"$scratch/.ended" >/dev/null 2>&1 & )
exec 7>"$scratch/.ended"
rm -f "$scratch/.ended"

# The copy of the output is unlinked at once, so that nothing is left behind
# when CTest kills the run at its timeout.
output=$(mktemp "$scratch/output.XXXXXX") || exit 1
exec 5>"$output" 6<"$output"
rm -f "$output"

# The suite's output goes on to CTest as it comes; its exit status comes
# back through descriptor 3.
{ code=$( { { TMPDIR=$scratch "$@" 3>&- 7>&- 2>&1; echo "$?" >&3; } | tee /dev/fd/5 >&4; } 3>&1 ); } 4>&1
sh -c "$removal" sh "$scratch"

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
