#!/bin/sh
# Renders the six drawn cells of a generated sprite sheet, right-facing row
# over left-facing row, enlarged 4x with nearest-neighbour scaling, on a grey
# ground so the key colour shows as background. Needs ImageMagick.
# Usage: render_cell_preview.sh <talvek.bmp> <out.png>
set -eu
sheet=$1
out=$2
# The key colour as the sheet's layout states it.
key=$(sed -n 's/.*kKeyColour{\([0-9]*\), *\([0-9]*\), *\([0-9]*\)}.*/rgb(\1,\2,\3)/p' \
  "$(dirname "$0")/../../assets/sprite_sheet_layout.h")
[ -n "$key" ] || { echo "no key colour in assets/sprite_sheet_layout.h" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Right-facing cells in pose order, then their mirrors (704 - x, 448).
i=0
for x in 64 192 256 320 384 448; do
  convert "$sheet" -crop 64x64+$x+0 +repage "$tmp/r$i.png"
  convert "$sheet" -crop 64x64+$((704 - x))+448 +repage "$tmp/l$i.png"
  i=$((i + 1))
done
convert "$tmp"/r?.png +append "$tmp/right.png"
convert "$tmp"/l?.png +append "$tmp/left.png"
convert "$tmp/right.png" "$tmp/left.png" -append \
  -fill '#606060' -opaque "$key" \
  -filter point -resize 400% "$out"
