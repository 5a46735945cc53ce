#!/usr/bin/env bash
# The library-load benchmark: synthetic MPD databases (no audio files) served by a private
# MPD on a unix socket, measured by `quiven-library bench`. For every library it prints
# load_s, raw_receive_s, ratio, mpd_cpu_s (MPD's processor time for one load, from its /proc
# entry), model_bytes_per_track and warm_start_s (stored index to library ready).
#
#   bench/run-library-bench.sh [build-dir] [runs]
#   LIBRARIES="20000:200:1600:0" bench/run-library-bench.sh build 7
#   JSON=1 bench/run-library-bench.sh          one JSON object per library
#   RESIDENT_DISPLAY=:233 bench/run-library-bench.sh   adds the whole program's resident
#                                              memory with the views shown, on that Xvfb display
#
# A library is SONGS:ARTISTS:ALBUMS:BYTES_PER_SONG (0: short tags). The default runs the
# sizes 25k, 50k, 100k and 200k songs and two long-tag libraries (about 1,000 and 4,000
# bytes a song in MPD's reply; the larger one exceeds MPD's 8 MiB output buffer in a page
# of a few thousand songs).
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-5}
libraries=${LIBRARIES:-"25000:250:2000:0 50000:500:4000:0 100000:1000:8000:0 200000:2000:16000:0 20000:200:1600:1000 20000:200:1600:4000"}

# shellcheck source=SCRIPTDIR/bench-mpd.sh
. "$(dirname "$0")/bench-mpd.sh"
bench_workdir quiven-bench
dir=$bench_dir

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg); $runs runs per library"
for library in $libraries; do
    IFS=: read -r songs artists albums bytes <<<"$library"
    rm -rf "$dir/db" "$dir/music" "$dir/socket" "$dir/mpd.log"
    setting=$("$build/tools/quiven-make-synthetic-db" --out "$dir/db" --songs "$songs" \
        --artists "$artists" --albums "$albums" --song-bytes "$bytes")
    mkdir "$dir/music"
    bench_mpd_conf "$setting"
    bench_mpd_start || exit 1
    mpd_pid=$bench_mpd_pid

    # The load logs its timing lines at info level; keep stderr for errors only.
    if [ -n "${JSON:-}" ]; then
        MPD_HOST="$dir/socket" QT_LOGGING_RULES="default.info=false" \
            "$build/tools/quiven-library" bench --runs "$runs" --mpd-pid "$mpd_pid" --json |
            sed "s/^{/{\"library\":\"$library\",/"
    else
        echo "== $songs songs, $artists artists, $albums albums, song bytes $bytes"
        MPD_HOST="$dir/socket" QT_LOGGING_RULES="default.info=false" \
            "$build/tools/quiven-library" bench --runs "$runs" --mpd-pid "$mpd_pid" |
            grep -v '^run '
    fi
    bench_mpd_stop
    # The whole program's memory with the views up (needs Xvfb and xdotool): short tags only.
    if [ -n "${RESIDENT_DISPLAY:-}" ] && [ -z "${JSON:-}" ] && [ "$bytes" = 0 ]; then
        "$(dirname "$0")/run-resident-bench.sh" "$build" "$songs" "$RESIDENT_DISPLAY" |
            grep -E '^(resident|pss)_mib'
    fi
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
