#!/usr/bin/env bash
# Prints, for each test that did not pass in a CTest log, the lines that say
# why: QTest's failures and their places, fatal messages, sanitizer reports
# and the totals. A test whose output holds none of these (it ended on a
# signal or a timeout) shows its last lines instead. The whole output of a
# failed test runs to thousands of lines; this goes after it, where a
# shortened log still shows it.
#
#   failure-digest.sh <build>/Testing/Temporary/LastTest.log
set -euo pipefail

log=${1:?usage: failure-digest.sh LastTest.log}
[ -r "$log" ] || exit 0

awk '
function flush(   i, from) {
    if (name == "" || passed)
        return
    print "---- " name ": " (verdict == "" ? "did not end" : verdict)
    if (strong > 0) {
        for (i = 1; i <= found && i <= 40; ++i)
            print "  " substr(why[i], 1, 400)
    } else {
        from = lines > 30 ? lines - 29 : 1
        for (i = from; i <= lines; ++i)
            print "  " substr(tail[i % 30], 1, 400)
    }
}
/^[0-9]+\/[0-9]+ Testing: / {
    flush()
    name = $3; passed = 0; verdict = ""; found = 0; strong = 0; lines = 0; inOutput = 0; after = 0
    next
}
/^Output:$/ { inOutput = 1; next }
/^<end of output>$/ { inOutput = 0; next }
/^Test Passed\.$/ { passed = 1; next }
/^Test (Failed|Not Run|Timeout)|^Test time|^\*\*\*/ { if (!inOutput && $0 !~ /^Test time/) verdict = $0 }
inOutput {
    ++lines
    tail[lines % 30] = $0
    if ($0 ~ /^(FAIL!|XPASS|QFATAL)/ || $0 ~ /ERROR: [A-Za-z]*Sanitizer|: runtime error: |^SUMMARY: /) {
        why[++found] = $0; ++strong; after = 1
    } else if (after && $0 ~ /^   Loc: /) {
        why[++found] = $0; after = 0
    } else {
        after = 0
        if ($0 ~ /^Totals: /)
            why[++found] = $0
    }
}
END { flush() }
' "$log"
