#!/usr/bin/env bash
# Takes screenshots of Quiven under Xvfb, so anyone can look at what it draws.
#   scripts/screenshots.sh [build-dir] [out-dir]
# Each shot: a window size and a theme. Extra arguments for quiven go in QUIVEN_ARGS.
set -euo pipefail
build=${1:-build}
out=${2:-$build/screenshots}
mkdir -p "$out"
binary=$build/quiven/quiven
[ -x "$binary" ] || { echo "no $binary; run make build first" >&2; exit 1; }

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1920x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
cleanup() { kill "$xvfb" 2>/dev/null || true; }
trap cleanup EXIT
sleep 1

shoot() { # name width height theme
    local name=$1 w=$2 h=$3 theme=$4
    DISPLAY=$display QUIVEN_THEME=$theme "$binary" --geometry "${w}x${h}" ${QUIVEN_ARGS:-} &
    local app=$!
    sleep "${QUIVEN_SHOT_DELAY:-3}"
    DISPLAY=$display import -window root -crop "${w}x${h}+0+0" "$out/$name.png" || true
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    echo "$out/$name.png"
}

for theme in white black; do
    shoot "main-small-$theme" 700 480 "$theme"
    shoot "main-large-$theme" 1600 1000 "$theme"
done
