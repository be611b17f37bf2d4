#!/usr/bin/env bash
# PuTTY as a BBS caller sets it up (CP437, no UTF-8 override, terminal type "ansi") on a telnet
# connection to the door on 127.0.0.1, under Xvfb with the VGA font and the VGA's colours: it
# answers the prompt, and joinform's opening and role menu, read back from screenshots, match
# the gallery cell for cell, with the look-alikes of the plain ANSI-BBS profile where the
# gallery has glyphs of 01-1F and 7F. Keys are X events from xdotool. The role menu's
# screenshot is kept as door_putty_menu.png in the working folder (any screen that did not come
# as door_putty_NAME.png). Skipped (exit 77, with a line) when PuTTY, Xvfb, xdotool, xwd,
# ImageMagick or the VGA font is missing.
# Usage: door_putty_e2e_test.sh VELMORA_DOOR SCREENSHOT_CELLS GALLERY_DIR
set -euo pipefail
. "$(dirname "$0")/listening_port.sh"
door="$(realpath "$1")"
cells="$(realpath "$2")"
gallery="$(realpath "$3")"
font=/usr/share/fonts/pc/Px_IBM_VGA9.ttf
for tool in putty Xvfb xdotool xwd convert; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
[ -e "$font" ] || { echo "skipped: no VGA font ($font, Debian's fonts-pc)"; exit 77; }

work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  [ -e "$work/door.log" ] && cat "$work/door.log" >&2
  exit 1
}

mkdir "$work/root" "$work/home"
"$door" --listen none --telnet 127.0.0.1:0 --root "$work/root" 2>"$work/door.log" &
pids+=($!)
port="$(listening_port "$work/door.log" telnet)"
[ -n "$port" ] || fail "the door did not start"

Xvfb -displayfd 3 -screen 0 800x480x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
DISPLAY=":$(cat "$work/display")"
export DISPLAY

# The session as the README tells a PuTTY caller to set it, plus the VGA's sixteen colours
# (PuTTY's own differ a little) and a block cursor in black on grey, so that the screenshot
# can be read against the gallery.
mkdir -p "$work/home/.putty/sessions"
{
  echo "HostName=127.0.0.1"
  echo "PortNumber=$port"
  echo "Protocol=telnet"
  echo "TerminalType=ansi"
  echo "LineCodePage=CP437"
  echo "UTF8Override=0"
  echo "TermWidth=80"
  echo "TermHeight=25"
  echo "ScrollBar=0"
  echo "BlinkCur=0"
  echo "CurType=0"
  # Default foreground, bold, background, bold background, cursor text and cursor; then
  # black, red, green, yellow, blue, magenta, cyan and white, each normal and bright.
  i=0
  for rgb in 170,170,170 255,255,255 0,0,0 0,0,0 0,0,0 170,170,170 \
    0,0,0 85,85,85 170,0,0 255,85,85 0,170,0 85,255,85 170,85,0 255,255,85 \
    0,0,170 85,85,255 170,0,170 255,85,255 0,170,170 85,255,255 170,170,170 255,255,255; do
    echo "Colour$i=$rgb"
    i=$((i + 1))
  done
} >"$work/home/.putty/sessions/velmora"
HOME="$work/home" putty -load velmora -fn "client:Px IBM VGA9 12" >"$work/putty.log" 2>&1 &
putty=$!
pids+=("$putty")

window=""
for _ in $(seq 100); do
  window="$(xdotool search --name ' - PuTTY$' 2>/dev/null | head -1)" && [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || fail "no PuTTY window: $(cat "$work/putty.log")"
# The 720x400 of text inside PuTTY's border.
read -r width height < <(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
left=$(((width - 720) / 2)) top=$(((height - 400) / 2))
if [ "$left" -lt 0 ] || [ "$top" -lt 0 ]; then
  fail "PuTTY's window is ${width}x$height, too small for 720x400 of text"
fi

shot() {
  xwd -id "$window" -silent | convert xwd:- -crop "720x400+$left+$top" +repage "$work/shot.png"
}
# wait_for NAME: until the screenshot matches the gallery's NAME.bin (bounded).
wait_for() {
  for _ in $(seq 100); do
    shot
    "$cells" "$work/shot.png" "$gallery/$1.bin" --look-alikes >"$work/cells" && return 0
    sleep 0.2
  done
  cp "$work/shot.png" "$PWD/door_putty_$1.png"
  fail "PuTTY does not show $1 (screenshot in $PWD/door_putty_$1.png): $(tail -20 "$work/cells")"
}

xdotool windowfocus "$window"
# The prompt: anything drawn at all.
for _ in $(seq 50); do
  shot
  [ "$(convert "$work/shot.png" -format "%[fx:maxima]" info:)" != 0 ] && break
  sleep 0.1
done
xdotool type --delay 30 join
xdotool key Return
wait_for joinform-opening
xdotool key Return
wait_for joinform-menu
shot
cp "$work/shot.png" "$PWD/door_putty_menu.png"
echo "PuTTY shows joinform's opening and role menu as the gallery does"
