#!/bin/sh
# Memo fault campaigns beyond what CI runs, with their figures:
#  1. the memo store's own campaigns, ROUNDS/20 times over (a file-size
#     limit at every byte of three kinds of save; a kill at every point of
#     44 saves);
#  2. ROUNDS rounds of 2 to 4 krn processes storing 25 memos each into
#     different records of one category at the same time, counting the
#     memos that are not in the file afterwards.
# usage: scripts/memo-campaign.sh BUILD_DIR [ROUNDS]
# KRN=path runs part 2 with another krn (an older build, for comparison);
# STORE=0 leaves part 1 out. TMPDIR chooses where the collections go.
set -eu
build=$1
rounds=${2:-400}
krn=${KRN:-$build/ui/krn}
gen=$build/tools/generator/karuno-gen
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ "${STORE:-1}" != 0 ]; then
  repeats=$(( (rounds + 19) / 20 ))
  echo "memo store campaigns, $repeats times:"
  "$build/tests/collection/memo_store_test" --gtest_repeat="$repeats" \
    --gtest_filter='*AFullDiskAtEveryByte*:*AKillAtEachPoint*' |
    grep -E '^(full disk|kills)' | sort | uniq -c
fi

per=25
lost_rounds=0
lost_total=0
stored_total=0
failed_runs=0
r=1
while [ "$r" -le "$rounds" ]; do
  dir=$work/round$r
  "$gen" "$dir" --files EIGA=0-3 >/dev/null || { echo "round $r: no collection"; exit 1; }
  writers=$((2 + r % 3))
  w=0
  while [ "$w" -lt "$writers" ]; do
    (
      i=0
      while [ "$i" -lt "$per" ]; do
        k=$((i * writers + w))
        rec=$(printf '%02d%02d' $((k / 100)) $((k % 100)))
        "$krn" memo "$dir" EIGA "$rec" "w$w-$i" 2>>"$dir/errors" || echo x >>"$dir/failed"
        i=$((i + 1))
      done
    ) &
    w=$((w + 1))
  done
  wait
  lost=$(python3 - "$dir/EIGAMEMO.KRN" "$writers" "$per" <<'EOF'
import struct, sys
path, writers, per = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
data = open(path, 'rb').read() if __import__('os').path.exists(path) else b''
mapping = list(struct.unpack('<500h', data[:1000].ljust(1000, b'\xff')))
lost = 0
for w in range(writers):
    for i in range(per):
        k = i * writers + w
        f, s = divmod(k, 100)
        b = mapping[f]
        at = 1000 + 6000 * b + 60 * s
        entry = data[at:at + 60].split(b'\0')[0] if b >= 0 else b''
        lost += entry != f'w{w}-{i}'.encode()
print(lost)
EOF
)
  if [ -f "$dir/failed" ]; then
    failed_runs=$((failed_runs + $(wc -l <"$dir/failed")))
    echo "round $r: $(wc -l <"$dir/failed") krn runs failed, first: $(head -1 "$dir/errors")"
  fi
  stored_total=$((stored_total + writers * per))
  lost_total=$((lost_total + lost))
  [ "$lost" -gt 0 ] && lost_rounds=$((lost_rounds + 1))
  rm -rf "$dir"
  r=$((r + 1))
done
echo "simultaneous krn writers: $rounds rounds, $stored_total memos stored," \
  "$lost_total lost in $lost_rounds rounds, $failed_runs krn runs reported a failure"
