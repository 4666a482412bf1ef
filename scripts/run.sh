#!/usr/bin/env bash
# Installs what is missing, builds Brimvale and starts it on the operator's database, which the
# program keeps outside the source and build folders: ${XDG_DATA_HOME:-~/.local/share}/brimvale/Brimvale.db.
# Its first start creates that database as delivered (stations 01 to 54, member type 00).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"

build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRIMVALE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j2

exec "$build/src/apps/brimvale" "$@"
