#!/bin/sh
# Runs a GoogleTest program once for all its suites: its results into RESULTS (XML), its
# output into LOG and its exit status into LOG.exit, for the tests of its suites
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
echo $? >"$log.exit"
grep -E '^\[(==========|  PASSED  |  FAILED  )\]' "$log"
echo "exit status $(cat "$log.exit")"
exit 0
