#!/usr/bin/env bash
# Takes screenshots of Quiven under Xvfb, so anyone can look at what it draws.
#   scripts/screenshots.sh [build-dir] [out-dir]
# Shots: the main window small and large in both themes (white and black) on the demo
# collection, the window with no MPD to talk to (the failed-load alert), and the preferences
# window. Extra arguments for quiven go in QUIVEN_ARGS; QUIVEN_SHOT_DELAY is the wait
# before each shot (seconds).
#
# Nothing of the user's is touched: settings, caches and the MPD the shots use live in a
# temporary folder, and the theme is chosen per run (QUIVEN_THEME), not stored.
set -euo pipefail
build=${1:-build}
out=${2:-$build/screenshots}
mkdir -p "$out"
out=$(cd "$out" && pwd)
binary=$build/quiven/quiven
generator=$build/tools/quiven-make-fixture-library
[ -x "$binary" ] || { echo "no $binary; run make build first" >&2; exit 1; }
[ -x "$generator" ] || { echo "no $generator; run make build first" >&2; exit 1; }

work=$(mktemp -d)
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
export XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS

pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1920x1200x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
sleep 1

# The demo collection, served by an MPD of the shots' own on a unix socket.
music=$XDG_CACHE_HOME/quiven/demo-music
"$generator" --out "$music" --plain --cover-albums 20 >/dev/null
socket=$work/mpd.socket
cat >"$work/mpd.conf" <<CONF
music_directory "$music"
db_file "$work/mpd.db"
log_file "$work/mpd.log"
bind_to_address "$socket"
zeroconf_enabled "no"
audio_output {
  type "null"
  name "null"
}
CONF
mpd --no-daemon "$work/mpd.conf" >/dev/null 2>&1 &
pids+=($!)
# With no database file MPD scans the music folder at start and writes the file when done.
for _ in $(seq 200); do [ -S "$socket" ] && [ -s "$work/mpd.db" ] && break; sleep 0.1; done

# name width height theme [extra environment...] -- [quiven arguments]
shoot() {
    local name=$1 w=$2 h=$3 theme=$4
    shift 4
    local env=() args=()
    while [ $# -gt 0 ] && [ "$1" != -- ]; do env+=("$1"); shift; done
    [ "${1:-}" = -- ] && shift
    args=("$@")
    env DISPLAY="$display" QUIVEN_THEME="$theme" MPD_HOST="$socket" "${env[@]}" \
        "$binary" --music-dir "$music" --window-size "${w}x${h}" ${QUIVEN_ARGS:-} "${args[@]}" \
        >"$work/$name.log" 2>&1 &
    local app=$!
    pids+=("$app")
    sleep "${QUIVEN_SHOT_DELAY:-3}"
    if [ -n "${SHOT_KEYS:-}" ]; then
        DISPLAY=$display xdotool search --sync --onlyvisible --name '^Quiven' windowfocus --sync \
            key --clearmodifiers "$SHOT_KEYS" >/dev/null 2>&1 || true
        sleep 1
    fi
    # The main window alone; the whole screen when other windows (an alert, the preferences)
    # belong in the picture.
    local target=root
    if [ -z "${SHOT_SCREEN:-}" ]; then
        target=$(DISPLAY=$display xdotool search --onlyvisible --name '^Quiven' 2>/dev/null \
            | head -1 || true)
        [ -n "$target" ] || target=root
    fi
    DISPLAY=$display import -window "$target" "$out/$name.png" || true
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    echo "$out/$name.png"
}

for theme in white black; do
    shoot "main-small-$theme" 700 480 "$theme"
    shoot "main-large-$theme" 1600 1000 "$theme"
done
# No MPD where Quiven looks: the failed-load alert over the window.
SHOT_SCREEN=1 shoot main-no-mpd-white 849 582 white MPD_HOST="$work/nowhere.socket"
# The preferences window, opened by its shortcut.
SHOT_SCREEN=1 SHOT_KEYS=ctrl+comma shoot preferences-black 849 582 black
