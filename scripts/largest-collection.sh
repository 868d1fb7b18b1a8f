#!/bin/sh
# The largest collection (100 data files of 100 records in every category,
# records of 1 to 49 KB, about 1.4 GB) and what the program does with it:
# start-up, both browse orders, both searches (and the fuzzy one), every
# index file, and every record's text as the record view composes it. Each
# step's time and peak memory; a step that fails, crashes or takes longer
# than 15 minutes stops the script. Not part of CI (it writes 1.4 GB).
#   scripts/largest-collection.sh [BUILD_DIR]   (default build/)
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}
krn=$build/tools/krn/krn
program=$build/ui/karuno
dir=$(mktemp -d "${TMPDIR:-/tmp}/karuno-largest-XXXXXX")
trap 'rm -rf "$dir"' EXIT
python3 scripts/make-largest-collection.py "$dir"
echo "collection: $(ls "$dir" | wc -l) data files, $(du -sh "$dir" | cut -f1)"

# One step: its name, then the command; prints the time and peak memory.
step() {
  name=$1
  shift
  code=0
  /usr/bin/time -f "%e %M" -o "$dir.time" timeout 900 "$@" >"$dir.out" 2>"$dir.err" || code=$?
  # krn exits 1 when a search finds nothing; anything else is a fault.
  if [ "$code" -gt 1 ]; then echo "FAULT in $name (exit $code)"; tail -5 "$dir.err"; exit 1; fi
  read -r seconds kilobytes <"$dir.time"
  printf '%-44s %8s s %8s MB  %s\n' "$name" "$seconds" "$((kilobytes / 1024))" "$(tail -1 "$dir.err" | cut -c1-60)"
}

step "krn scan" "$krn" scan "$dir"
for category in EIGA MUS_ BOOK TAMB COOK ZATU; do
  step "list $category newest first" "$krn" list "$dir" "$category"
  step "list $category oldest first" "$krn" list "$dir" "$category" --oldest
  step "search $category field 0, data files" "$krn" -v search "$dir" "$category" 0=番号0707
  step "grep $category" "$krn" -v grep "$dir" "$category" 番号9999
  step "grep $category fuzzy" "$krn" -v grep "$dir" "$category" 番号９９９９ --fuzzy
  step "every record's text of $category" "$krn" export "$dir" "$category"
done
step "index set: every field of EIGA" "$krn" index "$dir" set EIGA 0 1 2 3 4 5 6 7 8 9 10 11 12
for category in MUS_ BOOK TAMB COOK ZATU; do
  step "index set: field 0 and 1 of $category" "$krn" index "$dir" set "$category" 0 1
done
step "index status" "$krn" index "$dir" status
for category in EIGA MUS_ BOOK TAMB COOK ZATU; do
  step "search $category field 0, index files" "$krn" -v search "$dir" "$category" 0=番号0707
done
suite=$build/tests/ui/ui_largest_collection_test
if [ -x "$suite" ]; then
  # The program's windows: both browse orders with paging, both searches,
  # 500 records stepped through in every category.
  step "the program: browse, search, step 3000 records" \
    env KARUNO_LARGEST_COLLECTION="$dir" QT_QPA_PLATFORM=offscreen "$suite"
  grep '^\[ largest' "$dir.out" || true
fi
if [ -x "$program" ]; then
  # The program's start-up and title screen, ended after 10 s by timeout;
  # a copy in the collection's folder takes it as its collection.
  cp "$program" "$dir/karuno"
  QT_QPA_PLATFORM=offscreen /usr/bin/time -f "%e %M" -o "$dir.time" timeout 10 "$dir/karuno" >/dev/null 2>&1 || true
  read -r seconds kilobytes <<EOT
$(tail -1 "$dir.time")
EOT
  printf '%-44s %8s s %8s MB\n' "program start-up (title screen, 10 s)" "$seconds" "$((kilobytes / 1024))"
fi
rm -f "$dir.time" "$dir.out" "$dir.err"
