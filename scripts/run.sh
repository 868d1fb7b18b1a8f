#!/bin/sh
# Installs what is missing, builds the program, lays the bundled sample
# collection beside it and starts it. The collection lives in the program's
# own folder (build/ui/); files already there (above all the memo files
# with your memos) are never replaced.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build
cmake --build build -j "$(nproc)"

program_dir=build/ui
sample=$(mktemp -d)
trap 'rm -rf "$sample"' EXIT
build/tools/generator/karuno-gen "$sample" --sample
for file in "$sample"/*; do
  [ -e "$file" ] || continue
  target="$program_dir/$(basename "$file")"
  # A file of the same name in any spelling of case counts as present.
  if ! ls "$program_dir" | grep -qixF "$(basename "$file")"; then
    cp "$file" "$target"
  fi
done

rm -rf "$sample"
trap - EXIT
exec "$program_dir/karuno"
