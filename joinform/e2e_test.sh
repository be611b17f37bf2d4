#!/usr/bin/env bash
# joinform end to end on a real pseudo-terminal (under script(1)) and in tmux: one person's
# session from the opening screen to the exit, typed one key a write; then the closing screen
# (on the pty its output is replayed in a tmux pane to read it), the cursor shown again, the
# terminal's modes as before, exit 0, and VEL_CODE.APP byte for byte as the only file.
#   pty    keys written to the pty 150 ms apart (well past the 50 ms lone-Esc wait)
#   tmux   the same keys by tmux send-keys
# Usage: e2e_test.sh MODE JOINFORM PRINT_APPLICATION_BANNER CONTACT_ADDRESS
set -euo pipefail
mode="$1"
joinform="$(realpath "$2")"
printBanner="$(realpath "$3")"
contact="$4"
scratch="$(mktemp -d)"
work="$scratch/work"  # the program's folder: the saved file and nothing else
mkdir "$work"
socket="joinform-e2e-$$"
program_name=joinform
run_folder="$scratch"
export SDL_AUDIODRIVER=dummy
. "$(dirname "$0")/../tests/program_e2e.sh"
. "$(dirname "$0")/../tests/application_text.sh"
. "$(dirname "$0")/../tests/compare_bytes.sh"
. "$(dirname "$0")/../tests/tmux_screen.sh"
remove_on_exit=("$scratch")
trap cleanup EXIT

# The session: each key's bytes as a terminal sends them, and the key as tmux names it.
keys=(
  $'\r'      Enter       # the opening screen
  $'\e[B'    Down        # "c o d e r"
  $'\r'      Enter       # page 1
  ann        -l:ann      # handle/nick
  $'\r'      Enter
  'Ann Other' '-l:Ann Other'  # real name
  $'\e[A'    Up          # back to handle/nick
  $'\e[6~'   NPage       # page 2
  'c, asm'   '-l:c, asm' # languages
  $'\e[6~'   NPage       # page 3
  $'\e[B'    Down
  $'\e[B'    Down        # the first reason line
  fun        -l:fun
  $'\r'      Enter       # stored; the second reason line
  $'\es'     M-s         # save
  $'\e'      Escape      # to the menu
  $'\e'      Escape      # to the closing screen
)

expected_file() {
  application_text "$printBanner" ann "Ann Other" "c, asm" fun
}

# The session's keys as a terminal sends them, 150 ms apart.
type_keys() {
  local i
  sleep 0.5
  for ((i = 0; i < ${#keys[@]}; i += 2)); do
    printf '%s' "${keys[$i]}"
    sleep 0.15
  done
  exec sleep 200  # the feeder becomes the sleep, so one kill ends it
}

# The closing screen's texts at the ends of rows 20-24, and the credit line.
check_closing_screen() {
  local rows=() row text
  mapfile -t rows < <(pane)
  local ends=("thanx for filling" "the app, now please" "zip up some" "samples of"
              "yer work and send it to $contact")
  for i in 0 1 2 3 4; do
    row="${rows[$((19 + i))]:-}"
    text="${ends[$i]}"
    row="${row%"${row##*[! ]}"}"
    [[ "$row" == *"$text" ]] || { pane >&2; fail "row $((20 + i)) does not end with \"$text\""; }
  done
  [[ "${rows[23]:2:18}" == "all code by vorthi" ]] || fail "the credit line"
}

check_files() {
  [ "$(ls -A "$work")" = VEL_CODE.APP ] || fail "the folder holds: $(ls -A "$work")"
  expected_file >"$scratch/expected"
  compare_bytes "$scratch/expected" "$work/VEL_CODE.APP" VEL_CODE.APP
}

run="stty -g >'$scratch/before'; '$joinform'; echo \$? >'$scratch/status.part';"
run+=" stty -g >'$scratch/after'; mv '$scratch/status.part' '$scratch/status'"
tmux_new() {
  printf 'set -g status off\nset -sg escape-time 10\n' >"$scratch/tmux.conf"
  tmux -L "$socket" -f "$scratch/tmux.conf" new-session -d -x 80 -y 25 -c "$work" "$1"
}

case "$mode" in
  pty)
    # The exit status that counts is the one $run writes.
    TERM=xterm-256color run_on_pty 150 "cd '$work'; $run" type_keys >/dev/null
    [ "$(wait_status 150)" = 0 ] || fail "exit $(cat "$scratch/status"), expected 0"
    # What a terminal shows of that output: replayed in a tmux pane of the same size.
    tmux_new "stty raw -echo; cat '$scratch/out'; exec sleep 300"
    wait_for "all code by vorthi"
    check_closing_screen
    check_terminal_restored
    check_files
    ;;
  tmux)
    tmux_new "$run; exec sleep 300"  # the pane stays as the program left it
    sleep 0.5
    for ((i = 1; i < ${#keys[@]}; i += 2)); do
      key="${keys[$i]}"
      if [[ "$key" == -l:* ]]; then
        tmux -L "$socket" send-keys -l "${key#-l:}"
      else
        tmux -L "$socket" send-keys "$key"
      fi
      sleep 0.15
    done
    [ "$(wait_status 150)" = 0 ] || fail "exit $(cat "$scratch/status"), expected 0"
    check_closing_screen
    check_terminal_restored
    check_files
    ;;
  *) fail "unknown mode $mode" ;;
esac
echo "ok: $mode"
