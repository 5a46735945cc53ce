#!/usr/bin/env bash
# Installs the build into a scratch folder and checks what a desktop reads there: the desktop
# file and the AppStream metadata pass their validators, and every icon size is present.
#   scripts/check-install-metadata.sh BUILD_DIR APP_ID
set -euo pipefail
build=$1
id=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

share=$prefix/share
failed=0
check() {
    local what=$1
    shift
    if "$@"; then
        echo "ok: $what"
    else
        echo "FAILED: $what" >&2
        failed=1
    fi
}
check "the program is installed" test -x "$prefix/bin/quiven"
check "desktop-file-validate" desktop-file-validate "$share/applications/$id.desktop"
check "appstreamcli validate" appstreamcli validate --no-net "$share/metainfo/$id.metainfo.xml"
check "scalable icon" test -s "$share/icons/hicolor/scalable/apps/$id.svg"
for size in 128 256; do
    png=$share/icons/hicolor/${size}x${size}/apps/$id.png
    check "${size} pixel icon" test -s "$png"
    check "${size} pixel icon is ${size} pixels square" \
        bash -c "file '$png' | grep -q '$size x $size'"
done
# The desktop file names the icon and the window class the program uses (on X11 the class
# is the application's name; on Wayland the desktop file name, which is the identifier).
check "desktop file's icon" grep -qx "Icon=$id" "$share/applications/$id.desktop"
check "desktop file's window class" grep -qx "StartupWMClass=Quiven" \
    "$share/applications/$id.desktop"
exit $failed
