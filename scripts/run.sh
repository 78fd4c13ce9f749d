#!/usr/bin/env bash
# Installs what the program needs, builds only the program, and starts Pallarix.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh --program
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display found. Start Pallarix on a virtual screen with:"
    echo "    xvfb-run -a -s '-screen 0 1920x1080x24' build/bin/pallarix"
    exit 1
fi
exec build/bin/pallarix "$@"
