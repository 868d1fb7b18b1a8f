#!/usr/bin/env bash
# Times krn, the command-line tool, against GNU grep, ripgrep and a plain
# read loop on six-category generated collections of three sizes, whole
# processes in interleaved rounds with their output read from a pipe
# (bench/measure.py): the whole-text search of every word class in every
# category (plain, fuzzy, strong; with the candidate index and without), the
# condition search through data files against index files (in-process and
# whole), the cache's size and build, export, and the peak memory and folder
# opens of every kind of krn command; the bundled sample collection against
# grep; romaji against its most frequent reading (bench/romaji.py); krn
# stats against one scan (bench/stats.py); and,
# where Qt and Xvfb are at hand, the find box's latency at every size
# (bench/find-box-latency.sh, its list's row count printed). Every
# benchmark prints and checks the counts it worked on. Ends with the table
# of goals, each with its figure of this run and met or missed
# (bench/goals.py). Prints Markdown and keeps it in
# $KARUNO_BENCH_DIR/results.md, the goals also in goals.md.
#
#   bench/run.sh --quick     the full size only, 5 rounds: a few minutes
#   bench/run.sh             full and mid (20 MB a category), 11 rounds
#   bench/run.sh --large     full, mid and large (about 250 MB a category, 1.4 GB)
#   KARUNO_BENCH_ROUNDS=21 bench/run.sh
#   KARUNO_BENCH_SIZES=large bench/run.sh   only the sizes named (full, mid, large)
#   KARUNO_BENCH_DIR=/var/tmp/karuno-bench bench/run.sh   keep the collections
#   KARUNO_BENCH_FIND=0 bench/run.sh        without the find box's latency
#
# The collections are generated once into $KARUNO_BENCH_DIR and reused
# (without it, into a temporary folder removed at the end); keep that folder
# out of the source tree. Needs cmake, a C++ compiler, ripgrep, GNU grep,
# python3, /usr/bin/time and strace (scripts/install-deps.sh installs them).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${KARUNO_BENCH_BUILD:-$root/build-bench}
sizes=full,mid
rounds=${KARUNO_BENCH_ROUNDS:-11}
case "${1:-}" in
  --quick) sizes=full; rounds=${KARUNO_BENCH_ROUNDS:-5} ;;
  --large) sizes=full,mid,large ;;
  "") ;;
  *) echo "usage: bench/run.sh [--quick|--large]" >&2; exit 2 ;;
esac
sizes=${KARUNO_BENCH_SIZES:-$sizes}
work=${KARUNO_BENCH_DIR:-}
if [ -z "$work" ]; then
  work=$(mktemp -d "${TMPDIR:-/tmp}/karuno-bench.XXXXXX")
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"
work=$(cd "$work" && pwd)

for tool in cmake rg grep python3; do
  command -v "$tool" >/dev/null || { echo "bench/run.sh: $tool is missing (scripts/install-deps.sh)" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "bench/run.sh: /usr/bin/time is missing (Debian package time)" >&2; exit 2; }

echo "== building krn, karuno-gen, the read loop and the in-process timers (Release) in $build" >&2
# GCC 12 at -O3 warns falsely about overlapping copies in string
# concatenation (its bug 105329); that one warning must not stop the build.
log=$work/build.log
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKARUNO_WITH_QT=OFF -DKARUNO_BUILD_BENCHMARKS=ON \
  -DCMAKE_CXX_FLAGS="-Wno-error=restrict" >"$log" 2>&1 || { cat "$log"; exit 1; }
cmake --build "$build" --target krn karuno-gen karuno-read-loop karuno-condition-ways \
  karuno-whole-text-rounds -j"${JOBS:-8}" >>"$log" 2>&1 ||
  { cat "$log"; exit 1; }
krn=$build/ui/krn
gen=$build/tools/generator/karuno-gen

# Every category with data files 0 to 99: full with the generator's own
# record lengths (2-3 MB a category), mid with records of about 2 KB (20 MB
# a category), large with records of 1,000 to 49,000 bytes (250 MB); small
# holds one data file per category, for the process floor. Each size also
# gets a folder of hard links to its data files with the index files of
# line 0 of every category (and 分類 of 映画), and the cache folders of a
# size are emptied when its collection is made anew.
every=""
for c in EIGA MUS_ BOOK TAMB COOK ZATU; do every="$every --files $c=0-99"; done
make_collection() {  # NAME GENERATOR-ARGUMENTS...
  local name=$1; shift
  local last=ZATU0099.KRN
  [ "$name" = small ] && last=ZATU0000.KRN
  [ "$name" = sample ] && last=EIGA0000.KRN
  [ -e "$work/$name/$last" ] && return 0
  echo "== generating the $name collection in $work/$name" >&2
  rm -rf "${work:?}/$name" "$work/$name-indexed" "$work/$name-scratch" "$work/cache-$name"
  mkdir -p "$work/$name"
  "$gen" "$work/$name" --seed 2024 "$@" >/dev/null
}
make_collection small --files EIGA=0 --files MUS_=0 --files BOOK=0 --files TAMB=0 --files COOK=0 --files ZATU=0
make_collection sample --sample
IFS=, read -ra chosen <<<"$sizes"
for size in "${chosen[@]}"; do
  case $size in
    full) make_collection full $every ;;
    mid) make_collection mid $every --record-bytes 2000 ;;
    large) make_collection large $every --record-bytes 1000-49000 ;;
  esac
  if [ ! -e "$work/$size-indexed/ZATU0099.KRN" ]; then
    rm -rf "$work/$size-indexed"; mkdir -p "$work/$size-indexed"
    ln "$work/$size"/*.KRN "$work/$size-indexed/"
    for c in MUS_ BOOK TAMB COOK ZATU; do "$krn" index "$work/$size-indexed" set "$c" 0 >/dev/null 2>&1; done
    "$krn" index "$work/$size-indexed" set EIGA 0 1 >/dev/null 2>&1
  fi
done

started=$(date +%s)
load_start=$(cut -d' ' -f1-3 /proc/loadavg)
goals=$work/goals.jsonl
: >"$goals"
echo "== $rounds interleaved rounds, sizes $sizes; load average $load_start" >&2
python3 "$root/bench/measure.py" --krn "$krn" --read-loop "$build/bench/karuno-read-loop" \
  --condition-ways "$build/bench/search/karuno-condition-ways" \
  --whole-text-rounds "$build/bench/search/karuno-whole-text-rounds" --work "$work" --sizes "$sizes" \
  --rounds "$rounds" --out "$work/results.md" --goals "$goals"
# Romaji: krn grep --romaji against the plain search for its most frequent
# reading (bench/romaji.py), appended to the same results.
python3 "$root/bench/romaji.py" --krn "$krn" --work "$work" --sizes "$sizes" --rounds "$rounds" \
  --out "$work/results.md" --goals "$goals"
# Statistics: krn stats by every key against one scan of the largest
# category (bench/stats.py), appended to the same results.
python3 "$root/bench/stats.py" --krn "$krn" --work "$work" --sizes "$sizes" --rounds "$rounds" \
  --out "$work/results.md" --goals "$goals"
echo
echo "machine: $(nproc) CPUs, $(awk -F: '/model name/ { print $2; exit }' /proc/cpuinfo | sed 's/^ *//')," \
  "$(awk '/MemTotal/ { printf "%.1f GB", $2 / 1048576 }' /proc/meminfo), load $(cut -d' ' -f1-3 /proc/loadavg)" |
  tee -a "$work/results.md"

# The find box from key to painted list, at every size measured here and
# the sample (the program's own Release build, on Xvfb).
if [ "${KARUNO_BENCH_FIND:-1}" != 0 ] && command -v Xvfb >/dev/null; then
  find_sizes=sample,$sizes
  echo "== the find box's latency, sizes $find_sizes" >&2
  KARUNO_BENCH_DIR=$work KARUNO_FIND_SIZES=$find_sizes KARUNO_BENCH_GOALS=$goals JOBS=${JOBS:-8} \
    "$root/bench/find-box-latency.sh" >&2 ||
    echo "bench/run.sh: the find box's latency failed (an empty list, or a run without a painted list)" >&2
  [ -e "$work/find-box.md" ] && { echo; cat "$work/find-box.md"; } | tee -a "$work/results.md"
fi

commit=$(git -C "$root" log -1 --format='%h %s' 2>/dev/null || echo "no git")
headline="Sizes $sizes, $rounds interleaved rounds, on $commit; load average $load_start at the start,"
headline="$headline $(cut -d' ' -f1-3 /proc/loadavg) at the end, on $(nproc) of $(nproc --all) CPUs; $(( ($(date +%s) - started) / 60 )) minutes."
python3 "$root/bench/goals.py" "$goals" "$headline" | tee "$work/goals.md" | tee -a "$work/results.md"
