#!/usr/bin/env bash
# Installs, from Debian's packages, everything Quiven needs to build, test and run.
# Idempotent: packages already present are skipped. When not root and something is
# missing, prints the exact apt-get line and exits non-zero.
set -euo pipefail

packages=(
    # build
    cmake g++ ninja-build pkg-config clang-format
    qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-svg-dev qt6-tools-dev-tools
    libqt6svg6 libqt6opengl6-dev libgl-dev
    libmpdclient-dev
    # lyrics stored in audio files
    libtag1-dev
    # tests and benchmarks
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    # the player daemon Quiven drives
    mpd
    # fonts the interface is designed around
    fonts-inter
    # titles in Chinese, Japanese and Korean script
    fonts-wqy-microhei
    # Qt Multimedia's GStreamer backend: without these plugins it crashes on machines
    # that have no sound server
    gstreamer1.0-plugins-base gstreamer1.0-plugins-good libqt6multimedia6
    qt6-qpa-plugins
    # fixture library: real FLAC files with tags and embedded pictures
    flac libflac-dev libflac++-dev
    # checks of the installed desktop file, AppStream metadata and icons
    desktop-file-utils appstream file
    # the media-player service's tests: a private session bus, and playerctl as a client
    dbus-daemon playerctl
    # screenshots
    xvfb x11-apps imagemagick xdotool
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "Quiven needs these packages. Run as root:" >&2
    echo "  apt-get install -y ${missing[*]}" >&2
    exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if ! apt-get install -y --no-install-recommends "${missing[@]}"; then
    apt-get update
    apt-get install -y --no-install-recommends "${missing[@]}"
fi
