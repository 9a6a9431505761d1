#!/usr/bin/env bash
# Adds Tarvel to the desktop's application menu for the current user and makes it the
# desktop's handler of gopher:// links: the .desktop file, the program icon, and a small
# launcher that starts the build scripts/run.sh makes (or $TARVEL_PROGRAM) in the data
# directory, where Tarvel keeps its files. A link opened while Tarvel runs there goes to the
# running program.
#
# The Exec line names only the launcher and %u: desktops without a session of their own
# (xdg-open's generic path) split Exec at blanks and ignore its quotes, so a `sh -c '...'`
# line would reach them in pieces. The launcher passes the link on as one argument that no
# shell reads.
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
data_dir="${1:-$HOME/Tarvel}"
program="${TARVEL_PROGRAM:-$source_dir/build-release/tarvel}"
share="${XDG_DATA_HOME:-$HOME/.local/share}"
apps="$share/applications"
icons="$share/icons/hicolor/scalable/apps"
launcher="$share/tarvel/tarvel-launcher"

# Neither a desktop entry's Exec line nor the launcher can carry control characters.
for path in "$data_dir" "$program" "$share"; do
  if [[ "$path" == *[[:cntrl:]]* ]]; then
    echo "install-desktop-entry: control characters in the path $(printf '%q' "$path")" >&2
    exit 1
  fi
done

mkdir -p "$apps" "$icons" "$data_dir" "$(dirname "$launcher")"
data_dir="$(cd "$data_dir" && pwd)"
if [[ "$program" != /* ]]; then
  program="$(cd "$(dirname "$program")" && pwd)/$(basename "$program")"
fi

# One word for sh whatever it holds: in single quotes, each ' written as '\''.
sh_word() {
  local quote="'" escaped="'\\''"
  printf "'%s'" "${1//$quote/$escaped}"
}

# One argument of an Exec line: % doubled; inside double quotes when it holds a reserved
# character, with ", \`, $ and \ escaped there; then every \ doubled again, as a desktop
# entry's strings escape it once more.
exec_argument() {
  local argument="${1//%/%%}"
  local reserved=$' \t"\'\\><~|&;$*?#()`'
  if [[ "$argument" == *["$reserved"]* ]]; then
    argument="${argument//\\/\\\\}"
    argument="${argument//\"/\\\"}"
    argument="${argument//\`/\\\`}"
    argument="${argument//\$/\\\$}"
    argument="\"$argument\""
  fi
  printf '%s' "${argument//\\/\\\\}"
}

cp "$source_dir/resources/tarvel.svg" "$icons/tarvel.svg"

{
  echo '#!/bin/sh'
  echo '# Written by install-desktop-entry.sh: Tarvel keeps its files in the directory it runs in.'
  echo "cd $(sh_word "$data_dir") || exit 1"
  echo "exec $(sh_word "$program") \"\$@\""
} > "$launcher.new"
chmod 755 "$launcher.new"
mv "$launcher.new" "$launcher"

exec_line="Exec=$(exec_argument "$launcher") %u"
while IFS= read -r line; do
  case "$line" in
    Exec=*) printf '%s\n' "$exec_line" ;;
    *) printf '%s\n' "$line" ;;
  esac
done < "$source_dir/resources/tarvel.desktop" > "$apps/tarvel.desktop.new"
mv "$apps/tarvel.desktop.new" "$apps/tarvel.desktop"

if command -v update-desktop-database > /dev/null; then
  update-desktop-database "$apps"
fi
if command -v xdg-mime > /dev/null; then
  xdg-mime default tarvel.desktop x-scheme-handler/gopher x-scheme-handler/gophers
else
  echo "xdg-mime is missing (Debian package xdg-utils): Tarvel is not the gopher:// and gophers:// handler" >&2
fi
echo "Installed $apps/tarvel.desktop (data directory $data_dir)"
