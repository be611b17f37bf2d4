# shellcheck shell=bash
# Sourced by the door's test and benchmark scripts. `listening_port LOG [telnet]`: waits up to
# 10 s for a door started on port 0 to say in LOG where it listens (its SSH port, or with
# `telnet` its telnet port) and prints that port; nothing when it never says.
listening_port() {
  local what="listening" port="" _
  [ "${2:-}" != telnet ] || what="telnet listening"
  for _ in $(seq 100); do
    port="$(sed -n "s/^velmora-door: $what on 127\\.0\\.0\\.1:\\([0-9]*\\)\$/\\1/p" "$1")"
    [ -n "$port" ] && break
    sleep 0.1
  done
  printf '%s' "$port"
}
