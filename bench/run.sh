#!/usr/bin/env bash
# The HotSync benchmark. Builds a release tree in build-bench/, runs the stock-data library's
# benchmarks when that tree has them, then times real HotSyncs of a real installation (hotsync,
# handheld and dravolt.so of that tree) whose price cache holds a fresh copy of a real table for
# every stock, so that no HotSync goes to the network:
#   - a HotSync of 1000 stocks: wall time and peak memory, beside reading the same cache files
#     once with cat and summing every close in them with one mawk pass, in the same run;
#   - the longest silence on the link (from the user's HotSync log) of 1000- and 5000-stock
#     HotSyncs, the first one of a new handheld and the next one.
#   bench/run.sh        (./run bench)
# BENCH_STOCKS, BENCH_LARGE and BENCH_ROUNDS change the 1000, the 5000 and the 3 timed rounds;
# BENCH_KEEP=1 keeps the installation in build-bench/world/ for a look afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."

stocks=${BENCH_STOCKS:-1000}
large=${BENCH_LARGE:-5000}
rounds=${BENCH_ROUNDS:-3}
tree=build-bench
jobs=$(nproc 2>/dev/null || echo 2)

say() { echo "bench: $*" >&2; }
fail() {
  say "$*"
  exit 1
}

# mawk is the reference; GNU time measures peak memory, else the tree's own helper does.
if ! command -v mawk >/dev/null 2>&1; then
  [ "$(id -u)" -eq 0 ] || fail "mawk is needed for the reference pass: sudo apt-get install mawk"
  say "installing mawk"
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends mawk >/dev/null ||
    { apt-get update >/dev/null && DEBIAN_FRONTEND=noninteractive \
      apt-get install -y --no-install-recommends mawk >/dev/null; }
fi
gnu_time=
[ -x /usr/bin/time ] && /usr/bin/time -f %M true >/dev/null 2>&1 && gnu_time=/usr/bin/time

# ---- the release tree ----------------------------------------------------------------------

say "building a release tree in $tree/ (log: $tree/build.log)"
mkdir -p "$tree"
# The option adds the benchmark helpers and the library's own benchmarks; headless, as what is
# timed shows no window.
if ! { cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELLOR_BENCHMARKS=ON \
    -DPELLOR_WX=OFF &&
  cmake --build "$tree" -j "$jobs"; } >"$tree/build.log" 2>&1; then
  tail -n 30 "$tree/build.log" >&2
  fail "the build failed; see $tree/build.log"
fi
bin=$tree/bin

library_benchmarks=()
for program in "$bin"/*; do
  name=${program##*/}
  case $name in
    bench_*) ;;
    *benchmark* | *_bench) [ -x "$program" ] && library_benchmarks+=("$program") ;;
  esac
done
if [ ${#library_benchmarks[@]} -gt 0 ]; then
  for program in "${library_benchmarks[@]}"; do
    echo "== ${program##*/}"
    "$program"
    echo
  done
else
  echo "(no benchmark of the stock-data library in this tree)"
  echo
fi

# ---- the installation ----------------------------------------------------------------------

world=$PWD/$tree/world
rm -rf "$world"
mkdir -p "$world/home"
[ -n "${BENCH_KEEP:-}" ] || trap 'rm -rf "$world"' EXIT
# Nothing of the benchmark lands in the user's own configuration or windows.
export HOME=$world/home XDG_CONFIG_HOME=$world/home/.config PELLOR_UI=headless
H=$world/H
export PALM_HOTSYNC_DIR=$H
quietly() { "$@" >/dev/null || fail "failed: $*"; }

quietly "$bin/hotsync" install "$H"
for user in "U$stocks" "U$large" Helper Program; do quietly "$H/hotsync" user add "$user"; done
quietly "$H/hotsync" conduit add QVMZ "$bin/dravolt.so" --directory Pellor
# The market hosts are a port where nothing listens, so a download that should not happen
# fails at once instead of leaving the machine.
for host in QuoteHost SplitHost FundamentalsHost; do
  quietly "$H/hotsync" set QVMZ "$host" 127.0.0.1:9
done

# The handhelds get their stocks from bench_add_stocks in one pass; it must leave the database
# that the handheld program's add-stock leaves, but for the times it was written.
handheld_of() { echo "$H/Handhelds/$1/"; }
for user in Helper Program; do mkdir -p "$(handheld_of "$user")"; done
printf '%s\n' IBM msft BRK.A | quietly "$bin/bench_add_stocks" "$(handheld_of Helper)"
for symbol in IBM msft BRK.A; do quietly "$H/handheld" --user Program add-stock "$symbol"; done
same_but_times() {  # bytes 37-44 of a database file are its creation and modification times
  cmp -s <(head -c 36 "$1") <(head -c 36 "$2") && cmp -s <(tail -c +45 "$1") <(tail -c +45 "$2")
}
same_but_times "$(handheld_of Helper)daily.pdb" "$(handheld_of Program)daily.pdb" ||
  fail "bench_add_stocks no longer makes what handheld add-stock makes"

symbols() { for ((i = 1; i <= $1; ++i)); do printf 'T%04d\n' "$i"; done; }
for count in "$stocks" "$large"; do
  mkdir -p "$(handheld_of "U$count")"
  symbols "$count" | quietly "$bin/bench_add_stocks" "$(handheld_of "U$count")"
done

# ---- the price cache -----------------------------------------------------------------------

# A cache file holds the data lines of the service's table, newest first, with CR LF: the real
# tables cut to what the price query asks for (2.5 years of days, 4 years of weeks back from
# their newest line; the short tables are whole).
real=testdata/real
tables=$world/tables
mkdir -p "$tables"
cache_table() {  # cache_table SOURCE d|w TARGET
  mawk -F, -v kind="$2" '
    NR == 1 { next }
    { sub(/\r$/, "") }
    NR == 2 && $1 ~ /^[0-9][0-9][0-9][0-9]-[0-9][0-9]-/ {
      y = substr($1, 1, 4) - (kind == "d" ? 2 : 4); m = substr($1, 6, 2) - (kind == "d" ? 6 : 0)
      if (m < 1) { m += 12; y -= 1 }
      cutoff = sprintf("%04d-%02d-%s", y, m, substr($1, 9, 2))
    }
    cutoff != "" && $1 < cutoff { exit }
    { printf "%s\r\n", $0 }' "$real/$1" >"$3"
}
daily_sources=(
  yahoo-table-AAPL-daily-2000_2012-splits-2000-2005.csv
  yahoo-table-AAPL-daily-2013_2016-split-2014-7for1.csv
  yahoo-table-CSCO-daily-2000_2012-split-2000.csv
  yahoo-table-GOOG-daily-2013_2016-split-2014.csv
  yahoo-table-GSPC-daily-2005_2010.csv
  yahoo-table-MSFT-daily-2000_2012-split-2003.csv
  yahoo-table-ORCL-daily-2000-splits.csv
  yahoo-table-IBM-daily-2005-06-01_2005-07-20-dMonyy.csv
  yahoo-table-INTC-daily-2003-06-19_2003-09-19-dMonyy.csv
  yahoo-table-MSFT-daily-2003-06-19_2003-09-19-dMonyy.csv
)
# The splits inside each cut daily table, as the split file keeps them (see PROVENANCE.md).
daily_splits=("" "9-Jun-14,7,1" "" "27-Mar-14,2002,1000" "" "" "13-Oct-00,2,1" "" "" "")
weekly_sources=(yahoo-table-GSPC-weekly-1950_2015.csv yahoo-table-FTSE-weekly-1984_2016.csv)
for i in "${!daily_sources[@]}"; do
  cache_table "${daily_sources[$i]}" d "$tables/d$i"
  if [ -n "${daily_splits[$i]}" ]; then printf '%s\r\n' "${daily_splits[$i]}"; fi >"$tables/s$i"
done
for i in "${!weekly_sources[@]}"; do cache_table "${weekly_sources[$i]}" w "$tables/w$i"; done
content_of() {  # the whole file, trailing line ends and all
  local text
  text=$(cat "$1"; printf x)
  printf '%s' "${text%x}"
}
daily_text=()
split_text=()
weekly_text=()
for i in "${!daily_sources[@]}"; do
  daily_text[$i]=$(content_of "$tables/d$i")
  split_text[$i]=$(content_of "$tables/s$i")
done
for i in "${!weekly_sources[@]}"; do weekly_text[$i]=$(content_of "$tables/w$i"); done

cache=$H/PellorTemp
mkdir -p "$cache"
# Written now, so every file is fresh.
printf '%s' "$(content_of "$tables/d4")" >"$cache/_^GSPCd.txt"
printf '%s' "${weekly_text[0]}" >"$cache/_^GSPCw.txt"
for ((i = 1; i <= large; ++i)); do
  printf -v symbol 'T%04d' "$i"
  printf '%s' "${daily_text[$((i % 10))]}" >"$cache/_${symbol}d.txt"
  printf '%s' "${weekly_text[$((i % 2))]}" >"$cache/_${symbol}w.txt"
  printf '%s' "${split_text[$((i % 10))]}" >"$cache/_${symbol}s.txt"
done

# ---- measuring -----------------------------------------------------------------------------

# timed NAME COMMAND...: runs it with its output in $world/NAME.out; sets seconds and peak_kb.
seconds=
peak_kb=
timed() {
  local name=$1 start end
  shift
  start=$EPOCHREALTIME
  if [ -n "$gnu_time" ]; then
    "$gnu_time" -f %M -o "$world/rss" "$@" >"$world/$name.out" 2>"$world/$name.err"
  else
    "$bin/bench_measure" "$world/rss" "$@" >"$world/$name.out" 2>"$world/$name.err"
  fi || {
    tail -n 20 "$world/$name.out" "$world/$name.err" >&2
    fail "$name failed: $*"
  }
  end=$EPOCHREALTIME
  seconds=$(mawk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
  peak_kb=$(tail -n 1 "$world/rss")
}

# hotsync USER: one HotSync; sets seconds, peak_kb, silence_ms, downloads (stocks the download
# step went through) and failed_downloads, from what this HotSync added to the user's log.
silence_ms=
downloads=
failed_downloads=
hotsync() {
  local log=$H/Users/$1/HotSync.log before=0 part
  [ -f "$log" ] && before=$(stat -c %s "$log")
  timed hotsync "$H/hotsync" sync "$1"
  part=$world/$1.part
  tail -c +$((before + 1)) "$log" >"$part"
  silence_ms=$(sed -n 's/.*Longest silence on the link: \([0-9]*\) ms.*/\1/p' "$part" | tail -n 1)
  [ -n "$silence_ms" ] || fail "the HotSync log of $1 gives no longest silence"
  downloads=$(grep -c "Downloading data for" "$part" || true)
  failed_downloads=$(grep -c "Unable to download" "$part" || true)
}
mb() { mawk -v k="$1" 'BEGIN { printf "%.1f MB", k / 1024 }'; }
median() { sort -n | mawk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The files a HotSync of those stocks reads: the index's tables and each stock's three files.
files=("$cache/_^GSPCd.txt" "$cache/_^GSPCw.txt")
for ((i = 1; i <= stocks; ++i)); do
  printf -v symbol 'T%04d' "$i"
  files+=("$cache/_${symbol}d.txt" "$cache/_${symbol}w.txt" "$cache/_${symbol}s.txt")
done
cache_bytes=$(cat "${files[@]}" | wc -c)  # also brings them into memory for every reader

say "HotSyncs of $stocks stocks"
hotsync "U$stocks"
first_seconds=$seconds first_silence=$silence_ms
: >"$world/hotsync.times" && : >"$world/hotsync.peaks" && : >"$world/cat.times" &&
  : >"$world/mawk.times" && : >"$world/mawk.peaks" && : >"$world/silences"
for ((round = 1; round <= rounds; ++round)); do
  hotsync "U$stocks"
  echo "$seconds" >>"$world/hotsync.times"
  echo "$peak_kb" >>"$world/hotsync.peaks"
  echo "$silence_ms" >>"$world/silences"
  timed cat cat "${files[@]}"
  echo "$seconds" >>"$world/cat.times"
  timed mawk mawk -F, 'NF >= 5 { sum += $5 } END { printf "%.2f\n", sum }' "${files[@]}"
  echo "$seconds" >>"$world/mawk.times"
  echo "$peak_kb" >>"$world/mawk.peaks"
done
sync_time=$(median <"$world/hotsync.times")
sync_peak=$(median <"$world/hotsync.peaks")
cat_time=$(median <"$world/cat.times")
mawk_time=$(median <"$world/mawk.times")
mawk_peak=$(median <"$world/mawk.peaks")
small_silence=$(median <"$world/silences")
small_downloads=$downloads small_failed=$failed_downloads

say "HotSyncs of $large stocks"
hotsync "U$large"
large_first_seconds=$seconds large_first_silence=$silence_ms
hotsync "U$large"
large_seconds=$seconds large_silence=$silence_ms large_peak=$peak_kb
large_downloads=$downloads large_failed=$failed_downloads

# ---- the figures ---------------------------------------------------------------------------

step_state() {  # step_state DOWNLOADS FAILED STOCKS
  if [ "$1" -eq 0 ]; then
    echo "the download step is not in this HotSync: no cache file was read"
  elif [ "$2" -ne 0 ]; then
    echo "the download step went through $1 stocks; $2 downloads were tried and failed"
  else
    echo "the download step read the fresh cache of all $1 stocks"
  fi
}
ratio() { mawk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "HotSync of $stocks stocks, every cache file fresh; median of $rounds rounds"
echo "($(step_state "$small_downloads" "$small_failed" "$stocks"))"
printf '  %-24s %8s s   peak %s\n' "hotsync sync" "$sync_time" "$(mb "$sync_peak")"
printf '  %-24s %8s s   (%s files, %s)\n' "cat of its cache files" "$cat_time" "${#files[@]}" \
  "$(mb $((cache_bytes / 1024)))"
printf '  %-24s %8s s   peak %s\n' "mawk summing the closes" "$mawk_time" "$(mb "$mawk_peak")"
printf '  %-24s %8s x cat, %s x mawk   (goal: at most 1 x mawk)\n' "hotsync sync is" \
  "$(ratio "$sync_time" "$cat_time")" "$(ratio "$sync_time" "$mawk_time")"
printf '  %-24s %8s s   (the handheld'"'"'s %s new stocks, the PC files made)\n' "first HotSync" \
  "$first_seconds" "$stocks"
echo
echo "Longest silence on the link (goal: under 1000 ms)"
printf '  %5s stocks: %6s ms in the first HotSync, %6s ms in the next (median)\n' "$stocks" \
  "$first_silence" "$small_silence"
printf '  %5s stocks: %6s ms in the first HotSync, %6s ms in the next\n' "$large" \
  "$large_first_silence" "$large_silence"
printf '  %5s stocks: the first HotSync took %s s, the next %s s (peak %s)\n' "$large" \
  "$large_first_seconds" "$large_seconds" "$(mb "$large_peak")"
echo "($(step_state "$large_downloads" "$large_failed" "$large"))"
