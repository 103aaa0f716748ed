#!/usr/bin/env bash
# Fails when a QML file outside Sorvel.Style writes its own font size factor, colour literal or
# secondary-text opacity: those live in the Style singleton, so that light and dark and the type sizes
# stay one set. Argument: the source tree.
set -euo pipefail
root="$1"
# Files not yet moved to the style (the sheets, restyled on their own); the list empties as they are.
pending=(AddToPlaylistSheet.qml TrackDetailSheet.qml CreationSheet.qml)

# After --include: the last option a file matches decides.
excludes=(--exclude-dir=style --exclude-dir=build --exclude-dir=third_party)
for file in "${pending[@]}"; do
  excludes+=("--exclude=$file")
done
patterns=(
  # A size worked out from another font's: 1.6 times the body, say.
  '(pixelSize|pointSize|pointSizeF)[[:space:]]*:[^/]*\*[[:space:]]*[0-9]'
  # Colours written out: "#rrggbb", a named colour, Qt.rgba() and its kin.
  '"#[0-9a-fA-F]{3,8}"'
  'color[[:space:]]*:[[:space:]]*"(white|black|gray|grey|red|green|blue|yellow|darkgray|lightgray|silver)"'
  'Qt\.(rgba|hsla|hsva|darker|lighter)\('
  # The secondary-text opacity.
  'opacity[[:space:]]*:[[:space:]]*0?\.65'
)
found=0
for pattern in "${patterns[@]}"; do
  if grep -rEn --include='*.qml' "${excludes[@]}" "$pattern" "$root/Sorvel" "$root/NowPlayingBar" "$root/VSlider"; then
    found=1
  fi
done
if ((found)); then
  echo "QML above writes its own type size, colour or secondary opacity: use Sorvel.Style's Style instead." >&2
  exit 1
fi
