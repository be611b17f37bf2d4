# For the programs' end-to-end scripts, sourced before anything else: `fail MESSAGE`, and
# `cleanup` for the exit trap, which stops the tmux server on $socket and a key feeder (its pid
# in $feeder), if any, and removes the folders listed in remove_on_exit. The helpers below take
# the program's name for messages from $program_name, and $run_folder: where a run under test
# writes its exit status (`status`) and the terminal's modes before and after it (`before`,
# `after`), and where a run on a pseudo-terminal gets its keys and leaves its output.
fail() { echo "FAIL: $*" >&2; exit 1; }
remove_on_exit=()
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  [ -n "${feeder:-}" ] && kill "$feeder" 2>/dev/null || true
  rm -rf "${remove_on_exit[@]}"
}

# `wait_status SECONDS`: prints the run's exit status once it has ended (the modes after it
# written too); fails after SECONDS, showing the tmux pane if there is one.
wait_status() {
  for _ in $(seq $(($1 * 10))); do
    [ -s "$run_folder/status" ] && [ -s "$run_folder/after" ] && {
      cat "$run_folder/status"
      return 0
    }
    sleep 0.1
  done
  if tmux -L "$socket" has-session 2>/dev/null; then pane >&2; fi
  fail "$program_name did not end within $1 s"
}

# The terminal's modes after the run as before it, and the cursor shown on the tmux pane.
check_terminal_restored() {
  cmp -s "$run_folder/before" "$run_folder/after" || fail "terminal modes not restored"
  [ "$(tmux -L "$socket" display -p '#{cursor_flag}')" = 1 ] || fail "cursor left hidden"
}

# `run_on_pty SECONDS COMMAND FEEDER [ARGS...]`: the shell words COMMAND run in $run_folder by
# script(1), which gives them an 80x25 pseudo-terminal, for at most SECONDS; the keys are what
# the function FEEDER prints, through a fifo, and the terminal's output goes to
# $run_folder/out. Prints script's exit status: COMMAND's, or timeout's 124.
run_on_pty() {
  local seconds="$1" command="$2" status=0
  shift 2
  mkfifo "$run_folder/keys"
  ("$@") >"$run_folder/keys" 2>/dev/null &
  feeder=$!
  (cd "$run_folder" && timeout "$seconds" script -qfec "stty cols 80 rows 25; $command" /dev/null \
    <"$run_folder/keys" >"$run_folder/out") || status=$?
  # The feeder is still sleeping; end it so nothing outlives the check.
  kill "$feeder" 2>/dev/null || true
  wait "$feeder" 2>/dev/null || true
  feeder=""
  echo "$status"
}
