#!/usr/bin/env bash
# orderform end to end on a real pseudo-terminal (under script(1)) and in tmux:
#   pty-request   a request from start to exit; the saved file byte for byte
#   pty-break     Ctrl-C in the menu: "^C", exit 255
#   tmux-request  F1 with this machine's disk and processor, then a request to the end
#   tmux-break    Ctrl-C in the menu: exit 255, the terminal's modes and cursor as before
#   tmux-sigint   the same with SIGINT sent from outside
#   tmux-fsize    Alt-S under a 300-byte file-size limit: exit 101, the error line, the terminal's
#                 modes as before, the earlier file as it was and no temporary file left
#   tmux-home     a run to the end with the sound library's own choice of driver, a fresh HOME
#                 and TMPDIR: nothing is written outside the current directory
#   tmux-uptime   on a monotonic clock ten years on: the page's fade-in keeps its length, 26
#                 identical keys sent at once into a field all arrive (the file byte for byte),
#                 and a command typed during the closing screen runs in the shell afterwards
# Usage: e2e_test.sh MODE ORDERFORM PRINT_REQUEST_LOGO CONTACT_ADDRESS
set -euo pipefail
mode="$1"
orderform="$(realpath "$2")"
printLogo="$(realpath "$3")"
contact="$4"
work="$(mktemp -d)"
socket="orderform-e2e-$$"
program_name=orderform
run_folder="$work"
export SDL_AUDIODRIVER=dummy
. "$(dirname "$0")/../tests/program_e2e.sh"
. "$(dirname "$0")/../tests/request_text.sh"
. "$(dirname "$0")/../tests/compare_bytes.sh"
. "$(dirname "$0")/../tests/tmux_screen.sh"
. "$(dirname "$0")/../tests/ten_years.sh"
now_ms() { echo $(($(date +%s%N) / 1000000)); }
remove_on_exit=("$work")
trap cleanup EXIT

# The file that a request with handle "zed" (or $2), country "<e-acute>" (CP437 130, or $3) and
# who1 "vorthi" (or $4) leaves for the given kind line.
expected_request() {
  request_text "$printLogo" "$contact" "$1" "${2-zed}" "${3-$'\x82'}" "${4-vorthi}"
}

check_file() {
  expected_request "they want these people to make this ANSI -" >"$work/expected"
  compare_bytes "$work/expected" "$work/ANSI_REQ.VEL" ANSI_REQ.VEL
}

# --- pseudo-terminal (run_on_pty): the key feeders, each typing on a timeline.
keys_request() {
  # Typed during the loading lines: the keys wait in the queue and are handled in order.
  sleep 1
  printf '\r'                                  # Enter on ansi
  printf 'zed\r\r\r'; printf '\xc3\xa9'         # handle; country in UTF-8
  printf '\x1b[6~'                             # PgDn
  printf 'vorthi\x1bs'                         # who1 is still being edited: saved empty...
  sleep 0.3; printf '\r\x1bs'                   # ...until Enter; Alt-S again
  sleep 0.3; printf '\x1b'; sleep 0.3; printf '\x1b'  # a lone ESC is Esc after a pause
  exec sleep 50  # the feeder becomes the sleep, so one kill ends it
}
keys_break() { sleep 7; printf '\x03'; exec sleep 50; }

# --- tmux: the program runs in a shell whose terminal modes are compared before and after.
# tmux_start [WRAPPER...]: the program is started through the wrapper's words, if any, in a
# shell whose environment is session_env besides PATH, LANG and TERM.
session_env="HOME=\"$HOME\" SDL_AUDIODRIVER=dummy"
tmux_start() {
  tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 26 -c "$work" \
    "env -i PATH=\"$PATH\" $session_env LANG=C.UTF-8 TERM=xterm-256color bash --norc --noprofile"
  tmux -L "$socket" send-keys "stty -g >before; $* '$orderform'; echo \$? >status; stty -g >after" Enter
}
send() { tmux -L "$socket" send-keys "$@"; }

expected_cpu_name() {
  local family
  family="$(sed -n 's/^cpu family[[:space:]]*: //p' /proc/cpuinfo | head -1)"
  [ -z "$family" ] && { echo unknown; return; }
  local names=("8088/8086" 80186 80286 80386 80486 80586 80686)
  [ "$family" -gt 15 ] && family=15
  if [ "$family" -lt 7 ]; then echo "${names[$family]}"; else echo unknown; fi
}

case "$mode" in
  pty-request)
    status="$(run_on_pty 60 "exec '$orderform'" keys_request)"
    [ "$status" = 0 ] || fail "exit $status, expected 0"
    check_file
    ;;
  pty-break)
    status="$(run_on_pty 60 "exec '$orderform'" keys_break)"
    [ "$status" = 255 ] || fail "exit $status, expected 255"
    grep -qF "^C" "$work/out" || fail "no ^C"
    ;;
  tmux-request)
    tmux_start
    wait_for "// vga/rip //"
    send F1
    wait_for "disksize ["
    read -r blocks size < <(stat -f -c '%b %S' "$work")
    total=$(( blocks * size / 1024 )); [ "$total" -gt 2147483647 ] && total=2147483647
    wait_for "disksize [$total] KB"
    wait_for "CpuType [$(expected_cpu_name)"
    wait_for "dos version [6]   mode [MSDos]"
    wait_for "posistion ["
    send Left
    wait_for "for more info press f1 now!"
    sleep 0.5
    send Enter
    wait_for "where did you get this velmora release?"
    send -l zed; send Enter Enter Enter; send -l $'\xc3\xa9'; sleep 0.3
    send PageDown
    wait_for "who should do this ansi?"
    send -l vorthi; sleep 0.3; send Enter M-s; sleep 0.5
    send Escape; wait_for "// vga/rip //"; sleep 0.5; send Escape
    [ "$(wait_status 60)" = 0 ] || fail "exit $(cat "$work/status"), expected 0"
    pane | grep -qF "code by vorthi" || fail "closing screen gone"
    check_file
    check_terminal_restored
    ;;
  tmux-break | tmux-sigint)
    tmux_start
    wait_for "// vga/rip //"
    sleep 0.5
    if [ "$mode" = tmux-break ]; then
      send C-c
    else
      shell="$(tmux -L "$socket" display -p '#{pane_pid}')"
      pid=""
      for stat in /proc/[0-9]*/stat; do
        read -r child name _ parent _ <"$stat" 2>/dev/null || continue
        [ "$parent" = "$shell" ] && [ "$name" = "(orderform)" ] && pid="$child"
      done
      [ -n "$pid" ] || fail "orderform's process not found"
      kill -INT "$pid"
    fi
    [ "$(wait_status 60)" = 255 ] || fail "exit $(cat "$work/status"), expected 255"
    wait_for "^C"
    check_terminal_restored
    ;;
  tmux-fsize)
    printf 'earlier\r\n' >"$work/ANSI_REQ.VEL"
    tmux_start prlimit --fsize=300
    wait_for "// vga/rip //"
    sleep 0.5
    send Enter
    wait_for "where did you get this velmora release?"
    send -l zed; send Enter M-s
    [ "$(wait_status 60)" = 101 ] || fail "exit $(cat "$work/status"), expected 101"
    wait_for "Runtime error 101 at write ANSI_REQ.VEL line"
    check_terminal_restored
    [ "$(cat "$work/ANSI_REQ.VEL")" = $'earlier\r' ] || fail "the earlier file changed"
    left="$(cd "$work" && ls -A | grep -v -x -e ANSI_REQ.VEL -e before -e after -e status || true)"
    [ -z "$left" ] || fail "left behind: $left"
    ;;
  tmux-home)
    outside="$(mktemp -d)"
    mkdir "$outside/home" "$outside/tmp"
    remove_on_exit+=("$outside")
    session_env="HOME=\"$outside/home\" TMPDIR=\"$outside/tmp\""
    tmux_start
    wait_for "// vga/rip //"
    sleep 0.5
    send Escape
    [ "$(wait_status 60)" = 0 ] || fail "exit $(cat "$work/status"), expected 0"
    written="$(cd "$outside" && find home tmp -mindepth 1)"
    [ -z "$written" ] || fail "written outside the current directory: $written"
    ;;
  tmux-uptime)
    wrapper="$(ten_years)"
    [ -n "$wrapper" ] || { echo "skipped: no time namespace can be made here"; exit 0; }
    tmux_start $wrapper
    wait_for "// vga/rip //"
    sleep 1
    [ "$(tmux -L "$socket" display -p '#{cursor_flag}')" = 0 ] || fail "a cursor on the menu"
    send Enter
    asked=$(now_ms)
    # The handle field takes the cursor once the page's picture has faded in: 64 frames, 913 ms.
    for _ in $(seq 100); do
      [ "$(tmux -L "$socket" display -p '#{cursor_flag} #{cursor_y}')" = "1 15" ] && break
      sleep 0.05
    done
    took=$(($(now_ms) - asked))
    [ "$took" -ge 850 ] || fail "the field was ready $took ms after Enter: the fade went by at once"
    handle="$(printf 'z%.0s' $(seq 26))"
    send -l "$handle"; sleep 0.3; send Enter M-s; sleep 3.5
    send Escape; wait_for "// vga/rip //"; sleep 0.5; send Escape
    wait_for "thanks for requesting from velmora"
    send -l "echo LEFTOVER >leftover"; send Enter
    [ "$(wait_status 60)" = 0 ] || fail "exit $(cat "$work/status"), expected 0"
    expected_request "they want these people to make this ANSI -" "$handle" "" "" >"$work/expected"
    cmp "$work/expected" "$work/ANSI_REQ.VEL" || fail "ANSI_REQ.VEL differs: $(sed -n 16p "$work/ANSI_REQ.VEL")"
    for _ in $(seq 50); do [ -s "$work/leftover" ] && break; sleep 0.1; done
    [ "$(cat "$work/leftover" 2>/dev/null)" = LEFTOVER ] || fail "what was typed during the closing screen did not reach the shell"
    check_terminal_restored
    echo "the field was ready $took ms after Enter"
    ;;
  *) fail "unknown mode $mode" ;;
esac
echo "ok: $mode"
