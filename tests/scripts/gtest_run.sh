#!/bin/sh
# Runs a GoogleTest program once for all its suites: its results into RESULTS (XML), its
# output into LOG, and its exit status and count of failed cases into LOG.exit, for the tests of its suites
# (gtest_check.sh) to read. Passes whatever its cases give, since each suite's test tells
# its own failures; fails only when the program can't be run.
# gtest_run.sh PROGRAM RESULTS LOG
program=$1 results=$2 log=$3
rm -f "$results" "$log" "$log.exit"
if [ ! -x "$program" ]; then
    echo "$program is missing"
    exit 1
fi
"$program" --gtest_output="xml:$results" >"$log" 2>&1
status=$?
# The exit status and the count of failed cases in the results (which explains a status 1).
failures=$(sed -n 's/^<testsuites tests="[0-9]*" failures="\([0-9]*\)".*/\1/p' "$results" 2>/dev/null)
echo "$status ${failures:-none}" >"$log.exit"
grep -E '^\[(==========|  PASSED  |  FAILED  )\]' "$log"
echo "exit status $status"
exit 0
