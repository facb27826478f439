#!/usr/bin/env bash
# Builds the fuzzing harnesses with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and fuzzes each of them for SECONDS (default 60), as many at once as there are cores.
#
#   fuzz/run.sh [SECONDS]                 build, then fuzz every harness
#   fuzz/run.sh --harness BUILD NAME SECONDS
#                                         fuzz one harness of a build (what each ctest entry runs)
#
# The build goes to build-fuzz-clang/ (or $PELLOR_FUZZ_BUILD). Inputs that break a harness are
# saved in BUILD/artifacts/; each harness's output is in BUILD/logs/NAME.log. The exit status is
# 1 when any harness broke.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# A report with the stack of the undefined behaviour, and leaks counted as failures.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}

# One harness: its seeds, the crashes saved in fuzz/crashes/NAME (a fixed fault must pass them)
# and the corpus earlier runs of this build grew. A harness built without libFuzzer runs its
# inputs once and takes no notice of the options.
fuzz_one() {
  local build=$1 name=$2 seconds=$3
  local inputs=("$build/corpus/$name" "$build/seeds/$name")
  [ -d "$root/fuzz/crashes/$name" ] && inputs+=("$root/fuzz/crashes/$name")
  local options=(-max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -print_final_stats=1
                 -artifact_prefix="$build/artifacts/$name-")
  [ -f "$root/fuzz/dictionaries/$name.dict" ] && options+=(-dict="$root/fuzz/dictionaries/$name.dict")
  mkdir -p "$build/corpus/$name" "$build/artifacts"
  "$build/bin/fuzz_$name" "${options[@]}" "${inputs[@]}"
}

if [ "${1:-}" = "--harness" ]; then
  [ $# -eq 4 ] || { echo "usage: fuzz/run.sh --harness BUILD NAME SECONDS" >&2; exit 2; }
  fuzz_one "$2" "$3" "$4"
  exit 0
fi

seconds=${1:-60}
case "$seconds" in
  '' | *[!0-9]*) echo "usage: fuzz/run.sh [SECONDS]" >&2; exit 2 ;;
esac
if ! command -v clang++ >/dev/null; then
  echo "fuzz/run.sh: clang++ is missing; install it with: apt-get install clang libclang-rt-dev" >&2
  exit 1
fi
build=${PELLOR_FUZZ_BUILD:-$root/build-fuzz-clang}
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DPELLOR_WX=OFF >/dev/null
cmake --build "$build" -j "$jobs"

mkdir -p "$build/logs"
export -f fuzz_one
export root
status=0
# Each line: the harness's name and whether it held.
results=$(xargs -P "$jobs" -I{} bash -c '
  if fuzz_one "$0" {} "$1" >"$0/logs/{}.log" 2>&1; then echo "{} held"; else echo "{} BROKE"; fi
' "$build" "$seconds" <"$build/harnesses.txt")
echo "$results" | sort
if grep -q BROKE <<<"$results"; then
  echo "fuzz/run.sh: see $build/logs/ and the inputs saved in $build/artifacts/" >&2
  status=1
fi
exit $status
