#!/usr/bin/env bash
# Renders the icon's pictures in share/icons from its drawing, parlo.svg, after the drawing changed.
# Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/.."
sizes=$(sed -n 's/^set(PARLO_ICON_SIZES \(.*\))$/\1/p' CMakeLists.txt)
[[ -n $sizes ]] || { echo "no PARLO_ICON_SIZES in CMakeLists.txt" >&2; exit 1; }
cd share/icons/hicolor
for size in $sizes; do
  mkdir -p "${size}x$size/apps"
  rsvg-convert -w "$size" -h "$size" scalable/apps/parlo.svg -o "${size}x$size/apps/parlo.png"
done
