#!/usr/bin/env bash
# The find box's latency: from a key sent through XTEST to the result list
# on the screen, in the real program (Release) on Xvfb, over the typed word
# list bench/find_box_words.txt (206 keys) on the benchmark collection
# (映画, 100 data files of 2 KB records, 20.6 MB), once plain and once with
# あいまい検索. Prints Markdown and keeps it, with every key's time, in
# $KARUNO_BENCH_DIR/find-box.md.
#
#   bench/find-box-latency.sh
#   KARUNO_BENCH_DIR=/var/tmp/karuno-bench bench/find-box-latency.sh   keep the collection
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
cmake --build "$build" --target karuno karuno-gen karuno_find_box_latency -j"${JOBS:-$(nproc)}" >>"$log" 2>&1 \
  || { cat "$log"; exit 1; }

# The same collection as bench/run.sh's searching one.
big=$work/big
if [ ! -e "$big/EIGA0099.KRN" ]; then
  rm -rf "$big"; mkdir -p "$big"
  "$build/tools/generator/karuno-gen" "$big" --seed 2024 --record-bytes 2000 --files EIGA=0-99 --files MUS_= \
    --files BOOK= --files TAMB= --files COOK= --files ZATU= >/dev/null
fi

out=$work/find-box.md
{
  echo "### Find box: key to painted list"
  echo
  echo "映画, 100 data files, $(du -sm "$big" | cut -f1) MB; $(grep -c . "$root/bench/find_box_words.txt") words typed key by key through XTEST on Xvfb, $pause ms between keys; Release build."
  echo
  echo "| search | keys | median ms | 95th percentile ms (goal ≤ 50) | largest ms |"
  echo "|---|---:|---:|---|---:|"
} >"$out"
status=0
for mode in plain fuzzy; do
  echo "== typing the word list ($mode)" >&2
  keys=$work/find-box-$mode.tsv
  "$build/tests/ui/karuno_find_box_latency" "$build/ui/karuno" "$big" "$root/bench/find_box_words.txt" "$pause" \
    "$mode" >"$keys" 2>"$work/find-box-$mode.err" || status=1
  summary=$(tail -n 1 "$keys")
  python3 - "$mode" "$summary" >>"$out" <<'PY'
import re, sys
mode, line = sys.argv[1], sys.argv[2]
m = re.search(r"keys (\d+), without a painted list (\d+); median ([\d.]+) ms, 95th percentile ([\d.]+) ms, largest ([\d.]+) ms", line)
if not m:
    print(f"| {mode} | failed: {line} | | | |")
else:
    keys, missing, median, p95, largest = m.groups()
    goal = "met" if float(p95) <= 50 and missing == "0" else "**missed**"
    name = "plain" if mode == "plain" else "あいまい検索"
    extra = f" ({missing} without a list)" if missing != "0" else ""
    print(f"| {name} | {keys}{extra} | {median} | {p95} {goal} | {largest} |")
PY
done
cat "$out"
exit $status
