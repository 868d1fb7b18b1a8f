#!/bin/sh
# The largest collection: 100 data files in every category, each record
# 1,000 to 49,000 bytes long (about 1.5 GB), walked through by the program
# (offscreen, karuno_collection_tour: start-up, both browse orders, both
# searches, every index file, RECORD_STEPS steps in the record view) and
# by krn. Prints the time and peak resident size of every run.
# usage: scripts/large-collection.sh BUILD_DIR [COLLECTION_DIR] [RECORD_STEPS]
# COLLECTION_DIR (default: a new folder under TMPDIR, removed at the end)
# is generated when it holds no data file yet, and kept when given.
set -eu
build=$1
steps=${3:-3000}
krn=$build/tools/krn/krn
gen=$build/tools/generator/karuno-gen
tour=$build/tests/ui/karuno_collection_tour
if [ $# -ge 2 ]; then
  dir=$2
else
  dir=$(mktemp -d)
  trap 'rm -rf "$dir"' EXIT
fi
measure() {  # measure LABEL COMMAND...: one line of figures for the run
  label=$1
  shift
  /usr/bin/time -f "%e %M %x" -o "$dir/.time" "$@" >/dev/null 2>"$dir/.stderr" || true
  # (time puts "Command exited with non-zero status" before the figures)
  read -r seconds kilobytes code <<EOT || true
$(tail -n 1 "$dir/.time")
EOT
  printf '%-40s %8s s  peak %8s KB  exit %s\n' "$label" "$seconds" "$kilobytes" "$code"
}

if ! ls "$dir" | grep -q '^EIGA0099.KRN$'; then
  files=""
  for category in EIGA MUS_ BOOK TAMB COOK ZATU; do files="$files --files $category=0-99"; done
  # shellcheck disable=SC2086
  measure "generate" "$gen" "$dir" --seed 100 $files --record-bytes 1000-49000
fi
echo "collection: $(ls "$dir" | grep -c '[0-9][0-9][0-9][0-9]\.KRN$') data files, $(du -sh "$dir" | cut -f1)"
rm -f "$dir"/*IDX*.KRN

echo "the program (karuno_collection_tour, $steps record steps):"
/usr/bin/time -f "%e s elapsed, %U s user, peak %M KB, exit %x" "$tour" "$dir" "$steps"

echo "krn (index files as the program built them):"
for category in EIGA MUS_ BOOK TAMB COOK ZATU; do
  measure "krn list $category" "$krn" list "$dir" "$category"
  measure "krn list $category --oldest" "$krn" list "$dir" "$category" --oldest
  measure "krn search $category (index files)" "$krn" search "$dir" "$category" "0=の" --count
  measure "krn grep $category" "$krn" grep "$dir" "$category" 0007- --count
  measure "krn grep $category --fuzzy" "$krn" grep "$dir" "$category" ０００７－ --fuzzy --count
  measure "krn index refresh $category" "$krn" index "$dir" refresh "$category"
  measure "krn export $category" "$krn" export "$dir" "$category"
done
rm -f "$dir"/*IDX*.KRN
for category in EIGA MUS_ BOOK TAMB COOK ZATU; do
  measure "krn search $category (data files)" "$krn" search "$dir" "$category" "0=の" --count
done
rm -f "$dir/.time" "$dir/.stderr"
