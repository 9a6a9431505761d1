#!/usr/bin/env bash
# Installs whatever is missing, builds Tarvel and starts it. Tarvel keeps all its files
# (settings, server list, bookmarks, log, cache) in the directory it runs in: the one given
# here, or the current directory.
#   bash scripts/run.sh [data-directory] [tarvel options, e.g. -l or -sgopher.example]
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
data_dir="${1:-$PWD}"
[ $# -gt 0 ] && shift

bash "$source_dir/scripts/install-deps.sh"
cmake -S "$source_dir" -B "$source_dir/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DBUILD_TESTING=OFF > /dev/null
cmake --build "$source_dir/build-release" --target tarvel

mkdir -p "$data_dir"
cd "$data_dir"
exec "$source_dir/build-release/tarvel" "$@"
