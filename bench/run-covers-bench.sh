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

dir=$(mktemp -d "${TMPDIR:-/tmp}/quiven-covers.XXXXXX")
chmod 700 "$dir"
mpd_pid=
cleanup() {
    if [ -n "$mpd_pid" ]; then
        kill "$mpd_pid" 2>/dev/null || true
        wait "$mpd_pid" 2>/dev/null || true
    fi
    rm -rf "$dir"
}
trap cleanup EXIT

"$build/tools/quiven-make-fixture-library" --out "$dir/music" --plain \
    --cover-albums "$albums" --cover-size "$size"
cat > "$dir/mpd.conf" <<CONF
music_directory "$dir/music"
db_file "$dir/db"
log_file "$dir/mpd.log"
bind_to_address "$dir/socket"
auto_update "no"
zeroconf_enabled "no"
audio_output {
    type "null"
    name "null"
}
CONF

# Without a database file MPD scans the music folder at start, and writes the file when
# the scan is done.
mpd --no-daemon "$dir/mpd.conf" 2>/dev/null &
mpd_pid=$!
for _ in $(seq 1 3000); do
    [ -S "$dir/socket" ] && [ -s "$dir/db" ] && break
    sleep 0.1
done
[ -s "$dir/db" ] || { echo "mpd did not build its database:" >&2; cat "$dir/mpd.log" >&2; exit 1; }

for run in cold warm; do
    echo "== $run disk cache"
    MPD_HOST="$dir/socket" QT_LOGGING_RULES="default.info=false" \
        "$build/tools/quiven-library" covers --cache-dir "$dir/cache"
done
