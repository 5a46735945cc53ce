#!/usr/bin/env bash
# Takes screenshots of Quiven under Xvfb, so anyone can look at what it draws.
#   scripts/screenshots.sh [build-dir] [out-dir]
# Shots: the main window small and large in both themes (white and black) on the demo
# collection, as `make run` shows it (Quiven's own MPD), the type-to-select capsule with typed
# text in both themes, the window with an MPD_HOST where no
# MPD answers (the failed-load alert), the preferences window in both themes, and the Albums
# and Artists modes on a library with albums and artists without artwork and a long name. Extra arguments for quiven go in QUIVEN_ARGS; QUIVEN_SHOT_DELAY is the wait
# before each shot (seconds).
#
# Nothing of the user's is touched: home, settings, caches and Quiven's MPD live in a
# temporary folder, and the theme is chosen per run (QUIVEN_THEME), not stored.
set -euo pipefail
build=${1:-build}
out=${2:-$build/screenshots}
mkdir -p "$out"
out=$(cd "$out" && pwd)
binary=$build/quiven/quiven
generator=$build/tools/quiven-make-fixture-library
here=$(cd "$(dirname "$0")" && pwd)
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

# SCREENSHOT_DISPLAY picks the X display (machines shared by several people give each one).
display=${SCREENSHOT_DISPLAY:-:$((90 + RANDOM % 100))}
Xvfb "$display" -screen 0 1920x1200x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
sleep 1

# As `make run` starts it: no MPD configured, an empty music folder, so Quiven runs its own
# MPD on the demo collection it generates.
export HOME=$work/home
mkdir -p "$HOME"
unset MPD_HOST MPD_PORT MUSIC_DIR
# Generated here rather than by the first shot, so that every shot waits the same.
"$generator" --out "$XDG_CACHE_HOME/quiven/demo-music" --plain --cover-albums 20 >/dev/null

# name width height theme [extra environment...] -- [quiven arguments]
# SHOT_KEYS (keys to type) and SHOT_XDO (xdotool commands on the window) act before the shot.
# SHOTS_ONLY: a shell pattern; shots whose names do not match it are skipped.
shoot() {
    local name=$1 w=$2 h=$3 theme=$4
    # shellcheck disable=SC2053
    if [ -n "${SHOTS_ONLY:-}" ] && [[ $name != $SHOTS_ONLY ]]; then return 0; fi
    shift 4
    local env=() args=()
    while [ $# -gt 0 ] && [ "$1" != -- ]; do env+=("$1"); shift; done
    [ "${1:-}" = -- ] && shift
    args=("$@")
    env DISPLAY="$display" QUIVEN_THEME="$theme" "${env[@]}" \
        "$here/run-quiven.sh" "$binary" --window-size "${w}x${h}" ${QUIVEN_ARGS:-} "${args[@]}" \
        >"$work/$name.log" 2>&1 &
    local app=$!
    pids+=("$app")
    sleep "${QUIVEN_SHOT_DELAY:-3}"
    # SHOT_XDO: xdotool commands run on the main window (%1), for clicks and drags.
    if [ -n "${SHOT_XDO:-}" ]; then
        # shellcheck disable=SC2086
        DISPLAY=$display xdotool search --sync --onlyvisible --name '^Quiven' $SHOT_XDO \
            >/dev/null 2>&1 || true
        sleep 1
    fi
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
    # Text typed into the window; the shot follows at once (the window already found), before
    # type-to-select's 1.4-second time-out clears what was typed and opens the match.
    if [ -n "${SHOT_TYPE:-}" ]; then
        DISPLAY=$display xdotool windowfocus --sync "$target" \
            type --clearmodifiers --delay 30 "$SHOT_TYPE" >/dev/null 2>&1 || true
        sleep 0.2
        # xwd grabs at once; import takes long enough to start on a busy machine that the
        # time-out could pass first.
        DISPLAY=$display xwd -silent -id "$target" -out "$work/$name.xwd" \
            && convert "xwd:$work/$name.xwd" "$out/$name.png" || true
    else
        DISPLAY=$display import -window "$target" "$out/$name.png" || true
    fi
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    echo "$out/$name.png"
}

for theme in white black; do
    shoot "main-small-$theme" 700 480 "$theme"
    shoot "main-large-$theme" 1600 1000 "$theme"
done
# No MPD where Quiven looks: the failed-load alert over the window.
# Reaching no MPD takes a few seconds of retries before the alert.
QUIVEN_SHOT_DELAY=7 SHOT_SCREEN=1 shoot main-no-mpd-white 849 582 white MPD_HOST="$work/nowhere.socket"
# The preferences window, opened by its shortcut, over the main window: in both themes, with
# the main window small and large.
for theme in white black; do
    for size in "small 700 480" "large 1600 1000"; do
        set -- $size
        SHOT_SCREEN=1 SHOT_KEYS=ctrl+comma shoot "preferences-$1-$theme" "$2" "$3" "$theme"
    done
done

# Artists: the artist columns, then the albums pane of the artist in the first place, opened
# by a click on its cell. Taken while the stored mode is still the first launch's (Artists):
# the Albums shots below leave it at Albums.
first_artist="mousemove --window %1 40 140 click 1 sleep 1"
for theme in ${THEMES:-white black}; do
    shoot "artists-$theme" 1600 1000 "$theme"
    SHOT_XDO="$first_artist" shoot "artists-pane-$theme" 1600 1000 "$theme"
    shoot "artists-small-$theme" 700 480 "$theme"
done

# Albums: the records grid, at the smallest and the largest record size. The Albums tab is
# clicked; in a 1600-point window the record-sizing slider starts at its smallest size, and
# its knob (at the toolbar's right end) is dragged past the end of its groove for the largest.
albums_tab="mousemove --window %1 330 57 click 1 sleep 2"
largest="mousemove --window %1 1331 56 mousedown 1 mousemove --window %1 1380 56"
largest="$largest mousemove --window %1 1450 56 mouseup 1 sleep 1"
for theme in ${THEMES:-white black}; do
    SHOT_XDO="$albums_tab" shoot "albums-smallest-$theme" 1600 1000 "$theme"
    SHOT_XDO="$albums_tab $largest" shoot "albums-largest-$theme" 1600 1000 "$theme"
done

# Type-to-select in Albums mode: the toolbar's capsule shows the typed text and the grid
# centres the first matching record and selects it, before the time-out opens it. Settings of
# their own: a window the earlier shots left open at the next launch (the preferences) would
# take the keys.
for theme in ${THEMES:-white black}; do
    mkdir -p "$work/config-type-to-select-$theme"
    SHOT_XDO="$albums_tab" SHOT_TYPE="tid" shoot "type-to-select-$theme" 849 582 "$theme" \
        XDG_CONFIG_HOME="$work/config-type-to-select-$theme"
done

# The opened record, with a cover of artwork (Aurora Vale's first album) and with a text cover
# (Copper Lane's, which has no artwork), its second track playing and so lit, in both themes
# at a small and a large window. Playing needs an audio output, so each of these shots gets
# an MPD of the script's own with a silent output on the demo collection; Quiven opens the
# record and clicks the track through its diagnostic variables.
record_mpd=$work/record-mpd
mkdir -p "$record_mpd"
cat >"$record_mpd/mpd.conf" <<CONF
music_directory "$XDG_CACHE_HOME/quiven/demo-music"
db_file "$record_mpd/database"
log_file "$record_mpd/log"
bind_to_address "$record_mpd/socket"
zeroconf_enabled "no"
audio_output {
    type "null"
    name "silent"
    mixer_type "software"
}
CONF
# name width height theme artist
record_shot() {
    # shellcheck disable=SC2053
    if [ -n "${SHOTS_ONLY:-}" ] && [[ $1 != $SHOTS_ONLY ]]; then return 0; fi
    rm -f "$record_mpd/socket"
    mpd --no-daemon "$record_mpd/mpd.conf" >/dev/null 2>&1 &
    local mpd_pid=$!
    pids+=("$mpd_pid")
    for _ in $(seq 50); do [ -S "$record_mpd/socket" ] && break; sleep 0.2; done
    # The first start reads the small demo collection into the database.
    sleep 2
    QUIVEN_SHOT_DELAY=${QUIVEN_SHOT_DELAY:-5} shoot "$1" "$2" "$3" "$4" \
        MPD_HOST="$record_mpd/socket" QUIVEN_DIAGNOSTIC_OPEN_RECORD="$5" \
        QUIVEN_DIAGNOSTIC_PLAY_TRACK=2
    kill "$mpd_pid" 2>/dev/null || true
    wait "$mpd_pid" 2>/dev/null || true
}
for theme in ${THEMES:-white black}; do
    record_shot "record-artwork-large-$theme" 1600 1000 "$theme" "Aurora Vale"
    record_shot "record-artwork-small-$theme" 700 480 "$theme" "Aurora Vale"
    record_shot "record-text-large-$theme" 1600 1000 "$theme" "Copper Lane"
    record_shot "record-text-small-$theme" 700 480 "$theme" "Copper Lane"
done

# What a new user's library holds: albums without artwork and artists without any (most of
# the fixture library's awkward cases have no cover) and an artist with a long name (Copper
# Lane's album, without artwork, retagged). Quiven's own MPD on it, with data and settings of
# its own per shot, so each starts in the first launch's mode (Artists) and Albums is clicked.
newuser_music=$work/newuser-music
"$generator" --out "$newuser_music" >/dev/null
long_name="The Extraordinarily Long-Named Orchestra of the Northern Harbour Lights"
mkdir -p "$newuser_music/99 Long Name"
cp "$newuser_music/03 Copper Lane/Only/"*.flac "$newuser_music/99 Long Name/"
metaflac --remove-tag=ARTIST --set-tag="ARTIST=$long_name" "$newuser_music/99 Long Name/"*.flac
for theme in ${THEMES:-white black}; do
    for size in "small 700 480" "large 1600 1000"; do
        set -- $size
        for mode in artists albums; do
            own="$work/newuser-$mode-$1-$theme"
            mkdir -p "$own/config" "$own/data"
            xdo=""
            [ "$mode" = albums ] && xdo="$albums_tab"
            QUIVEN_SHOT_DELAY=${QUIVEN_SHOT_DELAY:-6} SHOT_XDO="$xdo" \
                shoot "newuser-$mode-$1-$theme" "$2" "$3" "$theme" \
                XDG_CONFIG_HOME="$own/config" XDG_DATA_HOME="$own/data" \
                -- --music-dir "$newuser_music"
        done
    done
done
