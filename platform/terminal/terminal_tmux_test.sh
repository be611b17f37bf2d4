#!/usr/bin/env bash
# The demo in a real tmux pane: keys go in with send-keys, the screen comes back with
# capture-pane. Checks glyphs, colours, decoded keys, the enlarge request on a small pane,
# and that the prompt continues below the PC cursor's row at the end. Every wait is bounded.
set -euo pipefail
demo="$1"
socket="velmora-terminal-$$-1"
unset TMUX
export LANG=C.UTF-8
tmx() { tmux -u -L "$socket" -f /dev/null "$@"; }
trap 'tmx kill-server 2>/dev/null || true' EXIT

fail() {
  echo "FAIL: $*" >&2
  tmx capture-pane -t t -p >&2 || true
  exit 1
}

# Waits up to 5 s for the pane to show the text (with -x: as a whole line).
wait_for() {
  local whole=()
  if [ "$1" = -x ]; then
    whole=(-x)
    shift
  fi
  for _ in $(seq 50); do
    if grep -qF "${whole[@]}" -- "$1" <<<"$(tmx capture-pane -t t -p)"; then
      return 0
    fi
    sleep 0.1
  done
  fail "the pane never showed '$1'"
}

tmx new-session -d -s t -x 80 -y 25 "LANG=C.UTF-8 '$demo'; echo EXIT=\$?; sleep 30"
tmx set -sg escape-time 10
wait_for "terminal demo"
wait_for "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
wait_for "└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"

# Light red full blocks (colour 12) arrive as 24-bit colour.
grep -qF "38;2;255;85;85" <<<"$(tmx capture-pane -t t -p -e | sed -n 12p)" ||
  fail "no 24-bit light red on row 12"

send() {
  tmx send-keys -t t "$1"
  wait_for -x "last key: $2"
}
send Up "0,72"
send M-s "0,31"
send F1 "0,59"
send C-Left "0,115"
send M-F9 "0,112"
send BSpace "8"
send Enter "13"
tmx send-keys -t t -l "é"
wait_for -x "last key: 130"
tmx send-keys -t t Escape
wait_for "EXIT=0"
[ "$(tmx capture-pane -t t -p | sed -n 21p)" = "EXIT=0" ] ||
  fail "the prompt is not on the line below the cursor's row"

# Once more, for the small pane.
tmx kill-server
socket="velmora-terminal-$$-2"
tmx new-session -d -s t -x 80 -y 25 "LANG=C.UTF-8 '$demo'; echo EXIT=\$?; sleep 30"
wait_for "terminal demo"
tmx resize-window -t t -x 60 -y 20
wait_for "Please enlarge the terminal to 80x25"
tmx resize-window -t t -x 80 -y 25
wait_for "terminal demo"
tmx send-keys -t t e
wait_for "Runtime error 5 at demo."
wait_for "EXIT=5"
echo "tmux smoke test passed"
