#!/bin/bash
# Contact sheet of a picture tree, for looking the set over:
#   contact_sheet.sh PIXMAP_DIR OUTPUT.png
# One band per folder, each picture labelled with its name; pictures of the
# size folders are shown twice as large. The "background" symbol shows in its
# default grey, transparent parts in pink.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 pixmap-dir output.png" >&2; exit 2; }
dir=$(cd "$1" && pwd) out=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bands=()
# The first font ImageMagick knows; its built-in default may not exist.
font=(); f=$(convert -list font | awk '/Font:/ {print $2; exit}')
[ -z "$f" ] || font=(-font "$f")
while read -r folder; do
  mapfile -t files < <(find "$dir/$folder" -maxdepth 1 -name '*.xpm' | sort)
  [ ${#files[@]} -gt 0 ] || continue
  zoom=100%
  case $folder in icons/*) zoom=200% ;; esac
  band=$work/band${#bands[@]}.png
  montage "${font[@]}" -label '%t' -pointsize 10 "${files[@]}" -filter point -resize "$zoom" \
    -background '#ffc8e6' -tile 10x -geometry '+4+4' -title "$folder" "$band"
  bands+=("$band")
done < <(cd "$dir" && find . -name '*.xpm' -printf '%h\n' | sed 's|^\./\?||' | sort -u)
[ ${#bands[@]} -gt 0 ] || { echo "contact_sheet: no pictures in $dir" >&2; exit 1; }
convert "${bands[@]}" -background white -gravity west -append +repage "$out"
