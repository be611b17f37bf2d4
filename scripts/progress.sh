# shellcheck shell=bash
# Sourced by the scripts beside it. `step TEXT` announces a stage; `talking LABEL CMD...` runs
# CMD and, every 30 s that it is still running, prints how long LABEL has taken so far, so a
# person watching never waits a minute in silence (a large download, a long test, a fuzz run).
# CMD's output and exit status are its own.

step() { printf '\n== %s\n' "$*"; }

talking() {
  # Prefixed names, as the command may be a function of the caller's with variables of its own.
  local talking_label="$1"
  shift
  local talking_parent=$$ talking_started=$SECONDS
  # The ticker ends once the command has or the script is gone (a background job of a script
  # ignores Ctrl-C, so it watches for that itself).
  (
    waited=0
    while kill -0 "$talking_parent" 2>/dev/null; do
      sleep 5
      waited=$((waited + 5))
      if [ $((waited % 30)) -eq 0 ] && kill -0 "$talking_parent" 2>/dev/null; then
        elapsed=$((SECONDS - talking_started))
        printf '   ... %s: %dm%02ds so far\n' "$talking_label" $((elapsed / 60)) \
          $((elapsed % 60)) >&2
      fi
    done
  ) &
  local talking_ticker=$! talking_status=0
  "$@" || talking_status=$?
  kill "$talking_ticker" 2>/dev/null || true
  wait "$talking_ticker" 2>/dev/null || true
  return "$talking_status"
}
