#!/usr/bin/env bash
# Kills HotSyncs with SIGKILL at random instants and checks that the next HotSync loses no
# change from either side.
#   tools/crashtest/crashtest.sh BIN [KILLS]   BIN: the built programs (build/bin); KILLS: how
#                                             many HotSyncs to kill (default 50)
# A fresh installation in a temporary folder holds one user whose handheld lists 40 stocks; the
# market hosts point at a closed port, so nothing leaves the machine (and every HotSync ends with
# errors that name the stocks it could not bring up to date, which is all they may say). Each round adds a stock and
# a note on the handheld and moves a stock to another watch list on the PC, runs a HotSync and
# kills it after a random delay within the time a whole HotSync takes, makes the same three kinds
# of change again, runs the next HotSync to its end and checks that every change so far is on
# both sides: each stock in stocks.txt and on the handheld, each note in its notes file and on
# the handheld, each watch list move in stocks.txt and on the handheld.
# Exit status: 0 when nothing was lost, 1 when something was, 2 on bad arguments.
set -euo pipefail

if [ $# -lt 1 ] || [ ! -x "$1/hotsync" ]; then
  echo "usage: tools/crashtest/crashtest.sh BIN [KILLS]  (BIN holds hotsync, handheld, dravolt.so)" >&2
  exit 2
fi
bin=$(cd "$1" && pwd)
wantedKills=${2:-50}
maxRounds=$((wantedKills * 4))

world=$(mktemp -d "${TMPDIR:-/tmp}/pellor-crashtest-XXXXXX")
trap 'rm -rf "$world"' EXIT
# The test's installation is found through these, so the user's own configuration is untouched.
export PALM_HOTSYNC_DIR=$world/HotSync XDG_CONFIG_HOME=$world/config XDG_DATA_HOME=$world/data
export PELLOR_UI=headless
unset PELLOR_UI_SCRIPT http_proxy HTTP_PROXY

user=Alice
"$bin/hotsync" install "$PALM_HOTSYNC_DIR" >/dev/null
hs=$PALM_HOTSYNC_DIR/hotsync
hh=("$PALM_HOTSYNC_DIR/handheld" --user "$user")
pcFolder=$PALM_HOTSYNC_DIR/Users/$user/Pellor
handheldFolder=$PALM_HOTSYNC_DIR/Handhelds/$user
"$hs" user add "$user" >/dev/null
"$hs" conduit add QVMZ "$bin/dravolt.so" --directory Pellor >/dev/null
for name in QuoteHost SplitHost FundamentalsHost; do "$hs" set QVMZ "$name" 127.0.0.1:1; done

# What both sides must hold after each complete HotSync.
declare -a stocks=()        # every stock
declare -A listOf=()        # stock -> the watch list the PC moved it to
declare -a notes=()         # "stock text" of every note

for i in $(seq -w 1 40); do
  "${hh[@]}" add-stock "S$i" --list $((10#$i % 16)) >/dev/null
  stocks+=("S$i")
done

now_us() { date +%s%6N; }

# Whether a HotSync ended well: with no market its only errors are the stocks it could not bring
# up to date, which it names; anything else (a change not kept, a database not written back, the
# link lost) is a failure.
ended_well() {  # ended_well STATUS OUTPUT
  [ "$1" -eq 0 ] && return 0
  [ "$1" -eq 1 ] && grep -q 'stocks were brought up to date\.' "$2" &&
    ! grep -qE 'Pellor unable|could not save|Could not write everything back|link to the handheld was lost|stopped early' "$2"
}

# One complete HotSync, which must end well; sets syncMicroseconds.
syncMicroseconds=0
full_sync() {
  local start end status=0
  start=$(now_us)
  "$hs" sync "$user" >"$world/sync.out" 2>&1 || status=$?
  if ! ended_well "$status" "$world/sync.out"; then
    echo "crashtest: a HotSync after a kill failed:" >&2
    cat "$world/sync.out" >&2
    exit 1
  fi
  end=$(now_us)
  syncMicroseconds=$((end - start))
}

full_sync
[ -f "$pcFolder/stocks.txt" ] || { echo "crashtest: the first HotSync wrote no stocks.txt" >&2; exit 1; }

random_stock() {  # one of the stocks that a complete HotSync has brought to both sides
  echo "${stocks[$((RANDOM % ${#stocks[@]}))]}"
}

# Moves a stock to another watch list in stocks.txt, as a user editing the file would.
move_on_pc() {  # move_on_pc STOCK LIST
  tr -d '\r' <"$pcFolder/stocks.txt" |
    awk -v stock="$1" -v list="$2" 'BEGIN { ORS = "\r\n" } $1 == stock { $2 = list } { print }' \
      >"$world/stocks.new"
  mv "$world/stocks.new" "$pcFolder/stocks.txt"
  listOf[$1]=$2
}

# The handheld and PC changes of one half round: a new stock with a note, and a move on the PC.
make_changes() {  # make_changes TAG
  local added="N$1" note="note-$1" moved
  moved=$(random_stock)
  "${hh[@]}" add-stock "$added" >/dev/null
  "${hh[@]}" note "$added" 2026-12-01 "$note" >/dev/null
  notes+=("$added $note")
  local other
  other=$(random_stock)
  # A stock that a HotSync lost takes no note: that loss is told already.
  if "${hh[@]}" note "$other" 2026-12-02 "$note-old" >/dev/null 2>&1; then
    notes+=("$other $note-old")
  fi
  move_on_pc "$moved" $((RANDOM % 16))
  newStocks+=("$added")
}

# Each change that either side lacks, told once when it is first found missing.
declare -A lostChanges=()
lose() {
  if [ -z "${lostChanges[$1]+set}" ]; then
    echo "crashtest: round $rounds: $1" >&2
    lostChanges[$1]=1
  fi
}

find_losses() {
  local stock entry text
  "${hh[@]}" show daily >"$world/daily.txt"
  "${hh[@]}" show notes >"$world/notes.txt"
  # stock -> watch list, as each side holds it
  tr -d '\r' <"$pcFolder/stocks.txt" | awk '{ print $1, $2 }' >"$world/pc-lists.txt"
  awk '/^  [^ ]/ { stock = $1 } /^    watch list:/ { print stock, $3 }' "$world/daily.txt" \
    >"$world/handheld-lists.txt"
  # stock -> note text, as the handheld holds it
  awk '/^  [^ ]/ { stock = $1; next } /^    / { print stock, $NF }' "$world/notes.txt" \
    >"$world/handheld-notes.txt"
  for stock in "${stocks[@]}"; do
    if ! grep -q "^$stock " "$world/pc-lists.txt"; then
      lose "$stock is missing from stocks.txt"
    fi
    if ! grep -q "^$stock " "$world/handheld-lists.txt"; then
      lose "$stock is missing from the handheld"
    fi
  done
  for stock in "${!listOf[@]}"; do
    if ! grep -qx "$stock ${listOf[$stock]}" "$world/pc-lists.txt"; then
      lose "stocks.txt lost the move of $stock to list ${listOf[$stock]}"
    fi
    if ! grep -qx "$stock ${listOf[$stock]}" "$world/handheld-lists.txt"; then
      lose "the handheld lost the move of $stock to list ${listOf[$stock]}"
    fi
  done
  for entry in "${notes[@]}"; do
    stock=${entry%% *}
    text=${entry#* }
    if ! grep -q "^$text"$'\r'"\$" "$pcFolder/_${stock}n.txt" 2>/dev/null; then
      lose "the notes file of $stock lost \"$text\""
    fi
    if ! grep -qx "$stock $text" "$world/handheld-notes.txt"; then
      lose "the handheld lost the note \"$text\" of $stock"
    fi
  done
  if find "$pcFolder" "$handheldFolder" -name '.*.tmp-*' | grep -q .; then
    lose "a killed HotSync's temporary file is still there"
  fi
}

rounds=0 kills=0 whileRewriting=0
while [ "$kills" -lt "$wantedKills" ] && [ "$rounds" -lt "$maxRounds" ]; do
  rounds=$((rounds + 1))
  newStocks=()
  make_changes "${rounds}a"

  # A delay somewhere within a whole HotSync, to the microsecond.
  delay=$(( (RANDOM * 32768 + RANDOM) % (syncMicroseconds + 1) ))
  "$hs" sync "$user" >/dev/null 2>&1 &
  pid=$!
  sleep "$(printf '%d.%06d' $((delay / 1000000)) $((delay % 1000000)))"
  if kill -KILL "$pid" 2>/dev/null; then
    status=0
    { wait "$pid"; } 2>/dev/null || status=$?
    if [ "$status" -eq 137 ]; then
      kills=$((kills + 1))
      [ -f "$pcFolder/rewriting.txt" ] && whileRewriting=$((whileRewriting + 1))
    fi
  else
    { wait "$pid"; } 2>/dev/null || true
  fi

  make_changes "${rounds}b"
  full_sync
  stocks+=("${newStocks[@]}")
  find_losses
done

losses=${#lostChanges[@]}
echo "crashtest: $rounds rounds, $kills HotSyncs killed ($whileRewriting while they rewrote the handheld), ${#stocks[@]} stocks, ${#notes[@]} notes, $losses losses"
[ "$losses" -eq 0 ] && [ "$kills" -ge "$wantedKills" ]
