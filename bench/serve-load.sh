#!/bin/sh
# krn serve under load: 32 clients at once (wrk, Debian's package) asking
# for pages of the largest category of the full-size collection
# (karuno-gen --seed 2024, data files 0 to 99 of every category, as
# bench/run.sh makes it), on a loopback port only. Prints one Markdown row
# a page: requests, the latency's 50th, 95th and 99th percentiles as the
# clients saw them (the server's time plus loopback), and the server's
# peak memory. Before the load each page's rows are checked against krn
# grep, and every answer must be 200.
#   bench/serve-load.sh [SECONDS]          (default 10 a page)
# KARUNO_BENCH_DIR keeps the collection between runs, as for bench/run.sh.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-10}
build=${KARUNO_BENCH_BUILD:-$root/build-bench}
work=${KARUNO_BENCH_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/karuno-serve-load-XXXXXX")}
mkdir -p "$work"
for tool in wrk curl cmake; do
  command -v "$tool" >/dev/null || { echo "bench/serve-load.sh: $tool is missing (scripts/install-deps.sh --tests)" >&2; exit 2; }
done

echo "== building krn and karuno-gen (Release) in $build" >&2
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKARUNO_WITH_QT=OFF \
  -DCMAKE_CXX_FLAGS="-Wno-error=restrict" >"$work/serve-build.log" 2>&1 || { cat "$work/serve-build.log"; exit 1; }
cmake --build "$build" --target krn karuno-gen -j"$(nproc)" >>"$work/serve-build.log" 2>&1 ||
  { cat "$work/serve-build.log"; exit 1; }
krn=$build/ui/krn
dir=$work/full
if ! ls "$dir"/EIGA0099.KRN >/dev/null 2>&1; then
  every=""
  for c in EIGA MUS_ BOOK TAMB COOK ZATU; do every="$every --files $c=0-99"; done
  # shellcheck disable=SC2086
  "$build/tools/generator/karuno-gen" "$dir" --seed 2024 $every >/dev/null
fi

# The largest category by the bytes of its data files.
largest=$(for c in EIGA MUS_ BOOK TAMB COOK ZATU; do
  printf '%s %s\n' "$(cat "$dir/$c"[0-9][0-9][0-9][0-9].KRN | wc -c)" "$c"; done | sort -n | tail -1)
category=${largest#* }
echo "== the largest category: $category, $((${largest% *} / 1024)) KB" >&2

cache=$work/cache-serve
mkdir -p "$cache"
out=$work/serve.out
rm -f "$out"
XDG_CACHE_HOME=$cache "$krn" serve "$dir" --listen 127.0.0.1:0 >"$out" 2>"$work/serve.err" &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
while [ ! -s "$out" ]; do
  kill -0 "$server" 2>/dev/null || { cat "$work/serve.err"; exit 1; }
  sleep 0.05
done
base=$(head -1 "$out" | sed 's|/$||')

rock='%E3%83%AD%E3%83%83%E3%82%AF'  # ロック
hits=$(XDG_CACHE_HOME=$cache "$krn" grep "$dir" "$category" ロック --query --fuzzy -c)
first=$(XDG_CACHE_HOME=$cache "$krn" grep "$dir" "$category" ロック --query --fuzzy --format jsonl | head -1 |
  sed 's/.*"serial":"\([0-9]*\)".*/\1/')
script=$work/p95.lua
cat >"$script" <<'LUA'
done = function(summary, latency, requests)
  local e = summary.errors
  io.write(string.format("wrk-summary %d %d %d %d %d\n", summary.requests,
    e.connect + e.read + e.write + e.status + e.timeout,
    latency:percentile(50), latency:percentile(95), latency:percentile(99)))
end
LUA

load_before=$(cut -d' ' -f1 /proc/loadavg)
echo "| page | rows checked | requests | p50 | p95 | p99 | server peak memory |"
echo "|---|---|---|---|---|---|---|"
# One page: its rows checked, then the load.
page() {
  name=$1 path=$2 rows=$3 clients=${4:-32}
  body=$(curl -s -f "$base$path")
  shown=$(printf '%s' "$body" | grep -o 'data-serial="[0-9]*"' | wc -l)
  if [ "$rows" -ge 0 ] && [ "$shown" -ne "$rows" ]; then
    echo "bench/serve-load.sh: $name shows $shown rows, krn grep gives $rows" >&2; exit 1
  fi
  summary=$(wrk -t"$((clients < 4 ? clients : 4))" -c"$clients" -d"${seconds}s" -s "$script" "$base$path" |
    grep '^wrk-summary')
  set -- $summary
  [ "$3" -eq 0 ] || { echo "bench/serve-load.sh: $3 requests of $name failed" >&2; exit 1; }
  [ "$2" -gt 0 ] || { echo "bench/serve-load.sh: no request of $name was answered" >&2; exit 1; }
  peak=$(awk '/VmHWM/ {print int($2 / 1024)}' "/proc/$server/status")
  printf '| %s | %s | %s | %.1f ms | %.1f ms | %.1f ms | %s MB |\n' "$name" "$shown" "$2" \
    "$(echo "$4" | awk '{print $1 / 1000}')" "$(echo "$5" | awk '{print $1 / 1000}')" \
    "$(echo "$6" | awk '{print $1 / 1000}')" "$peak"
}
rows=$((hits < 50 ? hits : 50))
page "results: ロック in $category, あいまい検索, first 50 of $hits" "/c/$category?q=$rock&fold=fuzzy" "$rows"
page "the same, 1 client: the server's time without the others" "/c/$category?q=$rock&fold=fuzzy" "$rows" 1
page "the list: $category newest first, first 50" "/c/$category" 50
page "a record with its marks ($category $first)" "/r/$category/$first?q=$rock&fold=fuzzy" -1
page "the title page with ロック's counts" "/?q=$rock&fold=fuzzy" -1

echo
echo "$(nproc) CPUs, load average $load_before before the load and $(cut -d' ' -f1 /proc/loadavg) after; wrk -t4 -c32 -d${seconds}s a page (one row -c1)"
kill -TERM "$server"
wait "$server" || { echo "bench/serve-load.sh: krn serve did not end cleanly on SIGTERM" >&2; exit 1; }
trap - EXIT
