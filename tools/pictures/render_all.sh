#!/bin/sh
# Renders every stored picture to PNG and every song to WAV for review, with sox's figures for
# each song. Usage: render_all.sh BUILD_DIR [OUT_DIR]   (OUT_DIR defaults to BUILD_DIR/art-review)
# The CMake target render-art runs it after building what it needs.
set -eu
build=$1
out=${2:-$build/art-review}
mkdir -p "$out"
"$build/tools/render_art" "$out"
for song in "$out"/*.hsc; do
  wav=${song%.hsc}.wav
  if [ -x "$build/bin/hsc2wav" ]; then
    "$build/bin/hsc2wav" "$song" "$wav" >/dev/null
    echo "== $(basename "$wav")"
    sox "$wav" -n stat 2>&1 | grep -E "Length|Maximum amplitude|Minimum amplitude|RMS +amplitude"
  fi
done
echo "render_all: wrote $out"
