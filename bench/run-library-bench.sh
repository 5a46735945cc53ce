#!/usr/bin/env bash
# The library-load benchmark: a synthetic MPD database (100,000 songs, 1,000 artists,
# 8,000 albums by default) served by a private MPD on a unix socket, measured by
# `quiven-library bench`. Prints the tool's figures; its last lines are raw_receive_s,
# load_s, ratio and model_bytes_per_track.
#
#   bench/run-library-bench.sh [build-dir] [runs]
#   SONGS=20000 ARTISTS=200 ALBUMS=1600 bench/run-library-bench.sh build 7
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-7}
songs=${SONGS:-100000}
artists=${ARTISTS:-1000}
albums=${ALBUMS:-8000}

dir=$(mktemp -d "${TMPDIR:-/tmp}/quiven-bench.XXXXXX")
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

setting=$("$build/tools/quiven-make-synthetic-db" --out "$dir/db" --songs "$songs" \
    --artists "$artists" --albums "$albums")
mkdir "$dir/music"
cat > "$dir/mpd.conf" <<CONF
music_directory "$dir/music"
db_file "$dir/db"
log_file "$dir/mpd.log"
bind_to_address "$dir/socket"
auto_update "no"
zeroconf_enabled "no"
$setting
audio_output {
    type "null"
    name "null"
}
CONF

mpd --no-daemon "$dir/mpd.conf" 2>/dev/null &
mpd_pid=$!
for _ in $(seq 1 200); do
    [ -S "$dir/socket" ] && break
    sleep 0.05
done
[ -S "$dir/socket" ] || { echo "mpd did not start:" >&2; cat "$dir/mpd.log" >&2; exit 1; }

echo "library: $songs songs, $artists artists, $albums albums; $runs runs"
# The load logs its timing lines at info level; keep stderr for errors only.
MPD_HOST="$dir/socket" QT_LOGGING_RULES="default.info=false" \
    "$build/tools/quiven-library" bench --runs "$runs"
