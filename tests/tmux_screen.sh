# Shell helpers for the end-to-end checks that read a tmux pane: `pane` prints it, and
# `wait_for TEXT [SECONDS]` waits (15 s by default) until TEXT stands on it, else prints the
# pane and fails. The caller sets $socket (the tmux server's -L name) and defines fail().
pane() { tmux -L "$socket" capture-pane -p; }
wait_for() {
  local text="$1" seconds="${2:-15}"
  for _ in $(seq $((seconds * 10))); do
    pane | grep -qF -- "$text" && return 0
    sleep 0.1
  done
  pane >&2
  fail "no \"$text\" on screen within $seconds s"
}
