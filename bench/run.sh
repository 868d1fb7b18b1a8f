#!/usr/bin/env bash
# Times krn, the command-line tool, against GNU grep, ripgrep and cat on a
# large generated collection, whole processes, and prints each median, the
# ratios and the peak memory of every krn run.
#
#   bench/run.sh                 build in build-bench/, collection in a temp folder
#   KARUNO_BENCH_RUNS=20 bench/run.sh
#   KARUNO_BENCH_DIR=/var/tmp/karuno-bench bench/run.sh   keep the collection
#
# Needs cmake, a C++ compiler, hyperfine, ripgrep, GNU grep, iconv, python3
# and /usr/bin/time (scripts/install-deps.sh installs them on Debian).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${KARUNO_BENCH_BUILD:-$root/build-bench}
runs=${KARUNO_BENCH_RUNS:-10}
work=${KARUNO_BENCH_DIR:-}
if [ -z "$work" ]; then
  work=$(mktemp -d "${TMPDIR:-/tmp}/karuno-bench.XXXXXX")
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"

for tool in cmake hyperfine rg grep iconv python3; do
  command -v "$tool" >/dev/null || { echo "bench/run.sh: $tool is missing (scripts/install-deps.sh)" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "bench/run.sh: /usr/bin/time is missing (Debian package time)" >&2; exit 2; }

echo "== building krn and karuno-gen (Release) in $build"
# GCC 12 at -O3 warns falsely about overlapping copies in string
# concatenation (its bug 105329); that one warning must not stop the build.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKARUNO_WITH_QT=OFF \
  -DCMAKE_CXX_FLAGS="-Wno-error=restrict" >/dev/null
cmake --build "$build" --target krn karuno-gen -j"$(nproc)" >/dev/null
krn=$build/tools/krn/krn
gen=$build/tools/generator/karuno-gen

# The searching collection: 映画 only, 100 data files of 100 records of
# about 2 KB. The index collection: every category with all 100 files.
big=$work/big
full=$work/full
if [ ! -e "$big/EIGA0099.KRN" ]; then
  rm -rf "$big"; mkdir -p "$big"
  "$gen" "$big" --seed 2024 --record-bytes 2000 --files EIGA=0-99 --files MUS_= --files BOOK= \
    --files TAMB= --files COOK= --files ZATU=
fi
if [ ! -e "$full/ZATU0099.KRN" ]; then
  rm -rf "$full"; mkdir -p "$full"
  "$gen" "$full" --seed 2024 --files EIGA=0-99 --files MUS_=0-99 --files BOOK=0-99 \
    --files TAMB=0-99 --files COOK=0-99 --files ZATU=0-99
fi
indexed=$work/indexed
rm -rf "$indexed"; cp -r "$big" "$indexed"
"$krn" index "$indexed" set EIGA 題名 >/dev/null 2>&1

word=字幕             # in about one record of 15: the whole-text search
title=星              # in titles: the condition search
# hyperfine takes only UTF-8 command lines, so grep and ripgrep read the
# Shift-JIS word from files: grep as it is, ripgrep (which takes only UTF-8
# patterns) as escapes of a byte-mode pattern, searched as a literal all the
# same.
printf '%s\n' "$word" | iconv -f UTF-8 -t CP932 > "$work/word.sjis"
word_rg="(?-u)$(printf '%s' "$word" | iconv -f UTF-8 -t CP932 | od -An -tx1 | tr -s ' ' | sed 's/ /\\x/g' | tr -d '\n')"
printf '%s\n' "$word_rg" > "$work/word.rg"
files=("$big"/EIGA*.KRN)
size=$(du -sh "$big" | cut -f1)

echo "== collection: ${#files[@]} data files, $size; word $word; $runs runs each"
echo "== hits: krn grep $("$krn" grep "$big" EIGA "$word" --count 2>/dev/null || true)," \
  "fuzzy $("$krn" grep "$big" EIGA "$word" --fuzzy --count 2>/dev/null || true)," \
  "search $("$krn" search "$big" EIGA "題名=$title" --count 2>/dev/null || true)" \
  "(index $("$krn" search "$indexed" EIGA "題名=$title" --count 2>/dev/null || true))"

# Output goes to a file: GNU grep stops at the first match when its output
# is /dev/null.
sink=$work/output.txt
json=$work/hyperfine.json
set +e
hyperfine --style basic --warmup 2 --runs "$runs" --export-json "$json" \
  -n cat "cat ${files[*]} > /dev/null" \
  -n krn-scan "'$krn' scan '$big' > $sink" \
  -n grep "LC_ALL=C grep -F -c -f '$work/word.sjis' ${files[*]} > $sink" \
  -n ripgrep "rg -c -f '$work/word.rg' ${files[*]} > $sink" \
  -n krn-grep "'$krn' grep '$big' EIGA '$word' --count > $sink 2>&1" \
  -n krn-grep-fuzzy "'$krn' grep '$big' EIGA '$word' --fuzzy --count > $sink 2>&1" \
  -n krn-search-data "'$krn' search '$big' EIGA '題名=$title' --count > $sink 2>&1" \
  -n krn-search-index "'$krn' search '$indexed' EIGA '題名=$title' --count > $sink 2>&1" \
  > "$work/hyperfine.log"
status=$?
indexruns=$(( runs < 3 ? runs : 3 ))
sets=""
for c in EIGA MUS_ BOOK TAMB COOK ZATU; do
  case $c in
    EIGA) fields="0 1 2 3 4 5 6 7 8 9 10 11 12";; MUS_) fields="0 1 2 3 4";;
    BOOK) fields="0 1 2 3 4 5 6 7 8";; TAMB) fields="0 1 2 3 5 6 7 8";; *) fields="0 1 2";;
  esac
  sets="$sets '$krn' index '$full' set $c $fields > /dev/null 2>&1 &&"
done
hyperfine --style basic --runs "$indexruns" --export-json "$work/index.json" \
  --prepare "rm -f '$full'/*IDX*.KRN" \
  -n krn-index-set-all "${sets% &&}" >> "$work/hyperfine.log"
status=$(( status | $? ))
set -e
[ "$status" -eq 0 ] || { cat "$work/hyperfine.log"; echo "bench/run.sh: a timed command failed" >&2; exit 1; }

peak() {  # peak resident set of one run, in MB
  /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F: '/Maximum resident/ { printf "%.1f", $2 / 1024 }'
}
mem_grep=$(peak "$krn" grep "$big" EIGA "$word" --count)
mem_fuzzy=$(peak "$krn" grep "$big" EIGA "$word" --fuzzy --count)
mem_data=$(peak "$krn" search "$big" EIGA "題名=$title" --count)
mem_index=$(peak "$krn" search "$indexed" EIGA "題名=$title" --count)
mem_list=$(peak "$krn" list "$big" EIGA)

python3 - "$json" "$work/index.json" "$mem_grep" "$mem_fuzzy" "$mem_data" "$mem_index" "$mem_list" <<'PY'
import json, sys
results = {}
for path in sys.argv[1:3]:
    for r in json.load(open(path))["results"]:
        results[r["command"]] = r["median"]
mem = dict(zip(["krn-grep", "krn-grep-fuzzy", "krn-search-data", "krn-search-index", "krn-list"],
               map(float, sys.argv[3:8])))
print()
print(f"{'command':<22}{'median ms':>12}{'peak MB':>10}")
for name, median in results.items():
    m = f"{mem[name]:.1f}" if name in mem else ""
    print(f"{name:<22}{median * 1000:>12.1f}{m:>10}")
print(f"{'krn-list':<22}{'':>12}{mem['krn-list']:>10.1f}")
g = results["grep"]
def goal(text, ok): print(f"{text:<58}{'met' if ok else 'MISSED'}")
print()
plain = results["krn-grep"] / g
fuzzy = results["krn-grep-fuzzy"] / g
speedup = results["krn-search-data"] / results["krn-search-index"]
goal(f"krn grep / grep = {plain:.2f} (goal at most 1.5)", plain <= 1.5)
goal(f"krn grep --fuzzy / grep = {fuzzy:.2f} (goal at most 3)", fuzzy <= 3)
goal(f"search through data / through index = {speedup:.1f} (goal at least 10)", speedup >= 10)
top = max(v for k, v in mem.items() if k != "krn-list")
goal(f"peak memory of a search = {top:.1f} MB (goal under 30)", top < 30)
start = results["krn-scan"]
print(f"search ratio without the process start (krn scan, {start * 1000:.1f} ms) = "
      f"{(results['krn-search-data'] - start) / max(results['krn-search-index'] - start, 1e-4):.1f}")
print(f"ripgrep / grep = {results['ripgrep'] / g:.2f}; krn grep / cat = {results['krn-grep'] / results['cat']:.2f}; "
      f"grep / cat = {g / results['cat']:.2f}")
PY
echo
echo "machine: $(nproc) CPUs, $(awk -F: '/model name/ { print $2; exit }' /proc/cpuinfo | sed 's/^ *//')," \
  "$(awk '/MemTotal/ { printf "%.1f GB", $2 / 1048576 }' /proc/meminfo)"
