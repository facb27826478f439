#!/usr/bin/env bash
# The main job on a fresh world: a local market, a HotSync installation with one user whose
# handheld lists a handful of stocks, Dravolt registered, one HotSync, and what the handheld
# would chart afterwards. With --bridge the HotSyncs and Kestrun's run go through marketbridge,
# fed by the local market's answers as the living sources: the chart API and the SEC's filings
# data.
#   tools/demo/demo.sh BIN DIR [--bridge]   BIN: the built programs (build/bin); DIR: the world
set -euo pipefail

bin=$(cd "$1" && pwd)
world=$2
bridge=no
[ "${3:-}" = --bridge ] && bridge=yes
mkdir -p "$world"
world=$(cd "$world" && pwd)

user=Alice
hotsyncDir=$world/HotSync
# The demo's installation is found through these, so the user's own configuration is untouched;
# the menu and autostart entries setup writes land in the world too.
export PALM_HOTSYNC_DIR=$hotsyncDir
export XDG_CONFIG_HOME=$world/config XDG_DATA_HOME=$world/data

market_pid=
bridge_pid=
stop_market() {
  local pid
  for pid in $bridge_pid $market_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}
trap stop_market EXIT
trap 'exit 130' INT TERM

say() { printf '\n== %s\n' "$*"; }

say "Starting the local market"
market_options=(--port 0 --quiet --log "$world/market.log")
if [ "${PELLOR_UI:-}" != headless ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  # Real windows: each daily table comes a little late, so the progress window stays long
  # enough to be read.
  if [ "$bridge" = yes ]; then
    printf '* chart stall 400\n' >"$world/market-rules.txt"
  else
    printf '* table-daily stall 400\n' >"$world/market-rules.txt"
  fi
  market_options+=(--rules "$world/market-rules.txt")
fi
coproc MARKET { exec "$bin/marketsim" "${market_options[@]}"; }
market_pid=$MARKET_PID
read -r -t 10 port <&"${MARKET[0]}" || { echo "demo: the market did not start" >&2; exit 1; }
echo "marketsim listens on 127.0.0.1:$port (its request log: $world/market.log)"

say "Making a HotSync installation in $hotsyncDir"
"$bin/hotsync" install "$hotsyncDir" >/dev/null
hs=$hotsyncDir/hotsync
hh=("$hotsyncDir/handheld" --user "$user")
"$hs" user add "$user" >/dev/null
log=$world/market.log
if [ "$bridge" = yes ]; then
  say "Starting marketbridge, fed by the local market as the living sources"
  # Its first line is the port (a second coprocess would upset bash, so through a file). The
  # contact is the one the SEC asks for; here it only reaches the local market.
  "$bin/marketbridge" --port 0 --quiet --log "$world/bridge.log" --cache "$world/bridge-cache" \
    --chart-url "http://127.0.0.1:$port" --sec-data-url "http://127.0.0.1:$port" \
    --sec-files-url "http://127.0.0.1:$port" --contact "Pellor Demo demo@pellor.example" \
    >"$world/bridge.port" &
  bridge_pid=$!
  bridge_port=
  for _ in $(seq 100); do
    bridge_port=$(head -n 1 "$world/bridge.port")
    [ -n "$bridge_port" ] && break
    sleep 0.1
  done
  [ -n "$bridge_port" ] || { echo "demo: the bridge did not start" >&2; exit 1; }
  echo "marketbridge listens on 127.0.0.1:$bridge_port (its request log: $world/bridge.log)"
  "$bin/marketbridge" point --port "$bridge_port"
  log=$world/bridge.log
  echo "user $user; the market hosts point at the bridge"
else
  "$hs" set QVMZ QuoteHost "127.0.0.1:$port"
  "$hs" set QVMZ SplitHost "127.0.0.1:$port"
  "$hs" set QVMZ FundamentalsHost "127.0.0.1:$port"
  echo "user $user; the market hosts point at 127.0.0.1:$port"
fi

say "Installing Pellor with setup, its wizard played by a script"
tools="$(cd "$(dirname "$0")/.." && pwd)"
"$tools/package/package.sh" "$bin/.." "$world/setup" >/dev/null
# Welcome, location (the default, beside the HotSync folder), no proxy, summary, done.
printf '%s\n' 'press 107 12324' 'press 108 12324' 'check 109 1002 off' 'press 109 12324' \
  'press 110 12324' 'press 111 12325' >"$world/setup-script.txt"
PELLOR_UI_SCRIPT="$world/setup-script.txt" "$world/setup/setup"
echo "Pellor is installed in $world/Pellor; Dravolt is registered for QVMZ"

say "The handheld: five stocks on two watch lists, one note"
"${hh[@]}" rename-list 0 Tech
"${hh[@]}" rename-list 1 Value
for symbol in AAPL MSFT INTC; do "${hh[@]}" add-stock "$symbol" --list 0; done
for symbol in IBM ORCL; do "${hh[@]}" add-stock "$symbol" --list 1; done
# A note on a trading day a week or two back: a Wednesday.
noteDate=$(date -d 'last wednesday -7 days' +%F)
"${hh[@]}" note IBM "$noteDate" 'Breakout\non volume'
echo "AAPL, MSFT, INTC on Tech; IBM, ORCL on Value (AAPL split 2 : 1 some 200 days ago); a note on IBM"

say "HotSync"
"$hs" sync "$user"

say "Kestrun, the accelerator, fetches what the next HotSync needs: the fundamentals"
"$world/Pellor/kestrun" /DownloadAndExit

say "HotSync again: everything is in the cache, so it only uploads"
touch "$log"
before=$(wc -l <"$log")
"$hs" sync "$user"
echo "requests to the market during this HotSync: $(($(wc -l <"$log") - before))"

say "What the handheld would chart: each stock's upload window, its newest bars with their averages and strength"
"${hh[@]}" show daily --last 3

say "Installed on the handheld at the first HotSync"
ls "$hotsyncDir/Handhelds/$user/" | grep '\.prc$' || true

say "The fundamentals the handheld shows beside the bars"
"${hh[@]}" show fundies

say "Charts"
"${hh[@]}" chart --all --out "$world/charts" >/dev/null
echo "one picture a stock, and an index page: $world/charts/index.html"
echo "the market's request log: $world/market.log ($(wc -l <"$world/market.log") requests)"
if [ "$bridge" = yes ]; then
  echo "the bridge's request log: $world/bridge.log ($(wc -l <"$world/bridge.log") requests," \
    "$(grep -c ' cache=miss' "$world/bridge.log" || true) of them fetched from the sources;" \
    "the fundamentals from the SEC's documents, so no institutional ownership)"
fi
