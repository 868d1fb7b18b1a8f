#!/usr/bin/env python3
"""Writes the largest collection the format allows: 100 data files in every
category, 100 records each, records of 1 to 49 KB (their sizes spread
evenly), every offset table intact. Usage: make-largest-collection.py DIR"""
import os
import sys

PREFIXES = ["EIGA", "MUS_", "BOOK", "TAMB", "COOK", "ZATU"]
FIELD_COUNTS = [13, 5, 9, 9, 3, 3]
YEAR_FIELDS = [6, 3, 6, None, None, None]
COMMENT_LINE = ("記録の本文。全角の文字とｶﾀｶﾅ、ASCII text 0123456789. ").encode("cp932")


def record(category, file_number, slot):
    fields = []
    for line in range(FIELD_COUNTS[category]):
        if line == YEAR_FIELDS[category]:
            fields.append(str(1950 + (file_number * 7 + slot) % 60).encode())
        else:
            fields.append(("項目%d 番号%02d%02d" % (line, file_number, slot)).encode("cp932"))
    head = b"".join(f + b"\r\n" for f in fields)
    size = 1000 + ((file_number * 100 + slot) * 7919) % 48001  # 1000 .. 49000 bytes
    body = bytearray()
    while len(head) + len(body) + len(COMMENT_LINE) + 2 + 5 < size:
        body += COMMENT_LINE + b"\r\n"
    return head + bytes(body) + b"---\r\n"


def data_file(category, file_number):
    records = [record(category, file_number, slot) for slot in range(100)]
    table = bytearray()
    position = 800
    for text in records:
        table += ("%8d" % (position + 1)).encode()
        position += len(text)
    return bytes(table) + b"".join(records)


def main():
    directory = sys.argv[1]
    os.makedirs(directory, exist_ok=True)
    for category, prefix in enumerate(PREFIXES):
        for file_number in range(100):
            with open(os.path.join(directory, "%s%04d.KRN" % (prefix, file_number)), "wb") as out:
                out.write(data_file(category, file_number))


if __name__ == "__main__":
    main()
