#!/usr/bin/env python3
"""Prints the byte-frequency table of matching/byte_frequencies.h from text.

    bench/byte_frequencies.py FILE...

Each file is read as UTF-8 (HTML tags and entities dropped), converted to
code page 932 (characters it lacks are passed over), and the bytes of the
lines that hold Japanese (double-byte characters) are counted over all
files together: lines of program code or English alone are left out, as
review notes are Japanese prose with a word of Latin letters here and there. Each byte's share becomes a rank of 0..255
on a logarithmic scale, 0 for a byte never seen and 255 for the commonest,
so that the term search can take a term's rarest byte as the one it looks
for first. Line ends count as CR LF, as in the data files.
"""
import html
import math
import re
import sys

counts = [0] * 256
for path in sys.argv[1:]:
    text = open(path, encoding="utf-8", errors="replace").read()
    if path.endswith((".html", ".htm")):
        text = re.sub(r"<script.*?</script>|<style.*?</style>", " ", text, flags=re.S)
        text = html.unescape(re.sub(r"<[^>]*>", " ", text))
    for line in text.splitlines():
        data = line.encode("cp932", errors="ignore") + b"\r\n"
        if not any(0x81 <= byte <= 0x9F or 0xE0 <= byte <= 0xFC for byte in data):
            continue
        for byte in data:
            counts[byte] += 1

total = sum(counts)
top = max(counts)
ranks = []
for c in counts:
    # log scale: every halving of the share takes off about 8 ranks
    ranks.append(0 if c == 0 else max(1, round(255 + 8 * math.log2(c / top))))
print(f"// {total} bytes from {len(sys.argv) - 1} files")
for row in range(0, 256, 16):
    print("    " + ", ".join(f"{r:3d}" for r in ranks[row:row + 16]) + ",  // 0x%02X" % row)
