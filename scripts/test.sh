#!/bin/sh
# Installs what is missing, builds the project twice (plain, and with
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs every test in both.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
jobs=$(nproc)
for variant in build build-sanitize; do
  if [ "$variant" = build-sanitize ]; then sanitize=ON; else sanitize=OFF; fi
  cmake -S . -B "$variant" -DKARUNO_SANITIZE=$sanitize
  cmake --build "$variant" -j "$jobs"
  ctest --test-dir "$variant" --output-on-failure -j "$jobs"
done
