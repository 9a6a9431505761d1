#!/bin/sh
# Stands in for a viewer, player, decoder or terminal program: records how it was started,
# so a test sees exactly what would have been run. Writes its argument vector ($0 first),
# each entry ended by a NUL byte, to the file named by RECORD_ARGV_TO, and its working
# directory to that name plus ".cwd". The file appears whole or not at all.
out=${RECORD_ARGV_TO:?}
printf '%s\0' "$0" "$@" > "$out.$$"
pwd > "$out.cwd"
mv "$out.$$" "$out"
