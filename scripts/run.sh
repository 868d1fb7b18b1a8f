#!/bin/sh
# Installs what a build needs, builds the program and krn (no tests, and
# compiler warnings stay warnings), lays the bundled sample collection into
# the collection the program will open when that holds no data file yet,
# and starts the program.
#
# Both programs are built into build/ui/; they find their collection by one
# rule (see docs/install.md), and krn -v names it. A collection that holds
# data files is never touched; in one without, files already there (memo
# files with your memos) are never replaced. With no collection anywhere
# the sample is laid into build/ui/.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
[ -f build/CMakeCache.txt ] || cmake -S . -B build -DKARUNO_BUILD_TESTS=OFF -DKARUNO_WERROR=OFF
cmake --build build -j "$(nproc)" --target karuno krn karuno-gen

program_dir=build/ui
# A collection that exists is the one shown; where there is none yet, the
# sample goes beside the programs, not into your data folder, and the
# programs find it there by its data files.
taken=$("$program_dir/krn" -v scan 2>&1 >/dev/null | grep '^krn: collection ' || true)
case $taken in
  *"for a new collection)"|"") collection=$program_dir/ ;;
  *) collection=$(echo "$taken" | sed 's/^krn: collection \(.*\) (.*)$/\1/') ;;
esac
./scripts/lay-sample.sh build/tools/generator/karuno-gen "$collection"
exec "$program_dir/karuno"
