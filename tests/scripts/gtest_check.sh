#!/bin/sh
# One suite's result from a run of its whole program (gtest_run.sh): fails, naming each
# failed case with its messages, when a case of the suite failed, when the program ended
# before writing its results, or when it ended in failure though all its cases passed (a
# sanitizer's report at exit, for instance).
# gtest_check.sh PROGRAM RUN SUITE RESULTS LOG   (RUN: the CTest test of the program's run)
program=$1 run=$2 suite=$3 results=$4 log=$5

# Fails with a text, followed by the end of the program's output unless a second argument is given.
fail() {
    echo "$suite: $1"
    if [ -z "$2" ] && [ -f "$log" ]; then
        echo "The end of $log:"
        tail -c 6000 "$log"
    fi
    exit 1
}

status="not run" failures=none
[ -f "$log.exit" ] && read -r status failures <"$log.exit"
[ -f "$results" ] || fail "$program ended ($status) without writing its results."
[ "$program" -nt "$results" ] && fail "the results in $results are older than $program; run its test $run first." quiet

# The suite's cases in the XML report, each failure with its text (gtest splits a "]]>" in a
# message over two CDATA sections). Exit 2: the suite is not in the report; 1: a case failed.
report=$(awk -v suite="$suite" '
    BEGIN { head = "<testsuite name=\"" suite "\""; state = 0; found = 0; cases = 0; failed = 0 }
    state == 0 && index($0, head) { state = 1; found = 1; next }
    state == 0 { next }
    state == 1 && index($0, "</testsuite>") { exit }
    { gsub(/\]\]>\]\]&gt;<!\[CDATA\[/, "]]>") }
    state == 1 && index($0, "<testcase name=\"") {
        ++cases
        name = substr($0, index($0, "<testcase name=\"") + 16)
        name = substr(name, 1, index(name, "\"") - 1)
    }
    state == 1 && index($0, "<failure ") {
        ++failed
        print "[  FAILED  ] " suite "." name
        $0 = substr($0, index($0, "<![CDATA[") + 9)
        state = 2
    }
    state == 2 {
        end = index($0, "]]></failure>")
        if (end) {
            print substr($0, 1, end - 1)
            state = 1
        } else {
            print
        }
    }
    END {
        if (!found) exit 2
        if (failed) exit 1
        print "[  PASSED  ] " suite ", cases: " cases
    }' "$results")
case $? in
0) ;;
1) fail "
$report" quiet ;;
*) fail "$program ran no case of it." ;;
esac
if [ "$status" != 0 ] && [ "$failures" = 0 ]; then
    fail "all cases of $program passed, but it ended in failure ($status)."
fi
echo "$report"
