#!/usr/bin/env bash
# The find box's latency: from a key sent through XTEST to the result list
# on the screen, in the real program (Release) on Xvfb, over the typed word
# list bench/find_box_words.txt (206 keys), in 映画 of every benchmark size
# (sample: the bundled sample; full: 100 data files of the generator's own
# record lengths; mid: 100 files of 2 KB records, 20.6 MB; large: 100 files
# of 1 to 49 KB records, about 250 MB), plain, with あいまい検索 and with 強,
# and with ローマ字 over the romaji words of bench/find_box_romaji.txt.
# Every key's line names the rows the painted list held, and a key's time
# runs to the first paint of the list with as many rows as krn grep --query
# finds for the text typed so far (not an earlier list's paint; for
# ローマ字, the first list painted); a size whose list is empty fails,
# since the time of an empty list says nothing. Prints
# Markdown and keeps it, with every key's time, in $KARUNO_BENCH_DIR/find-box.md;
# with KARUNO_BENCH_GOALS=FILE, the goals of the largest size measured are
# added to FILE as JSON lines (bench/goals.py).
#
#   bench/find-box-latency.sh                sample, full and mid
#   bench/find-box-latency.sh --large        and large
#   KARUNO_FIND_SIZES=mid bench/find-box-latency.sh                    the sizes named
#   KARUNO_FIND_MODES=plain,strong bench/find-box-latency.sh           the searches named
#   KARUNO_BENCH_DIR=/var/tmp/karuno-bench bench/find-box-latency.sh   keep the collections
#   KARUNO_FIND_PAUSE_MS=60 bench/find-box-latency.sh                  type faster (default 120 ms)
#
# Needs what the tests need (Qt 6, Xvfb, libxcb-xtest; scripts/install-deps.sh).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${KARUNO_BENCH_UI_BUILD:-$root/build-bench-ui}
pause=${KARUNO_FIND_PAUSE_MS:-120}
work=${KARUNO_BENCH_DIR:-}
if [ -z "$work" ]; then
  work=$(mktemp -d "${TMPDIR:-/tmp}/karuno-find-bench.XXXXXX")
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"
command -v Xvfb >/dev/null || { echo "bench/find-box-latency.sh: Xvfb is missing (scripts/install-deps.sh)" >&2; exit 2; }

echo "== building karuno, karuno-gen and karuno_find_box_latency (Release) in $build" >&2
log=$work/find-box-build.log
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKARUNO_BUILD_TESTS=ON \
  -DKARUNO_WERROR=OFF >"$log" 2>&1 || { cat "$log"; exit 1; }
cmake --build "$build" --target karuno krn karuno-gen karuno_find_box_latency -j"${JOBS:-8}" >>"$log" 2>&1 \
  || { cat "$log"; exit 1; }

sizes=sample,full,mid
case "${1:-}" in
  --large) sizes=sample,full,mid,large ;;
  "") ;;
  *) echo "usage: bench/find-box-latency.sh [--large]" >&2; exit 2 ;;
esac
sizes=${KARUNO_FIND_SIZES:-$sizes}
gen=$build/tools/generator/karuno-gen

# 映画 alone at each size; bench/run.sh's six-category collection of the
# same size in the same folder serves as well.
collection_of() {  # SIZE: prints the folder
  local size=$1 dir=$work/find-$1
  if [ "$size" != sample ] && [ -e "$work/$size/EIGA0099.KRN" ]; then echo "$work/$size"; return; fi
  if [ ! -e "$dir/EIGA0000.KRN" ]; then
    rm -rf "$dir"; mkdir -p "$dir"
    local only="--files MUS_= --files BOOK= --files TAMB= --files COOK= --files ZATU="
    case $size in
      sample) "$gen" "$dir" --sample >/dev/null ;;
      full) "$gen" "$dir" --seed 2024 --files EIGA=0-99 $only >/dev/null ;;
      mid) "$gen" "$dir" --seed 2024 --record-bytes 2000 --files EIGA=0-99 $only >/dev/null ;;
      large) "$gen" "$dir" --seed 2024 --record-bytes 1000-49000 --files EIGA=0-99 $only >/dev/null ;;
      *) echo "bench/find-box-latency.sh: no size $size (sample, full, mid, large)" >&2; exit 2 ;;
    esac
  fi
  echo "$dir"
}

out=$work/find-box.md
{
  echo "### Find box: key to painted list"
  echo
  echo "映画 of each size; $(grep -c . "$root/bench/find_box_words.txt") words typed key by key through XTEST on Xvfb," \
    "$pause ms between keys; Release build; load $(cut -d' ' -f1-3 /proc/loadavg) at the start." \
    "*rows* is the category's list before typing, *rows typed* the median and largest row count of the lists timed;" \
    "ローマ字's goal is ≤ 50 ms at the 95th percentile."
  echo
  echo "| size | MB | search | keys | rows | rows typed | median ms (goal ≤ 16) | 95th percentile ms (goal ≤ 33) | largest ms | program's peak MB |"
  echo "|---|---:|---|---:|---:|---|---:|---:|---:|---:|"
} >"$out"
status=0
IFS=, read -ra chosen <<<"$sizes"
for size in "${chosen[@]}"; do
  dir=$(collection_of "$size")
  mb=$(stat -Lc %s "$dir"/EIGA*.KRN | awk '{ s += $1 } END { printf "%.1f", s / 1e6 }')
  IFS=, read -ra modes <<<"${KARUNO_FIND_MODES:-plain,fuzzy,strong,romaji}"
  for mode in "${modes[@]}"; do
    words=$root/bench/find_box_words.txt
    [ "$mode" = romaji ] && words=$root/bench/find_box_romaji.txt
    echo "== typing the word list ($size, $mode)" >&2
    keys=$work/find-box-$size-$mode.tsv
    # The rows each key's list must hold: krn grep --query of the text
    # typed so far, as the find box reads it.
    rows=$work/find-box-$size-$mode.rows
    flag=""
    [ "$mode" = fuzzy ] && flag=--fuzzy
    [ "$mode" = strong ] && flag=--fuzzy=strong
    # Counted four at a time (they are not timed); romaji has none: krn's
    # romaji words are not the box's query, and the first list painted counts.
    : >"$rows"
    [ "$mode" = romaji ] || python3 - "$words" "$build/ui/krn" "$dir" $flag >"$rows" <<'PY'
import concurrent.futures, subprocess, sys
words, krn, folder, flags = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
typed = [word[:k] for word in open(words, encoding="utf-8").read().split("\n") for k in range(1, len(word) + 1)]

def count(text):
    done = subprocess.run([krn, "grep", folder, "EIGA", "--query", text, "--count"] + flags,
                          capture_output=True, text=True)
    found = done.stdout.strip()
    return found if found.isdigit() else "-1"  # -1: krn takes no such query; the first list painted counts

with concurrent.futures.ThreadPoolExecutor(4) as pool:
    for found in pool.map(count, typed):
        print(found)
PY
    "$build/tests/ui/karuno_find_box_latency" "$build/ui/karuno" "$dir" "$words" "$pause" \
      "$mode" "$rows" >"$keys" 2>"$work/find-box-$size-$mode.err" || status=1
    summary=$(tail -n 1 "$keys")
    [ -s "$work/find-box-$size-$mode.err" ] && summary="$summary $(tail -n 1 "$work/find-box-$size-$mode.err")"
    largest_size=false
    [ "$size" = "${chosen[-1]}" ] && largest_size=true
    python3 - "$size" "$mb" "$mode" "$summary" "$largest_size" "${KARUNO_BENCH_GOALS:-}" "$root/bench" >>"$out" <<'PY'
import re, sys
size, mb, mode, line, largest_size, goals, bench = sys.argv[1:8]
sys.path.insert(0, bench)
import measure
name = {"plain": "plain", "fuzzy": "あいまい検索", "strong": "強", "romaji": "ローマ字"}[mode]
m = re.search(r"keys (\d+), without a painted list (\d+); median ([\d.]+) ms, 95th percentile ([\d.]+) ms, "
              r"largest ([\d.]+) ms; rows of the category (-?\d+), of the lists median (-?[\d.]+), largest (-?[\d.]+)"
              r"(?:; program's peak (-?[\d.]+) MB)?", line)
# The goals: key to painted list on the largest category, and ローマ字's
# 95th percentile; the program's memory.
limits = [("median", 16), ("95th percentile", 33)] if mode != "romaji" else [("95th percentile", 50)]
subject = "romaji" if mode == "romaji" else "find box"
if not m:
    print(f"| {size} | {mb} | {name} | failed: {line} | | | | | | |")
    if goals and largest_size == "true":
        for what, limit in limits:
            measure.add_goal(goals, subject, f"{size} 映画: find box {name}, {what} ≤ {limit} ms a key",
                             f"failed: {line}", None, limit, state="**failed**")
else:
    keys, missing, median, p95, largest, rows, typed, most, peak = m.groups()
    ok = missing == "0" and int(rows) > 0 and float(most) > 0
    # ローマ字's goal is its 95th percentile alone, at 50 ms.
    med = f"{median} {'met' if ok and float(median) <= 16 else '**missed**'}" if mode != "romaji" else median
    pct = f"{p95} {'met' if ok and float(p95) <= (33 if mode != 'romaji' else 50) else '**missed**'}"
    extra = f" ({missing} without a list)" if missing != "0" else ""
    print(f"| {size} | {mb} | {name} | {keys}{extra} | {rows} | {typed}, {most} | {med} | {pct} | {largest} "
          f"| {peak or ''} |")
    if goals and largest_size == "true":
        figures = {"median": float(median), "95th percentile": float(p95)}
        for what, limit in limits:
            measure.add_goal(goals, subject, f"{size} 映画 ({mb} MB): find box {name}, {what} ≤ {limit} ms a key",
                             f"{figures[what]} ms over {keys} keys, lists of {typed} rows (median), {rows} before typing"
                             + extra, figures[what], limit, state=None if ok else "**missed** (a key without its list)")
        if peak:
            measure.add_goal(goals, "memory", f"{size}: the program ≤ 60 MB peak (find box, {name})",
                             f"{peak} MB", float(peak), 60)
PY
  done
done
cat "$out"
exit $status
