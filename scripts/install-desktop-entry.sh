#!/usr/bin/env bash
# Adds Tarvel to the desktop's application menu for the current user: the .desktop file and
# the program icon, pointing at the build that scripts/run.sh makes.
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
data_dir="${1:-$HOME/Tarvel}"
apps="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
icons="${XDG_DATA_HOME:-$HOME/.local/share}/icons/hicolor/scalable/apps"
mkdir -p "$apps" "$icons" "$data_dir"
cp "$source_dir/resources/tarvel.svg" "$icons/tarvel.svg"
sed "s|^Exec=.*|Exec=sh -c 'cd \"$data_dir\" \&\& exec \"$source_dir/build-release/tarvel\"'|" \
    "$source_dir/resources/tarvel.desktop" > "$apps/tarvel.desktop"
echo "Installed $apps/tarvel.desktop (data directory $data_dir)"
