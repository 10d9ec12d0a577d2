#!/usr/bin/env bash
# Installs the build tree into a temporary prefix and checks what a desktop
# needs: a valid launcher whose program and icon are installed, and the
# resources with the help pages and the splash picture.
set -euo pipefail
build=$1
prefix=$(mktemp -d "${TMPDIR:-/tmp}/orograf-install-XXXXXX")
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
desktop="$prefix/share/applications/orograf.desktop"
desktop-file-validate "$desktop"
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
icon=$(sed -n 's/^Icon=//p' "$desktop")
program=${exec_line%% *}
[ -x "$prefix/bin/$program" ] || { echo "no program $prefix/bin/$program" >&2; exit 1; }
found=$(find "$prefix/share/icons/hicolor" -path "*/apps/$icon.*" | head -n1)
[ -n "$found" ] || { echo "no icon $icon" >&2; exit 1; }
xmllint --noout "$prefix/share/icons/hicolor/scalable/apps/$icon.svg"
[ -f "$prefix/share/orograf/help/index.html" ] || { echo "no help pages" >&2; exit 1; }
[ -f "$prefix/share/orograf/Splash.png" ] || { echo "no splash picture" >&2; exit 1; }
echo "installed and valid"
