# Sourced: a UTF-8 locale, through which Wine turns arguments and file names into UTF-16, so
# that names in any script stay whole.
utf8_locale=$(locale -a 2>/dev/null | grep -i -m 1 -E '^(C|en_US)\.utf-?8$' || true)
[ -z "$utf8_locale" ] || export LC_ALL="$utf8_locale"
