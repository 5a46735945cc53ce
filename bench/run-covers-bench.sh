#!/usr/bin/env bash
# The cover-loading benchmark: a fixture library of 1,000 albums, each with its own
# 1000 x 1000 JPEG cover (embedded and cover.jpg alternating), served by a private MPD on a
# unix socket, loaded twice by `quiven-library covers`: first with an empty disk cache
# (cold), then again from it (warm). Each run ends with the lines albums, with_art,
# text_art, seconds, covers_per_s, first_screen_s and peak_rss_mb.
#
#   bench/run-covers-bench.sh [build-dir] [albums] [cover-size]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
albums=${2:-1000}
size=${3:-1000}

# shellcheck source=SCRIPTDIR/bench-mpd.sh
. "$(dirname "$0")/bench-mpd.sh"
bench_workdir quiven-covers
dir=$bench_dir

"$build/tools/quiven-make-fixture-library" --out "$dir/music" --plain \
    --cover-albums "$albums" --cover-size "$size"
bench_mpd_conf
# Without a database file MPD scans the music folder at start, and writes the file when
# the scan is done.
bench_mpd_start 300 || exit 1
for _ in $(seq 1 3000); do
    [ -s "$dir/db" ] && break
    sleep 0.1
done
[ -s "$dir/db" ] || { echo "mpd did not build its database:" >&2; cat "$dir/mpd.log" >&2; exit 1; }

for run in cold warm; do
    echo "== $run disk cache"
    MPD_HOST="$dir/socket" QT_LOGGING_RULES="default.info=false" \
        "$build/tools/quiven-library" covers --cache-dir "$dir/cache"
done
