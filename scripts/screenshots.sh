#!/usr/bin/env bash
# Takes screenshots of Quiven under Xvfb, so anyone can look at what it draws.
#   scripts/screenshots.sh [build-dir] [out-dir]
# Shots: the main window small and large in both themes (white and black) on the demo
# collection, as `make run` shows it (Quiven's own MPD), the type-to-select capsule with typed
# text in both themes, the Tracks view in both forms with a track selected, the toolbar in
# Albums and Tracks modes with Shuffle Albums on, the window with an MPD_HOST where no
# MPD answers (the failed-load alert), the preferences window in both themes (with Quiven's
# own MPD and with another MPD), and the player's messages (no sound, the connection to MPD
# lost) in both themes, now playing in Albums mode (the title bar, the position line and the
# play badge) in both themes, and the Albums and Artists modes on a library with albums and artists
# without artwork and a long name. Extra arguments for quiven go in QUIVEN_ARGS; QUIVEN_SHOT_DELAY is the wait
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

# SHOT_DISPLAY (or SHOTS_DISPLAY, SCREENSHOT_DISPLAY) picks the display (on a machine where
# others run Xvfb too).
display=${SHOT_DISPLAY:-${SHOTS_DISPLAY:-${SCREENSHOT_DISPLAY:-:$((90 + RANDOM % 100))}}}
Xvfb "$display" -screen 0 1920x1200x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
sleep 1

# As `make run` starts it: no MPD configured, an empty music folder, so Quiven runs its own
# MPD on the demo collection it generates.
export HOME=$work/home
mkdir -p "$HOME"
unset MPD_HOST MPD_PORT MUSIC_DIR
# Generated here rather than by the first shot, so that every shot waits the same.
# The demo collection, as `make run` makes it, for the main window's shots; and the fixture
# library (its artists are named in the shots of records, lyrics and messages), two of whose
# tracks carry words (timed ones in a tag, plain ones in a file beside the track).
"$generator" --out "$XDG_CACHE_HOME/quiven/demo-music" --demo >/dev/null
fixture_music=$work/fixture-music
"$generator" --out "$fixture_music" --plain --cover-albums 20 --lyrics >/dev/null

# name width height theme [extra environment...] -- [quiven arguments]
# SHOT_KEYS (keys to type), SHOT_XDO (xdotool commands on the window) and SHOT_AFTER (xdotool
# commands of their own) act before the shot.
shoot() {
    local name=$1 w=$2 h=$3 theme=$4
    # ONLY (or SHOTS_ONLY): a shell pattern of the shots to take (ONLY='menubar-*'); the others
    # are skipped.
    # shellcheck disable=SC2053
    if [ -n "${ONLY:=${SHOTS_ONLY:-}}" ] && [[ $name != $ONLY ]]; then return 0; fi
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
    # SHOT_RUN: a shell command run before the shot (stopping an MPD, say).
    if [ -n "${SHOT_RUN:-}" ]; then
        eval "$SHOT_RUN"
    fi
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
    # SHOT_AFTER: xdotool commands of their own (another window, the pointer), after the keys.
    if [ -n "${SHOT_AFTER:-}" ]; then
        # shellcheck disable=SC2086
        DISPLAY=$display xdotool $SHOT_AFTER >/dev/null 2>&1 || true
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

# The menubar in the title bar with its View menu open (a press on the menu's button), and the
# preferences panel at rest and with the pointer in its strip (the close button shown), in both
# themes. The preferences shots are cut to the part of the screen around the window; the menu
# shots keep the whole screen.
view_menu="mousemove --window %1 ${VIEW_MENU_X:-437} 14 click 1 sleep 1"
prefs_hover="search --sync --onlyvisible --name ^Preferences$ mousemove --window %1 120 12"
crop_shot() { # name geometry; only a shot taken in this run
    # shellcheck disable=SC2053
    if [ -n "${ONLY:-}" ] && [[ $1 != $ONLY ]]; then return 0; fi
    [ -f "$out/$1.png" ] || return 0
    convert "$out/$1.png" -crop "$2" +repage "$out/$1.png" 2>/dev/null || true
}
for theme in ${THEMES:-white black}; do
    # Later than the other shots: the View menu's modes are enabled once the library is read.
    QUIVEN_SHOT_DELAY=6 SHOT_SCREEN=1 SHOT_XDO="$view_menu" shoot "menubar-view-menu-$theme" 1200 760 "$theme"

    SHOT_SCREEN=1 SHOT_KEYS=ctrl+comma shoot "preferences-panel-$theme" 849 582 "$theme"
    crop_shot "preferences-panel-$theme" 849x582+535+309
    SHOT_SCREEN=1 SHOT_KEYS=ctrl+comma SHOT_AFTER="$prefs_hover" \
        shoot "preferences-panel-hover-$theme" 849 582 "$theme"
    crop_shot "preferences-panel-hover-$theme" 849x582+535+309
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

# Tracks: the plain list and the large rows, with a track selected by a click on a row (the
# third plain row, the second large one) and its album's cover in the square at the bottom
# right. Settings of their own that start in Tracks mode with the form chosen.
# name width height theme form row-y
tracks_shot() {
    local config="$work/config-$1"
    mkdir -p "$config/quiven"
    printf '[General]\nVIEWCHANGER_DEFAULT=2\nQUIVENPREF_TRACKSVIEW__VIEWTYPE_K=%s\n' "$5" \
        >"$config/quiven/quiven.conf"
    SHOT_XDO="mousemove --window %1 200 $6 click 1 sleep 1" shoot "$1" "$2" "$3" "$4" \
        XDG_CONFIG_HOME="$config"
}
# The content starts under the 28-point title bar and the 53-point toolbar; the plain list
# has a 24-point header and 36-point rows, the large rows are 84 points high.
for theme in ${THEMES:-white black}; do
    for size in 849x582 1600x1000; do
        tracks_shot "tracks-plain-$size-$theme" "${size%x*}" "${size#*x}" "$theme" 0 195
        tracks_shot "tracks-large-$size-$theme" "${size%x*}" "${size#*x}" "$theme" 1 207
    done
done

# The toolbar in Albums and Tracks modes with the Shuffle Albums switch on (lit, before the
# volume slider), at the default window size and a large one: the sizing slider, or in Tracks
# mode the List/Large control, stands left of the type-to-select field at both. Settings of
# their own that start in the mode.
for theme in ${THEMES:-white black}; do
    for size in 849x582 1600x1000; do
        for mode in "albums 0" "tracks 2"; do
            set -- $mode
            config="$work/config-toolbar-$1-$size-$theme"
            mkdir -p "$config/quiven"
            printf '[General]\nVIEWCHANGER_DEFAULT=%s\nQVShuffleAlbums_K=true\n' "$2" \
                >"$config/quiven/quiven.conf"
            shoot "toolbar-$1-$size-$theme" "${size%x*}" "${size#*x}" "$theme" \
                XDG_CONFIG_HOME="$config"
        done
    done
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
music_directory "$fixture_music"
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
# name width height theme artist [extra environment...]
record_shot() {
    # shellcheck disable=SC2053
    if [ -n "${ONLY:=${SHOTS_ONLY:-}}" ] && [[ $1 != $ONLY ]]; then return 0; fi
    rm -f "$record_mpd/socket"
    mpd --no-daemon "$record_mpd/mpd.conf" >/dev/null 2>&1 &
    local mpd_pid=$!
    pids+=("$mpd_pid")
    for _ in $(seq 50); do [ -S "$record_mpd/socket" ] && break; sleep 0.2; done
    # The first start reads the small demo collection into the database.
    sleep 2
    QUIVEN_SHOT_DELAY=${QUIVEN_SHOT_DELAY:-5} shoot "$1" "$2" "$3" "$4" \
        MPD_HOST="$record_mpd/socket" QUIVEN_DIAGNOSTIC_OPEN_RECORD="$5" \
        QUIVEN_DIAGNOSTIC_PLAY_TRACK=2 "${@:6}"
    kill "$mpd_pid" 2>/dev/null || true
    wait "$mpd_pid" 2>/dev/null || true
}
for theme in ${THEMES:-white black}; do
    record_shot "record-artwork-large-$theme" 1600 1000 "$theme" "Aurora Vale"
    record_shot "record-artwork-small-$theme" 700 480 "$theme" "Aurora Vale"
    record_shot "record-text-large-$theme" 1600 1000 "$theme" "Copper Lane"
    record_shot "record-text-small-$theme" 700 480 "$theme" "Copper Lane"
done

# Now playing in Albums mode: Aurora Vale's first album plays (its second track clicked in
# its record, which is then closed and the album centred in the grid): the title bar reads the
# track and its artist with the time, the position line along the toolbar's bottom edge shows
# how far it has played, and the album's cover in the grid carries the play badge. Settings of
# their own that start in Albums mode.
nowplaying_config=$work/config-now-playing
mkdir -p "$nowplaying_config/quiven"
for theme in ${THEMES:-white black}; do
    for size in "large 1600 1000" "small 849 582"; do
        set -- $size
        printf '[General]\nVIEWCHANGER_DEFAULT=0\n' >"$nowplaying_config/quiven/quiven.conf"
        QUIVEN_SHOT_DELAY=8 record_shot "now-playing-$1-$theme" "$2" "$3" "$theme" "Aurora Vale" \
            XDG_CONFIG_HOME="$nowplaying_config" QUIVEN_DIAGNOSTIC_BACK_TO_GRID=1
    done
done

# The player's messages at the foot of the window. No sound: an MPD whose only output is an
# ALSA device no machine has; the clicked track is not lit and the message says why. Lost
# connection: the MPD Quiven was given stops once the library is shown.
message_mpd=$work/message-mpd
mkdir -p "$message_mpd"
# name width height theme output(alsa|null) [SHOT_RUN for the shot]
message_shot() {
    local output
    if [ "$5" = alsa ]; then
        output='type "alsa"
    name "nowhere"
    device "hw:97,0"'
    else
        output='type "null"
    name "silent"
    mixer_type "software"'
    fi
    cat >"$message_mpd/mpd.conf" <<CONF
music_directory "$fixture_music"
db_file "$message_mpd/database"
log_file "$message_mpd/log"
bind_to_address "$message_mpd/socket"
zeroconf_enabled "no"
audio_output {
    $output
}
CONF
    rm -f "$message_mpd/socket"
    mpd --no-daemon "$message_mpd/mpd.conf" >/dev/null 2>&1 &
    message_mpd_pid=$!
    pids+=("$message_mpd_pid")
    for _ in $(seq 50); do [ -S "$message_mpd/socket" ] && break; sleep 0.2; done
    sleep 2
    SHOT_RUN=${6:-} QUIVEN_SHOT_DELAY=${QUIVEN_SHOT_DELAY:-6} shoot "$1" "$2" "$3" "$4" \
        MPD_HOST="$message_mpd/socket" QUIVEN_DIAGNOSTIC_OPEN_RECORD="Aurora Vale" \
        QUIVEN_DIAGNOSTIC_PLAY_TRACK=2
    kill "$message_mpd_pid" 2>/dev/null || true
    wait "$message_mpd_pid" 2>/dev/null || true
}
lost='kill "$message_mpd_pid"; sleep 10'
for theme in ${THEMES:-white black}; do
    message_shot "no-sound-small-$theme" 700 480 "$theme" alsa
    message_shot "no-sound-large-$theme" 1600 1000 "$theme" alsa
    message_shot "lost-connection-small-$theme" 700 480 "$theme" null "$lost"
    message_shot "lost-connection-large-$theme" 1600 1000 "$theme" null "$lost"
done
# The preferences with another MPD chosen (settings of their own): the script's MPD with a
# password, stored in the settings; the password field shows only that one is stored.
other_mpd=$work/config-other-mpd
mkdir -p "$other_mpd/quiven"
sed -e "s|$record_mpd/socket|$record_mpd/other.socket|" -e "s|$record_mpd/log|$record_mpd/other.log|" \
    "$record_mpd/mpd.conf" >"$record_mpd/other.conf"
echo 'password "not-shown@read,add,control,admin"' >>"$record_mpd/other.conf"
printf '[General]\nMPDHost=%s\nMPDPort=6600\nMPDPassword=not-shown\n' \
    "$record_mpd/other.socket" >"$other_mpd/quiven/quiven.conf"
mpd --no-daemon "$record_mpd/other.conf" >/dev/null 2>&1 &
other_pid=$!
pids+=("$other_pid")
for _ in $(seq 50); do [ -S "$record_mpd/other.socket" ] && break; sleep 0.2; done
for theme in white black; do
    SHOT_SCREEN=1 SHOT_KEYS=ctrl+comma shoot "preferences-other-mpd-$theme" 849 582 "$theme" \
        XDG_CONFIG_HOME="$other_mpd"
done
kill "$other_pid" 2>/dev/null || true
wait "$other_pid" 2>/dev/null || true
# The record in lyrics mode, the lyrics switched on in settings of their own (LRCLIB off, so
# no shot asks the internet): Aurora Vale's second track has timed words in its tags, shown
# with the sung line marked; Copper Lane's has plain words in a file beside it.
lyrics_config=$work/config-lyrics
mkdir -p "$lyrics_config/quiven"
printf '[General]\nLYRICS_DOSPROMPTFEATURE_K=true\nLYRICS_LRCLIB_K=false\n' \
    >"$lyrics_config/quiven/quiven.conf"
for theme in ${THEMES:-white black}; do
    record_shot "record-lyrics-synced-large-$theme" 1600 1000 "$theme" "Aurora Vale" \
        XDG_CONFIG_HOME="$lyrics_config" QUIVEN_DIAGNOSTIC_LYRICS_MODE=1
    record_shot "record-lyrics-synced-small-$theme" 700 480 "$theme" "Aurora Vale" \
        XDG_CONFIG_HOME="$lyrics_config" QUIVEN_DIAGNOSTIC_LYRICS_MODE=1
    record_shot "record-lyrics-plain-large-$theme" 1600 1000 "$theme" "Copper Lane" \
        XDG_CONFIG_HOME="$lyrics_config" QUIVEN_DIAGNOSTIC_LYRICS_MODE=1
    record_shot "record-lyrics-plain-small-$theme" 700 480 "$theme" "Copper Lane" \
        XDG_CONFIG_HOME="$lyrics_config" QUIVEN_DIAGNOSTIC_LYRICS_MODE=1
done
# Collections: two collections (albums; artists and albums) written into settings of their
# own by quiven-collections-demo from the script's MPD, shown in Collections mode with the
# first collection clicked; in Edit mode with two items selected; and the add-to-collection
# pull-down open over a record (the whole screen: the menu is a window of its own).
collections_tool=$build/tools/quiven-collections-demo
# name width height theme [xdotool commands]
collections_shot() {
    local name=$1 w=$2 h=$3 theme=$4 xdo=${5:-}
    shift 5 || shift $#
    local config=$work/config-$name
    rm -rf "$config"
    mkdir -p "$config/quiven"
    rm -f "$record_mpd/socket"
    mpd --no-daemon "$record_mpd/mpd.conf" >/dev/null 2>&1 &
    local mpd_pid=$!
    pids+=("$mpd_pid")
    for _ in $(seq 50); do [ -S "$record_mpd/socket" ] && break; sleep 0.2; done
    sleep 2
    MPD_HOST="$record_mpd/socket" "$collections_tool" "$config/quiven/quiven.conf" --mode \
        >/dev/null || echo "quiven-collections-demo failed" >&2
    # The first collection's row, at the top of the list below the toolbar (unless a pane
    # covers the list).
    local first_row="mousemove --window %1 80 94 click 1 sleep 1"
    [ -n "${NO_FIRST_ROW:-}" ] && first_row=
    SHOT_XDO="$first_row $xdo" QUIVEN_SHOT_DELAY=${QUIVEN_SHOT_DELAY:-5} \
        shoot "$name" "$w" "$h" "$theme" MPD_HOST="$record_mpd/socket" \
        XDG_CONFIG_HOME="$config" "$@"
    kill "$mpd_pid" 2>/dev/null || true
    wait "$mpd_pid" 2>/dev/null || true
}
if [ -x "$collections_tool" ]; then
    for theme in ${THEMES:-white black}; do
        collections_shot "collections-large-$theme" 1600 1000 "$theme"
        collections_shot "collections-small-$theme" 700 480 "$theme"
        # Edit (bottom right), then the second and fourth covers of the first row.
        edit="mousemove --window %1 1572 980 click 1 sleep 0.5"
        edit="$edit mousemove --window %1 476 163 click 1 mousemove --window %1 836 163 click 1"
        collections_shot "collections-edit-$theme" 1600 1000 "$theme" "$edit sleep 1"
        # The pull-down at the item-pane bar's right end, over the opened record.
        NO_FIRST_ROW=1 SHOT_SCREEN=1 collections_shot "collections-menu-$theme" 1600 1000 "$theme" \
            "mousemove --window %1 1570 56 click 1 sleep 1" \
            QUIVEN_DIAGNOSTIC_OPEN_RECORD="Aurora Vale"
    done
else
    echo "no $collections_tool: the Collections shots are left out" >&2
fi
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
# Artists of three albums each, none with a cover (10 Years' tracks, which have none, retagged):
# their cells draw the artist's text cover once every album is found without one.
for artist in "Artless Quartet" "Coverless Choir"; do
    for album in "First Light" "Second Wind" "Third Rail"; do
        folder="$newuser_music/98 $artist/$album"
        mkdir -p "$folder"
        for n in 1 2; do
            cp "$newuser_music/30 10 Years/0$n Track.flac" "$folder/0$n Track.flac"
            metaflac --remove-all-tags --set-tag="ARTIST=$artist" --set-tag="ALBUM=$album" \
                --set-tag="TITLE=$album $n" --set-tag="TRACKNUMBER=$n" "$folder/0$n Track.flac"
        done
    done
done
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
