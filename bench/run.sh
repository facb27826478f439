#!/usr/bin/env bash
# The speed benchmark (./run bench). Builds a release tree in build-bench/ and measures, each
# beside its reference in the same run, our rounds and the reference's taken in turn (ours,
# reference, ours, ...) so that drift hits both, and prints medians:
#   warm     a HotSync of 1000 stocks whose every cache file is fresh (no download), against one
#            mawk pass summing every close of the same files (and cat reading them);
#   memory   the peak resident memory of that HotSync and of one of 5000 stocks, against the size
#            of the databases it writes;
#   silence  the longest silence on the link (from the user's HotSync log) of the HotSync after
#            a new handheld's first, at 1000, 5000 and 20,000 stocks;
#   http     httpfetch fetching one 62 MB body (MB: 2^20 bytes) to /dev/null, against curl: wall
#            time, processor time (user + system) and peak memory, which stays under the body's
#            size only when the body is streamed; then the same for a 100 MB body;
#   cold     a HotSync of 200 stocks with an empty cache, every table downloaded from the local
#            market (marketsim), against curl fetching the URLs that HotSync asked for, in order,
#            into files;
#   charts   `handheld chart --all` of the 1000 stocks of the warm HotSync: charts a second, and
#            the cores it kept busy;
#   mismatch the download step (parse and indicators) of a stock whose dates never meet the
#            index's, a line, against a stock whose dates match, at 3000 and 6000 lines;
#   library  the stock-data library's own benchmarks, when the tree has them.
# The stocks are 5200 distinct symbols of marketsim, one in ten with a split; larger handhelds
# repeat their tables under further symbols. The programs timed and their references run on the
# same pinned cores (taskset), the servers on others.
#
# Environment: BENCH_ROUNDS (3), BENCH_STOCKS (1000), BENCH_LARGE (5000), BENCH_HUGE (20000),
# BENCH_COLD (200), BENCH_ONLY (the figures to run, named as above and separated by commas:
# BENCH_ONLY=http), BENCH_KEEP=1 (keep the world in build-bench/world/). The default run takes
# about three minutes and about 1.2 GB of disk in build-bench/world/ while it runs.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${BENCH_ROUNDS:-3}
stocks=${BENCH_STOCKS:-1000}
large=${BENCH_LARGE:-5000}
huge=${BENCH_HUGE:-20000}
cold=${BENCH_COLD:-200}
only=${BENCH_ONLY:-}
distinct=5200
tree=build-bench
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 8 ] && jobs=8

say() { echo "bench: $*" >&2; }
fail() {
  say "$*"
  exit 1
}
for value in "$rounds" "$stocks" "$large" "$huge" "$cold"; do
  [[ $value =~ ^[1-9][0-9]*$ ]] || fail "BENCH_ROUNDS and the stock counts are whole numbers from 1: $value"
done
figures=(warm memory silence http cold charts mismatch library)
for figure in ${only//,/ }; do
  [[ " ${figures[*]} " == *" $figure "* ]] || fail "BENCH_ONLY names $figure; the figures are: ${figures[*]}"
done
wanted() { [ -z "$only" ] || [[ ",$only," == *",$1,"* ]]; }

# mawk and curl are references (./run installs curl; mawk comes with Debian, or here).
if ! command -v mawk >/dev/null 2>&1; then
  [ "$(id -u)" -eq 0 ] || fail "mawk is needed for the reference pass: sudo apt-get install mawk"
  say "installing mawk"
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends mawk >/dev/null ||
    { apt-get update >/dev/null && DEBIAN_FRONTEND=noninteractive \
      apt-get install -y --no-install-recommends mawk >/dev/null; }
fi
command -v curl >/dev/null 2>&1 || fail "curl is needed as a reference: sudo apt-get install curl"

# ---- cores ---------------------------------------------------------------------------------

# The last four cores this process may use time our programs and their references; the others
# run the servers. Without taskset or with fewer than six cores nothing is pinned.
cores=()
while IFS= read -r part; do
  if [[ $part =~ ^([0-9]+)-([0-9]+)$ ]]; then
    for ((c = BASH_REMATCH[1]; c <= BASH_REMATCH[2]; ++c)); do cores+=("$c"); done
  elif [[ $part =~ ^[0-9]+$ ]]; then
    cores+=("$part")
  fi
done < <(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status | tr ',' '\n')
pin_two=() pin_four=() pin_servers=() chart_cores=$jobs
if command -v taskset >/dev/null 2>&1 && [ ${#cores[@]} -ge 6 ]; then
  n=${#cores[@]}
  pin_two=(taskset -c "${cores[n - 2]},${cores[n - 1]}")
  pin_four=(taskset -c "${cores[n - 4]},${cores[n - 3]},${cores[n - 2]},${cores[n - 1]}")
  servers=$(IFS=,; echo "${cores[*]:0:n-4}")
  pin_servers=(taskset -c "$servers")
  chart_cores=4
  pinning="timed on cores ${cores[n - 4]}-${cores[n - 1]} (two for one program, four for the charts), servers on $servers"
else
  pinning="cores not pinned (no taskset, or fewer than six cores)"
fi

# ---- the release tree ----------------------------------------------------------------------

say "building a release tree in $tree/ (log: $tree/build.log)"
mkdir -p "$tree"
# The option adds the benchmark helpers and the library's own benchmarks. With windows, as users
# get it: what a headless HotSync of that build loads counts in its memory.
if ! { cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELLOR_BENCHMARKS=ON \
    -DPELLOR_WX=ON &&
  cmake --build "$tree" -j "$jobs"; } >"$tree/build.log" 2>&1; then
  tail -n 30 "$tree/build.log" >&2
  fail "the build failed; see $tree/build.log"
fi
bin=$PWD/$tree/bin
measure=$bin/bench_measure

# ---- measuring -----------------------------------------------------------------------------

world=$PWD/$tree/world
rm -rf "$world"
mkdir -p "$world/home"
servers_started=()
cleanup() {
  local pid
  for pid in "${servers_started[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  [ -n "${BENCH_KEEP:-}" ] || rm -rf "$world"
}
trap cleanup EXIT
# Nothing of the benchmark lands in the user's own configuration or windows.
export HOME=$world/home XDG_CONFIG_HOME=$world/home/.config PELLOR_UI=headless

# timed NAME COMMAND...: runs it with its output in $world/NAME.out (or in timed_output when
# set); sets seconds, cpu and peak_kb; answers the command's status.
seconds='' cpu='' peak_kb='' timed_output=''
timed() {
  local name=$1 status=0
  shift
  "$measure" "$world/usage" "$@" >"${timed_output:-$world/$name.out}" 2>"$world/$name.err" ||
    status=$?
  read -r peak_kb cpu seconds <"$world/usage" || { peak_kb=0 cpu=0 seconds=0; }
  return "$status"
}
must() {  # must NAME COMMAND...: timed, and the end of its output and a stop when it fails
  timed "$@" || {
    tail -n 20 "$world/$1.out" "$world/$1.err" >&2
    fail "$1 failed: ${*:2}"
  }
}
median() { sort -n | mawk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
keep() { echo "$2" >>"$world/$1.values"; }  # keep SERIES VALUE
med() { median <"$world/$1.values"; }
calc() { mawk "BEGIN { printf \"$1\", $2 }"; }  # calc FORMAT EXPRESSION

# start_server NAME COMMAND...: starts a server that writes its port first; sets port.
port=
start_server() {
  local name=$1
  shift
  "${pin_servers[@]}" "$@" >"$world/$name.port" 2>"$world/$name.err" &
  servers_started+=($!)
  for _ in $(seq 100); do
    port=$(head -n 1 "$world/$name.port" 2>/dev/null | grep -oE '^[0-9]+$' || true)
    [ -n "$port" ] && return 0
    sleep 0.05
  done
  cat "$world/$name.err" >&2
  fail "$name did not say its port"
}

# The table, printed at the end: lines of each figure in the order of figures above.
declare -A table=()
# row FIGURE NAME OURS REFERENCE RATIO GOAL VERDICT
row() {
  local figure=$1
  shift
  table[$figure]+="$(printf '%-44s|%14s|%16s|%8s|%-24s|%s' "$@")"$'\n'
}
# verdict VALUE LIMIT below|above: "met", or how far VALUE is past the limit, in per cent of it.
verdict() {
  mawk -v v="$1" -v l="$2" -v way="$3" 'BEGIN {
    if (v == "-" || l == "-" || l == 0) { print "-"; exit }
    past = way == "below" ? v / l - 1 : 1 - v / l
    if (past <= 0) print "met"; else printf "missed by %.0f %%\n", past * 100 }'
}
mb() { calc '%.1f MB' "$1 / 1024"; }
ratio() { calc '%.2fx' "$1 / $2"; }

# ---- the market and the price cache ---------------------------------------------------------

# One in ten symbols splits, on a Wednesday of the last two years (each a trading day).
symbol=
symbol_of() { printf -v symbol 'T%05d' "$1"; }  # sets symbol
split_of() {  # split_of N: "DATE FIRST:SECOND" or nothing
  local n=$1
  ((n % 10 == 0)) || return 0
  local ratios=(2:1 3:2 3:1 5:4)
  echo "$(date -u -d "2025-03-05 + $((n / 10 % 80)) weeks" +%F) ${ratios[$((n / 10 % 4))]}"
}
market_data=$world/market-data.txt
for ((i = 10; i <= distinct; i += 10)); do
  symbol_of "$i"
  echo "split $symbol $(split_of "$i")"
done >"$market_data"

needs_market=
for figure in warm memory silence cold charts; do wanted "$figure" && needs_market=1; done
if [ -n "$needs_market" ]; then
  start_server marketsim "$bin/marketsim" --port 0 --quiet --data "$market_data" \
    --log "$world/market.log"
  market_port=$port
fi

# An installation: hotsync, its users, and the conduit asking HOST for every market page.
install_world() {  # install_world DIR HOST USER...
  local dir=$1 host=$2 user
  shift 2
  PALM_HOTSYNC_DIR=$dir "$bin/hotsync" install "$dir" >/dev/null
  for user in "$@"; do
    PALM_HOTSYNC_DIR=$dir "$dir/hotsync" user add "$user" >/dev/null
    mkdir -p "$dir/Handhelds/$user"
  done
  PALM_HOTSYNC_DIR=$dir "$dir/hotsync" conduit add QVMZ "$bin/dravolt.so" --directory Pellor \
    >/dev/null
  for setting in QuoteHost SplitHost FundamentalsHost; do
    PALM_HOTSYNC_DIR=$dir "$dir/hotsync" set QVMZ "$setting" "$host" >/dev/null
  done
}
add_stocks() {  # add_stocks DIR USER COUNT: the handheld's stocks, the first COUNT symbols
  local i
  for ((i = 1; i <= $3; ++i)); do printf 'T%05d\n' "$i"; done |
    "$bin/bench_add_stocks" "$1/Handhelds/$2/" >/dev/null || fail "bench_add_stocks failed"
}

# hotsync DIR USER NAME: one HotSync; sets seconds, cpu, peak_kb, silence_ms, downloads and
# failed_downloads (from what this HotSync added to the user's log) and database_kb.
silence_ms='' downloads='' failed_downloads='' database_kb=''
hotsync() {
  local dir=$1 user=$2 log=$1/Users/$2/HotSync.log before=0 part
  [ -f "$log" ] && before=$(stat -c %s "$log")
  must "$3" "${pin_two[@]}" env PALM_HOTSYNC_DIR="$dir" "$dir/hotsync" sync "$user"
  part=$world/$user.part
  tail -c +$((before + 1)) "$log" >"$part"
  silence_ms=$(sed -n 's/.*Longest silence on the link: \([0-9]*\) ms.*/\1/p' "$part" | tail -n 1)
  [ -n "$silence_ms" ] || fail "the HotSync log of $user gives no longest silence"
  downloads=$(grep -c "Downloading data for" "$part" || true)
  failed_downloads=$(grep -c "Unable to download" "$part" || true)
  database_kb=$(stat -c %s "$dir/Handhelds/$user"/*.pdb | mawk '{ s += $1 } END { print int(s / 1024) }')
}
step_state() {  # step_state USER STOCKS
  if [ "$downloads" -eq 0 ]; then
    say "$1: the download step is not in this HotSync: no cache file was read"
  elif [ "$failed_downloads" -ne 0 ]; then
    say "$1: the download step went through $downloads stocks; $failed_downloads downloads failed"
  fi
}

needs_cache=
for figure in warm memory silence charts; do wanted "$figure" && needs_cache=1; done
warm_users=()
wanted warm || wanted memory || wanted silence || wanted charts && warm_users+=("U$stocks")
wanted memory || wanted silence && warm_users+=("U$large")
wanted silence && warm_users+=("U$huge")
H=$world/H
cache=$H/PellorTemp
if [ -n "$needs_cache" ]; then
  # The warm world's market is a port where nothing listens: a download that should not happen
  # fails at once.
  install_world "$H" 127.0.0.1:9 "${warm_users[@]}"
  most=0
  for user in "${warm_users[@]}"; do
    add_stocks "$H" "$user" "${user#U}"
    [ "${user#U}" -gt "$most" ] && most=${user#U}
  done

  # A cache file holds the data lines of the market's table, newest first, with CR LF, as the
  # conduit writes it; the ranges are those the conduit asks for (2.5 years of days, 4 years of
  # weeks up to today).
  say "the price cache of $distinct symbols from marketsim"
  mkdir -p "$cache" "$world/tables"
  read -r year month day < <(date +'%Y %-m %-d')
  range() {  # range MONTHS_BACK: the query's a to f
    local months=$((year * 12 + month - 1 - $1))
    echo "a=$((months % 12))&b=$day&c=$((months / 12))&d=$((month - 1))&e=$day&f=$year"
  }
  daily_range=$(range 30) weekly_range=$(range 48)
  market=http://127.0.0.1:$market_port
  {
    for ((i = 0; i <= distinct; ++i)); do
      if [ "$i" -eq 0 ]; then symbol='^GSPC'; else symbol_of "$i"; fi
      for kind in d w; do
        if [ $kind = d ]; then query=$daily_range; else query=$weekly_range; fi
        printf 'url = "%s/table.csv?%s&s=%s&y=0&g=%s&ignore=.csv"\noutput = "%s/tables/_%s%s"\n' \
          "$market" "$query" "${symbol/^/%5E}" "$kind" "$world" "$symbol" "$kind"
      done
    done
  } >"$world/tables.curl"
  # Two lines a table, so each part holds whole tables.
  lines=$(wc -l <"$world/tables.curl")
  split --lines=$(((lines / 2 + jobs - 1) / jobs * 2)) -d "$world/tables.curl" \
    "$world/tables.part."
  fetchers=()
  for part in "$world"/tables.part.*; do
    curl -s -g --fail --noproxy '*' --config "$part" &
    fetchers+=($!)
  done
  fetched=0
  for pid in "${fetchers[@]}"; do wait "$pid" || fetched=1; done
  [ "$fetched" -eq 0 ] || fail "curl could not fetch every table from marketsim"
  # Written now, so every file is fresh.
  (cd "$world/tables" && find . -name '_*' -printf '%P\0' | xargs -0 mawk -v to="$cache/" '
    FNR == 1 { if (out != "") close(out); out = to FILENAME ".txt"; printf "" >out; next }
    { printf "%s\r\n", $0 >out }')
  months=(Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  # The split file of each: its split's line, "D-Mon-YY,FIRST,SECOND", or nothing.
  for ((i = 1; i <= distinct; ++i)); do
    symbol_of "$i"
    if ((i % 10 == 0)); then
      read -r when terms < <(split_of "$i")
      IFS=- read -r y m d <<<"$when"
      printf '%d-%s-%s,%s,%s\r\n' "$((10#$d))" "${months[$((10#$m - 1))]}" "${y:2}" \
        "${terms%:*}" "${terms#*:}" >"$cache/_${symbol}s.txt"
    else
      : >"$cache/_${symbol}s.txt"
    fi
  done
  # Larger handhelds repeat the tables: symbol N has those of symbol (N - 1) % 5200 + 1.
  for ((i = distinct + 1; i <= most; ++i)); do
    symbol_of $(((i - 1) % distinct + 1))
    source=$symbol
    symbol_of "$i"
    for kind in d w s; do
      IFS= read -r -d '' text <"$cache/_${source}${kind}.txt" || true
      printf '%s' "$text" >"$cache/_${symbol}${kind}.txt"
    done
  done
fi

# ---- warm HotSync, memory, silence -----------------------------------------------------------

if wanted warm || wanted memory || wanted silence || wanted charts; then
  user=U$stocks
  files=("$cache/_^GSPCd.txt" "$cache/_^GSPCw.txt")
  for ((i = 1; i <= stocks; ++i)); do
    symbol_of "$i"
    files+=("$cache/_${symbol}d.txt" "$cache/_${symbol}w.txt" "$cache/_${symbol}s.txt")
  done
  cache_bytes=$(cat "${files[@]}" | wc -c)  # also brings them into memory for every reader
  say "HotSyncs of $stocks stocks, each beside mawk and cat over its $((${#files[@]})) cache files ($(mb $((cache_bytes / 1024))))"
  hotsync "$H" "$user" first
  first_silence=$silence_ms
  for ((round = 1; round <= rounds; ++round)); do
    hotsync "$H" "$user" warm
    step_state "$user"
    keep warm.time "$seconds"
    keep warm.peak "$peak_kb"
    keep warm.db "$database_kb"
    keep silence.$stocks "$silence_ms"
    must mawk "${pin_two[@]}" mawk -F, 'NF >= 5 { sum += $5 } END { printf "%.2f\n", sum }' \
      "${files[@]}"
    keep mawk.time "$seconds"
    must cat "${pin_two[@]}" cat "${files[@]}"
    keep cat.time "$seconds"
  done
  if wanted warm; then
    row warm "warm HotSync, $stocks stocks (s)" "$(med warm.time)" "mawk $(med mawk.time)" \
      "$(ratio "$(med warm.time)" "$(med mawk.time)")" "at most 1x mawk" \
      "$(verdict "$(med warm.time)" "$(med mawk.time)" below)"
    row warm "  the same files read by cat (s)" "-" "cat $(med cat.time)" \
      "$(ratio "$(med warm.time)" "$(med cat.time)")" "-" "-"
  fi
  if wanted memory; then
    row memory "peak memory, HotSync of $stocks stocks" "$(mb "$(med warm.peak)")" \
      "db $(mb "$(med warm.db)")" "$(ratio "$(med warm.peak)" "$(med warm.db)")" "under 48 MB" \
      "$(verdict "$(med warm.peak)" $((48 * 1024)) below)"
  fi
  wanted silence && row silence "longest link silence, $stocks stocks (ms)" "$(med silence.$stocks)" \
    "first $first_silence" "-" "-" "-"
fi

if wanted memory || wanted silence; then
  user=U$large
  say "HotSyncs of $large stocks"
  hotsync "$H" "$user" first
  first_silence=$silence_ms
  for ((round = 1; round <= rounds; ++round)); do
    hotsync "$H" "$user" large
    step_state "$user"
    keep large.peak "$peak_kb"
    keep large.db "$database_kb"
    keep silence.$large "$silence_ms"
    keep large.time "$seconds"
  done
  if wanted memory; then
    row memory "peak memory, HotSync of $large stocks" "$(mb "$(med large.peak)")" \
      "db $(mb "$(med large.db)")" "$(ratio "$(med large.peak)" "$(med large.db)")" \
      "under 150 MB" "$(verdict "$(med large.peak)" $((150 * 1024)) below)"
  fi
  wanted silence && row silence "longest link silence, $large stocks (ms)" "$(med silence.$large)" \
    "first $first_silence" "-" "-" "-"
fi

if wanted silence; then
  # One timed HotSync after the first: the size, not the noise, makes this figure.
  user=U$huge
  say "HotSyncs of $huge stocks"
  hotsync "$H" "$user" first
  first_silence=$silence_ms
  hotsync "$H" "$user" huge
  step_state "$user"
  row silence "longest link silence, $huge stocks (ms)" "$silence_ms" "first $first_silence" "-" \
    "under 1000 ms" "$(verdict "$silence_ms" 1000 below)"
fi

# ---- charts ----------------------------------------------------------------------------------

if wanted charts; then
  user=U$stocks
  say "charts of the $stocks stocks of the warm HotSyncs' handheld"
  for ((round = 1; round <= rounds; ++round)); do
    rm -rf "$world/charts"
    must charts "${pin_four[@]}" env PALM_HOTSYNC_DIR="$H" "$H/handheld" --user "$user" chart --all \
      --out "$world/charts"
    drawn=$(find "$world/charts" -name '*.png' | wc -l)
    [ "$drawn" -ge "$stocks" ] || fail "handheld chart --all drew $drawn charts, not $stocks"
    keep charts.rate "$(calc '%.1f' "$drawn / $seconds")"
    keep charts.busy "$(calc '%.2f' "$cpu / $seconds")"
  done
  row charts "handheld chart --all, $drawn charts (a s)" "$(med charts.rate)" "-" "-" \
    "at least 264 on 4 cores" "$(verdict "$(med charts.rate)" 264 above)"
  row charts "  cores: $chart_cores given, busy (cpu/wall)" "$(med charts.busy)" "-" "-" "-" "-"
fi

# ---- cold HotSync --------------------------------------------------------------------------

if wanted cold; then
  C=$world/C
  install_world "$C" "127.0.0.1:$market_port" Cold
  add_stocks "$C" Cold "$cold"
  say "cold HotSyncs of $cold stocks from marketsim, each beside curl fetching the same URLs"
  hotsync "$C" Cold first  # the handheld's first: its records made
  for ((round = 1; round <= rounds; ++round)); do
    rm -rf "$C/PellorTemp" "$world/curl"
    mkdir -p "$C/PellorTemp" "$world/curl"
    before=$(wc -l <"$world/market.log")
    hotsync "$C" Cold cold
    keep cold.time "$seconds"
    # The URLs this HotSync asked for, in its order, each into a file of its own.
    tail -n +$((before + 1)) "$world/market.log" |
      mawk -v base="http://127.0.0.1:$market_port" -v out="$world/curl" \
        '$2 == "GET" { printf "url = \"%s%s\"\noutput = \"%s/%d\"\n", base, $3, out, NR }' \
        >"$world/cold.curl"
    requests=$(grep -c '^url' "$world/cold.curl" || true)
    [ "$requests" -gt 0 ] || fail "the cold HotSync asked the market for nothing"
    must curl "${pin_two[@]}" curl -s -g --noproxy '*' --config "$world/cold.curl"
    keep curl.time "$seconds"
  done
  row cold "cold HotSync, $cold stocks, $requests requests (s)" "$(med cold.time)" \
    "curl $(med curl.time)" "$(ratio "$(med cold.time)" "$(med curl.time)")" \
    "at most 1.05x curl" "$(verdict "$(med cold.time)" "$(calc '%.4f' "$(med curl.time) * 1.05")" below)"
fi

# ---- HTTP ----------------------------------------------------------------------------------

if wanted http; then
  start_server body "$bin/bench_body_server"
  body_port=$port
  for mb_size in 62 100; do
    bytes=$((mb_size * 1024 * 1024))
    url=http://127.0.0.1:$body_port/$bytes
    say "one $mb_size MB body, httpfetch beside curl"
    # Once into a file, to see the whole body comes; the timed rounds write to /dev/null as curl.
    refused=
    if ! timed httpfetch "$bin/httpfetch" --direct "$url"; then
      refused=$(head -n 1 "$world/httpfetch.err")
    elif [ "$(stat -c %s "$world/httpfetch.out")" -ne "$bytes" ]; then
      refused="httpfetch wrote $(stat -c %s "$world/httpfetch.out") bytes of $bytes"
    fi
    rm -f "$world/httpfetch.out"
    for ((round = 1; round <= rounds && ${#refused} == 0; ++round)); do
      if timed_output=/dev/null timed httpfetch "${pin_two[@]}" "$bin/httpfetch" --direct "$url"; then
        keep "fetch$mb_size.time" "$seconds"
        keep "fetch$mb_size.cpu" "$cpu"
        keep "fetch$mb_size.peak" "$peak_kb"
      else
        refused=$(head -n 1 "$world/httpfetch.err")
      fi
      must curl "${pin_two[@]}" curl -s -g --fail --noproxy '*' -o /dev/null "$url"
      keep "curl$mb_size.time" "$seconds"
      keep "curl$mb_size.cpu" "$cpu"
      keep "curl$mb_size.peak" "$peak_kb"
    done
    if [ -n "$refused" ]; then
      must curl "${pin_two[@]}" curl -s -g --fail --noproxy '*' -o /dev/null "$url"
      keep "curl$mb_size.time" "$seconds"
      say "$refused"
      row http "HTTP, one $mb_size MB body, wall (s)" "failed" "curl $(med "curl$mb_size.time")" \
        "-" "fetched, at most 1x" "missed: not fetched"
      continue
    fi
    row http "HTTP, one $mb_size MB body, wall (s)" "$(med "fetch$mb_size.time")" \
      "curl $(med "curl$mb_size.time")" \
      "$(ratio "$(med "fetch$mb_size.time")" "$(med "curl$mb_size.time")")" "at most 1x curl" \
      "$(verdict "$(med "fetch$mb_size.time")" "$(med "curl$mb_size.time")" below)"
    row http "  processor, user + system (s)" "$(med "fetch$mb_size.cpu")" \
      "curl $(med "curl$mb_size.cpu")" \
      "$(ratio "$(med "fetch$mb_size.cpu")" "$(med "curl$mb_size.cpu")")" "at most 1.5x curl" \
      "$(verdict "$(med "fetch$mb_size.cpu")" "$(calc '%.4f' "$(med "curl$mb_size.cpu") * 1.5")" below)"
    row http "  peak memory" "$(mb "$(med "fetch$mb_size.peak")")" \
      "curl $(mb "$(med "curl$mb_size.peak")")" \
      "$(ratio "$(med "fetch$mb_size.peak")" "$(med "curl$mb_size.peak")")" \
      "streams: under $mb_size MB" "$(verdict "$(med "fetch$mb_size.peak")" $((mb_size * 1024)) below)"
  done
fi

# ---- index mismatch ------------------------------------------------------------------------

if wanted mismatch; then
  say "the download step of a stock whose dates miss the index's"
  "${pin_two[@]}" "$bin/bench_index_mismatch" "$rounds" 3000 6000 >"$world/mismatch.out" ||
    fail "bench_index_mismatch failed"
  while read -r lines matching mismatch; do
    row mismatch "index mismatch, $lines lines (ns a line)" "$mismatch" "match $matching" \
      "$(ratio "$mismatch" "$matching")" "-" "-"
  done <"$world/mismatch.out"
  read -r _ m3 x3 < <(sed -n 1p "$world/mismatch.out")
  read -r _ m6 x6 < <(sed -n 2p "$world/mismatch.out")
  # Linear: a line costs no more at 6000 lines than at 3000, within a quarter.
  row mismatch "  a line at 6000 / at 3000 lines" "$(ratio "$x6" "$x3")" "match $(ratio "$m6" "$m3")" \
    "-" "linear: at most 1.25x" "$(verdict "$(calc '%.4f' "$x6 / $x3")" 1.25 below)"
fi

# ---- the library's benchmarks --------------------------------------------------------------

if wanted library; then
  for program in "$bin"/*; do
    case ${program##*/} in
      bench_*) ;;
      *benchmark* | *_bench)
        echo "== ${program##*/}"
        "${pin_two[@]}" "$program"
        echo
        ;;
    esac
  done
fi

# ---- the table -----------------------------------------------------------------------------

echo "Medians of $rounds rounds, ours and the reference's in turn; $pinning."
printf '%-44s|%14s|%16s|%8s|%-24s|%s\n' "figure" "ours" "reference" "ratio" "goal" "verdict"
for figure in "${figures[@]}"; do printf '%s' "${table[$figure]:-}"; done
