#!/bin/sh
# Installs what is missing, builds the project twice (plain, and with
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs every test in both.
# A third, lean build compiles the byte scans without SSE2 (KARUNO_SCALAR)
# and runs the suites of matching/ and search/, so that the plain loops the
# fast paths fall back on are tested too. Each fuzz target (clang, libFuzzer)
# runs for 30 seconds first. The short form of the fault sweep of krn
# (scripts/fault-sweep.py, under a minute) runs on the plain build, and
# the Debian package is built and checked (scripts/debian-check.sh).
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh --tests
# A short pass of every fuzz target (30 s each; longer runs by hand).
./scripts/fuzz.sh 30
jobs=$(nproc)
for variant in build build-sanitize; do
  # The plain build is fortified as distributions build it
  # (_FORTIFY_SOURCE), so that an unchecked result of a call such as fchown
  # is an error here, not in a packager's build; the sanitizers do not
  # work with it.
  if [ "$variant" = build-sanitize ]; then sanitize=ON; fortify=; else sanitize=OFF; fortify=-D_FORTIFY_SOURCE=2; fi
  # Line tables only (-g1): the sanitizers' reports and gdb's backtraces
  # keep their file and line, and the builds take a quarter less time than
  # with full debug information, which matters on a machine of two cores.
  cmake -S . -B "$variant" -DKARUNO_SANITIZE=$sanitize -DKARUNO_BUILD_TESTS=ON -DKARUNO_BUILD_BENCHMARKS=ON \
    -DKARUNO_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG $fortify"
  cmake --build "$variant" -j "$jobs"
  ctest --test-dir "$variant" --output-on-failure -j "$jobs"
done
python3 scripts/fault-sweep.py build --jobs "$jobs"
# The Debian package: the default build with Debian's flags, and lintian
# (about two minutes on two cores).
./scripts/debian-check.sh
cmake -S . -B build-scalar -DKARUNO_SCALAR=ON -DKARUNO_WITH_QT=OFF -DKARUNO_BUILD_TESTS=ON -DKARUNO_WERROR=ON
scalar_tests="matching/matching_tests search/search_hit_list_test search/search_condition_search_test
  search/search_whole_text_search_test"
for test in $scalar_tests; do
  cmake --build build-scalar -j "$jobs" --target "$(basename "$test")"
  (cd build-scalar/tests && KARUNO_BUILD_DIR="$PWD/.." "./$test")
done
