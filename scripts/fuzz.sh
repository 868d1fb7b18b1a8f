#!/bin/sh
# Builds the fuzz targets with clang (build-fuzz/) and runs each for the
# given number of seconds on a copy of its seed corpus (tests/fuzz/corpus/),
# so that the inputs a run finds stay out of the repository.
#   scripts/fuzz.sh SECONDS [TARGET...]   (targets: data_file memo_file
#                                          index_search matching machine_rows
#                                          import_csv;
#                                          default all)
# A crash, a broken invariant, a hang (20 s for one input) or more than
# 2 GB of memory fails the run; its input is kept in build-fuzz/findings/.
set -eu
cd "$(dirname "$0")/.."
seconds=${1:?usage: scripts/fuzz.sh SECONDS [TARGET...]}
shift
targets=${*:-data_file memo_file index_search matching machine_rows import_csv}
jobs=$(nproc)
[ "$jobs" -gt 6 ] && jobs=6

# The fuzz targets live beside the tests and use their support library.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DKARUNO_FUZZ=ON -DKARUNO_BUILD_TESTS=ON -DKARUNO_WITH_QT=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j "$jobs" --target karuno_fuzzers

# The targets write their scratch files often: memory is faster than disk.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then TMPDIR=/dev/shm; export TMPDIR; fi
mkdir -p build-fuzz/findings
status=0
for target in $targets; do
  case $target in
    data_file|index_search) max_len=65536 ;;
    memo_file) max_len=16384 ;;
    *) max_len=2048 ;;
  esac
  work=$(mktemp -d)
  log=build-fuzz/findings/$target.log
  if build-fuzz/tests/fuzz/${target}_fuzzer "$work" "tests/fuzz/corpus/$target" \
       -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=$max_len \
       -print_final_stats=1 -artifact_prefix="build-fuzz/findings/$target-" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    peak=$(sed -n 's/^stat::peak_rss_mb: *//p' "$log")
    echo "fuzz $target: $runs inputs in $seconds s, corpus $(ls "$work" | wc -l) inputs, peak $peak MB: no fault"
  else
    echo "fuzz $target: FAULT (see $log and build-fuzz/findings/)"
    tail -40 "$log"
    status=1
  fi
  rm -rf "$work"
done
exit $status
