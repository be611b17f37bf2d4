# For the programs' end-to-end scripts, sourced before anything else: `fail MESSAGE`, and
# `cleanup` for the exit trap, which stops the tmux server on $socket and a key feeder (its pid
# in $feeder), if any, and removes the folders listed in remove_on_exit.
fail() { echo "FAIL: $*" >&2; exit 1; }
remove_on_exit=()
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  [ -n "${feeder:-}" ] && kill "$feeder" 2>/dev/null || true
  rm -rf "${remove_on_exit[@]}"
}
