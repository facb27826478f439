#!/usr/bin/env bash
# The build tree's systemd units pass systemd-analyze verify, and kestrun-timer writes the timer's
# time from the value Kestrun keeps, in an installation of its own.
#   accelerator/systemd/check-units.sh BUILD
set -euo pipefail
build=$1
world=$(mktemp -d "${TMPDIR:-/tmp}/pellor-units-XXXXXX")
trap 'rm -rf "$world"' EXIT
export HOME=$world/home XDG_CONFIG_HOME=$world/config PELLOR_UI=headless
mkdir -p "$HOME"

"$build/bin/hotsync" install "$world/H" >/dev/null
"$world/H/hotsync" set --dword QVMZ AccelTime $((4 * 65536 + 30))
printed=$("$build/bin/kestrun-timer" --dir "$world/H" --print)
grep -qx 'OnCalendar=\*-\*-\* 04:30:00' <<<"$printed" ||
  { echo "check-units: kestrun-timer printed: $printed" >&2; exit 1; }
"$build/bin/kestrun-timer" --dir "$world/H" >/dev/null
grep -qx 'OnCalendar=\*-\*-\* 04:30:00' "$XDG_CONFIG_HOME/systemd/user/kestrun.timer.d/time.conf" ||
  { echo "check-units: no drop-in with the time" >&2; exit 1; }
status=0
"$build/bin/kestrun-timer" --bogus 2>/dev/null || status=$?
[ "$status" -eq 2 ] || { echo "check-units: a bad option gave status $status" >&2; exit 1; }

if ! command -v systemd-analyze >/dev/null; then
  echo "check-units: systemd-analyze is not installed; the units were not verified" >&2
  exit 77
fi
# The timer's unit must be beside it for the check.
cp "$build/systemd/"* "$world/"
out=$(cd "$world" && systemd-analyze verify --man=no kestrun.service kestrun.timer \
        marketbridge.service 2>&1) || { echo "$out" >&2; exit 1; }
if [ -n "$out" ]; then
  echo "check-units: systemd-analyze says:" >&2
  echo "$out" >&2
  exit 1
fi
