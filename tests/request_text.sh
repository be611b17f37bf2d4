# For the end-to-end scripts, sourced: `request_text LOGO CONTACT KIND_LINE HANDLE COUNTRY WHO1`
# writes what orderform saves for a request with those answers and nothing else typed: LOGO is
# the command that prints the request logo, KIND_LINE the line that names the kind.
request_text() {
  "$1"
  printf '%s\r\n' "" "handle - $4" "groups - " "email - " "country - $5" \
    "where they got this release - " \
    "why did they choose velmorra and not some other group? -" " " " " "$3" " $6" " " " " \
    "exact description of what is required -" " " " " " " " " "willing to pay for this - " "" \
    "now, send this req to $2, or find a senior on irc." \
    "thanks for requesting from velmora!"
}
