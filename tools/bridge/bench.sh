#!/usr/bin/env bash
# What the bridge adds to a HotSync: a HotSync of STOCKS stocks (200 by default) straight from
# marketsim, then the same through marketbridge fed by marketsim's chart answers with its cache
# empty (every symbol fetched, at the rate limit of four a second), then again with its cache
# full; each with the conduit's price cache emptied first, so every table is asked for. Prints
# the three times and the bridge's against marketsim's own, from the one run.
#   tools/bridge/bench.sh BIN [STOCKS]     BIN: the built programs (build/bin)
set -euo pipefail

bin=$(cd "$1" && pwd)
stocks=${2:-200}
work=$(mktemp -d)
export PALM_HOTSYNC_DIR=$work/H XDG_CONFIG_HOME=$work/config PELLOR_UI=headless

pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Starts a server writing its port first; prints the port.
serve() {
  local out=$work/port-$#-$RANDOM
  "$@" >"$out" 2>>"$work/servers.err" &
  pids+=($!)
  for _ in $(seq 100); do
    if [ -s "$out" ]; then head -n 1 "$out"; return; fi
    sleep 0.1
  done
  echo "bench: $1 did not start" >&2
  exit 1
}

seconds() { date +%s.%N; }
calc() { awk "BEGIN { print $* }"; }

# A HotSync with the conduit's price cache emptied; prints its wall time.
timed_sync() {
  find "$work/H/PellorTemp" -name '_*' -delete 2>/dev/null || true
  local start end
  start=$(seconds)
  "$work/H/hotsync" sync Alice >"$work/sync.out" 2>&1
  end=$(seconds)
  if grep -q 'Unable to download' "$work/sync.out"; then
    echo "bench: the HotSync could not download everything:" >&2
    grep 'Unable to download' "$work/sync.out" | head -3 >&2
    exit 1
  fi
  calc "$end - $start"
}

"$bin/hotsync" install "$work/H" >/dev/null
"$work/H/hotsync" user add Alice >/dev/null
"$work/H/hotsync" conduit add QVMZ "$bin/dravolt.so" --directory Pellor >/dev/null
for i in $(seq -w 1 "$stocks"); do "$work/H/handheld" --user Alice add-stock "S$i" >/dev/null; done

market=$(serve "$bin/marketsim" --port 0 --quiet)
for name in QuoteHost SplitHost FundamentalsHost; do
  "$work/H/hotsync" set QVMZ "$name" "127.0.0.1:$market" >/dev/null
done
straight=$(timed_sync)

bridge=$(serve "$bin/marketbridge" --port 0 --quiet --cache "$work/cache" \
  --chart-url "http://127.0.0.1:$market")
"$bin/marketbridge" point --port "$bridge" --hotsync "$work/H" >/dev/null
cold=$(timed_sync)
warm=$(timed_sync)

printf 'HotSync of %d stocks (and the index), the conduit fetching every table:\n' "$stocks"
printf '  straight from marketsim         %7.2f s\n' "$straight"
printf '  through marketbridge, cold      %7.2f s   %5.2f x marketsim'"'"'s, %+.2f s (%d fetches, four a second: %.1f s of waiting for turns)\n' \
  "$cold" "$(calc "$cold / $straight")" "$(calc "$cold - $straight")" \
  "$((stocks + 1))" "$(calc "$stocks / 4")"
printf '  through marketbridge, warm      %7.2f s   %5.2f x marketsim'"'"'s, %+.2f s\n' \
  "$warm" "$(calc "$warm / $straight")" "$(calc "$warm - $straight")"
