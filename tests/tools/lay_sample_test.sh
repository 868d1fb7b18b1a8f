#!/bin/sh
# The sample goes only into a collection without data files: a folder of
# one's own data gains nothing, an empty one gets the sample, and a memo
# file already there is kept.
# Usage: lay_sample_test.sh LAY_SAMPLE_SCRIPT GENERATOR
set -eu
lay=$1
generator=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() { echo "lay-sample test: $*" >&2; exit 1; }

mkdir "$root/own"
printf 'mine' >"$root/own/eiga0000.krn"
printf 'mine' >"$root/own/EIGA0001.KRN"
"$lay" "$generator" "$root/own/" >/dev/null
[ "$(ls "$root/own" | wc -l)" -eq 2 ] || fail "a collection with data files gained $(ls "$root/own")"

"$lay" "$generator" "$root/new/" >/dev/null
ls "$root/new" | grep -q '^EIGA0000.KRN$' || fail "an empty collection got no sample"

mkdir "$root/memo"
printf 'memo' >"$root/memo/eigamemo.krn"
"$lay" "$generator" "$root/memo" >/dev/null
[ "$(cat "$root/memo/eigamemo.krn")" = memo ] || fail "the memo file was replaced"
ls "$root/memo" | grep -qi '^EIGAMEMO.KRN$' && [ "$(ls "$root/memo" | grep -ci '^EIGAMEMO.KRN$')" -eq 1 ] ||
  fail "the memo file is there twice"
ls "$root/memo" | grep -q '^EIGA0000.KRN$' || fail "a collection with only memos got no sample"
echo "lay-sample test: ok"
