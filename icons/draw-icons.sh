#!/usr/bin/env bash
# Redraws the icon's pictures in this folder from DrawIcon.cpp (needs g++ and libcairo2-dev).
set -euo pipefail
cd "$(dirname "$0")"
tool=$(mktemp)
trap 'rm -f "$tool"' EXIT
g++ -std=c++20 -O2 -Wall -Wextra -o "$tool" DrawIcon.cpp $(pkg-config --cflags --libs cairo)
"$tool" .
