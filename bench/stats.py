#!/usr/bin/env python3
"""Times krn stats against one scan of the same category, in interleaved
rounds on the collections bench/run.sh made (bench/measure.py's rounds,
ratios and verdicts): the largest category of each size counted by year,
decade, genre word, rating and a field line split into names. The goal:
each at most 2 × one scan, `krn grep CATEGORY ロック -c` without the
candidate cache (krn stats reads every record too, and keeps no cache).

Every table's record count (its caption's "N件中") is printed and checked
against `krn scan`'s count of the category, and the scan's hits are
printed beside it.
"""
import io
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import measure  # noqa: E402
from romaji import parse  # noqa: E402  (the same arguments)

KEYS = ["year", "decade", "genre", "rating"]
# A field line holding names, where the category has one.
FIELDS = {"EIGA": "監督", "BOOK": "著者", "TAMB": "場所"}
GOAL = 2.0


def largest_category(directory):
    def size(category):
        return sum(os.path.getsize(f) for f in measure.category_files(directory, category))
    return max(measure.CATEGORIES, key=lambda c: (size(c), -measure.CATEGORIES.index(c)))


def records_of(args, directory, category):
    """The category's record count as krn scan gives it ("映　画 (N件)")."""
    done = subprocess.run([args.krn, "scan", directory], capture_output=True)
    lines = done.stdout.decode("utf-8", errors="replace").splitlines()
    index = measure.CATEGORIES.index(category)
    found = re.search(r"\((\d+)件\)", lines[index]) if index < len(lines) else None
    return int(found.group(1)) if found else None


def table(args, size, out):
    directory = os.path.join(args.work, size)
    category = largest_category(directory)
    env = measure.krn_env(args, False, size)
    scan = measure.Command("scan", [args.krn, "grep", directory, category, "ロック", "-c"], env)
    keys = KEYS + ([FIELDS[category]] if category in FIELDS else [])
    # A category without a year field (料理, 雑記) is counted by the others.
    no_year = subprocess.run([args.krn, "stats", directory, category, "--by", "year"], capture_output=True)
    if no_year.returncode != 0:
        keys = [k for k in keys if k not in ("year", "decade")]
    counts = [measure.Command(key, [args.krn, "stats", directory, category, "--by", key], env) for key in keys]
    measure.run_rounds([scan] + counts, args.rounds)

    records = records_of(args, directory, category)
    out.write(f"\n### Statistics, {size}: `krn stats {category} --by KEY` / one scan "
              f"(`krn grep {category} ロック -c`, {measure.count_of(scan)} hits, {measure.spread(scan)} ms), "
              f"{records} records\n\n")
    out.write("| --by | records counted | ms | / the scan | |\n|---|---|---|---|---|\n")
    for command in counts:
        head = command.output.decode("utf-8", errors="replace").split("\n", 1)[0]
        found = re.search(r"\((\d+)件中\)", head)
        counted = int(found.group(1)) if found else None
        held = measure.CHECKS.expect(counted is not None and counted == records,
                                     f"{size} stats {category} --by {command.name}: {counted} records, "
                                     f"krn scan {records}")
        shown = f"{counted}" if held else f"**{counted}**"
        r = measure.ratio(command, scan)
        out.write(f"| {command.name} | {shown} | {measure.spread(command)} | {measure.fmt(r)} | "
                  f"{measure.verdict(r[0], GOAL)} |\n")
        if args.goals:
            measure.add_goal(args.goals, "stats", f"{size}: `krn stats {category} --by {command.name}` ≤ {GOAL} × "
                             "one scan", measure.fmt(r), r[0], GOAL)


def main():
    args = parse()
    out = io.StringIO()
    for size in args.sizes.split(","):
        if size:
            table(args, size, out)
    sys.stdout.write(out.getvalue())
    with open(args.out, "a") as file:
        file.write(out.getvalue())
    if args.goals:
        measure.add_goal(args.goals, "counts", "every record count of krn stats is krn scan's",
                         measure.CHECKS.summary(), len(measure.CHECKS.failed), 0)


if __name__ == "__main__":
    main()
