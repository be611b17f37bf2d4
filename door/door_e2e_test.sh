#!/usr/bin/env bash
# velmora-door end to end, with Debian's OpenSSH client against a door on 127.0.0.1:
#   join      a whole joinform session in tmux; VEL_CODE.APP byte for byte; exit 0 passed back
#   telnet    the same joinform session with Debian's telnet client in tmux, through the prompt
#   order     a whole orderform session in tmux: F1 live on the silent timer, a resize, the
#             file, exit 0
#   refusals  exec, SFTP, forwarding both ways, a second channel, a wrong login name, a client
#             silent in the handshake, random bytes, one address over its share; the door still
#             serves (Ctrl-Break's 255 passed back)
#   limits    idle time, whole-session time, input rate, concurrent sessions, the disk bounds:
#             each a clear line
#   stop      SIGTERM: every session told, its program hung up, the server gone, the saved file
#             whole and no temporary files
#   sandbox   (as root) the forms run as nobody with no new privileges and limits, and one
#             session cannot see another's folder, processes or the host key
#   unprivileged  (from root, as nobody) the door as an ordinary user: the same namespaces
#             inside a user namespace, or a start-up line saying there is no isolation
#   load      50 concurrent sessions, each typing its own request and saving; every file checked
#   proxy     (as root) behind HAProxy on the sockets systemd passes, SSH and telnet: PROXY
#             versions 2 and 1, each client's address in the limits, the log and SSH_CONNECTION,
#             telnet callers' too; a LOCAL header and the health checks unseen; a connection
#             without a header refused on either port; a drain closing both listeners
#   three     (as root) three doors in network namespaces sharing one ROOT behind HAProxy: 100
#             clients each saving, one door killed mid-load, a drain with a new door on its port
#   links     (as root) ROOT owned by another user and holding links where the door writes,
#             a link, a FIFO and a readable file as the host key: refused, nothing written through
#   privileges  (as root) connection processes before and after the login: their own uid, no
#             capabilities, no new privileges, seccomp, an empty root, nothing made in ROOT;
#             a second local user cannot trace, read or enter a live session
#   signals   SIGHUP stops like SIGTERM; after SIGKILL every form is gone with its door and the
#             next start sweeps the empty folders; a SIGKILLed form leaves the cursor shown;
#             a ROOT removed under a running door is made again
#   startups  64 silent connections from 16 addresses, and a newcomer still gets in
#   flood     a window-change flood is cut as input; a client that stops reading does not
#             grow the door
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
namespaces=()  # network namespaces made by this test
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${servers[@]}"; do wait "$pid" 2>/dev/null || true; done
  for ns in "${namespaces[@]}"; do
    ip netns pids "$ns" 2>/dev/null | xargs -r kill -9 2>/dev/null || true
    ip netns delete "$ns" 2>/dev/null || true
  done
  jobs -p | xargs -r kill 2>/dev/null || true
  [ -n "${VELMORA_KEEP_WORK:-}" ] || rm -rf "$work"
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
  port="$(listening_port "$root/door.log")"
  [ -n "$port" ] || fail "the door did not start"
  echo "[127.0.0.1]:$port $(cat "$root/host_ed25519.pub")" >"$root/known_hosts"
}
# refused_start NAME PATTERN [OPTIONS...]: the door will not start on $work/NAME, and says why.
refused_start() {
  local name="$1" pattern="$2" status=0
  shift 2
  root="$work/$name"
  timeout 20 "$door" --listen 127.0.0.1:0 --root "$root" "$@" 2>"$work/refused.log" || status=$?
  [ "$status" = 1 ] || fail "the door started on $root ($status): $(cat "$work/refused.log")"
  grep -qE -- "$pattern" "$work/refused.log" ||
    fail "the door did not say /$pattern/: $(cat "$work/refused.log")"
}
attack="$(dirname "$0")/door_attack.py"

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
. "$(dirname "$0")/../tests/request_text.sh"
. "$(dirname "$0")/../tests/application_text.sh"
. "$(dirname "$0")/../tests/compare_bytes.sh"
. "$(dirname "$0")/listening_port.sh"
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
  request_text "$printLogo" "$contact" "they want these people to make this ANSI -" "$1" "" "$2"
}
expected_application() {
  application_text "$printBanner" ann "Ann Other" "c, asm" fun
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
keys_soon_break() { sleep 2; printf '\x03'; sleep 60; }
keys_every() { for _ in $(seq "$2"); do sleep "$1"; printf 'a'; done; }
keys_flood() { sleep 1; head -c 4000 /dev/zero | tr '\0' 'x'; sleep 30; }

# --- behind the balancer: network namespaces made here, HAProxy, doors sharing one ROOT
new_netns() {  # NAME: a network namespace of this test with its loopback up; sets $ns
  ns="velmora-$$-$1"
  ip netns add "$ns" || fail "cannot make a network namespace"
  namespaces+=("$ns")
  ip -n "$ns" link set lo up
}
# start_door NS NAME [OPTIONS...]: a door behind the balancer in network namespace NS on its
# 127.0.0.1:2222, with the shared ROOT ($shared) bind-mounted at a folder of its own in a
# mount namespace of its own, as another machine would mount it; sets $server. The clients
# all come at once, and the doors share this machine's uids, so each has a range of its own.
door_count=0
start_door() {
  local in="$1" name="$2"
  shift 2
  door_count=$((door_count + 1))
  mkdir -p "$work/$name/root"
  ip netns exec "$in" unshare -m --propagation private \
    sh -c 'mount --bind "$1" "$2" && shift 2 && exec "$@"' - "$shared" "$work/$name/root" \
    "$door" --listen 127.0.0.1:2222 --root "$work/$name/root" --proxy-protocol \
    --instance "$name" --max-startups 250:30:250 --uid-base $((2000000000 + door_count * 1000)) \
    "$@" 2>"$work/$name/door.log" &
  server=$!
  servers+=("$server")
  for _ in $(seq 100); do
    grep -q '^velmora-door: listening on 127\.0\.0\.1:2222' "$work/$name/door.log" && return 0
    sleep 0.1
  done
  fail "the door $name did not start"
}
# start_balancer NS PORT SERVERS [TELNET_PORT TELNET_SERVERS]: HAProxy in NS with the shipped
# configuration, its global section replaced, its fronts on 127.0.0.1:PORT (and TELNET_PORT),
# each backend's SERVERS (lines, and whatever follows them) in place of the examples; with no
# telnet port, no telnet front.
start_balancer() {
  {
    printf 'global\n    maxconn 2000\n\n'
    sed -n '/^defaults/,$p' "$(dirname "$0")/haproxy.cfg" |
      PORT="$2" SERVERS="$3" TELNET_PORT="${4:-}" TELNET_SERVERS="${5:-}" awk '
        /^[a-z]/ { telnet = /telnet/ }
        telnet && ENVIRON["TELNET_PORT"] == "" { next }
        /^    server / { next }
        /^    bind :2222$/ { print "    bind 127.0.0.1:" ENVIRON["PORT"]; next }
        /^    bind :2323$/ { print "    bind 127.0.0.1:" ENVIRON["TELNET_PORT"]; next }
        { print }
        /^    default-server / { print ENVIRON[telnet ? "TELNET_SERVERS" : "SERVERS"] }'
  } >"$work/haproxy.cfg"
  haproxy -c -q -f "$work/haproxy.cfg" || fail "the balancer's configuration is not valid"
  ip netns exec "$1" haproxy -db -f "$work/haproxy.cfg" >"$work/haproxy.log" 2>&1 &
  servers+=("$!")
  for _ in $(seq 100); do
    [ -n "$(ip netns exec "$1" ss -Hltn "sport = :$2")" ] && break
    sleep 0.1
  done
  echo "[127.0.0.1]:$2 $(cat "$shared/host_ed25519.pub")" >>"$root/known_hosts"
}
# through NS PORT N ADDRESS LOGIN FEEDER [ARGS...]: ssh -tt from ADDRESS to the balancer in NS,
# keys from FEEDER; its exit status lands in $work/status-N.
through() {
  local in="$1" front="$2" n="$3" address="$4" login="$5" status=0 feeder keys
  shift 5
  exec {keys}< <("$@" 2>/dev/null)
  feeder=$!
  timeout 120 ip netns exec "$in" ssh $(ssh_options) -b "$address" -tt -p "$front" \
    "$login@127.0.0.1" <&"$keys" >"$work/out-$n" 2>&1 || status=$?
  exec {keys}<&-
  kill "$feeder" 2>/dev/null || true
  echo "$status" >"$work/status-$n"
}
# keys_held HANDLE WHO1 [GO]: a request typed step by step (many sessions starting at once
# make the forms slow to come up), saved, and the session held until the file GO exists.
keys_held() {
  sleep 2; printf '\r'; sleep 1; printf '%s\r' "$1"; sleep 0.5; printf '\x1b[6~'
  sleep 0.5; printf '%s' "$2"; sleep 0.5; printf '\r\x1bs'
  for _ in $(seq 1200); do
    [ -z "${3:-}" ] || [ -e "$3" ] && break
    sleep 0.1
  done
  sleep 3; printf '\x1b'; sleep 2; printf '\x1b'
  sleep 90
}
# saved_by HANDLE WHO1: checks the one request of HANDLE byte for byte; sets $by to the
# instance whose folder (YYYYMMDD-HHMMSS-INSTANCE-N) holds it.
saved_by() {
  local file folder
  file="$(grep -l -x -F "handle - $1"$'\r' "$shared"/sessions/*/ANSI_REQ.VEL 2>/dev/null || true)"
  [ -n "$file" ] && [ "$(wc -l <<<"$file")" = 1 ] || fail "not one request of $1: ${file:-none}"
  expected_request "$1" "$2" >"$work/expected"
  compare_bytes "$work/expected" "$file" "the request of $1"
  folder="$(basename "$(dirname "$file")")"
  by="$(sed 's/^[0-9]\{8\}-[0-9]\{6\}-\(.*\)-[0-9]*$/\1/' <<<"$folder")"
}
wait_files() {  # COUNT PATTERN: until COUNT requests whose handle matches PATTERN are saved
  for _ in $(seq 600); do
    [ "$(cat "$shared"/sessions/*/ANSI_REQ.VEL 2>/dev/null | grep -c "^handle - $2")" -ge "$1" ] &&
      return 0
    sleep 0.1
  done
  fail "only $(cat "$shared"/sessions/*/ANSI_REQ.VEL 2>/dev/null | grep -c "^handle - $2") of $1 requests saved"
}
status_of() { cat "$work/status-$1"; }
clients=()
client() { through "$@" & clients+=("$!"); }  # through, in the background
wait_clients() {
  for pid in "${clients[@]}"; do wait "$pid" || true; done
  clients=()
}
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
# The server's connection processes: its children under the seccomp filter.
connections_of() {
  for pid in $(cat /proc/"$1"/task/*/children 2>/dev/null); do
    grep -qE "^Seccomp:\s+2$" /proc/"$pid"/status 2>/dev/null && echo "$pid"
  done
  true
}
wait_connections() {  # SERVER COUNT
  for _ in $(seq 100); do
    [ "$(connections_of "$1" | wc -l)" -ge "$2" ] && return 0
    sleep 0.1
  done
  fail "$2 connection processes did not start"
}
jailed() {  # PID WHAT: no root, no capability, no way up, the filter, an empty root
  local status=/proc/"$1"/status
  grep -qE "^Uid:\s+([1-9][0-9]*)\s+\1\s+\1\s+\1$" "$status" || fail "$2 keeps uid 0: $(grep Uid: "$status")"
  grep -qE "^CapEff:\s+0+$" "$status" || fail "$2 keeps capabilities: $(grep CapEff: "$status")"
  grep -qE "^NoNewPrivs:\s+1$" "$status" || fail "$2 may gain privileges"
  grep -qE "^Seccomp:\s+2$" "$status" || fail "$2 has no seccomp filter"
  [ -z "$(ls -A /proc/"$1"/root/)" ] || fail "$2 sees the file system: $(ls /proc/"$1"/root/ | head -3)"
}
as_nobody() { setpriv --reuid 65534 --regid 65534 --clear-groups "$@"; }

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
    compare_bytes "$work/expected" "$(only_file VEL_CODE.APP)" VEL_CODE.APP
    log_has "127\.0\.0\.1:[0-9]+ joinform exit 0 saved VEL_CODE\.APP [0-9.]+s$"
    ;;
  telnet)
    # Debian's telnet client, as a caller without a BBS terminal would use it: the prompt,
    # then the same session; the form draws for the terminal type telnet reports (TTYPE).
    start_server telnet --telnet 127.0.0.1:0
    telnet_port="$(listening_port "$root/door.log" telnet)"
    [ -n "$telnet_port" ] || fail "no telnet listener"
    tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 \
      "env -i PATH=\"$PATH\" LANG=C.UTF-8 TERM=xterm-256color telnet -8 -E 127.0.0.1 $telnet_port; echo \$? >'$work/status'; exec sleep 300"
    wait_for "type join"
    send -l join; send Enter
    join_session
    wait_status >/dev/null  # telnet ends once the door has closed the connection
    expected_application >"$work/expected"
    compare_bytes "$work/expected" "$(only_file VEL_CODE.APP)" VEL_CODE.APP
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
    compare_bytes "$work/expected" "$(only_file ANSI_REQ.VEL)" ANSI_REQ.VEL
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
    # The disk: kept sessions past --max-disk, or less free than --min-free, start no session.
    mkdir -p "$work/disk/sessions/20261201-000000-1"
    head -c 2M /dev/zero >"$work/disk/sessions/20261201-000000-1/ANSI_REQ.VEL"
    for bound in "--max-disk 1" "--min-free 2000000000"; do
      start_server disk $bound
      status=0; sshc -tt order@127.0.0.1 </dev/null >"$work/disk-out" 2>&1 || status=$?
      grep -q "no room for more answers" "$work/disk-out" || fail "$bound: $(tail -c 300 "$work/disk-out")"
      log_has "refused: disk full"
      log_has "no new sessions: the kept sessions take 2 MiB"
      kill "$server"; wait "$server" || true
      [ "$(ls "$root/sessions")" = 20261201-000000-1 ] || fail "a refused session left a folder"
    done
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
    compare_bytes "$work/expected" "$(only_file ANSI_REQ.VEL)" ANSI_REQ.VEL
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
      hold_session "$work/a"
      hold_session "$work/b"
      wait_forms "$server" orderform 2
      mapfile -t forms < <(forms_of "$server" orderform)
      form="${forms[0]}"
      other="$(readlink /proc/"${forms[1]}"/cwd)"
      for connection in $(connections_of "$server"); do jailed "$connection" "a connection process"; done
      # The user namespace of each session keeps it from the other, as separate uids do.
      in_form() { nsenter -t "$form" -U -m -p -r -w -S 65534 -G 65534 -- "$@"; }
      in_form test -e "$root/host_ed25519" && fail "the form can reach the host key"
      [ "$(in_form ls /proc | grep -c '^[0-9]')" -le 4 ] || fail "the form sees other processes"
      in_form test -e "$other" && fail "the form can reach the other session's folder"
      in_form sh -c "kill -0 ${forms[1]}" 2>/dev/null && fail "the form can signal the other session's form"
      in_form sh -c 'echo x > saved' || fail "the form cannot write in its folder"
      [ -f "/proc/$form/cwd/saved" ] || fail "the form's file is not in its folder"
      end_held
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
  proxy)
    # One door on the two sockets systemd would pass (SSH, and telnet named so), behind the
    # balancer's fronts (PROXY version 2 on 3000, version 1 on 3001, telnet with version 2 on
    # 3002), all in a network namespace of this test.
    shared="$work/shared"
    mkdir -p "$shared" "$work/p1"
    new_netns proxy
    ip netns exec "$ns" systemd-socket-activate -l 127.0.0.1:2222 -l 127.0.0.1:2323 \
      --fdname=ssh:telnet "$door" --root "$shared" --proxy-protocol --per-address 1 \
      --instance p1 2>"$work/p1/door.log" &
    server=$!
    servers+=("$server")
    # A LOCAL header, as a health check sends it: the door closes the connection unseen.
    probe() {  # PORT
      timeout 10 ip netns exec "$ns" bash -c 'exec 3<>/dev/tcp/127.0.0.1/'"$1"' &&
        printf "\r\n\r\n\0\r\nQUIT\n\x20\x00\x00\x00" >&3 && cat <&3 >/dev/null' 2>/dev/null
    }
    for _ in $(seq 100); do probe 2222 && break; sleep 0.1; done
    probe 2222 && probe 2323 || fail "a LOCAL header was not answered by a close"
    root="$work/p1"
    log_has '^velmora-door: listening on 127\.0\.0\.1:2222, a socket systemd passed$'
    log_has '^velmora-door: telnet listening on 127\.0\.0\.1:2323, a socket systemd passed$'
    # A version 1 health check would send the balancer's own addresses: it sends UNKNOWN.
    start_balancer "$ns" 3000 "    server door1 127.0.0.1:2222
frontend text
    bind 127.0.0.1:3001
    default_backend text
backend text
    option tcp-check
    tcp-check connect
    tcp-check send \"PROXY UNKNOWN\\r\\n\"
    server door1 127.0.0.1:2222 send-proxy check inter 2s" 3002 "    server door1 127.0.0.1:2323"
    echo "[127.0.0.1]:3001 $(cat "$shared/host_ed25519.pub")" >>"$root/known_hosts"
    # telnet_caller N FROM HANDLE WHO: a scripted telnet caller through the balancer's telnet
    # front (HANDLE - : one expecting to be turned away); its exit status in $work/status-N.
    telnet_caller() {
      local status=0
      timeout 150 ip netns exec "$ns" "$(dirname "$door")/../tests/door_telnet_e2e" caller 3002 \
        "$2" "$3" "$4" "$work/go" >"$work/out-$1" 2>&1 || status=$?
      echo "$status" >"$work/status-$1"
    }
    for i in 1 2 3; do
      client "$ns" 3000 "$i" "127.0.5.$i" order keys_held "p$i" "who$i" "$work/go"
    done
    client "$ns" 3001 4 127.0.6.1 order keys_held p4 who4 "$work/go"
    for i in 6 7; do
      telnet_caller "$i" "127.0.7.$i" "t$i" "who$i" &
      clients+=("$!")
    done
    wait_files 4 p
    wait_files 2 t
    # Each form's SSH_CONNECTION names its client and the balancer's front, telnet's too.
    connections="$(for pid in $(forms_of "$server" orderform); do
      tr '\0' '\n' </proc/"$pid"/environ | sed -n 's/^SSH_CONNECTION=//p'; done | sort)"
    for expected in '127\.0\.5\.1 [0-9]+ 127\.0\.0\.1 3000' '127\.0\.5\.3 [0-9]+ 127\.0\.0\.1 3000' \
      '127\.0\.6\.1 [0-9]+ 127\.0\.0\.1 3001' '127\.0\.7\.6 [0-9]+ 127\.0\.0\.1 3002' \
      '127\.0\.7\.7 [0-9]+ 127\.0\.0\.1 3002'; do
      grep -qxE "$expected" <<<"$connections" ||
        fail "SSH_CONNECTION does not name the clients: $connections"
    done
    # --per-address 1 holds per client, over SSH and over telnet: a second session from
    # 127.0.5.1, and one from 127.0.7.6, is turned away.
    through "$ns" 3000 5 127.0.5.1 order keys_none 20
    [ "$(status_of 5)" = 255 ] && grep -q 'too many sessions from your address' "$work/out-5" ||
      fail "a second session from one client address was not refused"
    telnet_caller 8 127.0.7.6 - -
    [ "$(status_of 8)" = 0 ] || fail "a second telnet caller from one address: $(cat "$work/out-8")"
    # Straight to the door, without a header: refused and logged, on either port.
    timeout 30 ip netns exec "$ns" ssh $(ssh_options) -p 2222 order@127.0.0.1 </dev/null \
      >/dev/null 2>&1 && fail "a connection without a PROXY header was served"
    timeout 30 ip netns exec "$ns" bash -c 'exec 3<>/dev/tcp/127.0.0.1/2323 &&
      printf "\xff\xfb\x18order\r\n" >&3 && cat <&3' >"$work/out-9" 2>/dev/null || true
    [ ! -s "$work/out-9" ] || fail "a telnet caller without a PROXY header heard the door"
    # A drain closes both listeners; the held sessions, telnet's too, finish and the door ends.
    kill -USR1 "$server"
    for _ in $(seq 100); do
      [ -z "$(ip netns exec "$ns" ss -Hltn 'sport = :2222 or sport = :2323')" ] && break
      sleep 0.1
    done
    [ -z "$(ip netns exec "$ns" ss -Hltn 'sport = :2222 or sport = :2323')" ] ||
      fail "a draining door still listens: $(ip netns exec "$ns" ss -Hltn)"
    touch "$work/go"
    wait_clients
    for _ in $(seq 300); do kill -0 "$server" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$server" 2>/dev/null && fail "the drained door did not end"
    log_has '^velmora-door: draining: 6 connections run on'
    log_has '^velmora-door: drained$'
    for i in 1 2 3 4; do
      [ "$(status_of "$i")" = 0 ] || fail "client $i ended with $(status_of "$i")"
      saved_by "p$i" "who$i"
      [ "$by" = p1 ] || fail "p$i is not in a p1 folder"
    done
    for i in 6 7; do
      [ "$(status_of "$i")" = 0 ] || fail "telnet caller $i: $(cat "$work/out-$i")"
      saved_by "t$i" "who$i"
    done
    for address in 127.0.5.1 127.0.5.2 127.0.5.3 127.0.6.1 127.0.7.6 127.0.7.7; do
      log_has "^[^ ]+ ${address//./\\.}:[0-9]+ orderform exit 0 saved ANSI_REQ.VEL "
    done
    log_has '^[^ ]+ 127\.0\.5\.1:[0-9]+ - refused: address busy '
    log_has '^[^ ]+ 127\.0\.7\.6:[0-9]+ [a-z-]+ refused: address busy '
    [ "$(grep -cE '^[^ ]+ 127\.0\.0\.1:[0-9]+ - refused: no proxy header ' "$root/door.log")" = 2 ] ||
      fail "not both connections without a header were logged"
    # The probes and the balancer's health checks left no line.
    [ "$(grep -c '^20' "$root/door.log")" = 10 ] || fail "the log has lines of its own: $(cat "$root/door.log")"
    ;;
  three)
    # Three doors, each in a network namespace of its own as on a machine of its own, sharing
    # one ROOT, behind HAProxy in a fourth; every client from an address of its own.
    shared="$work/shared"
    mkdir -p "$shared"
    root="$work"  # where the clients' known_hosts is
    for name in d1 d2 d3 front; do
      new_netns "$name"
      eval "ns_$name=\$ns"
    done
    # Closing a listener hands the connections in its queue to the other on the port.
    ip netns exec "$ns_d1" sysctl -qw net.ipv4.tcp_migrate_req=1
    start_door "$ns_d1" d1
    first=$server
    start_door "$ns_d2" d2
    second=$server
    start_door "$ns_d3" d3
    start_balancer "$ns_front" 2222 "    server door1 127.0.0.1:2222 namespace $ns_d1
    server door2 127.0.0.1:2222 namespace $ns_d2
    server door3 127.0.0.1:2222 namespace $ns_d3"
    saved_on() {  # HANDLE-PREFIX FIRST LAST WHO: sets $doors, the instance of each request a line
      doors=""
      for i in $(seq "$2" "$3"); do
        saved_by "$1$i" "$4$i"
        doors+="$by"$'\n'
      done
    }
    all_ended_with() {  # STATUS FIRST LAST
      for i in $(seq "$2" "$3"); do
        [ "$(status_of "$i")" = "$1" ] || fail "client $i ended with $(status_of "$i")"
      done
    }

    # 100 at once, each saving its own request: every file whole, spread over the three, and
    # each logged by its door with its own address.
    for i in $(seq 100); do
      client "$ns_front" 2222 "$i" "127.0.1.$i" order keys_held "a$i" "who$i"
    done
    wait_clients
    all_ended_with 0 1 100
    saved_on a 1 100 who
    spread="$(sort <<<"$doors" | grep . | uniq -c)"
    echo "100 sessions by door: $(tr -s ' \n' ' ' <<<"$spread")"
    [ "$(wc -l <<<"$spread")" = 3 ] || fail "the sessions were not spread over three doors"
    for i in $(seq 100); do
      grep -qE "^[^ ]+ 127\.0\.1\.$i:[0-9]+ orderform exit 0 saved ANSI_REQ.VEL " \
        "$work"/d[123]/door.log || fail "no door logged 127.0.1.$i"
    done
    grep -h ' refused' "$work"/d[123]/door.log && fail "a door refused or logged a health check"

    # A door lost mid-load (every process of its machine killed): only its own sessions end.
    for i in $(seq 101 130); do
      client "$ns_front" 2222 "$i" "127.0.2.$((i - 100))" order keys_held "b$i" "who$i" "$work/go2"
    done
    wait_files 30 b
    ip netns pids "$ns_d2" | xargs -r kill -9 2>/dev/null || true  # some end on their own first
    wait "$second" 2>/dev/null || true
    # New callers from the same addresses at once, before the checks have seen the door gone:
    # the balancer's retries take them to the other two.
    for i in $(seq 131 160); do
      client "$ns_front" 2222 "$i" "127.0.2.$((i - 130))" order keys_held "c$i" "who$i"
    done
    touch "$work/go2"
    wait_clients
    lost=0
    for i in $(seq 101 130); do
      saved_by "b$i" "who$i"
      if [ "$by" = d2 ]; then
        [ "$(status_of "$i")" != 0 ] || fail "client $i outlived its door"
        lost=$((lost + 1))
      else
        [ "$(status_of "$i")" = 0 ] || fail "client $i on a living door ended with $(status_of "$i")"
      fi
    done
    [ "$lost" -gt 0 ] && [ "$lost" -lt 30 ] || fail "$lost of 30 sessions were on the lost door"
    all_ended_with 0 131 160
    saved_on c 131 160 who
    grep -qx d2 <<<"$doors" && fail "a new caller was served by the lost door"
    echo "door lost with $lost of 30 sessions; 30 new callers served by the others"

    # A drain under load: a new door starts on the first one's port, the first drains; no
    # session is lost, and callers after the drain began reach the new door or the third.
    for i in $(seq 161 190); do
      client "$ns_front" 2222 "$i" "127.0.3.$((i - 160))" order keys_held "e$i" "who$i" "$work/go3"
    done
    wait_files 30 e
    start_door "$ns_d1" d1b
    kill -USR1 "$first"
    for i in $(seq 191 220); do
      client "$ns_front" 2222 "$i" "127.0.3.$((i - 190))" order keys_held "f$i" "who$i"
    done
    sleep 2
    touch "$work/go3"
    wait_clients
    all_ended_with 0 161 220
    saved_on e 161 190 who
    before="$doors"
    saved_on f 191 220 who
    after="$doors"
    grep -qx d1 <<<"$before" || fail "the drained door had no session to finish"
    grep -qx d1 <<<"$after" && fail "the draining door took a new caller"
    grep -qx d1b <<<"$after" || fail "the new door took no caller"
    for _ in $(seq 100); do
      kill -0 "$first" 2>/dev/null || break
      sleep 0.1
    done
    kill -0 "$first" 2>/dev/null && fail "the drained door did not end"
    root="$work/d1"
    log_has '^velmora-door: draining: [0-9]+ connections run on; no new connections$'
    log_has '^velmora-door: drained$'
    ;;
  links)
    [ "$(id -u)" = 0 ] || { echo "skipped: the links test runs as root"; exit 0; }
    # Someone else's files, which a door running as root must never write.
    printf 'private\n' >"$work/victim-key"; chmod 600 "$work/victim-key"
    printf 'secret\n' >"$work/victim-pub"; chmod 400 "$work/victim-pub"
    mkdir "$work/victim-dir"; chmod 700 "$work/victim-dir"
    victims() { stat -c '%a %s %Y' "$work/victim-key" "$work/victim-pub" "$work/victim-dir"; cat "$work/victim-key" "$work/victim-pub"; }
    before="$(victims)"
    root="$work/links"
    mkdir "$root"
    ln -s "$work/victim-key" "$root/host_ed25519.new"
    ln -s "$work/victim-pub" "$root/host_ed25519.pub.new"
    ln -s "$work/victim-dir" "$root/sessions"
    chown -R -h 65534:65534 "$root"
    refused_start links "refusing the root folder .*belongs to uid 65534"
    chmod 777 "$root"; chown -h 0:0 "$root"
    refused_start links "refusing the root folder .*mode 0777"
    chmod 755 "$root"
    refused_start links "sessions: not a folder \(a link\?\)"
    rm "$root/sessions"
    ln -s "$work/victim-key" "$root/host_ed25519"
    refused_start links "host key .*symbolic link"
    rm "$root/host_ed25519"
    mkfifo -m 600 "$root/host_ed25519"
    refused_start links "host key .*not a regular file"
    rm "$root/host_ed25519"
    ln -s "$work/victim-pub" "$root/host_ed25519.pub"
    start_server links
    kill "$server"; wait "$server" || true
    [ -f "$root/host_ed25519.pub" ] && [ ! -L "$root/host_ed25519.pub" ] || fail "the public half is not a file of its own"
    [ "$(stat -c %a "$root/sessions")" = 711 ] && [ ! -L "$root/sessions" ] || fail "sessions/ is not the door's own"
    chmod 644 "$root/host_ed25519"
    refused_start links "host key .*mode 0644"
    [ "$(victims)" = "$before" ] || fail "a victim changed: $(victims)"
    ;;
  privileges)
    [ "$(id -u)" = 0 ] || { echo "skipped: the privileges test runs as root"; exit 0; }
    start_server privileges
    # Before any login: the connection's process is jailed, and nothing is made in ROOT.
    exec 5<>"/dev/tcp/127.0.0.1/$port"
    wait_connections "$server" 1
    jailed "$(connections_of "$server")" "a connection not logged in"
    [ -z "$(ls -A "$root/sessions")" ] || fail "a folder was made before the login: $(ls "$root/sessions")"
    exec 5<&-
    status=0; sshc -tt bob@127.0.0.1 </dev/null >/dev/null 2>&1 || status=$?
    [ -z "$(ls -A "$root/sessions")" ] || fail "a refused login left a folder"
    hold_session "$work/a"
    hold_session "$work/b"
    wait_forms "$server" orderform 2
    mapfile -t forms < <(forms_of "$server" orderform)
    for connection in $(connections_of "$server"); do jailed "$connection" "a session's connection process"; done
    for form in "${forms[@]}"; do
      folder="$(readlink /proc/"$form"/cwd)"
      # Another local user, even the one the forms once ran as, can do nothing to a session.
      as_nobody timeout 10 strace -p "$form" -o /dev/null 2>/dev/null && fail "nobody can trace form $form"
      as_nobody cat /proc/"$form"/maps >/dev/null 2>&1 && fail "nobody can read form $form's memory map"
      as_nobody ls "$root/sessions/$(basename "$folder")" >/dev/null 2>&1 && fail "nobody can enter $folder"
      as_nobody sh -c "ln -s /var/tmp/x '$root/sessions/$(basename "$folder")/VEL_ART.APP'" 2>/dev/null &&
        fail "nobody can plant a link in $folder"
      [ "$(stat -c '%a %u' "$root/sessions/$(basename "$folder")")" = "700 $(awk '/^Uid:/ {print $2}' /proc/"$form"/status)" ] ||
        fail "the folder is not the session's own: $(stat -c '%a %u' "$root/sessions/$(basename "$folder")")"
    done
    for connection in $(connections_of "$server"); do
      as_nobody timeout 10 strace -p "$connection" -o /dev/null 2>/dev/null && fail "nobody can trace $connection"
      # A form cannot reach its own connection process either: it is not dumpable.
      as_a_form() { setpriv --reuid "$1" --regid "$1" --clear-groups "${@:2}"; }
      uid="$(awk '/^Uid:/ {print $2}' /proc/"$connection"/status)"
      as_a_form "$uid" cat /proc/"$connection"/maps >/dev/null 2>&1 && fail "its own uid can read $connection's memory map"
    done
    end_held
    for _ in $(seq 50); do [ -z "$(ls -A "$root/sessions")" ] && break; sleep 0.1; done
    [ -z "$(ls -A "$root/sessions")" ] || fail "empty session folders stayed: $(ls "$root/sessions")"
    ;;
  signals)
    start_server signals
    hold_session "$work/a"
    hold_session "$work/b"
    wait_forms "$server" orderform 2
    kill -HUP "$server"
    status=0
    timeout 20 tail --pid="$server" -f /dev/null || fail "the door did not stop on SIGHUP"
    wait "$server" || status=$?
    [ "$status" = 0 ] || fail "SIGHUP ended the door with $status"
    log_has "^velmora-door: stopped$"
    end_held
    # SIGKILL: nothing can tell the sessions, yet every form ends with its door.
    start_server signals
    hold_session "$work/c"
    hold_session "$work/d"
    wait_forms "$server" orderform 2
    mapfile -t forms < <(forms_of "$server" orderform)
    kill -KILL "$server"
    for _ in $(seq 50); do
      alive=0; for form in "${forms[@]}"; do [ -e /proc/"$form" ] && alive=1; done
      [ "$alive" = 0 ] && break
      sleep 0.1
    done
    [ "$alive" = 0 ] || fail "forms outlived their door: $(for f in "${forms[@]}"; do cat /proc/"$f"/comm 2>/dev/null; done)"
    end_held
    [ "$(ls "$root/sessions" | wc -l)" = 2 ] || fail "expected the two empty folders of the killed door"
    start_server signals
    log_has "removed 2 empty session folders"
    [ -z "$(ls -A "$root/sessions")" ] || fail "the folders were not swept"
    # A form killed outright: the client's cursor is shown again and our line stands alone.
    feed_ssh order "$work/killed" keys_none 30 &
    client=$!
    wait_forms "$server" orderform 1
    kill -KILL "$(forms_of "$server" orderform)"
    wait "$client" || true
    grep -q $'\e\[?25h' "$work/killed" || fail "the cursor stays hidden after a killed form"
    log_has "orderform signal KILL"
    # ROOT removed while the door runs: made again for the next session.
    # (The client's known_hosts goes elsewhere; the door's log is gone with ROOT.)
    removed="$root"
    mkdir "$work/client" && cp "$root/known_hosts" "$work/client/"
    rm -rf "$removed"
    root="$work/client"
    status=0; feed_ssh order "$work/again" keys_break || status=$?
    grep -q '\^C' "$work/again" || fail "no session after ROOT was removed ($status: $(tail -c 300 "$work/again"))"
    [ -d "$removed/sessions" ] || fail "sessions/ was not made again"
    ;;
  startups)
    start_server startups
    /usr/bin/python3 "$attack" silent "$port" 64 16 60 >"$work/silent" &
    for _ in $(seq 100); do grep -q holding "$work/silent" && break; sleep 0.1; done
    sleep 0.5
    # Some newcomers are closed at once while so many wait, so a person tries again.
    got_in=0
    for try in $(seq 20); do
      status=0; feed_ssh order "$work/newcomer" keys_soon_break || status=$?
      grep -q "orderform exit 255" "$root/door.log" && { got_in=1; break; }
    done
    [ "$got_in" = 1 ] || fail "no newcomer got in past 64 silent connections"
    echo "in at try $try"
    log_has "dropped: (too many logging in|address logging in too often)"
    ;;
  flood)
    start_server flood
    /usr/bin/python3 "$attack" winch "$port" 10 >"$work/winch" 2>&1 || true
    grep -q "input came faster than a person types" "$work/winch" || fail "a window-change flood went on: $(tail -c 300 "$work/winch")"
    log_has "orderform input rate, signal HUP"
    head -1 "$work/winch"
    /usr/bin/python3 "$attack" stall "$port" >"$work/stall" 2>&1 &
    staller=$!
    for _ in $(seq 100); do grep -q stalling "$work/stall" && break; sleep 0.1; done
    sleep 1
    kill -STOP "$staller"
    connection="$(connections_of "$server")"
    rss() { awk '/^VmRSS:/ {print $2}' /proc/"$connection"/status; }
    first="$(rss)"
    sleep 10
    grown=$(( $(rss) - first ))
    kill -CONT "$staller"; kill "$staller"
    echo "a client that stopped reading: the connection process grew ${grown} kB in 10 s"
    [ "$grown" -lt 2048 ] || fail "the connection process grew ${grown} kB for a client that reads nothing"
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
    compare_bytes "$work/expected" "$(only_file ANSI_REQ.VEL)" ANSI_REQ.VEL
    echo "the field was ready $took ms after Enter"
    ;;
  *) fail "unknown mode $mode" ;;
esac
echo "ok: $mode"
