#!/bin/sh
# The largest collection (100 data files of 100 records in every category,
# records of 1,000 to 49,000 bytes, about 1.4 GB, made by karuno-gen) and
# what the program and krn do with it: start-up, both browse orders, both
# searches (and the fuzzy one), every index file, and records stepped
# through in the record view. Each step's time and peak memory; a step that
# fails, crashes or takes longer than 15 minutes stops the script. Not part
# of CI (it writes 1.4 GB; ui_large_records_test is the small version).
#   scripts/largest-collection.sh [BUILD_DIR [COLLECTION_DIR [RECORD_STEPS]]]
# BUILD_DIR defaults to build/. COLLECTION_DIR is kept, and made only when
# it holds no data file yet; without it a temporary folder is used.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}
steps=${3:-3000}
krn=$build/ui/krn
program=$build/ui/karuno
tour=$build/tests/ui/karuno_collection_tour
if [ $# -ge 2 ]; then
  dir=${2%/}
  mkdir -p "$dir"
else
  dir=$(mktemp -d "${TMPDIR:-/tmp}/karuno-largest-XXXXXX")
  trap 'rm -rf "$dir"' EXIT
fi
categories="EIGA MUS_ BOOK TAMB COOK ZATU"

# One step: its name, then the command; prints the time and peak memory.
step() {
  name=$1
  shift
  code=0
  /usr/bin/time -f "%e %M" -o "$dir.time" timeout 900 "$@" >"$dir.out" 2>"$dir.err" || code=$?
  # krn exits 1 when a search finds nothing; anything else is a fault.
  if [ "$code" -gt 1 ]; then echo "FAULT in $name (exit $code)"; tail -5 "$dir.out" "$dir.err"; exit 1; fi
  # (time puts "Command exited with non-zero status" before the figures)
  read -r seconds kilobytes <<EOT
$(tail -1 "$dir.time")
EOT
  printf '%-44s %8s s %8s MB  %s\n' "$name" "$seconds" "$((kilobytes / 1024))" "$(tail -1 "$dir.out" | cut -c1-40)"
}

if [ ! -e "$dir/EIGA0099.KRN" ]; then
  files=""
  for category in $categories; do files="$files --files $category=0-99"; done
  # shellcheck disable=SC2086
  step "make the collection" "$build/tools/generator/karuno-gen" "$dir" --seed 100 $files --record-bytes 1000-49000
fi
rm -f "$dir"/*IDX*.KRN
echo "collection: $(ls "$dir" | grep -c '[0-9]\.KRN$') data files, $(du -sh "$dir" | cut -f1)"

# The program's windows, offscreen: every stage and its figures.
step "the program: karuno_collection_tour" env QT_QPA_PLATFORM=offscreen "$tour" "$dir" "$steps"
sed 's/^/  /' "$dir.out"
rm -f "$dir"/*IDX*.KRN

step "krn scan" "$krn" scan "$dir"
for category in $categories; do
  step "list $category newest first" "$krn" list "$dir" "$category"
  step "list $category oldest first" "$krn" list "$dir" "$category" --oldest
  step "search $category field 0, data files" "$krn" search "$dir" "$category" 0=の --count
  step "grep $category" "$krn" grep "$dir" "$category" 0007- --count
  step "grep $category fuzzy" "$krn" grep "$dir" "$category" ０００７－ --fuzzy --count
  step "every record's text of $category" "$krn" export "$dir" "$category"
done
step "index set: every field of EIGA" "$krn" index "$dir" set EIGA 0 1 2 3 4 5 6 7 8 9 10 11 12
for category in MUS_ BOOK TAMB COOK ZATU; do
  step "index set: field 0 and 1 of $category" "$krn" index "$dir" set "$category" 0 1
done
for category in $categories; do
  step "search $category field 0, index files" "$krn" search "$dir" "$category" 0=の --count
done
if [ -x "$program" ]; then
  # The real program's start-up and title screen, ended after 10 s by
  # timeout; a copy in the collection's folder takes it as its collection.
  cp "$program" "$dir/karuno"
  QT_QPA_PLATFORM=offscreen /usr/bin/time -f "%e %M" -o "$dir.time" timeout 10 "$dir/karuno" >/dev/null 2>&1 || true
  read -r seconds kilobytes <<EOT
$(tail -1 "$dir.time")
EOT
  printf '%-44s %8s s %8s MB\n' "program start-up (title screen, 10 s)" "$seconds" "$((kilobytes / 1024))"
  rm -f "$dir/karuno"
fi
rm -f "$dir"/*IDX*.KRN "$dir.time" "$dir.out" "$dir.err"
