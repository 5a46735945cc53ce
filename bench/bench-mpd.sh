# shellcheck shell=bash
# Sourced by the benchmark scripts in this folder: a private work folder and a private MPD on a
# unix socket in it, stopped and removed when the script ends however it ends.
#
#   . "$(dirname "$0")/bench-mpd.sh"
#   bench_workdir quiven-bench      # makes $bench_dir (mode 0700) and cleans up at exit
#   bench_mpd_conf 'db_file "..."'  # writes $bench_dir/mpd.conf; extra lines are appended
#   bench_mpd_start                 # starts MPD, sets $bench_mpd_pid, waits for its socket
#   bench_mpd_stop                  # stops it (also done at exit)
#   bench_track_pid PID             # another process of the script's own to stop at exit
#   bench_synthetic_on_display BUILD SONGS ARTISTS ALBUMS DISPLAY
#                                   # a synthetic library served by MPD, an Xvfb display and
#                                   # $bench_dir/home for the program under test
#
# MPD's files: music in $bench_dir/music, database $bench_dir/db, log $bench_dir/mpd.log,
# socket $bench_dir/socket (the MPD_HOST for the program under test).

bench_dir=
bench_mpd_pid=
bench_pids=()

bench_mpd_stop() {
    if [ -n "$bench_mpd_pid" ]; then
        kill "$bench_mpd_pid" 2>/dev/null || true
        wait "$bench_mpd_pid" 2>/dev/null || true
        bench_mpd_pid=
    fi
}

bench_track_pid() {
    bench_pids+=("$1")
}

bench_cleanup() {
    local i pid
    # The script's own processes first, the last started first (a program before the display
    # it draws on), then MPD.
    for ((i = ${#bench_pids[@]} - 1; i >= 0; i--)); do
        pid=${bench_pids[i]}
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    bench_mpd_stop
    [ -n "$bench_dir" ] && rm -rf "$bench_dir"
}

# bench_workdir PREFIX: a fresh private folder under $TMPDIR, removed at exit.
bench_workdir() {
    bench_dir=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
    chmod 700 "$bench_dir"
    trap bench_cleanup EXIT
}

# bench_mpd_conf [LINE...]: MPD's configuration with a silent output, no scan of its own and
# no network; each argument is one more line (a db_file setting, say).
# shellcheck disable=SC2120 # the extra lines are optional
bench_mpd_conf() {
    {
        cat <<CONF
music_directory "$bench_dir/music"
db_file "$bench_dir/db"
log_file "$bench_dir/mpd.log"
bind_to_address "$bench_dir/socket"
auto_update "no"
zeroconf_enabled "no"
audio_output {
    type "null"
    name "null"
}
CONF
        local line
        for line in "$@"; do
            printf '%s\n' "$line"
        done
    } >"$bench_dir/mpd.conf"
}

# bench_mpd_start [SECONDS]: starts MPD on the configuration and waits (30 s by default) for
# its socket; MPD's log and a failure when it does not come up.
# shellcheck disable=SC2120 # the wait is optional
bench_mpd_start() {
    local wait=${1:-30} _
    mpd --no-daemon "$bench_dir/mpd.conf" 2>/dev/null &
    bench_mpd_pid=$!
    for _ in $(seq 1 $((wait * 20))); do
        [ -S "$bench_dir/socket" ] && return 0
        sleep 0.05
    done
    echo "mpd did not start:" >&2
    cat "$bench_dir/mpd.log" >&2 2>/dev/null || true
    return 1
}

# bench_synthetic_on_display BUILD SONGS ARTISTS ALBUMS DISPLAY: a synthetic database of that
# size (no audio files) served by the private MPD, an Xvfb display of 1600x1000 for the
# program under test and an empty home folder for it ($bench_dir/home).
bench_synthetic_on_display() {
    local setting
    setting=$("$1/tools/quiven-make-synthetic-db" --out "$bench_dir/db" --songs "$2" \
        --artists "$3" --albums "$4")
    mkdir "$bench_dir/music" "$bench_dir/home"
    bench_mpd_conf "$setting"
    Xvfb "$5" -screen 0 1600x1000x24 -nolisten tcp 2>/dev/null &
    bench_track_pid $!
    bench_mpd_start
}
