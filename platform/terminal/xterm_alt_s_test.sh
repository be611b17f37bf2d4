#!/usr/bin/env bash
# joinform in a stock xterm under Xvfb, typed with real X key events (xdotool through XTEST):
# a coder's session whose Alt-S saves VEL_CODE.APP byte for byte, run three ways at once:
# straight in xterm, in GNU screen inside xterm, and in tmux inside xterm (with its
# allow-passthrough on, without which tmux keeps the program's request from xterm). Each ends
# with exit code 0 and the terminal's modes as they were; straight in xterm, the Alt mode is
# reported off again afterwards.
# Usage: xterm_alt_s_test.sh JOINFORM SAVED_EXAMPLE (a VEL_CODE.APP whose first ten lines are
# the banner)
set -euo pipefail
. "$(dirname "$0")/../../tests/application_text.sh"
joinform="$(realpath "$1")"
example="$(realpath "$2")"
scratch="$(mktemp -d)"
variants=(xterm screen tmux)
tmux_socket="velmora-xterm-$$"
pids=()

cleanup() {
  tmux -L "$tmux_socket" kill-server 2>/dev/null || true
  screen -S "velmora-xterm-$$" -X quit >/dev/null 2>&1 || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*" >&2
  failed=1
}
failed=0

# -noreset: an X server resets when its last client leaves, dropping one that connects then.
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset 3>"$scratch/display" 2>/dev/null &
pids+=("$!")
for _ in $(seq 50); do [ -s "$scratch/display" ] && break; sleep 0.1; done
[ -s "$scratch/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$scratch/display")"
export LANG=C.UTF-8 LC_ALL=C.UTF-8 SDL_AUDIODRIVER=dummy
unset TMUX STY SSH_TTY SSH_CONNECTION ESCDELAY

printf 'set -g status off\nset -sg escape-time 10\nset -g allow-passthrough on\n' \
  >"$scratch/tmux.conf"

for v in "${variants[@]}"; do
  mkdir -p "$scratch/$v/work"
  # The pane or window stays as the program left it.
  cat >"$scratch/$v/run.sh" <<EOF
#!/usr/bin/env bash
cd "$scratch/$v/work"
stty -g >../before
"$joinform"
echo \$? >../status.part
stty -g >../after
if [ "$v" = xterm ]; then
  # Ask xterm what its Alt mode is now.
  stty raw -echo
  printf '\033[?1036\$p'
  IFS= read -r -t 2 -d y reply || true
  stty "\$(cat ../before)"
  printf '%s' "\$reply" | od -An -c | tr -d ' \n' >../mode
fi
mv ../status.part ../status
exec sleep 600
EOF
  chmod +x "$scratch/$v/run.sh"
done

start_xterm() {
  local v="$1"
  shift
  xterm -geometry 80x25 -title "velmora-$v" -e "$@" 2>/dev/null &
  pids+=("$!")
  local window=""
  for _ in $(seq 100); do
    window="$(xdotool search --pid "$!" 2>/dev/null | tail -1 || true)"
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { echo "no xterm window for $v" >&2; exit 1; }
  echo "$window" >"$scratch/$v/window"
}

start_xterm xterm "$scratch/xterm/run.sh"
start_xterm screen screen -c /dev/null -S "velmora-xterm-$$" "$scratch/screen/run.sh"
start_xterm tmux tmux -L "$tmux_socket" -f "$scratch/tmux.conf" new-session "$scratch/tmux/run.sh"
sleep 2  # the programs are up and fading in; keys typed from now on wait in their queues

# The session: a key or a text, each as its own X events, 150 ms apart.
session=(key:Return key:Down key:Return text:ann key:Return "text:Ann Other" key:Up key:Next
  "text:c, asm" key:Next key:Down key:Down text:fun key:Return key:alt+s key:Escape key:Escape)
for v in "${variants[@]}"; do
  xdotool windowfocus --sync "$(cat "$scratch/$v/window")"
  sleep 0.3
  for step in "${session[@]}"; do
    case "$step" in
      key:*) xdotool key "${step#key:}" ;;
      text:*) xdotool type --delay 60 "${step#text:}" ;;
    esac
    sleep 0.15
  done
done

for _ in $(seq 1500); do
  done_count=0
  for v in "${variants[@]}"; do [ -f "$scratch/$v/status" ] && done_count=$((done_count + 1)); done
  [ "$done_count" -eq "${#variants[@]}" ] && break
  sleep 0.1
done

example_banner() { head -n 10 "$example"; }  # the banner as the example file has it
application_text example_banner ann "Ann Other" "c, asm" fun >"$scratch/expected"

for v in "${variants[@]}"; do
  if [ ! -f "$scratch/$v/status" ]; then
    fail "$v: the program did not end in time"
    continue
  fi
  [ "$(cat "$scratch/$v/status")" = 0 ] || fail "$v: exit code $(cat "$scratch/$v/status")"
  cmp -s "$scratch/$v/before" "$scratch/$v/after" || fail "$v: the terminal modes changed"
  [ "$(ls "$scratch/$v/work")" = VEL_CODE.APP ] ||
    fail "$v: the folder holds: $(ls "$scratch/$v/work" | tr '\n' ' ')"
  cmp "$scratch/expected" "$scratch/$v/work/VEL_CODE.APP" >&2 ||
    fail "$v: VEL_CODE.APP is not byte for byte what was typed"
done
# DECRPM: mode 1036, state 2 (reset), as xterm has it by default.
[ "$(cat "$scratch/xterm/mode" 2>/dev/null)" = '033[?1036;2$' ] ||
  fail "xterm: the Alt mode afterwards: $(cat "$scratch/xterm/mode" 2>/dev/null)"

if [ "$failed" -ne 0 ]; then
  echo "left for a look: $scratch" >&2
  exit 1
fi
rm -rf "$scratch"
echo "joinform in xterm, screen and tmux: Alt-S saved byte for byte"
