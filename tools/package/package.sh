#!/usr/bin/env bash
# The setup folder: setup and every file it installs, taken from `cmake --install` of a built
# tree, with placeholder handheld files in the place of the handheld application, which this
# project does not build.
#   tools/package/package.sh BUILD OUT    BUILD: a built tree (build); OUT: the setup folder
# CMAKE names the cmake to use (default: cmake on the PATH).
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: tools/package/package.sh BUILD OUT" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
out=$2
cmake=${CMAKE:-cmake}

# Big-endian fields and fixed texts, written byte by byte whatever the locale.
export LC_ALL=C
be16() { printf "\\x$(printf %02x $((($1 >> 8) & 255)))\\x$(printf %02x $(($1 & 255)))"; }
be32() { be16 $((($1 >> 16) & 65535)); be16 $(($1 & 65535)); }
padded() {  # padded TEXT SIZE: the text and NULs up to SIZE bytes
  printf '%s' "$1"
  head -c $(($2 - ${#1})) /dev/zero
}

# A valid Palm resource database (.prc) whose name says it is a placeholder: one string
# resource ('tSTR' 1000) that says the same. Its type is 'data', so a handheld that receives it
# shows no application that could be started.
placeholder_prc() {  # placeholder_prc FILE NAME TEXT
  local file=$1 name=$2 text=$3
  # 1 December 2007, in seconds since 1 January 1904 as the handheld counts: the same bytes
  # every time.
  local time=$((1196467200 + 2082844800))
  local resource_at=$((78 + 10 + 2))
  {
    padded "$name" 32
    be16 1        # attributes: a resource database
    be16 1        # version
    be32 "$time"  # created
    be32 "$time"  # modified
    be32 0        # backed up
    be32 0        # modification number
    be32 0        # application info block: none
    be32 0        # sort info block: none
    printf 'dataQVMZ'  # type, creator
    be32 0        # unique id seed
    be32 0        # next record list: none
    be16 1        # one resource
    printf 'tSTR'; be16 1000; be32 "$resource_at"
    be16 0        # the gap after the list
    padded "$text" $((${#text} + 1))
  } >"$file.new"
  mv -f "$file.new" "$file"
}

stage=$(mktemp -d "${TMPDIR:-/tmp}/pellor-package-XXXXXX")
trap 'rm -rf "$stage"' EXIT
env -u DESTDIR "$cmake" --install "$build" --prefix "$stage" >/dev/null
# Wherever the tree puts them (lib/pellor, lib64/pellor, share/pellor, ...).
found() { find "$stage" -path "*/pellor/$1" -type f -printf '%h\n' | head -n 1; }
programs=$(found setup)
data=$(found readme.txt)
if [ -z "$programs" ] || [ -z "$data" ]; then
  echo "package: cmake --install of $build laid out no pellor folder (is the tree built?)" >&2
  exit 1
fi

mkdir -p "$out"
for file in setup dravolt.so kestrun condmgr.so hsapi.so libpellorui.so libpelloruiwx.so \
            libpellorclock.so; do
  install -m 0755 "$programs/$file" "$out/$file"
done
install -m 0644 "$data/readme.txt" "$out/readme.txt"
# The icon setup puts into the user's icon theme for the menu entries it writes.
icon=$(find "$stage" -path "*/icons/hicolor/48x48/apps/pellor.png" -type f | head -n 1)
if [ -n "$icon" ]; then install -m 0644 "$icon" "$out/pellor.png"; fi
note='Placeholder: the Pellor handheld application is not built by this project.'
placeholder_prc "$out/pellor.prc" "Pellor placeholder" "$note"
placeholder_prc "$out/Sarnith.prc" "Sarnith placeholder" "$note"
placeholder_prc "$out/Velmora.prc" "Velmora placeholder" "$note"
echo "The setup folder: $(cd "$out" && pwd)"
