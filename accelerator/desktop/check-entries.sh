#!/usr/bin/env bash
# The build tree's desktop entry passes desktop-file-validate without a word.
#   accelerator/desktop/check-entries.sh BUILD
set -euo pipefail
build=$1
if ! command -v desktop-file-validate >/dev/null; then
  echo "check-entries: desktop-file-validate is not installed (desktop-file-utils)" >&2
  exit 77
fi
status=0
for entry in "$build"/desktop/*.desktop; do
  out=$(desktop-file-validate "$entry" 2>&1) || status=1
  if [ -n "$out" ]; then
    echo "check-entries: $entry:" >&2
    echo "$out" >&2
    status=1
  fi
done
exit $status
