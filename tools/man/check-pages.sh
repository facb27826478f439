#!/usr/bin/env bash
# Renders each manual page with groff's warnings on and fails on the first warning or error.
#   tools/man/check-pages.sh GROFF PAGE...
set -euo pipefail
groff=$1
shift
status=0
for page in "$@"; do
  if [ ! -s "$page" ]; then
    echo "check-pages: $page is missing or empty" >&2
    status=1
    continue
  fi
  warnings=$("$groff" -ww -man -Tutf8 -z "$page" 2>&1) || status=1
  if [ -n "$warnings" ]; then
    echo "check-pages: $page:" >&2
    echo "$warnings" >&2
    status=1
  fi
done
exit $status
