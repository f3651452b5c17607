#!/usr/bin/env bash
# A program's manual page lists every option its --help shows, each with its default,
# and has the sections an operator looks for.
#   manual_lists_options.sh PROGRAM MANUAL
set -euo pipefail
program=$1 manual=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
help=$("$program" --help)
options=$(grep -oE -- '--[a-z][a-z0-9-]*' <<<"$help" | sort -u)
[ -n "$options" ] || fail "no options in --help"
for section in OPTIONS ENVIRONMENT FILES "EXIT STATUS"; do
  grep -q "^\.SH $section\$" "$manual" || fail "$manual has no $section section"
done
# Each option's paragraph: from its ".TP" tag line to the next ".TP" or ".SH".
for option in $options; do
  tagged=${option//-/\\-}
  paragraph=$(TAG=$tagged awk '
    BEGIN { tag = ENVIRON["TAG"] }
    /^\.(TP|SH)/ { inside = 0; tagline = ($0 ~ /^\.TP/); next }
    tagline { tagline = 0; if (index($0, tag " ") || substr($0, length($0) - length(tag) + 1) == tag) inside = 1 }
    inside { print }' "$manual")
  [ -n "$paragraph" ] || fail "$manual does not list $option"
  case $option in --help|--version) continue ;; esac
  grep -qE "Default|Required" <<<"$paragraph" || fail "$manual gives no default for $option"
done
echo "$(basename "$manual"): every option of $(basename "$program") listed with its default"
