#!/bin/sh
# Lays the bundled sample collection into the folder COLLECTION, made when
# missing, unless it holds a data file already: a collection of one's own
# never gains the sample's records. Files already there (memo files with
# one's memos) are never replaced.
# Usage: lay-sample.sh GENERATOR COLLECTION
set -eu
generator=$1
collection=$2
if ls "$collection" 2>/dev/null | grep -qiE '^(EIGA|MUS_|BOOK|TAMB|COOK|ZATU)[0-9]{4}\.KRN$'; then
  exit 0
fi
mkdir -p "$collection"
sample=$(mktemp -d)
trap 'rm -rf "$sample"' EXIT
"$generator" "$sample" --sample
for file in "$sample"/*; do
  [ -e "$file" ] || continue
  # A file of the same name in any spelling of case counts as present.
  if ! ls "$collection" | grep -qixF "$(basename "$file")"; then
    cp "$file" "$collection/$(basename "$file")"
  fi
done
echo "The sample collection is in $collection"
