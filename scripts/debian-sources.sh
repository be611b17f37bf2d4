# shellcheck shell=bash
# Sourced by the scripts beside it: the Debian mirror this machine's apt configuration names, so
# nothing fetched from Debian ever names a mirror of its own.

# The Debian mirror and suites of this machine's apt configuration (deb822 .sources files and
# one-line .list files alike), as "URI SUITE" lines for bookworm and its updates and security.
debian_sources() {
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk '
      function flush() {
        if (types ~ /(^| )deb( |$)/ && enabled != "no")
          for (i = 1; i <= nu; i++) for (j = 1; j <= ns; j++) print uris[i], suites[j]
        types = ""; enabled = ""; nu = 0; ns = 0
      }
      /^[ \t]*#/ { next }
      /^[ \t]*$/ { flush(); next }
      {
        key = tolower($1); sub(/:$/, "", key)
        if (key == "types") { types = ""; for (i = 2; i <= NF; i++) types = types " " $i; types = types " " }
        else if (key == "enabled") enabled = tolower($2)
        else if (key == "uris") for (i = 2; i <= NF; i++) uris[++nu] = $i
        else if (key == "suites") for (i = 2; i <= NF; i++) suites[++ns] = $i
      }
      END { flush() }' "$f"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -E -e 's/#.*//' -e 's/\[[^]]*\]//' "$f" | awk '$1 == "deb" { print $2, $3 }'
  done
}

# debian_mirror: the first mirror named for Debian 12 (bookworm) itself; empty if there is none.
debian_mirror() {
  debian_sources | awk '$2 == "bookworm" { print $1; exit }'
}
