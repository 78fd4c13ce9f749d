#!/bin/sh
# Checks the texts of every log statement in src/ (from qDebug/qInfo/qWarning/qCritical or
# their category forms to the end of the statement): English only, no "-->" arrows, no macOS
# words (the program runs on Linux). Fails naming file and line.
#   check_log_texts.sh <source dir>
set -u
cd "$1" || exit 2
found=$(git ls-files -z -- 'src/*.cpp' 'src/*.h' | xargs -0 awk '
    FNR == 1 { open = 0 }
    /q(C)?(Debug|Info|Warning|Critical)\(/ { open = 1; start = FNR; text = "" }
    open { text = text $0 "\n"; if ($0 ~ /;[[:space:]]*(\/\/.*)?$/) { open = 0; print FILENAME ":" start ":" text "\001" } }
' | tr '\n' ' ' | tr '\001' '\n' | grep -P '[\x{3000}-\x{9fff}\x{ff00}-\x{ffef}]|-->|eixt|\b(mac|Mac|macOS|AVCapture)\b' )
if [ -n "$found" ]; then
    echo "Log statements with Chinese text, arrows or macOS words:"
    echo "$found"
    exit 1
fi
echo "every log text is plain English"
