#!/usr/bin/env bash
# Both programs in a real X window under Xvfb, typed at with real X key events (xdotool):
#   joinform   started with no option off a terminal: the window at the largest scale that
#              fits; the menu, a coder's page typed with a layout character and Alt-219,
#              Alt-S saving the file byte for byte, Esc, Esc, the closing screen, exit 0
#   orderform  --window --scale 1: F1 and back, resized (centred on black), a request saved byte
#              for byte, exit 0
#   close      joinform's window closed on a page: exit 0 at once, no file written; then
#              --aspect 4:3 --scale 1 (720x540) ended by SIGTERM: the window gone, by the signal
#   uptime     orderform on a monotonic clock ten years on: the page's fade-in keeps its length,
#              26 identical keys reaching a waiting field at once all arrive (the file byte for
#              byte)
# Usage: window_xvfb_test.sh MODE PROGRAM CLOSE_X_WINDOW PRINT_FILE_HEAD CONTACT_ADDRESS
# With WINDOW_SHOTS=DIR the screenshots are kept there as MODE-NAME.png, for looking at.
set -euo pipefail
. "$(dirname "$0")/../../tests/request_text.sh"
. "$(dirname "$0")/../../tests/application_text.sh"
. "$(dirname "$0")/../../tests/compare_bytes.sh"
mode="$1"
program="$(realpath "$2")"
closeWindow="$(realpath "$3")"
printHead="$(realpath "$4")"
contact="$5"
work="$(mktemp -d)"
export SDL_AUDIODRIVER=dummy
cleanup() {
  [ -n "${inner:-}" ] && kill "$inner" 2>/dev/null || true
  [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  [ -s "$work/err" ] && sed 's/^/program: /' "$work/err" >&2
  exit 1
}

# Xvfb picks a free display number and writes it to the descriptor once it serves. -noreset:
# by default it resets whenever its last client leaves, and xdotool's searches come and go
# while a program starts, whose connection a reset then drops (SDL falls back on drawing into
# memory, and no window appears).
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset >/dev/null 2>"$work/xvfb.log" &
xvfb=$!
exec 3>&-
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start: $(tail -3 "$work/xvfb.log")"
export DISPLAY=":$(cat "$work/display")"
unset WAYLAND_DISPLAY

# With $wrapper set (words that run a command), the program runs under it, as $inner.
start() {
  (cd "$work" && exec ${wrapper:-} "$program" "$@" </dev/null >"$work/out" 2>"$work/err") &
  app=$!
  window=""
  for _ in $(seq 100); do
    window="$(xdotool search --name "^$(basename "$program")\$" 2>/dev/null | head -n 1)" || true
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || fail "no window appeared"
  [ -z "${wrapper:-}" ] || inner="$(cat /proc/"$app"/task/*/children)"
  xdotool windowfocus --sync "$window"
}
key() { xdotool key --delay 60 "$@"; }
type_text() { LC_ALL=C.UTF-8 xdotool type --delay 60 "$1"; }  # 'é' in any locale
alt_code() {  # Alt held while the digits are typed on the keypad
  local keys=()
  for d in $(echo "$1" | grep -o .); do keys+=("KP_$d"); done
  xdotool keydown Alt_L key --delay 60 "${keys[@]}" keyup Alt_L
}
# The window's picture as the X server holds it, and how many colours it has.
shot() {
  xwd -id "$window" -silent >"$work/$1.xwd" 2>/dev/null || fail "$1: the window is gone"
  convert "xwd:$work/$1.xwd" "$work/$1.png"
  if [ -n "${WINDOW_SHOTS:-}" ]; then cp "$work/$1.png" "$WINDOW_SHOTS/$mode-$1.png"; fi
}
colours() { convert "$work/$1.png" -format %k info:; }
same_picture() { [ "$(compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1)" = "0" ]; }
# Waits (up to 5 s) until two shots half a second apart are the same: a fade has ended.
settle() {
  shot "$1"
  for _ in $(seq 10); do
    sleep 0.5
    mv "$work/$1.png" "$work/$1-before.png"
    shot "$1"
    same_picture "$1-before" "$1" && break
  done
}
# NAME MIN_COLOURS [live]: a screen with something on it, unlike the one before; a live one (the
# meters moving, the cursor blinking) is taken as it is.
expect_picture() {
  if [ "${3:-}" = live ]; then shot "$1"; else settle "$1"; fi
  local n
  n="$(colours "$1")"
  [ "$n" -ge "$2" ] || fail "$1: only $n colours in the window"
  if [ -n "${previous:-}" ] && same_picture "$previous" "$1"; then
    fail "$1 looks the same as $previous"
  fi
  previous="$1"
}
# Milliseconds from now until the window's top 200 rows at scale 1 (the page's picture, no
# cursor) show what they show 3 s on: shots as fast as they come, the first that matches.
settle_ms() {
  local start times=() i=0
  start=$(date +%s%N)
  while :; do
    xwd -id "$window" -silent >"$work/top.xwd" 2>/dev/null || fail "the window is gone"
    convert "xwd:$work/top.xwd" -crop 720x200+0+0 +repage "$work/top-$i.png"
    times[i]=$((($(date +%s%N) - start) / 1000000))
    [ "${times[i]}" -ge 3000 ] && break
    i=$((i + 1))
  done
  local first=$i
  while [ "$first" -gt 0 ] && same_picture "top-$((first - 1))" "top-$i"; do first=$((first - 1)); done
  echo "${times[first]}"
}
geometry() { xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p'; }
finish() {  # SECONDS: the program ends by itself, with status 0
  local status=0
  for _ in $(seq $(($1 * 10))); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$app" 2>/dev/null && fail "still running after $1 s"
  wait "$app" || status=$?
  app=""
  [ "$status" -eq 0 ] || fail "exit status $status"
}
expected_request() {  # HANDLE: the ANSI request with that handle and nothing else typed
  request_text "$printHead" "$contact" "they want these people to make this ANSI -" "$1" "" "" \
    >"$work/expected"
}
compare_file() { compare_bytes "$work/expected" "$work/$1" "$1"; }  # FILE: the saved file

case "$mode" in
  joinform)
    start
    [ "$(geometry)" = "1440x800" ] || fail "window $(geometry), not 1440x800 (scale 2)"
    sleep 6; key Return                     # the opening screen
    sleep 3; expect_picture menu 4
    key Down Return                          # c o d e r
    sleep 3; expect_picture page 4 live
    type_text ann; key Return
    type_text Ann; alt_code 219; type_text 'é'; key Return
    key alt+s
    sleep 4; expect_picture saved 4 live
    key Escape; sleep 2; key Escape          # the menu, then the closing screen
    sleep 3; expect_picture closing 4 live  # it ends by itself
    finish 60
    application_text "$printHead" ann "Ann"$'\xdb\x82' "" "" >"$work/expected"
    compare_file VEL_CODE.APP
    ;;
  orderform)
    start --window --scale 1
    [ "$(geometry)" = "720x400" ] || fail "window $(geometry), not 720x400"
    sleep 9; expect_picture menu 4
    key F1; sleep 2; expect_picture info 3 live
    key Return; sleep 2; expect_picture menu-again 4
    same_picture menu menu-again || fail "the menu is not as it was before F1"
    # Resized to 1000x700: still scale 1, centred on black.
    xdotool windowsize --sync "$window" 1000 700
    sleep 1; shot resized
    convert "$work/resized.png" -crop 720x400+140+150 +repage "$work/centre.png"
    same_picture menu centre || fail "the resized window does not show the screen centred at scale 1"
    [ "$(convert "$work/resized.png" -fill black -draw 'rectangle 140,150 859,549' -format %k info:)" = 1 ] ||
      fail "the resized window is not black round the screen"
    key Return                               # ansi
    sleep 3; expect_picture contact 4 live
    type_text zed; key Return
    key alt+s; sleep 4
    key Escape; sleep 2; key Escape
    finish 60
    expected_request zed
    compare_file ANSI_REQ.VEL
    ;;
  close)
    start
    sleep 6; key Return; sleep 3; key Return
    sleep 3; type_text bob
    "$closeWindow" "$window"
    finish 2
    [ -z "$(ls -A "$work" | grep -v -e '^out$' -e '^err$' -e '^display$' -e '^xvfb\.log$' -e '\.png$' -e '\.xwd$')" ] ||
      fail "files written: $(ls "$work")"
    start --aspect 4:3 --scale 1
    [ "$(geometry)" = "720x540" ] || fail "4:3 window $(geometry), not 720x540"
    sleep 2
    kill -TERM "$app"
    status=0
    for _ in $(seq 20); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$app" 2>/dev/null && fail "still running 2 s after SIGTERM"
    wait "$app" || status=$?
    app=""
    [ "$status" -eq 143 ] || fail "status $status after SIGTERM, not 143"
    [ -z "$(xdotool search --name '^joinform$' 2>/dev/null)" ] || fail "the window outlived the program"
    ;;
  uptime)
    . "$(dirname "$0")/../../tests/ten_years.sh"
    wrapper="$(ten_years)"
    [ -n "$wrapper" ] || { echo "skipped: no time namespace can be made here"; exit 0; }
    start --window --scale 1
    sleep 9; expect_picture menu 4
    key Return                               # ansi: the page fades in over 64 frames, 913 ms
    took="$(settle_ms)"
    [ "$took" -ge 750 ] || fail "the page had faded in $took ms after Enter: the fade went by at once"
    # Typed while the program is held up (as on a loaded desktop), the keys reach the waiting
    # field all together once it runs again.
    handle="$(printf 'z%.0s' $(seq 26))"
    kill -STOP "$inner"
    xdotool type --delay 0 "$handle"
    sleep 0.5
    kill -CONT "$inner"
    sleep 0.5; key Return
    key alt+s; sleep 4
    key Escape; sleep 2; key Escape
    finish 60
    inner=""
    expected_request "$handle"
    compare_file ANSI_REQ.VEL
    echo "the page had faded in $took ms after Enter"
    ;;
  *)
    fail "unknown mode $mode"
    ;;
esac
echo "ok: $mode"
