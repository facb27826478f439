#!/usr/bin/env bash
# Times the HTTP client against curl: 200 price-table requests to the local market server,
# fetched one after the other by one httpfetch process and by one curl process, a few times
# each in turn, then prints the median wall time of each and their ratio (client / curl).
#   tools/fetch/bench.sh [RUNS]        (default 5; build first with ./run build)
# MARKETSIM and HTTPFETCH name other builds of the two programs than those in build/bin.
set -euo pipefail
cd "$(dirname "$0")/../.."

runs=${1:-5}
count=200
marketsim=${MARKETSIM:-build/bin/marketsim}
httpfetch=${HTTPFETCH:-build/bin/httpfetch}

if ! command -v curl >/dev/null 2>&1; then
  echo "bench: curl is needed for the comparison but is not installed (apt-get install curl)" >&2
  exit 1
fi
for program in "$marketsim" "$httpfetch"; do
  [ -x "$program" ] || { echo "bench: $program is missing; build it first (./run build)" >&2; exit 1; }
done

work=$(mktemp -d)
server=
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

"$marketsim" --port 0 >"$work/server.out" 2>"$work/server.err" &
server=$!
port=
for _ in $(seq 100); do
  port=$(head -n 1 "$work/server.out" 2>/dev/null | grep -oE '[0-9]+' | tail -n 1 || true)
  [ -n "$port" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "bench: the market server did not say its port" >&2
  cat "$work/server.err" >&2
  exit 1
fi

urls=$work/urls.txt
# Both go straight to the local server, whatever proxy the environment names.
fetch_args=(--direct --quiet --urls "$urls")
curl_args=(-s -g --fail --noproxy '*')
for i in $(seq -w "$count"); do
  url="http://127.0.0.1:$port/table.csv?a=0&b=1&c=2000&d=11&e=31&f=2005&s=SYM$i&y=0&g=d&ignore=.csv"
  echo "$url" >>"$urls"
  curl_args+=(-o /dev/null "$url")
done

# Both must fetch every table before their times mean anything.
"$httpfetch" "${fetch_args[@]}" || { echo "bench: httpfetch failed" >&2; exit 1; }
curl "${curl_args[@]}" || { echo "bench: curl failed" >&2; exit 1; }
bytes=$("$httpfetch" --direct --include "$(head -n 1 "$urls")" | wc -c)

seconds() {  # seconds COMMAND...: wall time of one run
  local start=$EPOCHREALTIME
  "$@" >/dev/null
  awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.4f\n", b - a }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: >"$work/client.times"
: >"$work/curl.times"
for _ in $(seq "$runs"); do
  seconds "$httpfetch" "${fetch_args[@]}" >>"$work/client.times"
  seconds curl "${curl_args[@]}" >>"$work/curl.times"
done
client=$(median <"$work/client.times")
reference=$(median <"$work/curl.times")
echo "$count requests of $bytes bytes each, $runs runs, median wall time:"
echo "  httpfetch  $client s"
echo "  curl       $reference s"
awk -v a="$client" -v b="$reference" 'BEGIN { printf "  ratio      %.2f (httpfetch / curl)\n", a / b }'
