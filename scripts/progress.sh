# shellcheck shell=bash
# Sourced by the scripts beside it. `step TEXT` announces a stage; `talking LABEL CMD...` runs
# CMD and, every 30 s that it is still running, prints how long LABEL has taken so far, so a
# person watching never waits a minute in silence (a large download, a long test, a fuzz run).
# CMD's output and exit status are its own.

step() { printf '\n== %s\n' "$*"; }

talking() {
  local label="$1"
  shift
  local parent=$$ started=$SECONDS
  # The ticker ends once the command has or the script is gone (a background job of a script
  # ignores Ctrl-C, so it watches for that itself).
  (
    waited=0
    while kill -0 "$parent" 2>/dev/null; do
      sleep 5
      waited=$((waited + 5))
      if [ $((waited % 30)) -eq 0 ] && kill -0 "$parent" 2>/dev/null; then
        printf '   ... %s: %dm%02ds so far\n' "$label" $(((SECONDS - started) / 60)) \
          $(((SECONDS - started) % 60)) >&2
      fi
    done
  ) &
  local ticker=$! status=0
  "$@" || status=$?
  kill "$ticker" 2>/dev/null || true
  wait "$ticker" 2>/dev/null || true
  return "$status"
}
