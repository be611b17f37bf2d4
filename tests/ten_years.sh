# For end-to-end checks on a machine that has been up for ten years, as a server can be:
# `ten_years` prints the words that run a command in a time namespace of its own whose
# monotonic clock stands 315,360,000 s further on (as root, or else in a user namespace of its
# own), or nothing where the system allows neither.
ten_years() {
  local offset=315360000 words
  for words in "unshare --time --monotonic $offset --fork" \
    "unshare --user --map-root-user --time --monotonic $offset --fork"; do
    if [ "$($words cat /proc/self/timens_offsets 2>/dev/null | awk '$1 == "monotonic" { print $2 }')" = "$offset" ]; then
      echo "$words"
      return 0
    fi
  done
}
