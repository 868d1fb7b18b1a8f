#!/bin/sh
# The README's krn examples run as written: each line of its block that
# begins with "krn scan" is run in turn, in a folder of its own, against the
# sample collection (as KARUNO_DIR), and must end with exit code 0.
# Usage: readme_examples_test.sh KRN KARUNO_GEN README
set -eu
krn=$1
gen=$2
readme=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "README examples: $*" >&2; exit 1; }
mkdir "$work/bin" "$work/sample"
ln -s "$krn" "$work/bin/krn"
"$gen" "$work/sample" --sample >/dev/null
sed -n '/^krn scan /,/^```$/p' "$readme" | grep -v '^```' >"$work/examples"
[ "$(grep -c '' "$work/examples")" -ge 10 ] || fail "the block of krn examples is not found"
cd "$work"
while IFS= read -r line; do
  if ! PATH="$work/bin:$PATH" KARUNO_DIR="$work/sample" sh -c "$line" >"$work/out" 2>&1; then
    fail "\"$line\" failed: $(head -3 "$work/out")"
  fi
done <"$work/examples"
echo "README examples: ok"
