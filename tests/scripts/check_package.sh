#!/bin/sh
# Builds the Debian package from the build folder, checks it as a packager would and starts
# the installed program on a virtual X screen up to its first page.
#   check_package.sh <build dir>
# Passes when: CPack makes the package with computed dependencies; dpkg-deb reads it and builds
# it again from its unpacked tree; the menu entry, the AppStream metadata and the icons are in
# place and valid; lintian reports no error; the program, unpacked into a scratch root, starts
# on Xvfb with its texts from that root's share/pallarix, shows its first page and ends
# cleanly on SIGTERM.
set -eu
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

# The package, made in the scratch folder (the build folder's own packages stay untouched).
if ! cpack --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    fail "cpack"
fi
deb=$(ls "$work"/pkg/*.deb)
dpkg-deb --info "$deb" >"$work/info" || fail "dpkg-deb --info"
depends=$(sed -n 's/^ Depends: //p' "$work/info")
for needed in libqt5widgets5 libopencv-core libc6; do
    echo "$depends" | grep -q "$needed" || fail "Depends lacks $needed (dpkg-shlibdeps): $depends"
done
dpkg-deb --raw-extract "$deb" "$work/raw" || fail "dpkg-deb --raw-extract"
dpkg-deb --root-owner-group --build "$work/raw" "$work/rebuilt.deb" >/dev/null \
    || fail "dpkg-deb --build of the unpacked package"

root="$work/root"
dpkg-deb --extract "$deb" "$root" || fail "dpkg-deb --extract"
for file in usr/bin/pallarix usr/lib/libortelio.so.1 usr/include/ortelio/ortelio.h \
            usr/share/applications/pallarix.desktop \
            usr/share/metainfo/org.pallarix.pallarix.metainfo.xml \
            usr/share/icons/hicolor/scalable/apps/pallarix.svg \
            usr/share/icons/hicolor/48x48/apps/pallarix.png \
            usr/share/icons/hicolor/128x128/apps/pallarix.png \
            usr/share/icons/hicolor/256x256/apps/pallarix.png \
            usr/share/pallarix/Lang/2052.qm usr/share/pallarix/lang/qt_2052.qm \
            usr/share/pallarix/logo/logo1.png usr/share/pallarix/logo/logo2.png \
            usr/share/doc/pallarix/copyright usr/share/man/man1/pallarix.1.gz; do
    [ -s "$root/$file" ] || fail "$file not in the package"
done
for size in 48 128 256; do
    file -b "$root/usr/share/icons/hicolor/${size}x${size}/apps/pallarix.png" \
        | grep -q "PNG image data, $size x $size" || fail "the ${size}px icon is not ${size}x${size}"
done
desktop-file-validate "$root/usr/share/applications/pallarix.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.pallarix.pallarix.metainfo.xml" \
    || fail "appstreamcli validate"

# lintian: errors fail, warnings are listed.
lintian --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1 || true
grep -v "running with root privileges" "$work/lintian" || true
if grep -q "^E: " "$work/lintian"; then
    fail "lintian reports errors"
fi

# The installed program, with a home of its own, in Chinese: its texts come from the
# unpacked root's share/pallarix.
home="$work/home"
mkdir -p "$home/data/Pallarix/Pallarix/ini" "$home/runtime"
chmod 700 "$home/runtime"
printf '[lang]\nlangid=2052\n' >"$home/data/Pallarix/Pallarix/ini/application.ini"
cat >"$work/start.sh" <<SCRIPT
#!/bin/sh
export XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache"
export XDG_RUNTIME_DIR="$home/runtime" QT_QPA_PLATFORM=xcb PALLARIX_SYNTHETIC_CAMERA=1
unset LD_LIBRARY_PATH
# On a busy machine the server may take a while to take connections.
for i in \$(seq 1 300); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
done
xdpyinfo >/dev/null 2>&1 || { echo "the X server at \$DISPLAY does not answer"; exit 1; }
log="$home/data/Pallarix/Pallarix/log/log_\$(date +%Y%m%d).txt"
"$root/usr/bin/pallarix" >"$work/stdout" 2>&1 &
pid=\$!
shown=""
for i in \$(seq 1 600); do
    if grep -q "window shown on the page" "\$log" 2>/dev/null; then
        shown=yes
        break
    fi
    kill -0 \$pid 2>/dev/null || break
    sleep 0.1
done
[ -n "\$shown" ] && xwininfo -name Pallarix >"$work/window" 2>&1
kill -TERM \$pid 2>/dev/null
wait \$pid
code=\$?
[ -n "\$shown" ] || { echo "no first page within 60 s"; cat "$work/stdout" "\$log"; exit 1; }
grep -q "Map State: IsViewable" "$work/window" || { echo "no window shown"; cat "$work/window"; exit 1; }
grep "window shown on the page\|language:" "\$log" | sed 's/ *File:(.*//'
grep -q "language: .*\"$root/usr/share/pallarix/Lang/2052.qm\" true true" "\$log" \
    || { echo "texts not read from the installed share/pallarix"; grep "language:" "\$log"; exit 1; }
[ \$code -eq 0 ] || { echo "exit code \$code after SIGTERM"; cat "$work/stdout"; exit 1; }
SCRIPT
# A display number of its own choosing: other tests' xvfb-run -a start looking at 99. The
# server keeps running when the check above disconnects (an X server resets when its last
# client leaves, and refuses connections meanwhile).
xvfb-run -a -n $((200 + $$ % 600)) -s "-screen 0 1920x1080x24 -noreset" sh "$work/start.sh" \
    || fail "the installed program"
echo "package $(basename "$deb") checked and started"
