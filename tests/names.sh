# The name a program under test is given for the Linux file /a/b: the path itself, or Z:\a\b
# when the program runs under Wine, which sees the Linux root as drive Z:. Sourced; the caller
# sets `under_wine` to 1 for a Windows program.
name_for() {
  if [ "${under_wine:-0}" = 1 ]; then printf 'Z:%s' "${1//\//\\}"; else printf '%s' "$1"; fi
}
