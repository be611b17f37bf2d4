#!/usr/bin/env bash
# The demo in a real xterm under Xvfb with TERM=xterm (16 colours): the screenshot shows the
# VGA's blue and brown (set through OSC 4), not xterm's own; after SIGTERM ends the demo the
# window shows xterm's own colours again (OSC 104). Every wait is bounded.
set -euo pipefail
demo="$1"
work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# -noreset: an X server resets when its last client leaves, dropping one that connects then.
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")"

# The misc-fixed 6x13 font, a 2-pixel border: cell (column, row) is centred at these pixels.
pixel() {
  local x=$((2 + ($1 - 1) * 6 + 3)) y=$((2 + ($2 - 1) * 13 + 6))
  xwd -root -silent | convert xwd:- -format "%[pixel:p{$x,$y}]" info: 2>/dev/null
}
wait_pixel() {
  for _ in $(seq 100); do
    [ "$(pixel "$1" "$2")" = "$3" ] && return 0
    sleep 0.1
  done
  fail "cell ($1,$2) shows $(pixel "$1" "$2"), not $3"
}

# A shell stays on the terminal after the demo, as in a person's xterm (an xterm whose program
# has ended reads no more of what it wrote last). The demo's pid is the inner shell's.
export LANG=C.UTF-8 TERM=xterm DEMO="$demo" PIDFILE="$work/demo.pid"
unset COLORTERM
xterm -tn xterm -geometry 80x25+0+0 -fn fixed -b 2 +sb \
  -e sh -c 'sh -c '\''echo $$ >"$PIDFILE"; exec "$DEMO"'\''; sleep 60' >/dev/null 2>&1 &
pids+=($!)

# Row 13: three blanks on each background colour (backgrounds need no glyph in the font).
wait_pixel 5 13 "srgb(0,0,170)"      # blue as the VGA has it (xterm's own: 0,0,238)
wait_pixel 20 13 "srgb(170,85,0)"    # brown (xterm's own: 205,205,0)

[ -s "$work/demo.pid" ] || fail "the demo did not start"
kill -TERM "$(cat "$work/demo.pid")"
wait_pixel 5 13 "srgb(0,0,238)"      # xterm's palette is back
wait_pixel 20 13 "srgb(205,205,0)"
echo "xterm palette test passed"
