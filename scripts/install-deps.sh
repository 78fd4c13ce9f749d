#!/usr/bin/env bash
# Installs the Debian 12 packages Pallarix and Ortelio need.
#   (no option)  everything: build, run, and the whole test suite and benchmarks
#   --program    only what building and running the program needs (scripts/run.sh)
# Idempotent: does nothing (and prints nothing) when all packages are present.
set -euo pipefail

program_only=0
for arg in "$@"; do
    case "$arg" in
        --program) program_only=1 ;;
        *) echo "usage: $0 [--program]" >&2; exit 2 ;;
    esac
done

# Building and running the program.
packages=(
    # build tools
    build-essential cmake ninja-build ccache mold pkg-config
    # Qt 5
    qtbase5-dev qtbase5-dev-tools qtbase5-private-dev libqt5opengl5-dev libqt5svg5-dev
    qtmultimedia5-dev libqt5multimedia5-plugins libqt5multimediawidgets5
    qttools5-dev qttools5-dev-tools qt5-image-formats-plugins qttranslations5-l10n
    # OpenCV
    libopencv-dev
    # FFmpeg
    libavformat-dev libavcodec-dev libavutil-dev libavfilter-dev libavdevice-dev
    libswscale-dev libswresample-dev
    # camera, barcodes, OFD packages, device events
    libuvc-dev libturbojpeg0-dev libqzxing-dev libquazip1-qt5-dev libtinyxml2-dev libudev-dev libxcb1-dev zlib1g-dev
    # PDF and multi-page TIFF export
    libhpdf-dev libtiff-dev libqpdf-dev
    # every PNG judged whole by libpng
    libpng-dev
    # text recognition
    libtesseract-dev libleptonica-dev tesseract-ocr-eng tesseract-ocr-chi-sim tesseract-ocr-chi-tra
    tesseract-ocr-osd
    # fonts and icon theme the interface is designed with
    fonts-liberation2 fonts-wqy-microhei breeze-icon-theme
)
# The tests and benchmarks.
test_packages=(
    git clang-format
    libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth
    poppler-utils qpdf libtiff-tools ffmpeg libxml2-utils unzip libimage-exiftool-perl img2pdf
    qrencode zbar-tools python3-docx python3-openpyxl ocrmypdf stress-ng
    # the picture check's judges: djpeg and pngcheck (tiffinfo is in libtiff-tools)
    libjpeg-turbo-progs pngcheck
    # printing tests: a private cupsd with a raw socket queue on loopback
    cups
    # recording tests: a private sound server with a sine source is the microphone
    pulseaudio
    # WiFi camera tests: a real RTSP server (MJPEG over RTP/UDP) on loopback
    libgstrtspserver-1.0-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good
    # the installed program: its menu entry, metadata, package and icons (resources/icons)
    desktop-file-utils appstream lintian librsvg2-bin x11-utils
)
[ "$program_only" = 1 ] || packages+=("${test_packages[@]}")

# One query for all: a package not installed (or unknown) is not listed as installed.
declare -A installed=()
while read -r name; do
    installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null \
         | awk '/ install ok installed$/ {print $1}')
missing=()
for p in "${packages[@]}"; do
    [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing ${#missing[@]} missing packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
