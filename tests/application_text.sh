# For the end-to-end scripts, sourced: `application_text BANNER HANDLE REAL_NAME LANGUAGES REASON`
# writes what joinform saves for a coder's application with those answers and nothing else typed:
# BANNER is the command that prints the application banner, REASON the first line of why join.
application_text() {
  "$1"
  printf '%s\r\n' "" "handle/nick - $2" "real name - $3" "email address - " "age - " \
    "phone number - " "city, country - " "post/ziupcode - " "" \
    "languages they code in - $4" "time coding - " "do vga intros? - " \
    "currently a member of - " "previously a member of - " "why join us :-" " $5" " "
}
