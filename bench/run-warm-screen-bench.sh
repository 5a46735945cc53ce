#!/usr/bin/env bash
# A warm start of the whole program, timed to the first frame that shows the library's
# artists: Quiven on a synthetic library (no audio files) served by a private MPD, on an Xvfb
# display, in a home of its own. A first launch reads the library from MPD and writes the
# local index, and leaves the window in Artists mode; then every warm launch builds the
# library from that index and is timed from the moment its process was started (a launcher
# notes the monotonic clock just before it executes quiven) to the moment the window's first
# repaint holding artist cells was handed to the X server. The program reports its stages
# under the logging category quiven.startup; this script adds them up.
#
#   bench/run-warm-screen-bench.sh [build-dir] [songs] [runs] [display]
#   bench/run-warm-screen-bench.sh build 100000 7 :242
#   WINDOW_SIZE=800x600 bench/run-warm-screen-bench.sh        another window size
#   QUIVEN=/tmp/quiven-old bench/run-warm-screen-bench.sh     another build of the program
#                                                             (beside the same libraries)
#   NICE=-10 bench/run-warm-screen-bench.sh                   the launches at that niceness
#                                                             (below 0 needs root): on a
#                                                             busy machine, nearer to what
#                                                             an idle one would show
#   LOGS=folder bench/run-warm-screen-bench.sh                keeps each launch's log there
#   PERF_RECORD=out.data bench/run-warm-screen-bench.sh       one more warm launch under
#                                                             perf record (not in the figures;
#                                                             PERF_OPTIONS replaces the options)
#
# Prints warm_start_screen_s (median over the warm launches) and its parts, each the median:
# process_start_to_main_s, then the stages in seconds since main (window shown, launch
# finished, player reached, library ready, artists painted, artists on screen).
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
songs=${2:-100000}
runs=${3:-7}
display=${4:-:242}
window_size=${WINDOW_SIZE:-1400x900}
program=${QUIVEN:-$build/quiven/quiven}
artists=$((songs / 100))
albums=$((songs / 12))

# shellcheck source=SCRIPTDIR/bench-mpd.sh
. "$(dirname "$0")/bench-mpd.sh"
bench_workdir quiven-warm-screen
dir=$bench_dir

# The quiven of the moment: stopped when the script ends however it ends. Its pid is not
# left on bench-mpd.sh's list, where it could name somebody else's process once reused.
quiven_pid=
stop_quiven() {
    if [ -n "$quiven_pid" ]; then
        kill "$quiven_pid" 2>/dev/null || true
        wait "$quiven_pid" 2>/dev/null || true
        quiven_pid=
    fi
}
trap 'stop_quiven; bench_cleanup' EXIT

bench_synthetic_on_display "$build" "$songs" "$artists" "$albums" "$display" || exit 1

# launch LOG [WRAPPER...]: starts quiven in the bench's home, its stage lines on, through a
# launcher that first writes "launched at SECONDS" (the monotonic clock) to the log and then
# executes quiven in its own process, so that the pid is quiven's.
launch() {
    local log=$1
    shift
    HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" XDG_CACHE_HOME="$dir/home/.cache" \
        XDG_DATA_HOME="$dir/home/.local/share" XDG_RUNTIME_DIR="$dir/home" \
        DISPLAY="$display" MPD_HOST="$dir/socket" QT_QPA_PLATFORM=xcb \
        QT_LOGGING_RULES="quiven.startup.info=true" \
        nice -n "${NICE:-0}" python3 -c 'import os, sys, time
sys.stderr.write("launched at %.6f\n" % time.monotonic())
sys.stderr.flush()
os.execvp(sys.argv[1], sys.argv[1:])' "$@" "$program" --window-size "$window_size" \
        >"$log" 2>&1 &
    quiven_pid=$!
}

# wait_for LOG PATTERN SECONDS: true once the log holds a line matching the pattern.
wait_for() {
    local _
    for _ in $(seq 1 $(($3 * 20))); do
        grep -q -- "$2" "$1" 2>/dev/null && return 0
        kill -0 "$quiven_pid" 2>/dev/null || break
        sleep 0.05
    done
    grep -q -- "$2" "$1" 2>/dev/null
}

# The cold launch: the library from MPD, the index written, Artists chosen and kept.
launch "$dir/cold.log"
if ! wait_for "$dir/cold.log" "startup: library ready" 120; then
    echo "the first launch did not show the library:" >&2
    cat "$dir/cold.log" >&2
    exit 1
fi
# The index is written (renamed into place whole) after the library is shown.
index_written() { [ -n "$(find "$dir/home/.cache" -name '*.index' 2>/dev/null)" ]; }
for _ in $(seq 1 600); do
    index_written && break
    sleep 0.1
done
if ! index_written; then
    echo "the first launch wrote no library index" >&2
    exit 1
fi
window=$(DISPLAY="$display" xdotool search --pid "$quiven_pid" --onlyvisible --class quiven |
    head -1 || true)
if [ -n "$window" ]; then
    # No window manager runs on the display: the keys go where the pointer is.
    DISPLAY="$display" xdotool windowfocus --sync "$window" 2>/dev/null || true
    DISPLAY="$display" xdotool mousemove --window "$window" 300 300
fi
DISPLAY="$display" xdotool key ctrl+2 # Artists
sleep 1
stop_quiven

# The stages the program logs, in order, and their names in the figures.
stages=("window shown" "launch finished" "player reached" "library ready" "artists painted"
    "artists on screen")
names=(window_shown launch_finished player_reached library_ready artists_painted
    artists_on_screen)
# The median of the numbers on stdin; "-" when there are none (a stage an older build does
# not log).
median() {
    grep -E '^[0-9.]+$' | sort -g |
        awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# stage LOG NAME: seconds after main, or "-".
stage() {
    local at
    at=$(sed -n "s/^.*startup: $2 \([0-9.]*\) s after main.*$/\1/p" "$1" | head -1)
    echo "${at:--}"
}
# parts LOG: "total exec_to_main stage..." for one warm launch.
parts() {
    local log=$1 launched main exec_main on_screen name
    launched=$(sed -n 's/^launched at \([0-9.]*\)$/\1/p' "$log" | head -1)
    main=$(sed -n 's/^.*startup: main began at \([0-9.]*\) s.*$/\1/p' "$log" | head -1)
    exec_main=$(awk -v a="$launched" -v b="$main" 'BEGIN { printf "%.4f", b - a }')
    on_screen=$(stage "$log" "artists on screen")
    printf '%s %s' "$(awk -v a="$exec_main" -v b="$on_screen" 'BEGIN { printf "%.4f", a + b }')" \
        "$exec_main"
    for name in "${stages[@]}"; do
        printf ' %s' "$(stage "$log" "$name")"
    done
    printf '\n'
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "songs: $songs, artists: $artists, albums: $albums; window $window_size; $runs warm launches; niceness ${NICE:-0}"
: >"$dir/parts"
for run in $(seq 1 "$runs"); do
    log="$dir/warm-$run.log"
    launch "$log"
    if ! wait_for "$log" "startup: artists on screen" 60; then
        echo "warm launch $run showed no artists (is the window in Artists mode?):" >&2
        cat "$log" >&2
        exit 1
    fi
    # The index's library stays when MPD's database is the same; the line would say otherwise.
    if grep -q "library index out of date\|library index ignored" "$log"; then
        echo "warm launch $run did not start from the index:" >&2
        cat "$log" >&2
        exit 1
    fi
    stop_quiven
    [ -n "${LOGS:-}" ] && cp "$log" "$LOGS/"
    line=$(parts "$log")
    echo "$line" >>"$dir/parts"
    read -ra fields <<<"$line"
    text="run $run: screen ${fields[0]} s; to main ${fields[1]}; after main:"
    for i in "${!names[@]}"; do
        text+=" ${names[i]} ${fields[i + 2]}"
    done
    echo "$text"
    sleep 0.5
done
column_median() { awk -v c="$1" '{ print $c }' "$dir/parts" | median; }
echo "warm_start_screen_s: $(column_median 1)"
echo "process_start_to_main_s: $(column_median 2)"
for i in "${!names[@]}"; do
    echo "main_to_${names[i]}_s: $(column_median $((i + 3)))"
done

if [ -n "${PERF_RECORD:-}" ]; then
    read -ra perf_options <<<"${PERF_OPTIONS:---call-graph dwarf,16384 -F 1000}"
    launch "$dir/perf.log" perf record "${perf_options[@]}" -o "$PERF_RECORD" --
    wait_for "$dir/perf.log" "startup: artists on screen" 60 || true
    stop_quiven
    echo "perf data: $PERF_RECORD"
fi
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
