#!/usr/bin/env python3
"""Times krn grep --romaji against the plain search for the romaji's most
frequent word, in interleaved rounds on the collections bench/run.sh made
(bench/measure.py's rounds, ratios and verdicts), at each fold level:
plain, --fuzzy and --fuzzy=strong, for every category. The goal: a romaji
term costs at most 1.5 × the plain search for its most frequent word.

krn runs as it runs for a user: the warming round keeps each romaji's
words in the cache (search/romaji_cache.h), so the rounds read no
dictionary; the floor table gives the cost of reading it.

Which of a romaji's readings is its most frequent is counted first with
krn grep -c over the readings named below (the dictionary gives these and
more; the others stand in none of the generated records). Every romaji
count is printed beside its word's and checked: the romaji's hits hold the
word's, so its count is never smaller.
"""
import argparse
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import measure  # noqa: E402

# A romaji and readings of it that the generated collections hold.
ROMAJI = {
    "rokku": ["ロック", "ろっく", "六区"],
    "kurosawa": ["黒澤", "黒沢", "クロサワ", "くろさわ"],
    "tokyo": ["東京", "とうきょう", "トーキョー"],
}
LEVELS = {"plain": [], "fuzzy": ["--fuzzy"], "strong": ["--fuzzy=strong"]}
GOAL = 1.5


def parse():
    p = argparse.ArgumentParser()
    p.add_argument("--krn", required=True)
    p.add_argument("--work", required=True)
    p.add_argument("--sizes", default="full,mid")
    p.add_argument("--rounds", type=int, default=11)
    p.add_argument("--out", required=True)
    p.add_argument("--goals", help="file the goals are added to as JSON lines (bench/goals.py)")
    return p.parse_args()


def count(args, env, argv):
    done = subprocess.run([args.krn] + argv, capture_output=True, env=dict(os.environ, **env))
    text = done.stdout.decode().strip()
    return int(text) if text.isdigit() else 0


def table(args, size, out):
    directory = os.path.join(args.work, size)
    env = measure.krn_env(args, True, size)
    rows = []
    for category in measure.CATEGORIES:
        for romaji, readings in ROMAJI.items():
            for level, flags in LEVELS.items():
                counted = {w: count(args, env, ["grep", directory, category, w, "-c"] + flags) for w in readings}
                word = max(readings, key=lambda w: (counted[w], -readings.index(w)))
                if counted[word] == 0:
                    continue  # no reading stands in this category
                plain = measure.Command("word", [args.krn, "grep", directory, category, word, "-c"] + flags, env)
                asked = measure.Command("romaji", [args.krn, "grep", directory, category, romaji, "--romaji", "-c"]
                                        + flags, env)
                rows.append({"category": category, "romaji": romaji, "word": word, "level": level,
                             "word count": counted[word], "commands": (plain, asked)})
    measure.run_rounds([c for row in rows for c in row["commands"]], args.rounds)

    out.write(f"\n### Romaji, {size}: `krn grep --romaji` / the plain search for its most frequent reading\n\n")
    out.write("| category | romaji | reading | level | reading hits | romaji hits | reading ms | romaji ms | ratio |\n")
    out.write("|---|---|---|---|---|---|---|---|---|\n")
    worst = {}
    for row in rows:
        plain, asked = row["commands"]
        found = measure.count_of(asked)
        held = found is not None and found >= row["word count"]
        measure.CHECKS.expect(held, f"{size} {row['category']} {row['romaji']} {row['level']}: {found} romaji hits, "
                                    f"{row['word count']} of {row['word']}")
        hits = f"{found}" if held else f"**{found}**"
        r = measure.ratio(asked, plain)
        out.write(f"| {measure.NAMES[row['category']]} | {row['romaji']} | {row['word']} | {row['level']} | "
                  f"{row['word count']} | {hits} | {measure.spread(plain)} | {measure.spread(asked)} | "
                  f"{measure.fmt(r)} |\n")
        key = row["level"]
        if key not in worst or r[0] > worst[key][0]:
            worst[key] = (r[0], row)
    out.write("\n| goal | figure | |\n|---|---|---|\n")
    for level, (value, row) in worst.items():
        figure = f"worst {value:.2f} ({row['romaji']}, {measure.NAMES[row['category']]})"
        out.write(f"| {size}, {level}: a romaji term ≤ {GOAL} × its most frequent reading | {figure} "
                  f"| {measure.verdict(value, GOAL)} |\n")
        if args.goals:
            measure.add_goal(args.goals, "romaji", f"{size}: `krn grep --romaji` ≤ {GOAL} × its most frequent reading "
                             f"({level})", figure, value, GOAL)


def floor(args, out):
    """What reading the dictionary adds to a process: the same search on
    the one-file collection without --romaji, with it and its words cached
    (the warming round wrote them), and with caches off (KARUNO_NO_CACHE=1:
    the dictionary read every time)."""
    small = os.path.join(args.work, "small")
    cached = measure.krn_env(args, True, "small")
    plain = measure.Command("word", [args.krn, "grep", small, "MUS_", "ロック", "-c"], cached)
    asked = measure.Command("romaji", [args.krn, "grep", small, "MUS_", "rokku", "--romaji", "-c"], cached)
    cold = measure.Command("romaji", [args.krn, "grep", small, "MUS_", "rokku", "--romaji", "-c"],
                           measure.krn_env(args, False, "small"))
    measure.run_rounds([plain, asked, cold], args.rounds)
    out.write(f"\n### Romaji: the process floor (one data file a category)\n\n"
              f"| command | ms | / plain |\n|---|---|---|\n"
              f"| `krn grep MUS_ ロック -c` | {measure.spread(plain)} | |\n"
              f"| `krn grep MUS_ rokku --romaji -c`, its words cached | {measure.spread(asked)} | "
              f"{measure.fmt(measure.ratio(asked, plain))} |\n"
              f"| the same with `KARUNO_NO_CACHE=1` (the dictionary read) | {measure.spread(cold)} | "
              f"{measure.fmt(measure.ratio(cold, plain))} |\n")


def main():
    args = parse()
    with open(args.out, "a") as file:
        class Both:
            def write(self, text):
                file.write(text)
                sys.stdout.write(text)

        out = Both()
        floor(args, out)
        for size in args.sizes.split(","):
            table(args, size, out)
        sys.stdout.flush()
    if args.goals:
        failed = measure.CHECKS.failed
        measure.add_goal(args.goals, "counts", "every romaji count holds its reading's",
                         measure.CHECKS.summary(), len(failed), 0)


if __name__ == "__main__":
    main()
