#!/usr/bin/env bash
# Starts Quiven.
#   MUSIC_DIR   the music folder for Quiven's own MPD (default: your XDG music folder)
#   MPD_HOST    an MPD of your own; then no folder is handed over.
# When the music folder holds no music, Quiven opens a demo collection instead: a dozen
# artists of full albums with covers, generated once into the XDG cache folder (and again when
# the generator's collection has changed since).
set -euo pipefail
binary=${1:?usage: run-quiven.sh path/to/quiven [quiven options]}
shift
tools=$(cd "$(dirname "$binary")/../tools" 2>/dev/null && pwd || true)

args=()
# A music folder or an MPD chosen in the preferences is Quiven's to use; MUSIC_DIR still wins.
settings=${XDG_CONFIG_HOME:-$HOME/.config}/quiven/quiven.conf
chosen_in_preferences() {
    [ -f "$settings" ] && grep -Eq '^(MPDMusicDirectory|MPDHost)=.' "$settings"
}
if [ -z "${MPD_HOST:-}" ] && [ -z "${MPD_PORT:-}" ] && [ -z "${MUSIC_DIR:-}" ] \
    && chosen_in_preferences; then
    :
elif [ -z "${MPD_HOST:-}" ]; then
    music=${MUSIC_DIR:-}
    if [ -z "$music" ]; then
        music=$(xdg-user-dir MUSIC 2>/dev/null || true)
        [ -n "$music" ] && [ "$music" != "$HOME" ] || music=$HOME/Music
    fi
    has_music() {
        [ -d "$1" ] && [ -n "$(find -L "$1" -type f \( -iname '*.flac' -o -iname '*.mp3' \
            -o -iname '*.ogg' -o -iname '*.oga' -o -iname '*.opus' -o -iname '*.m4a' \
            -o -iname '*.aac' -o -iname '*.wav' -o -iname '*.wv' -o -iname '*.ape' \
            -o -iname '*.mpc' -o -iname '*.aiff' -o -iname '*.aif' \) -print -quit 2>/dev/null)" ]
    }
    if ! has_music "$music"; then
        # The program recognises this folder and says so in its window title.
        demo=${XDG_CACHE_HOME:-$HOME/.cache}/quiven/demo-music
        # The stamp names the collection's edition; an older one is replaced.
        stamp=$demo/.quiven-demo-edition
        edition=2
        if ! has_music "$demo" || [ "$(cat "$stamp" 2>/dev/null)" != "$edition" ]; then
            generator=$tools/quiven-make-fixture-library
            if [ ! -x "$generator" ]; then
                echo "run-quiven.sh: $music holds no music, and $generator is missing" >&2
                exit 1
            fi
            echo "No music in $music: generating a demo collection in $demo" >&2
            rm -rf "$demo"
            mkdir -p "$demo"
            "$generator" --out "$demo" --demo >&2
            echo "$edition" >"$stamp"
        fi
        music=$demo
    fi
    args+=(--music-dir "$music")
fi
exec "$binary" "${args[@]}" "$@"
