#!/usr/bin/env bash
# Many applicants at once: for each count (default 200 and 500) a door on 127.0.0.1 serves that
# many OpenSSH clients at the same time, each typing its own orderform request and saving it.
# Prints per count: sessions passed/failed (every file checked), the connect time (client start
# to the first byte of the form) as median and 95th percentile, the server's CPU per session
# (door, connection processes and forms together) and its memory per session at the peak (PSS).
# Each count runs twice: straight to the door, and through HAProxy in TCP mode with the PROXY
# header (the shipped haproxy.cfg); then the proxied connect time as a ratio of the direct one.
# Then the same for telnet: TELNET_COUNT (default 100) scripted telnet callers at once, each
# through the prompt to its own saved request; the time to the prompt and from the answer to
# the form's first byte, CPU and memory the same way.
# Usage: door_benchmark.sh BUILD_DIR [COUNT...]     (not run by scripts/test)
set -euo pipefail
build="$(realpath "${1:-build}")"
shift || true
counts=("${@:-200}")
[ $# -gt 0 ] || counts=(200 500)
telnet_count="${TELNET_COUNT:-100}"
door="$build/bin/velmora-door"
here="$(dirname "$(realpath "$0")")"
# shellcheck source=door/listening_port.sh
. "$here/listening_port.sh"
callers="$build/tests/door_telnet_e2e"
ulimit -n 65536 2>/dev/null || true

pss_kb() {  # PSS of a process and everything below it, in kB
  local total=0 pid
  for pid in $(pstree -p "$1" | grep -o '([0-9]*)' | tr -d '()'); do
    total=$((total + $(awk '/^Pss:/ {print $2}' /proc/"$pid"/smaps_rollup 2>/dev/null || echo 0)))
  done
  echo "$total"
}
checked() {  # COUNT ROOT: how many of bench1..COUNT saved a whole request of their own
  local passed=0 i file
  for i in $(seq "$1"); do
    file="$(grep -l -x -F "handle - bench$i"$'\r' "$2"/sessions/*/ANSI_REQ.VEL 2>/dev/null || true)"
    [ -n "$file" ] && [ "$(wc -l <<<"$file")" = 1 ] &&
      grep -q -x -F " who$i"$'\r' "$file" && [ "$(wc -l <"$file")" = 36 ] && passed=$((passed + 1))
  done
  echo "$passed"
}
keys() {
  sleep 1; printf '\r%s\r\x1b[6~%s' "$1" "$2"; sleep 0.5; printf '\r\x1bs'
  sleep 2; printf '\x1b'; sleep 2; printf '\x1b'; sleep 120
}
session() {  # I: one client; writes its connect time in ms
  local start first
  start=$(date +%s%N)
  exec {in}< <(keys "bench$1" "who$1" 2>/dev/null)
  local feeder=$!
  timeout 300 ssh -F /dev/null -o UserKnownHostsFile="$root/known_hosts" -o BatchMode=yes \
    -o StrictHostKeyChecking=yes -tt -p "$port" order@127.0.0.1 <&"$in" 2>"$work/client-$1" |
    { head -c 1 >/dev/null; echo $(( ($(date +%s%N) - start) / 1000000 )) >"$work/connect-$1"; cat >/dev/null; }
  local status=${PIPESTATUS[0]}
  kill "$feeder" 2>/dev/null || true
  return "$status"
}

free_port() {  # a port on 127.0.0.1 nothing listens on now
  local port
  for _ in $(seq 100); do
    port=$((20000 + RANDOM % 20000))
    [ -z "$(ss -Hltn "sport = :$port")" ] && { echo "$port"; return; }
  done
  return 1
}

run() {  # COUNT direct|proxied: prints the figures; the median connect time in $work/median
  local count="$1" how="$2" balancer="" options=() door_port
  root="$work/root-$how"
  mkdir -p "$root"
  [ "$how" = direct ] || options=(--proxy-protocol)
  "$door" --listen 127.0.0.1:0 --root "$root" --max-sessions $((count + 16)) \
    --per-address $((count + 16)) --max-startups $((count + 16)):30:$((count + 16)) \
    --per-address-startups $((count + 16)) "${options[@]}" 2>"$root/door.log" &
  server=$!
  door_port="$(listening_port "$root/door.log")"
  port="$door_port"
  if [ "$how" = proxied ]; then
    port="$(free_port)"
    {
      printf 'global\n    maxconn %d\n\n' $((4 * count + 100))
      # The shipped file's SSH part alone (its telnet part follows it), on this door.
      sed -n '/^defaults/,/^# Telnet callers/p' "$here/haproxy.cfg" | sed -e '/^# Telnet callers/d' \
        -e "s/^    bind :2222\$/    bind 127.0.0.1:$port/" -e '/^    server /d'
      echo "    server door1 127.0.0.1:$door_port maxconn $((count + 16))"
    } >"$work/haproxy.cfg"
    haproxy -db -f "$work/haproxy.cfg" >"$work/haproxy.log" 2>&1 &
    balancer=$!
    for _ in $(seq 100); do
      [ -n "$(ss -Hltn "sport = :$port")" ] && break
      sleep 0.1
    done
  fi
  echo "[127.0.0.1]:$port $(cat "$root/host_ed25519.pub")" >"$root/known_hosts"
  rm -f "$work"/connect-* "$work"/client-*
  pids=()
  for i in $(seq "$count"); do
    session "$i" &
    pids+=("$!")
  done
  peak=0
  for _ in $(seq 20); do  # the forms are all up a few seconds in
    sleep 0.5
    now="$(pss_kb "$server")"
    [ "$now" -gt "$peak" ] && peak="$now"
  done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  # Every connection's process has been reaped by the server, and each reaped its form, so the
  # server's own and its children's CPU time is the whole cost.
  sleep 3
  read -r utime stime cutime cstime < <(cut -d' ' -f14-17 /proc/"$server"/stat)
  cpu_ms=$(( (utime + stime + cutime + cstime) * 1000 / $(getconf CLK_TCK) ))
  kill -TERM "$server"
  wait "$server" || true
  if [ -n "$balancer" ]; then
    kill "$balancer"
    wait "$balancer" 2>/dev/null || true
  fi
  passed="$(checked "$count" "$root")"
  sort -n "$work"/connect-* >"$work/connect"
  median="$(awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}' "$work/connect")"
  p95="$(awk '{a[NR]=$1} END {print a[int(NR*0.95)]}' "$work/connect")"
  echo "$median" >"$work/median"
  echo "$count sessions $how: $passed passed, $((count - passed)) failed; connect ${median} ms median, ${p95} ms p95; CPU $((cpu_ms / count)) ms per session; memory $((peak / count)) kB PSS per session at the peak"
  if [ "$passed" != "$count" ]; then
    echo "  how the connections ended, by the door's log:"
    sed -n 's/^[^ ]* [^ ]* [^ ]* \(.*\) saved .*/\1/p' "$root/door.log" | sort | uniq -c | sed 's/^/   /'
    echo "  what the clients said:"
    cat "$work"/client-* | tr -d '\r' | grep -v '^$' | sort | uniq -c | sort -rn | head -5 | sed 's/^/   /'
  fi
}

for count in "${counts[@]}"; do
  work="$(mktemp -d)"
  run "$count" direct
  direct="$(cat "$work/median")"
  run "$count" proxied
  proxied="$(cat "$work/median")"
  echo "$count sessions: connect through HAProxy ${proxied} ms against ${direct} ms direct, ratio $(awk -v p="$proxied" -v d="$direct" 'BEGIN {printf "%.2f", p / d}')"
  rm -rf "$work"
done

# --- telnet
work="$(mktemp -d)"
root="$work/root"
mkdir -p "$root"
places=$((telnet_count + 16))
"$door" --listen 127.0.0.1:0 --telnet 127.0.0.1:0 --root "$root" --max-sessions "$places" \
  --per-address "$places" --max-startups "$places:30:$places" --per-address-startups "$places" \
  2>"$root/door.log" &
server=$!
port="$(listening_port "$root/door.log" telnet)"
"$callers" callers "$port" "$telnet_count" >"$work/callers" &
callers_pid=$!
peak=0
for _ in $(seq 20); do
  sleep 0.5
  now="$(pss_kb "$server")"
  [ "$now" -gt "$peak" ] && peak="$now"
done
wait "$callers_pid" || true
sleep 3
read -r utime stime cutime cstime < <(cut -d' ' -f14-17 /proc/"$server"/stat)
cpu_ms=$(( (utime + stime + cutime + cstime) * 1000 / $(getconf CLK_TCK) ))
kill -TERM "$server"
wait "$server" || true
passed="$(checked "$telnet_count" "$root")"
percentile() { sort -n | awk -v p="$1" '{a[NR]=$1} END {i=int(NR*p); if (i<1) i=1; print a[i]}'; }
prompt_median="$(cut -d' ' -f2 "$work/callers" | percentile 0.5)"
form_median="$(cut -d' ' -f3 "$work/callers" | percentile 0.5)"
form_p95="$(cut -d' ' -f3 "$work/callers" | percentile 0.95)"
echo "$telnet_count telnet callers: $passed passed, $((telnet_count - passed)) failed; prompt ${prompt_median} ms median; form's first byte ${form_median} ms median, ${form_p95} ms p95 after the answer; CPU $((cpu_ms / telnet_count)) ms per session; memory $((peak / telnet_count)) kB PSS per session at the peak"
if [ "$passed" != "$telnet_count" ]; then
  sed -n 's/^[^ ]* [^ ]* [^ ]* \(.*\) saved .*/\1/p' "$root/door.log" | sort | uniq -c | sed 's/^/   /'
fi
rm -rf "$work"
