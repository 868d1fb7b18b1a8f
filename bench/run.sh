#!/usr/bin/env bash
# Times krn, the command-line tool, against GNU grep, ripgrep, cat and a
# plain read loop on large generated collections, whole processes in
# interleaved rounds (bench/measure.py), plus the condition search
# in-process (Google Benchmark), the index build with its system calls, the
# process floor and the peak memory of every kind of krn command. Prints
# Markdown and keeps it in $KARUNO_BENCH_DIR/results.md.
#
#   bench/run.sh                       build in build-bench/, collections in a temp folder
#   KARUNO_BENCH_ROUNDS=21 bench/run.sh
#   KARUNO_BENCH_DIR=/var/tmp/karuno-bench bench/run.sh   keep the collections
#
# Needs cmake, a C++ compiler, ripgrep, GNU grep, python3, /usr/bin/time,
# strace and Google Benchmark (scripts/install-deps.sh installs them).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${KARUNO_BENCH_BUILD:-$root/build-bench}
rounds=${KARUNO_BENCH_ROUNDS:-11}
work=${KARUNO_BENCH_DIR:-}
if [ -z "$work" ]; then
  work=$(mktemp -d "${TMPDIR:-/tmp}/karuno-bench.XXXXXX")
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"

for tool in cmake rg grep python3; do
  command -v "$tool" >/dev/null || { echo "bench/run.sh: $tool is missing (scripts/install-deps.sh)" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "bench/run.sh: /usr/bin/time is missing (Debian package time)" >&2; exit 2; }

echo "== building krn, karuno-gen, the read loop and bench_search (Release) in $build" >&2
# GCC 12 at -O3 warns falsely about overlapping copies in string
# concatenation (its bug 105329); that one warning must not stop the build.
log=$work/build.log
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKARUNO_WITH_QT=OFF \
  -DCMAKE_CXX_FLAGS="-Wno-error=restrict" >"$log" 2>&1 || { cat "$log"; exit 1; }
cmake --build "$build" --target krn karuno-gen karuno-read-loop -j"$(nproc)" >>"$log" 2>&1 || { cat "$log"; exit 1; }
bench_search=$build/bench/search/bench_search
cmake --build "$build" --target bench_search -j"$(nproc)" >>"$log" 2>&1 || bench_search=
krn=$build/ui/krn
gen=$build/tools/generator/karuno-gen

# The searching collection: 映画 only, 100 data files of 100 records of
# about 2 KB (20 MB). The six-category collection: every category with all
# 100 files. The indexed collection: the searching one with the index files
# of 題名, 分類 and 年. The small one: one data file per category.
big=$work/big
full=$work/full
small=$work/small
if [ ! -e "$big/EIGA0099.KRN" ]; then
  rm -rf "$big"; mkdir -p "$big"
  "$gen" "$big" --seed 2024 --record-bytes 2000 --files EIGA=0-99 --files MUS_= --files BOOK= \
    --files TAMB= --files COOK= --files ZATU= >/dev/null
fi
if [ ! -e "$full/ZATU0099.KRN" ]; then
  rm -rf "$full"; mkdir -p "$full"
  "$gen" "$full" --seed 2024 --files EIGA=0-99 --files MUS_=0-99 --files BOOK=0-99 \
    --files TAMB=0-99 --files COOK=0-99 --files ZATU=0-99 >/dev/null
fi
if [ ! -e "$small/ZATU0000.KRN" ]; then
  rm -rf "$small"; mkdir -p "$small"
  "$gen" "$small" --seed 2024 --files EIGA=0 --files MUS_=0 --files BOOK=0 --files TAMB=0 \
    --files COOK=0 --files ZATU=0 >/dev/null
fi
indexed=$work/indexed
rm -rf "$indexed"; cp -r "$big" "$indexed"
"$krn" index "$indexed" set EIGA 題名 分類 >/dev/null 2>&1

echo "== $rounds interleaved rounds" >&2
python3 "$root/bench/measure.py" --krn "$krn" --read-loop "$build/bench/karuno-read-loop" \
  --bench-search "$bench_search" --big "$big" --full "$full" --indexed "$indexed" --small "$small" \
  --work "$work" --out "$work/results.md" --rounds "$rounds"
echo
echo "machine: $(nproc) CPUs, $(awk -F: '/model name/ { print $2; exit }' /proc/cpuinfo | sed 's/^ *//')," \
  "$(awk '/MemTotal/ { printf "%.1f GB", $2 / 1048576 }' /proc/meminfo), load $(cut -d' ' -f1-3 /proc/loadavg)"
