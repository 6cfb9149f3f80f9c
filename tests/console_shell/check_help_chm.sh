#!/bin/sh
# zqhelp.chm holds every topic the console's help table maps a help id to
# (the file part of an anchored topic), at the root where the viewer looks.
# Arguments: the .chm file, the source of the help table.
set -e
chm=$1
table=$2
listing=$(chmls -n list "$chm")
topics=$(sed -n 's/^ *{[0-9]*, "\([^"#]*\)[^"]*"},$/\1/p' "$table" | sort -u)
[ -n "$topics" ] || { echo "no topics found in $table"; exit 1; }
missing=0
count=0
echo "$topics" | {
  while IFS= read -r topic; do
    count=$((count + 1))
    if ! printf '%s\n' "$listing" | grep -qxF "/$topic"; then
      echo "missing from $chm: $topic"
      missing=1
    fi
  done
  echo "$count topics of the help table checked"
  exit $missing
}
