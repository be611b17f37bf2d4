#!/usr/bin/env bash
# The --help family (-h too) of both real programs, off any terminal and with no display: each
# answers at once (well within a second), on the right stream, with the right status; with no
# option and neither a terminal nor a display, the program says it needs a terminal and exits 1.
# Usage: command_line_e2e_test.sh JOINFORM ORDERFORM VERSION
set -euo pipefail
version="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# PROGRAM ARGS...: runs it with stdin, stdout and stderr off the terminal; sets status, out, err.
run() {
  local start end
  start=$(date +%s%N)
  status=0
  (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR timeout 5 "$@" </dev/null \
    >"$work/out" 2>"$work/err") || status=$?
  end=$(date +%s%N)
  [ $(((end - start) / 1000000)) -lt 1000 ] || fail "$* took $(((end - start) / 1000000)) ms"
  out="$(cat "$work/out")"
  err="$(cat "$work/err")"
}

for program in "$1" "$2"; do
  name="$(basename "$program")"
  usage="Usage: $name [--terminal | --window | --door FILE] [--scale N] [--aspect 4:3]"

  for help in --help -h; do
    run "$program" "$help"
    [ "$status" -eq 0 ] || fail "$name $help: status $status"
    [ -z "$err" ] || fail "$name $help wrote to stderr: $err"
    [ "$(head -n 1 "$work/out")" = "$usage" ] || fail "$name $help: first line $(head -n 1 "$work/out")"
    for word in --terminal --window --scale --aspect --version Alt-S Esc Keys:; do
      grep -q -e "$word" "$work/out" || fail "$name $help does not mention $word"
    done
  done

  run "$program" --version
  [ "$status" -eq 0 ] && [ "$out" = "$name (velmora forms) $version" ] && [ -z "$err" ] ||
    fail "$name --version: status $status, out '$out', err '$err'"

  for bad in --frobnicate -x "--scale 0" "--aspect 16:9" "--terminal --window" stray; do
    # shellcheck disable=SC2086
    run "$program" $bad
    [ "$status" -eq 2 ] && [ -z "$out" ] || fail "$name $bad: status $status, out '$out'"
    [ "$(tail -n 2 "$work/err" | head -n 1)" = "$usage" ] || fail "$name $bad: stderr '$err'"
  done

  run "$program"
  [ "$status" -eq 1 ] && [ -z "$out" ] || fail "$name with no terminal: status $status, out '$out'"
  case "$err" in
    "$name: this program draws an 80x25 screen"*) ;;
    *) fail "$name with no terminal: stderr '$err'" ;;
  esac

  # Our one line and nothing from the display libraries (Wayland's about XDG_RUNTIME_DIR).
  run "$program" --window
  [ "$status" -eq 1 ] || fail "$name --window with no display: status $status"
  [ "$err" = "$name: cannot open a window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)" ] ||
    fail "$name --window with no display: stderr '$err'"

  [ -z "$(ls -A "$work" | grep -v -e '^out$' -e '^err$')" ] || fail "$name left files: $(ls "$work")"
done
echo "ok"
