#!/usr/bin/env bash
# The demo in GNU screen inside tmux, the way people nest them: screen's window inherits TMUX,
# and the demo must speak to screen (16 colours), not to tmux (24-bit, which screen 4 drops,
# leaving the screen monochrome). Checks the colours that reach tmux, the glyphs, a fade and
# the way out. Every wait is bounded.
set -euo pipefail
demo="$1"
socket="velmora-screen-$$"
session="velmora-screen-$$"
unset TMUX STY COLORTERM
export LANG=C.UTF-8
tmx() { tmux -u -L "$socket" -f /dev/null "$@"; }
cleanup() {
  screen -S "$session" -X quit >/dev/null 2>&1 || true
  tmx kill-server 2>/dev/null || true
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  tmx capture-pane -t t -p -e >&2 || true
  exit 1
}

wait_for() {
  for _ in $(seq 50); do
    if grep -qF -- "$1" <<<"$(tmx capture-pane -t t -p)"; then
      return 0
    fi
    sleep 0.1
  done
  fail "the pane never showed '$1'"
}

tmx new-session -d -s t -x 80 -y 25 \
  "screen -U -c /dev/null -S '$session' sh -c '\"$demo\"; echo EXIT=\$?; sleep 30'"
wait_for "terminal demo"
wait_for "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
wait_for "└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"

# The colour bars of row 12 as screen passed them on: light red and light blue blocks, in
# screen's 16 colours, and no 24-bit colour anywhere.
bars="$(tmx capture-pane -t t -p -e | sed -n 12p)"
for code in "[91m" "[94m" "[33m"; do
  grep -qF "$code" <<<"$bars" || fail "row 12 has no colour $code: $(cat -v <<<"$bars")"
done
if tmx capture-pane -t t -p -e | grep -qF "38;2;"; then
  fail "24-bit colour reached screen"
fi

tmx send-keys -t t f
tmx send-keys -t t z
wait_for "last key: 122"
tmx send-keys -t t Escape
wait_for "EXIT=0"
echo "screen inside tmux passed"
