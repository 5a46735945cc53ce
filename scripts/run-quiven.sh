#!/usr/bin/env bash
# Starts Quiven. MUSIC_DIR, when set, is the music folder for Quiven's own MPD.
set -euo pipefail
binary=${1:?usage: run-quiven.sh path/to/quiven}
shift
args=()
if [ -n "${MUSIC_DIR:-}" ]; then
    args+=(--music-dir "$MUSIC_DIR")
fi
exec "$binary" "${args[@]}" "$@"
