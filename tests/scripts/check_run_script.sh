#!/bin/sh
# scripts/run.sh as a new user runs it, in a copy of scripts/ with apt-get, dpkg-query, sudo,
# cmake and the built program replaced by recorders (nothing is installed or built): it
# installs only the program's packages (no print, sound or RTSP server, no test or benchmark
# tools), configures without tests and benchmarks, builds only the target pallarix, and
# starts it with the user's arguments. A second run, configured already, only builds
# pallarix again.
#   check_run_script.sh <source dir>
set -u
source_dir=$(cd "${1:?source dir}" && pwd) || exit 2
tree=$(mktemp -d) || exit 2
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/root/scripts" "$tree/bin" || exit 2
cp "$source_dir/scripts/run.sh" "$source_dir/scripts/build.sh" "$source_dir/scripts/install-deps.sh" \
    "$tree/root/scripts/" || exit 2
log=$tree/log

# Every package queried is missing; installing only records the names.
cat > "$tree/bin/dpkg-query" <<'END'
#!/bin/sh
exit 0
END
cat > "$tree/bin/apt-get" <<END
#!/bin/sh
echo "apt-get \$*" >> "$log"
END
cat > "$tree/bin/sudo" <<'END'
#!/bin/sh
exec "$@"
END
# Configuring leaves a cache; building leaves a program that records its start.
cat > "$tree/bin/cmake" <<END
#!/bin/sh
echo "cmake \$*" >> "$log"
case "\$1" in
    -S) mkdir -p build && touch build/CMakeCache.txt ;;
    --build)
        mkdir -p build/bin
        printf '#!/bin/sh\necho "pallarix \$*" >> "$log"\n' > build/bin/pallarix
        chmod +x build/bin/pallarix ;;
esac
END
chmod +x "$tree/bin/"*

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

run_once() {
    : > "$log"
    (cd "$tree/root" && PATH="$tree/bin:$PATH" QT_QPA_PLATFORM=offscreen \
        scripts/run.sh --first "two words" > "$tree/out" 2>&1)
    status=$?
    [ "$status" -eq 0 ] || { fail "run.sh ended with $status"; cat "$tree/out"; }
}

run_once
install=$(grep '^apt-get install' "$log")
[ -n "$install" ] || fail "no packages installed: $(cat "$log")"
for needed in qtbase5-dev libopencv-dev libhpdf-dev libtesseract-dev; do
    echo "$install" | grep -qw -- "$needed" || fail "$needed not installed"
done
for extra in cups pulseaudio libgstrtspserver-1.0-dev gstreamer1.0-plugins-good libgtest-dev \
    libbenchmark-dev xvfb clang-format img2pdf ocrmypdf stress-ng lintian qpdf poppler-utils; do
    echo "$install" | grep -qw -- "$extra" && fail "$extra installed to run the program"
done
configure=$(grep '^cmake -S' "$log")
[ "$(echo "$configure" | grep -c .)" -eq 1 ] || fail "configured other than once: $configure"
echo "$configure" | grep -q -- '-DPALLARIX_BUILD_TESTS=OFF' || fail "tests configured: $configure"
echo "$configure" | grep -q -- '-DPALLARIX_BUILD_BENCHMARKS=OFF' \
    || fail "benchmarks configured: $configure"
builds=$(grep '^cmake --build' "$log")
[ "$builds" = "cmake --build build --target pallarix" ] || fail "built: $builds"
grep -qx 'pallarix --first two words' "$log" || fail "the program not started: $(cat "$log")"

# Configured already: no second configure, the program built again.
run_once
grep -q '^cmake -S' "$log" && fail "configured again over an existing build folder"
[ "$(grep '^cmake --build' "$log")" = "cmake --build build --target pallarix" ] \
    || fail "second run built: $(grep '^cmake --build' "$log")"

[ "$failures" -eq 0 ] || exit 1
echo "run.sh installs the program's packages, builds only pallarix and starts it"
