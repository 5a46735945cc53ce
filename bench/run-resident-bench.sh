#!/usr/bin/env bash
# Whole-program memory after the library load: Quiven on a synthetic library (no audio files)
# served by a private MPD, on an Xvfb display, with the Albums view and then the Artists view
# shown. Prints VmRSS and Pss of the quiven process once its memory has settled.
#
#   bench/run-resident-bench.sh [build-dir] [songs] [display]
#   bench/run-resident-bench.sh build 200000 :233
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
songs=${2:-200000}
display=${3:-:233}
artists=$((songs / 100))
albums=$((songs / 12))

# shellcheck source=SCRIPTDIR/bench-mpd.sh
. "$(dirname "$0")/bench-mpd.sh"
bench_workdir quiven-resident
dir=$bench_dir

bench_synthetic_on_display "$build" "$songs" "$artists" "$albums" "$display" || exit 1

# A home of its own: no settings, cache or index of the user's are read or written.
HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" XDG_CACHE_HOME="$dir/home/.cache" \
    XDG_DATA_HOME="$dir/home/.local/share" XDG_RUNTIME_DIR="$dir/home" \
    DISPLAY="$display" MPD_HOST="$dir/socket" QT_QPA_PLATFORM=xcb \
    "$build/quiven/quiven" --window-size 1400x900 >"$dir/quiven.log" 2>&1 &
quiven_pid=$!
bench_track_pid "$quiven_pid"

rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$quiven_pid/status"; }
pss_kib() { awk '/^Pss:/ { print $2 }' "/proc/$quiven_pid/smaps_rollup"; }
# Waits until the resident size has stayed within 1 MiB for three seconds (at most 90 s).
settle() {
    local last=0 same=0 now
    for _ in $(seq 1 180); do
        sleep 0.5
        now=$(rss_kib)
        if [ $((now - last)) -lt 1024 ] && [ $((last - now)) -lt 1024 ]; then
            same=$((same + 1))
            [ "$same" -ge 6 ] && return 0
        else
            same=0
        fi
        last=$now
    done
}
sleep 2
settle
window=$(DISPLAY="$display" xdotool search --pid "$quiven_pid" --onlyvisible --class quiven | head -1 || true)
[ -n "$window" ] && DISPLAY="$display" xdotool windowactivate --sync "$window" 2>/dev/null || true
DISPLAY="$display" xdotool key ctrl+1 # Albums
settle
DISPLAY="$display" xdotool key ctrl+2 # Artists
settle
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "songs: $songs"
echo "resident_mib: $(($(rss_kib) / 1024))"
echo "pss_mib: $(($(pss_kib) / 1024))"
if [ -n "${SMAPS:-}" ]; then
    cp "/proc/$quiven_pid/smaps" "$SMAPS"
fi
if [ -n "${SCREENSHOT:-}" ]; then
    DISPLAY="$display" import -window root "$SCREENSHOT"
fi
