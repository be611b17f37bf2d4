#!/usr/bin/env bash
# velmora-door end to end, with Debian's OpenSSH client against a door on 127.0.0.1:
#   join      a whole joinform session in tmux; VEL_CODE.APP byte for byte; exit 0 passed back
#   telnet    the same joinform session with Debian's telnet client in tmux, through the prompt
#   order     a whole orderform session in tmux: F1 live on the silent timer, a resize, the
#             file, exit 0
#   refusals  exec, SFTP, forwarding both ways, a second channel, a wrong login name, a client
#             silent in the handshake, random bytes, one address over its share; the door still
#             serves (Ctrl-Break's 255 passed back)
#   limits    idle time, whole-session time, input rate, concurrent sessions: each a clear line
#   stop      SIGTERM: every session told, its program hung up, the server gone, the saved file
#             whole and no temporary files
#   sandbox   (as root) the forms run as nobody with no new privileges and limits, and one
#             session cannot see another's folder, processes or the host key
#   unprivileged  (from root, as nobody) the door as an ordinary user: the same namespaces
#             inside a user namespace, or a start-up line saying there is no isolation
#   load      50 concurrent sessions, each typing its own request and saving; every file checked
#   uptime    (as root) the door on a monotonic clock ten years on: a form's fade keeps its
#             length, and 26 identical keys sent at once into a field all arrive
# Usage: door_e2e_test.sh MODE VELMORA_DOOR PRINT_APPLICATION_BANNER PRINT_REQUEST_LOGO
#                         CONTACT_ADDRESS [SESSIONS]
set -euo pipefail
mode="$1"
door="$(realpath "$2")"
printBanner="$(realpath "$3")"
printLogo="$(realpath "$4")"
contact="$5"
sessions="${6:-50}"
# The sandbox test keeps its root outside /tmp, which the forms see empty, and where other users
# (the forms' own) can reach it, so that the cover over the root folder is what it checks: in
# the build folder, or in /var/tmp when the build is below /tmp or in a home closed to others
# (root's).
if [ "$mode" = sandbox ]; then
  parent="$PWD"
  case "$(realpath "$parent")/" in /tmp/*) parent=/var/tmp ;; esac
  setpriv --reuid 65534 --regid 65534 --clear-groups test -x "$parent" 2>/dev/null ||
    parent=/var/tmp
  work="$(mktemp -d -p "$parent")"
  chmod 755 "$work"
else
  work="$(mktemp -d)"
fi
socket="door-e2e-$$"
servers=()
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${servers[@]}"; do wait "$pid" 2>/dev/null || true; done
  jobs -p | xargs -r kill 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  for log in "$work"/*/door.log; do [ -e "$log" ] && { echo "--- $log" >&2; cat "$log" >&2; }; done
  exit 1
}

# start_server NAME [OPTIONS...]: a door with its own root folder on a free port; sets $port,
# $root and $server (pid). With $launcher set (a command that execs the rest, such as setpriv)
# the door runs under it, in a root folder owned by $owner.
launcher=()
owner=""
start_server() {
  local name="$1"
  shift
  root="$work/$name"
  mkdir -p "$root"
  [ -z "$owner" ] || chown "$owner" "$root"
  "${launcher[@]}" "$door" --listen 127.0.0.1:0 --root "$root" "$@" 2>"$root/door.log" &
  server=$!
  servers+=("$server")
  port=""
  for _ in $(seq 100); do
    port="$(sed -n 's/^velmora-door: listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$root/door.log")"
    [ -n "$port" ] && break
    sleep 0.1
  done
  [ -n "$port" ] || fail "the door did not start"
  echo "[127.0.0.1]:$port $(cat "$root/host_ed25519.pub")" >"$root/known_hosts"
}
# The client as a person would run it, with nothing from ~/.ssh and the host key pinned.
ssh_options() {
  echo -F /dev/null -o UserKnownHostsFile="$root/known_hosts" -o StrictHostKeyChecking=yes \
    -o BatchMode=yes -o ConnectTimeout=10
}
sshc() { timeout 120 ssh $(ssh_options) -p "$port" "$@"; }

log_has() { grep -qE -- "$1" "$root/door.log" || fail "the log has no line matching /$1/"; }
session_folders() { find "$root/sessions" -mindepth 1 -maxdepth 1 -type d | sort; }

# --- tmux, for the whole sessions
. "$(dirname "$0")/../tests/tmux_screen.sh"
. "$(dirname "$0")/../tests/ten_years.sh"
send() { tmux -L "$socket" send-keys "$@"; }
tmux_ssh() {
  tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 \
    "env -i PATH=\"$PATH\" LANG=C.UTF-8 TERM=xterm-256color ssh $(ssh_options) -p $port $1@127.0.0.1; echo \$? >'$work/status'; exec sleep 300"
}
wait_status() {
  for _ in $(seq 900); do
    [ -s "$work/status" ] && { cat "$work/status"; return 0; }
    sleep 0.1
  done
  pane >&2
  fail "the ssh client did not end"
}
# A lone Esc needs a pause on both sides: remote terminals wait longer for what may follow.
escape() { sleep 1.5; send Escape; sleep 1.5; }

# The joinform session of the join and telnet modes, from the opening screen to the end.
join_session() {
  wait_for "v e l m o r a !"
  send Enter
  wait_for "c o d e r"
  send Down; sleep 0.5; send Enter
  wait_for "handle/nick"
  send -l ann; send Enter; send -l "Ann Other"; sleep 0.3; send Up; sleep 0.3
  send NPage; sleep 1; send -l "c, asm"; sleep 0.3; send NPage; sleep 1
  send Down; sleep 0.3; send Down; sleep 0.3; send -l fun; sleep 0.3; send Enter; sleep 0.5
  send M-s
  wait_for "done..." 10
  escape
  wait_for "c o d e r"
  escape
}
expected_request() {  # HANDLE WHO1
  "$printLogo"
  printf '%s\r\n' "" "handle - $1" "groups - " "email - " "country - " \
    "where they got this release - " \
    "why did they choose velmorra and not some other group? -" " " " " \
    "they want these people to make this ANSI -" " $2" " " " " \
    "exact description of what is required -" " " " " " " " " "willing to pay for this - " "" \
    "now, send this req to $contact, or find a senior on irc." \
    "thanks for requesting from velmora!"
}
expected_application() {
  "$printBanner"
  printf '%s\r\n' "" "handle/nick - ann" "real name - Ann Other" "email address - " "age - " \
    "phone number - " "city, country - " "post/ziupcode - " "" \
    "languages they code in - c, asm" "time coding - " "do vga intros? - " \
    "currently a member of - " "previously a member of - " "why join us :-" " fun" " "
}
# compare EXPECTED ACTUAL WHAT
compare() {
  cmp -s "$1" "$2" || {
    diff <(od -c "$1") <(od -c "$2") | head -20 >&2
    fail "$3 differs"
  }
}
only_file() {  # the one session folder's file NAME
  local folders
  folders="$(session_folders)"
  [ "$(wc -l <<<"$folders")" = 1 ] || fail "expected one session folder, found: $folders"
  [ -f "$folders/$1" ] || fail "no $1 in $folders ($(ls "$folders"))"
  echo "$folders/$1"
}

# ssh -tt with a key script on standard input: FEEDER is a function that prints keys in time.
feed_ssh() {  # LOGIN OUT FEEDER [ARGS...]
  local login="$1" out="$2" status=0 feeder
  shift 2
  exec {keys}< <("$@" 2>/dev/null)
  feeder=$!
  sshc -tt "$login@127.0.0.1" <&"$keys" >"$out" 2>&1 || status=$?
  exec {keys}<&-
  kill "$feeder" 2>/dev/null || true  # the feeder's sleep ends with the session
  return "$status"
}
keys_request() {  # HANDLE WHO1: a request typed during the loading lines, saved, then out
  sleep 1
  printf '\r'
  printf '%s\r' "$1"
  printf '\x1b[6~'
  printf '%s' "$2"; sleep 0.5; printf '\r\x1bs'
  sleep 2; printf '\x1b'; sleep 2; printf '\x1b'
  sleep 90
}
keys_none() { sleep "$1"; }
keys_break() { sleep 8; printf '\x03'; sleep 60; }
keys_every() { for _ in $(seq "$2"); do sleep "$1"; printf 'a'; done; }
keys_flood() { sleep 1; head -c 4000 /dev/zero | tr '\0' 'x'; sleep 30; }

# hold_session OUT: an orderform session left waiting in the background until end_held.
held=()
hold_session() {
  feed_ssh order "$1" keys_none 60 &
  held+=("$!")
}
end_held() {
  for pid in "${held[@]}"; do kill $(descendants "$pid") "$pid" 2>/dev/null || true; done
  held=()
}

descendants() {  # PID: every process below it
  local children
  children="$(cat /proc/"$1"/task/*/children 2>/dev/null || true)"
  for child in $children; do
    echo "$child"
    descendants "$child"
  done
}
forms_of() { for pid in $(descendants "$1"); do [ "$(cat /proc/"$pid"/comm 2>/dev/null)" = "$2" ] && echo "$pid"; done; true; }
wait_forms() {  # SERVER PROGRAM COUNT
  for _ in $(seq 150); do
    [ "$(forms_of "$1" "$2" | wc -l)" -ge "$3" ] && return 0
    sleep 0.1
  done
  fail "$3 $2 processes did not start"
}

case "$mode" in
  join)
    start_server join
    tmux_ssh join
    join_session
    [ "$(wait_status)" = 0 ] || fail "ssh ended with $(cat "$work/status"), expected 0"
    expected_application >"$work/expected"
    compare "$work/expected" "$(only_file VEL_CODE.APP)" VEL_CODE.APP
    log_has "127\.0\.0\.1:[0-9]+ joinform exit 0 saved VEL_CODE\.APP [0-9.]+s$"
    ;;
  telnet)
    # Debian's telnet client, as a caller without a BBS terminal would use it: the prompt,
    # then the same session; the form draws for the terminal type telnet reports (TTYPE).
    start_server telnet --telnet 127.0.0.1:0
    telnet_port="$(sed -n 's/^velmora-door: telnet listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' \
      "$root/door.log")"
    [ -n "$telnet_port" ] || fail "no telnet listener"
    tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 \
      "env -i PATH=\"$PATH\" LANG=C.UTF-8 TERM=xterm-256color telnet -8 -E 127.0.0.1 $telnet_port; echo \$? >'$work/status'; exec sleep 300"
    wait_for "type join"
    send -l join; send Enter
    join_session
    wait_status >/dev/null  # telnet ends once the door has closed the connection
    expected_application >"$work/expected"
    compare "$work/expected" "$(only_file VEL_CODE.APP)" VEL_CODE.APP
    log_has "127\.0\.0\.1:[0-9]+ joinform exit 0 saved VEL_CODE\.APP [0-9.]+s$"
    ;;
  order)
    start_server order
    tmux_ssh order
    wait_for "for more info press f1 now!"
    # The music is silent here, yet the player runs on its timer: F1's song position moves.
    send F1
    wait_for "posistion ["
    position() { pane | grep -o 'posistion \[[0-9]*\]'; }
    first="$(position)"
    sleep 2
    [ "$(position)" != "$first" ] || fail "the player stands still at $first"
    send Left
    wait_for "for more info press f1 now!"
    # A resize reaches the program's terminal (SIGWINCH), and the screen comes back after it.
    tmux -L "$socket" resize-window -x 70 -y 20
    program="$(forms_of "$server" orderform)"
    for _ in $(seq 50); do
      [ "$(stty -F /proc/"$program"/fd/0 size 2>/dev/null)" = "20 70" ] && break
      sleep 0.1
    done
    [ "$(stty -F /proc/"$program"/fd/0 size)" = "20 70" ] || fail "the resize did not reach the form"
    tmux -L "$socket" resize-window -x 80 -y 25
    sleep 1
    wait_for "for more info press f1 now!"
    send Enter
    wait_for "where did you get this velmora release?"
    send -l zed; send Enter
    send NPage
    wait_for "who should do this ansi?"
    send -l vorthi; sleep 0.3; send Enter M-s; sleep 1
    escape
    wait_for "// vga/rip //"
    escape
    [ "$(wait_status)" = 0 ] || fail "ssh ended with $(cat "$work/status"), expected 0"
    pane | grep -qF "thanks for requesting from velmora" || fail "the closing screen is gone"
    expected_request zed vorthi >"$work/expected"
    compare "$work/expected" "$(only_file ANSI_REQ.VEL)" ANSI_REQ.VEL
    log_has "orderform exit 0 saved ANSI_REQ\.VEL"
    ;;
  refusals)
    start_server refusals --auth-time 3 --per-address 2
    status=0; sshc order@127.0.0.1 cat /etc/passwd >"$work/exec" 2>&1 || status=$?
    [ "$status" != 0 ] && grep -q "only the forms are served here" "$work/exec" &&
      ! grep -q "root:" "$work/exec" || fail "exec was not refused ($status: $(cat "$work/exec"))"
    status=0
    timeout 30 sftp $(ssh_options) -P "$port" order@127.0.0.1 <<<"ls" >"$work/sftp" 2>&1 || status=$?
    [ "$status" != 0 ] || fail "sftp was not refused: $(cat "$work/sftp")"
    status=0; sshc -W 127.0.0.1:"$port" order@127.0.0.1 </dev/null >"$work/local" 2>&1 || status=$?
    [ "$status" != 0 ] && grep -q "open failed" "$work/local" ||
      fail "forwarding to an address was not refused: $(cat "$work/local")"
    status=0
    sshc -o ExitOnForwardFailure=yes -N -R 127.0.0.1:0:127.0.0.1:9 order@127.0.0.1 \
      >"$work/remote" 2>&1 || status=$?
    [ "$status" != 0 ] && grep -qi "forwarding failed" "$work/remote" ||
      fail "remote forwarding was not refused: $(cat "$work/remote")"
    status=0; sshc -tt bob@127.0.0.1 </dev/null >"$work/bob" 2>&1 || status=$?
    [ "$status" = 255 ] && grep -q "log in as join (membership application) or order" "$work/bob" ||
      fail "a wrong login name was not refused with its line ($status: $(cat "$work/bob"))"
    # A second channel on a connection that has its form already.
    sshc -tt -o ControlMaster=yes -o ControlPath="$work/control" order@127.0.0.1 \
      </dev/null >/dev/null 2>&1 &
    for _ in $(seq 100); do [ -S "$work/control" ] && break; sleep 0.1; done
    status=0
    timeout 20 ssh $(ssh_options) -o ControlPath="$work/control" -p "$port" -tt order@127.0.0.1 \
      </dev/null >"$work/second" 2>&1 || status=$?
    [ "$status" != 0 ] || fail "a second channel was opened: $(cat "$work/second")"
    ssh -o ControlPath="$work/control" -O exit order@127.0.0.1 2>/dev/null || true
    # A client that stops answering after its version line, then random bytes: both are
    # dropped, the second at once.
    started=$SECONDS
    exec 5<>"/dev/tcp/127.0.0.1/$port"
    printf 'SSH-2.0-stalled\r\n' >&5
    timeout 10 cat <&5 >/dev/null || fail "a silent client was not dropped"
    [ $((SECONDS - started)) -le 6 ] || fail "a silent client was kept $((SECONDS - started)) s"
    exec 5<&-
    exec 5<>"/dev/tcp/127.0.0.1/$port"
    head -c 4096 /dev/urandom >&5 || true
    timeout 10 cat <&5 >/dev/null || fail "random bytes were not dropped"
    exec 5<&-
    log_has "handshake timed out"
    log_has "bad handshake"
    # Two sessions from this address; a third is turned away with its line.
    hold_session "$work/first"
    hold_session "$work/second"
    wait_forms "$server" orderform 2
    status=0; sshc -tt order@127.0.0.1 </dev/null >"$work/third" 2>&1 || status=$?
    grep -q "too many sessions from your address" "$work/third" ||
      fail "a third session from one address was let in ($status: $(cat "$work/third"))"
    end_held
    sleep 1
    # And still it serves: Ctrl-Break's exit status comes back to the client.
    status=0; feed_ssh order "$work/served" keys_break || status=$?
    [ "$status" = 255 ] || fail "the door stopped serving ($status: $(tail -c 300 "$work/served"))"
    log_has "orderform exit 255 saved -"
    log_has "refused: command"
    log_has "refused: login name"
    log_has "refused: address busy"
    ;;
  limits)
    start_server limits --idle-time 2 --input-rate 256 --max-sessions 1 --auth-time 4
    status=0; feed_ssh order "$work/idle" keys_none 20 || status=$?
    grep -q "no key for too long" "$work/idle" || fail "idle: $(tail -c 300 "$work/idle")"
    [ "$status" = 255 ] || fail "a form ended by SIGHUP gave the client $status, not 255"
    log_has "orderform idle, signal HUP"
    status=0; feed_ssh order "$work/flood" keys_flood || status=$?
    grep -q "input came faster than a person types" "$work/flood" ||
      fail "input rate: $(tail -c 300 "$work/flood")"
    log_has "orderform input rate, signal HUP"
    hold_session "$work/held"
    wait_forms "$server" orderform 1
    status=0; sshc -tt order@127.0.0.1 </dev/null >"$work/full" 2>&1 || status=$?
    grep -q "all places are taken right now" "$work/full" || fail "full: $(cat "$work/full")"
    end_held
    log_has "refused: server full"
    start_server whole --session-time 3
    status=0; feed_ssh order "$work/session-time" keys_every 0.5 40 || status=$?
    grep -q "the session's time is up" "$work/session-time" || fail "session time: $(tail -c 300 "$work/session-time")"
    log_has "orderform session time, signal HUP"
    ;;
  stop)
    start_server stop
    feed_ssh order "$work/one" keys_request zed vorthi &
    feed_ssh join "$work/two" keys_none 60 &
    wait_forms "$server" orderform 1
    wait_forms "$server" joinform 1
    for _ in $(seq 100); do
      [ -n "$(find "$root/sessions" -name ANSI_REQ.VEL)" ] && break
      sleep 0.1
    done
    sleep 0.5
    kill -TERM "$server"
    status=0
    timeout 20 tail --pid="$server" -f /dev/null || fail "the door did not stop"
    wait "$server" || status=$?
    [ "$status" = 0 ] || fail "the door ended with $status"
    wait
    for out in "$work/one" "$work/two"; do
      grep -q "the server is shutting down" "$out" || fail "a session was not told: $(tail -c 300 "$out")"
    done
    log_has "orderform server stopped, signal HUP"
    log_has "joinform server stopped, signal HUP"
    log_has "^velmora-door: stopped$"
    [ -z "$(find "$root" -name '*.tmp' -o -name '*.new' -o -name '*~')" ] || fail "temporary files left"
    # The request saved before the stop is whole, and the session that saved nothing left no folder.
    expected_request zed vorthi >"$work/expected"
    compare "$work/expected" "$(only_file ANSI_REQ.VEL)" ANSI_REQ.VEL
    ;;
  sandbox)
    [ "$(id -u)" = 0 ] || { echo "skipped: the sandbox test runs as root"; exit 0; }
    start_server sandbox
    if grep -q "NOT isolated" "$root/door.log"; then
      echo "skipped: no namespaces here (a plain chroot, say): the door says so"
      exit 0
    fi
    feed_ssh order "$work/a" keys_none 30 &
    wait_forms "$server" orderform 1
    feed_ssh order "$work/b" keys_none 30 &
    wait_forms "$server" orderform 2
    mapfile -t forms < <(forms_of "$server" orderform)
    a="${forms[0]}"
    b="${forms[1]}"
    # Each form's folder by its name: the path /proc gives is the form's mount namespace's,
    # which from a chroot is not ours.
    folderA="$root/sessions/$(basename "$(readlink /proc/"$a"/cwd)")"
    folderB="$root/sessions/$(basename "$(readlink /proc/"$b"/cwd)")"
    [ "$folderA" != "$folderB" ] || fail "two sessions share $folderA"
    uid_of() { awk '/^Uid:/ { print $2 }' /proc/"$1"/status; }
    [ "$(uid_of "$a")" != "$(uid_of "$b")" ] || fail "two sessions' forms share uid $(uid_of "$a")"
    for pid in "$a" "$b"; do
      grep -qE "^Uid:\s+(2[0-9]{9})\s+\1\s+\1\s+\1$" /proc/"$pid"/status ||
        fail "form $pid does not run as a session's own uid: $(grep Uid: /proc/"$pid"/status)"
      grep -qE "^NoNewPrivs:\s+1$" /proc/"$pid"/status || fail "form $pid may gain privileges"
      grep -qE "^Max open files +64 +64" /proc/"$pid"/limits || fail "form $pid has no file limit"
      grep -qE "^Max processes +[0-9]+ +[0-9]+" /proc/"$pid"/limits || fail "form $pid has no process limit"
      grep -qE "^Max address space +[0-9]+ +[0-9]+" /proc/"$pid"/limits || fail "form $pid has no memory limit"
    done
    # As A's form sees the machine: its own folder, nothing else of the door's.
    # -r: A's own root, which in a chroot is not its mount namespace's.
    as_a() { nsenter -t "$a" -m -p -r -w -S "$(uid_of "$a")" -G "$(uid_of "$a")" -- "$@"; }
    [ "$(as_a ls -A "$root/sessions")" = "$(basename "$folderA")" ] ||
      fail "A sees in sessions/: $(as_a ls -A "$root/sessions")"
    as_a test -e "$folderB" && fail "A can reach B's folder"
    as_a test -e "$root/host_ed25519" && fail "A can reach the host key"
    as_a sh -c "ls /proc | grep -qx '$b'" && fail "A sees B's process"
    as_a sh -c 'echo x > saved-by-a' || fail "A cannot write in its own folder"
    [ -f "$folderA/saved-by-a" ] && [ ! -e "$folderB/saved-by-a" ] || fail "A's file is not in A's folder alone"
    # Outside the sandbox too, nobody may list the sessions.
    setpriv --reuid 65534 --regid 65534 --clear-groups ls "$root/sessions" >/dev/null 2>&1 &&
      fail "nobody can list the sessions"
    true
    ;;
  unprivileged)
    # The door started as an ordinary user (nobody here): the forms get user, mount and PID
    # namespaces where the system allows them, and the start-up line says what holds.
    [ "$(id -u)" = 0 ] || { echo "skipped: the test becomes nobody from root"; exit 0; }
    launcher=(setpriv --reuid 65534 --regid 65534 --clear-groups)
    "${launcher[@]}" test -x "$door" || { echo "skipped: nobody cannot run $door from here"; exit 0; }
    chmod 755 "$work"
    owner=65534:65534
    start_server unprivileged
    if grep -q "NOT isolated" "$root/door.log"; then
      echo "no user namespaces here: the door says so"
    else
      log_has "sessions: each session in user, mount and PID namespaces of its own"
      feed_ssh order "$work/a" keys_none 30 &
      wait_forms "$server" orderform 1
      form="$(forms_of "$server" orderform | head -1)"
      in_form() { nsenter -t "$form" -U -m -p -r -w -S 65534 -G 65534 -- "$@"; }
      in_form test -e "$root/host_ed25519" && fail "the form can reach the host key"
      [ "$(in_form ls /proc | grep -c '^[0-9]')" -le 4 ] || fail "the form sees other processes"
      in_form sh -c 'echo x > saved' || fail "the form cannot write in its folder"
      [ -f "/proc/$form/cwd/saved" ] || fail "the form's file is not in its folder"
    fi
    ;;
  load)
    start_server load --max-sessions "$((sessions + 8))" --per-address "$((sessions + 8))" \
      --max-startups "$((sessions + 8)):30:$((sessions + 8))" --per-address-startups "$((sessions + 8))"
    pids=()
    for i in $(seq "$sessions"); do
      feed_ssh order "$work/load-$i" keys_request "load$i" "who$i" &
      pids+=("$!")
    done
    exited=0
    for i in "${!pids[@]}"; do
      wait "${pids[$i]}" && exited=$((exited + 1)) || echo "session $((i + 1)) ended with $?" >&2
    done
    passed=0
    for i in $(seq "$sessions"); do
      file="$(grep -l -x -F "handle - load$i"$'\r' "$root"/sessions/*/ANSI_REQ.VEL 2>/dev/null || true)"
      expected_request "load$i" "who$i" >"$work/expected-$i"
      if [ "$(wc -l <<<"$file")" = 1 ] && [ -n "$file" ] && cmp -s "$work/expected-$i" "$file"; then
        passed=$((passed + 1))
      fi
    done
    echo "$passed passed, $((sessions - passed)) failed"
    [ "$passed" = "$sessions" ] && [ "$exited" = "$sessions" ] || fail "$exited of $sessions exited 0"
    [ "$(grep -c 'orderform exit 0 saved ANSI_REQ.VEL' "$root/door.log")" = "$sessions" ] ||
      fail "the log lacks lines"
    ;;
  uptime)
    [ "$(id -u)" = 0 ] || { echo "skipped: the door's clock is moved as root"; exit 0; }
    wrapper="$(ten_years)"
    [ -n "$wrapper" ] || { echo "skipped: no time namespace can be made here"; exit 0; }
    # Without --fork the door itself stays the server's process; every process it starts, each
    # form among them, lives in the new namespace.
    launcher=(${wrapper% --fork})
    start_server uptime
    tmux_ssh order
    wait_for "// vga/rip //"  # the menu, after the loading lines
    sleep 1
    cursor() { tmux -L "$socket" display -p '#{cursor_flag} #{cursor_y}'; }
    [ "$(cursor | cut -d' ' -f1)" = 0 ] || fail "a cursor on the menu"
    send Enter
    asked=$(($(date +%s%N) / 1000000))
    # The handle field takes the cursor once the page's picture has faded in: 64 frames, 913 ms.
    for _ in $(seq 100); do [ "$(cursor)" = "1 15" ] && break; sleep 0.05; done
    took=$(($(date +%s%N) / 1000000 - asked))
    [ "$(cursor)" = "1 15" ] || { pane >&2; fail "no cursor in the handle field: $(cursor)"; }
    [ "$took" -ge 850 ] || fail "the field was ready $took ms after Enter: the fade went by at once"
    handle="$(printf 'z%.0s' $(seq 26))"
    send -l "$handle"; sleep 0.3; send Enter M-s; sleep 4
    escape
    wait_for "// vga/rip //"
    escape
    [ "$(wait_status)" = 0 ] || fail "ssh ended with $(cat "$work/status"), expected 0"
    expected_request "$handle" "" >"$work/expected"
    compare "$work/expected" "$(only_file ANSI_REQ.VEL)" ANSI_REQ.VEL
    echo "the field was ready $took ms after Enter"
    ;;
  *) fail "unknown mode $mode" ;;
esac
echo "ok: $mode"
