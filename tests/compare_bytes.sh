# For the end-to-end scripts, sourced: `compare_bytes EXPECTED ACTUAL WHAT` fails ("WHAT differs",
# through the caller's fail) unless the two files are the same byte for byte, showing where
# they part and the first lines of a diff of their bytes.
compare_bytes() {
  cmp "$1" "$2" >&2 || {
    diff <(od -c "$1") <(od -c "$2") | head -20 >&2
    fail "$3 differs"
  }
}
