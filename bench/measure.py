#!/usr/bin/env python3
"""Times krn against GNU grep, ripgrep and a plain read loop in interleaved
rounds on the six-category collections that bench/run.sh generates, and
prints the medians, ranges and ratios as Markdown, each goal with its figure
and whether it is met.

Every round runs every command once, in an order that moves on by one
command from round to round, after one round that warms the page cache and
is not counted, so that a machine that gets busier or quieter during the run
weighs on all commands alike. Ratios are taken within each round (krn and
grep of the same round); their median and range over the rounds are given.
Every command writes to a pipe that this script reads and throws away.
"""
import argparse
import collections
import glob
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

CATEGORIES = ["EIGA", "MUS_", "BOOK", "TAMB", "COOK", "ZATU"]
NAMES = {"EIGA": "映画", "MUS_": "音楽", "BOOK": "本", "TAMB": "探訪", "COOK": "料理", "ZATU": "雑記"}
# The word classes, in the order of the tables; three are chosen from each
# category's own text (choose_words), the others are the same everywhere.
CLASSES = ["frequent katakana", "ロック", "rare kanji", "River", "ZQXW", "鰐", "in nearly every record"]
FIXED = {"ロック": "ロック", "River": "River", "ZQXW": "ZQXW", "鰐": "鰐"}


def parse():
    p = argparse.ArgumentParser()
    p.add_argument("--krn", required=True)
    p.add_argument("--read-loop", required=True)
    p.add_argument("--condition-ways", required=True)
    p.add_argument("--whole-text-rounds", required=True)
    p.add_argument("--work", required=True, help="folder of the collections: full/, mid/, large/, small/")
    p.add_argument("--sizes", default="full,mid,large")
    p.add_argument("--rounds", type=int, default=11)
    p.add_argument("--out", required=True)
    p.add_argument("--goals", required=True, help="file the goals are added to as JSON lines (bench/goals.py)")
    return p.parse_args()


# ---------------------------------------------------------------- running

class Command:
    def __init__(self, name, argv, env=None):
        self.name, self.argv, self.env = name, argv, env or {}
        self.times = []
        self.output = b""
        self.lines = 0


def run_once(command):
    """Seconds the command takes with its output read from a pipe."""
    env = dict(os.environ, **command.env)
    start = time.perf_counter()
    process = subprocess.Popen(command.argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    head = process.stdout.read(4096)
    lines = head.count(b"\n")
    while chunk := process.stdout.read(1 << 20):
        lines += chunk.count(b"\n")
    process.wait()
    took = time.perf_counter() - start
    command.output, command.lines = head, lines
    return took


def run_rounds(commands, rounds):
    for command in commands:  # warms the page cache (and builds krn's cache): not counted
        run_once(command)
    for r in range(rounds):
        shift = r % len(commands)
        for command in commands[shift:] + commands[:shift]:
            command.times.append(run_once(command))


def median_ms(command):
    return statistics.median(command.times) * 1000


def spread(command):
    return f"{median_ms(command):.1f} ({min(command.times) * 1000:.1f}–{max(command.times) * 1000:.1f})"


def ratio(a, b):
    """Median, least and largest over the rounds of a's time over b's."""
    values = [x / y for x, y in zip(a.times, b.times)]
    return statistics.median(values), min(values), max(values)


def fmt(r):
    return f"{r[0]:.2f} ({r[1]:.2f}–{r[2]:.2f})"


def verdict(value, goal, at_most=True):
    """Met or missed, and by how much: the figure over the goal for a limit,
    the goal over the figure for a least."""
    met = value <= goal if at_most else value >= goal
    if value <= 0 or goal <= 0:
        return "met" if met else "**missed**"
    by = value / goal if at_most else goal / value
    return f"met ({by:.2f} of the limit)" if met and at_most else (
        f"met ({1 / by:.2f} × the least)" if met else f"**missed** by {by:.2f} ×")


def count_of(command):
    text = command.output.decode(errors="replace").strip()
    return int(text) if text.isdigit() else None


def counts_of(command):
    """The per-category counts of krn's listing form, `映　画 ( 339件)` a line
    (krn scan, krn grep ALL --count)."""
    return [int(n) for n in re.findall(r"\(\s*(\d+)件\)", command.output.decode(errors="replace"))]


# ---------------------------------------------------------------- checks and goals

class Checks:
    """Every count a benchmark worked on is checked against what it must
    be (the same hits with the cache and without, a fold level's hits
    holding the plainer level's, ...); a difference is printed in bold where
    it is found and counted for the goals table."""

    def __init__(self):
        self.made, self.failed = 0, []

    def summary(self):
        """The figure of the goals table: how many checked, the first that differ."""
        text = f"{self.made} counts checked, {len(self.failed)} differ"
        if self.failed:
            text += ": " + "; ".join(f[:120] for f in self.failed[:2]) + ("; …" if len(self.failed) > 2 else "")
        return text

    def expect(self, ok, what):
        self.made += 1
        if not ok:
            self.failed.append(what)
            print(f"\n**count check failed: {what}**\n")
        return ok


CHECKS = Checks()


def add_goal(path, subject, goal, figure, value, limit, at_most=True, state=None):
    """One goal of the run, a JSON line of `path` for bench/goals.py, which
    prints the goals of every part of the run as one table. value None (or
    a state such as "failed") stands for a goal not judged by a figure."""
    with open(path, "a", encoding="utf-8") as f:
        f.write(json.dumps({"subject": subject, "goal": goal, "figure": figure, "value": value,
                            "limit": limit, "at_most": at_most, "state": state}, ensure_ascii=False) + "\n")


# ---------------------------------------------------------------- words

def category_files(directory, category):
    return sorted(glob.glob(os.path.join(directory, category + "[0-9][0-9][0-9][0-9].KRN")))


def choose_words(directory):
    """The words of the classes that depend on a category's text, chosen
    from the full collection and kept for every size: the most frequent
    katakana word, the kanji that stands least often, and the kanji pair
    that stands most often."""
    words = {}
    for category in CATEGORIES:
        text = "".join(open(f, "rb").read().decode("cp932", errors="ignore") for f in category_files(directory, category))
        katakana = collections.Counter(re.findall("[ァ-ヺー]{3,}", text))
        kanji = collections.Counter(re.findall("[一-龥]", text))
        pairs = collections.Counter(re.findall("(?=([一-龥]{2}))", text))
        rare = min(kanji, key=lambda k: (kanji[k], k))
        words[category] = dict(FIXED, **{"frequent katakana": katakana.most_common(1)[0][0], "rare kanji": rare,
                                         "in nearly every record": pairs.most_common(1)[0][0]})
    return words


def sjis_word_file(work, word):
    path = os.path.join(work, "words", word.encode().hex() + ".sjis")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(word.encode("cp932") + b"\n")
    return path


# ---------------------------------------------------------------- tables

class Results:
    """Every figure the goals are judged by, as (size, category, word class)."""

    def __init__(self):
        self.cells = {}

    def put(self, key, value):
        self.cells[key] = value

    def over_categories(self, size, kind, word_class):
        values = [self.cells[(size, c, kind, word_class)] for c in CATEGORIES
                  if (size, c, kind, word_class) in self.cells]
        return values


def krn_env(args, cached, size):
    env = {"XDG_CACHE_HOME": os.path.join(args.work, "cache-" + size)}
    if not cached:
        env["KARUNO_NO_CACHE"] = "1"
    return env


def word_tables(args, size, words, results, strong):
    directory = os.path.join(args.work, size)
    print(f"\n## Whole-text search, {size} collection\n")
    total = sum(os.path.getsize(f) for c in CATEGORIES for f in category_files(directory, c))
    print(f"{total / 1e6:.0f} MB in 600 data files; {args.rounds} interleaved rounds per category; "
          "times in ms, median (min–max); every ratio is krn's time over GNU grep's in the same round, "
          "median (min–max) over the rounds. *cached*: with the candidate index of $XDG_CACHE_HOME/karuno "
          "(built in the uncounted first round); *scan*: KARUNO_NO_CACHE=1.\n")
    for category in CATEGORIES:
        files = category_files(directory, category)
        size_mb = sum(os.path.getsize(f) for f in files) / 1e6
        rows = []
        commands = []
        for word_class in CLASSES:
            word = words[category][word_class]
            row = {"class": word_class, "word": word}
            row["grep"] = Command("grep", ["grep", "-F", "-c", "-f", sjis_word_file(args.work, word)] + files,
                                  {"LC_ALL": "C"})
            row["rg"] = Command("rg", ["rg", "-F", "-c", "--no-filename", "-E", "shift_jis", word] + files)
            base = [args.krn, "grep", directory, category, word, "--count"]
            row["plain"] = Command("plain", base, krn_env(args, True, size))
            row["plain scan"] = Command("plain scan", base, krn_env(args, False, size))
            row["fuzzy"] = Command("fuzzy", base + ["--fuzzy"], krn_env(args, True, size))
            row["fuzzy scan"] = Command("fuzzy scan", base + ["--fuzzy"], krn_env(args, False, size))
            if strong:
                row["strong"] = Command("strong", base + ["--fuzzy=strong"], krn_env(args, True, size))
            commands += [v for v in row.values() if isinstance(v, Command)]
            rows.append(row)
        alternation = Command("rg alternation", ["rg", "-c", "--no-filename", "-i", "-E", "shift_jis", "ロック|ﾛｯｸ"] + files)
        read_loop = Command("read loop", [args.read_loop] + files)
        commands += [alternation, read_loop]
        run_rounds(commands, args.rounds)

        print(f"\n### {NAMES[category]} ({category}), {size_mb:.1f} MB\n")
        head = "| class | word | hits | grep ms | plain cached | plain scan | fuzzy cached | fuzzy scan |"
        rule = "|---|---|---:|---:|---|---|---|---|"
        if strong:
            head += " strong cached | strong / fuzzy |"
            rule += "---|---|"
        print(head + " rg -F -E shift_jis |")
        print(rule + "---|")
        for row in rows:
            hits = count_of(row["plain scan"])
            for kind in ("plain", "fuzzy"):
                found, scanned = count_of(row[kind]), count_of(row[kind + " scan"])
                CHECKS.expect(found is not None and found == scanned,
                              f"{size} {category} {kind} {row['word']}: {found} hits with the cache, {scanned} without")
            # Each fold level finds what the plainer one finds.
            levels = [count_of(row[k]) for k in ("plain scan", "fuzzy scan", "strong") if k in row]
            CHECKS.expect(None not in levels and levels == sorted(levels),
                          f"{size} {category} {row['word']}: hits plain, fuzzy, strong {levels}")
            cells = [row["class"], row["word"], str(hits), f"{median_ms(row['grep']):.1f}"]
            for kind in ("plain", "plain scan", "fuzzy", "fuzzy scan") + (("strong",) if strong else ()):
                if kind not in row:
                    cells.append("")
                    continue
                r = ratio(row[kind], row["grep"])
                results.put((size, category, kind, row["class"]), r[0])
                cells.append(fmt(r))
            if strong:
                r = ratio(row["strong"], row["fuzzy"]) if "strong" in row else None
                if r:
                    results.put((size, category, "strong / fuzzy", row["class"]), r[0])
                cells.append(fmt(r) if r else "")
            cells.append(fmt(ratio(row["rg"], row["grep"])) if "rg" in row else "")
            results.put((size, category, "hits", row["class"]), hits)
            r = ratio(row["plain"], row["plain scan"])
            results.put((size, category, "cached / scan", row["class"]), r[0])
            r = ratio(row["fuzzy"], row["fuzzy scan"])
            results.put((size, category, "fuzzy cached / scan", row["class"]), r[0])
            print("| " + " | ".join(cells) + " |")
        rock = rows[CLASSES.index("ロック")]
        rare = rows[CLASSES.index("rare kanji")]
        print(f"\nrg -i -E shift_jis 'ロック|ﾛｯｸ' {spread(alternation)} ms; krn grep --fuzzy ロック / it: "
              f"cached {fmt(ratio(rock['fuzzy'], alternation))}, scan {fmt(ratio(rock['fuzzy scan'], alternation))}. "
              f"Read loop {spread(read_loop)} ms; grep {rare['word']} / read loop {fmt(ratio(rare['grep'], read_loop))}, "
              f"krn grep {rare['word']} scan / read loop {fmt(ratio(rare['plain scan'], read_loop))}.")
        results.put((size, category, "fuzzy / alternation", "ロック"), ratio(rock["fuzzy"], alternation)[0])
        sys.stdout.flush()


def class_summary(results, sizes, strong):
    print("\n## Whole-text search by word class\n")
    print("Each cell is the range over the six categories of the median ratio to `grep -F -c`.\n")
    kinds = ["plain", "plain scan", "fuzzy", "fuzzy scan"] + (["strong", "strong / fuzzy"] if strong else [])
    print("| class | size | " + " | ".join(kinds) + " |")
    print("|---|---|" + "---|" * len(kinds))
    for word_class in CLASSES:
        for size in sizes:
            cells = []
            for kind in kinds:
                values = results.over_categories(size, kind, word_class)
                cells.append(f"{min(values):.2f}–{max(values):.2f}" if values else "")
            print(f"| {word_class} | {size} | " + " | ".join(cells) + " |")


def in_process_whole_text(args, size, words, results):
    """The whole-text search alone in one process (karuno-whole-text-rounds),
    with the candidate index and without, for the rare kanji and ロック."""
    directory = os.path.join(args.work, size)
    print(f"\n### The whole-text search in-process, {size} collection\n")
    print("`karuno-whole-text-rounds` (bench/search/whole_text_rounds.cpp): the search alone, no process "
          f"around it; {args.rounds} rounds after one uncounted; ms, median (min–max).\n")
    print("| category | word | level | hits | cached | scan |")
    print("|---|---|---|---:|---:|---:|")
    for category in CATEGORIES:
        for word_class in ("rare kanji", "ロック"):
            word = words[category][word_class]
            for level in ("plain", "fuzzy"):
                figures = {}
                for way, cached in (("cached", True), ("scan", False)):
                    run = subprocess.run([args.whole_text_rounds, str(args.rounds), directory,
                                          str(CATEGORIES.index(category)), word, level],
                                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                                         env=dict(os.environ, **krn_env(args, cached, size)))
                    figures[way] = json.loads(run.stdout) if run.returncode == 0 else None
                if not CHECKS.expect(all(figures.values()), f"{size} {category} {word} {level}: in-process run failed"):
                    print(f"| {category} | {word} | {level} | failed | | |")
                    continue
                CHECKS.expect(figures["cached"]["hits"] == figures["scan"]["hits"],
                              f"{size} {category} {word} {level} in-process: {figures['cached']['hits']} hits cached, "
                              f"{figures['scan']['hits']} scanned")
                cells = []
                for way in ("cached", "scan"):
                    ms = figures[way]["ms"]
                    cells.append(f"{statistics.median(ms):.2f} ({min(ms):.2f}–{max(ms):.2f})")
                    results.put((size, category, "in-process " + way + " " + level, word_class),
                                (statistics.median(ms), figures[way]["hits"]))
                print(f"| {category} | {word} | {level} | {figures['scan']['hits']} | " + " | ".join(cells) + " |")
                sys.stdout.flush()


def folder_bytes(folder):
    return sum(os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(folder) for f in fs)


def cache_figures(args, size):
    """The cache's size against the data."""
    directory = os.path.join(args.work, size)
    used = folder_bytes(os.path.join(args.work, "cache-" + size, "karuno"))
    data = sum(os.path.getsize(f) for c in CATEGORIES for f in category_files(directory, c))
    return used, data


# The searches of the cold-cache rows: each kind of whole-text search.
COLD_KINDS = [("plain", "ロック", []), ("fuzzy", "ロック", ["--fuzzy"]), ("strong", "ロック", ["--fuzzy=strong"]),
              ("query", "ロック -鰐", ["--query"]), ("query --fuzzy", "ロック -鰐", ["--query", "--fuzzy"]),
              ("romaji", "rokku", ["--romaji"])]


def cache_build(args, size, rounds, strong):
    """A first search with an empty cache folder against the same search
    without a cache, for each kind of search, in 映画 and 料理: a search that
    reads the index builds it (ロック; the query 'ロック -鰐'), one that cannot
    use it must cost no more than the scan and leave no cache behind. The
    hits of both are printed and compared, and what each wrote into the
    cache folder is printed."""
    directory = os.path.join(args.work, size)
    print(f"\n### A first search with an empty cache, {size} collection\n")
    print("| category | search | hits | first search ms | scan ms | first / scan | cache written, MB |")
    print("|---|---|---:|---:|---:|---|---:|")
    figures = {}
    for category in ("EIGA", "COOK"):
        for kind, word, flags in COLD_KINDS:
            if kind == "strong" and not strong:
                continue
            scratch = tempfile.mkdtemp(dir=args.work, prefix="cache-build-")
            argv = [args.krn, "grep", directory, category, word, "--count"] + flags
            build = Command("build", argv, {"XDG_CACHE_HOME": scratch})
            scan = Command("scan", argv, krn_env(args, False, size))
            run_once(scan)
            hits = count_of(scan)
            written = 0
            for r in range(rounds):
                shutil.rmtree(os.path.join(scratch, "karuno"), ignore_errors=True)
                # Interleaved: the order turns from round to round.
                for command in ((build, scan) if r % 2 == 0 else (scan, build)):
                    command.times.append(run_once(command))
                    CHECKS.expect(count_of(command) == hits,
                                  f"{size} {category} {kind} {word}: {count_of(command)} hits against {hits}")
                written = max(written, folder_bytes(os.path.join(scratch, "karuno")))
            shutil.rmtree(scratch, ignore_errors=True)
            ratios = ratio(build, scan)
            if ratios[0] > figures.get(kind, (0, ""))[0]:
                figures[kind] = (ratios[0], category)
            print(f"| {category} | {kind} {word} | {hits} | {spread(build)} | {spread(scan)} | {fmt(ratios)} "
                  f"| {written / 1e6:.2f} |")
    return figures


def sample_table(args, words, results):
    """The bundled sample collection (a few data files a category): what
    krn costs as a process against grep over the same files."""
    directory = os.path.join(args.work, "sample")
    files = [f for c in CATEGORIES for f in category_files(directory, c)]
    total = sum(os.path.getsize(f) for f in files)
    print(f"\n## The sample collection\n\n`karuno-gen --sample`: {len(files)} data files, {total / 1e6:.2f} MB; "
          f"{args.rounds} interleaved rounds; krn's time over GNU grep's in the same round, median (min–max).\n")
    print("| category | word | hits | grep ms | plain | fuzzy |")
    print("|---|---|---:|---:|---|---|")
    worst = {"plain": (0.0, "", ""), "fuzzy": (0.0, "", "")}
    for category in CATEGORIES:
        own = category_files(directory, category)
        if not own:
            continue
        for word in ("ロック", words[category]["in nearly every record"]):
            grep = Command("grep", ["grep", "-F", "-c", "-f", sjis_word_file(args.work, word)] + own, {"LC_ALL": "C"})
            base = [args.krn, "grep", directory, category, word, "--count"]
            plain = Command("plain", base, krn_env(args, True, "sample"))
            fuzzy = Command("fuzzy", base + ["--fuzzy"], krn_env(args, True, "sample"))
            run_rounds([grep, plain, fuzzy], args.rounds)
            CHECKS.expect(count_of(plain) is not None and count_of(fuzzy) is not None
                          and count_of(plain) <= count_of(fuzzy),
                          f"sample {category} {word}: {count_of(plain)} plain hits, {count_of(fuzzy)} fuzzy")
            cells = [category, word, str(count_of(plain)), f"{median_ms(grep):.1f}"]
            for kind, command in (("plain", plain), ("fuzzy", fuzzy)):
                r = ratio(command, grep)
                worst[kind] = max(worst[kind], (r[0], word, category))
                cells.append(fmt(r))
            print("| " + " | ".join(cells) + " |")
    for kind, value in worst.items():
        results.put(("sample", "worst", kind), value)


def condition_tables(args, size, results):
    data = os.path.join(args.work, size)
    indexed = os.path.join(args.work, size + "-indexed")
    queries = [(c, ["0=の"]) for c in CATEGORIES] + [("EIGA", ["0=星", "1=恋愛", "6=1950-1999"])]
    print(f"\n## Condition search, {size} collection: data files against index files\n")
    print(f"The six-category folder with and without the index files of line 0 (and 分類 of 映画); "
          f"{args.rounds} interleaved rounds. In-process: `karuno-condition-ways` "
          "(bench/search/condition_ways.cpp), the search alone in one process; whole: `krn search --count`.\n")
    print("| category | conditions | hits | in-process data ms | index ms | data / index | whole data ms | whole index ms | data / index |")
    print("|---|---|---:|---:|---:|---|---:|---:|---|")
    inproc, whole = [], []
    for category, conditions in queries:
        ways = subprocess.run([args.condition_ways, str(args.rounds), data, indexed, str(CATEGORIES.index(category))]
                              + conditions, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if not CHECKS.expect(ways.returncode == 0, f"{size} {category} {' '.join(conditions)}: "
                             f"karuno-condition-ways: {ways.stderr.strip()}"):
            print(f"| {category} | {' '.join(conditions)} | failed: {ways.stderr.strip()} |")
            continue
        figures = json.loads(ways.stdout)
        values = [d / i for d, i in zip(figures["data"], figures["index"])]
        r = statistics.median(values), min(values), max(values)
        by_data = Command("data", [args.krn, "search", data, category] + conditions + ["--count"])
        by_index = Command("index", [args.krn, "search", indexed, category] + conditions + ["--count"])
        run_rounds([by_data, by_index], args.rounds)
        CHECKS.expect(count_of(by_data) == count_of(by_index) == figures["hits"],
                      f"{size} {category} {' '.join(conditions)}: {count_of(by_data)} hits through the data files, "
                      f"{count_of(by_index)} through the index files, {figures['hits']} in-process")
        w = ratio(by_data, by_index)
        inproc.append(r[0])
        whole.append(w[0])
        print(f"| {category} | {' '.join(conditions)} | {figures['hits']} | {statistics.median(figures['data']):.3f} "
              f"| {statistics.median(figures['index']):.3f} | {fmt(r)} | {spread(by_data)} | {spread(by_index)} | {fmt(w)} |")
    results.put((size, "condition", "in-process"), (min(inproc), max(inproc)) if inproc else None)
    results.put((size, "condition", "whole"), (min(whole), max(whole)) if whole else None)


def query_table(args, size, words, results):
    """A query of three terms with one NOT against each of its terms alone
    (a plain `krn grep` of the word), plain and with --fuzzy, and ALL
    against the six single-category searches it stands for."""
    directory = os.path.join(args.work, size)
    print(f"\n### Queries and ALL, {size} collection\n")
    print("| search | hits | ms, median (min–max) | ratio |")
    print("|---|---:|---:|---|")
    env = krn_env(args, True, size)
    for level, flags in (("plain", []), ("fuzzy", ["--fuzzy"])):
        worst = (0, "")
        for category in ("EIGA", "COOK"):
            w = words[category]
            terms = [w["ロック"], w["in nearly every record"], w["rare kanji"]]
            query = f"{terms[0]} {terms[1]} -{terms[2]}"
            whole = Command("query", [args.krn, "grep", directory, category, query, "--query", "--count"] + flags, env)
            singles = [Command(t, [args.krn, "grep", directory, category, t, "--count"] + flags, env) for t in terms]
            run_rounds([whole] + singles, args.rounds)
            found = count_of(whole)
            CHECKS.expect(found is not None and None not in [count_of(t) for t in singles]
                          and found <= min(count_of(t) for t in singles[:2]),
                          f"{size} {category} --query '{query}' {level}: {found} hits, its terms "
                          f"{[count_of(t) for t in singles]}")
            values = [q / max(t.times[k] for t in singles) for k, q in enumerate(whole.times)]
            r = statistics.median(values), min(values), max(values)
            worst = max(worst, (r[0], category))
            print(f"| {' '.join([category, '--query', repr(query)] + flags)} | {found} | {spread(whole)} "
                  f"| {fmt(r)} of its slowest term |")
            for single in singles:
                print(f"| {' '.join([category, single.name] + flags)} | {count_of(single)} | {spread(single)} | |")
        results.put((size, "query", level), worst)
    word = "ロック"
    alls, sums = {}, {}
    commands = []
    for way, cached in (("cached", True), ("scan", False)):
        env = krn_env(args, cached, size)
        alls[way] = Command("ALL " + way, [args.krn, "grep", directory, "ALL", word, "--count"], env)
        sums[way] = [Command(c, [args.krn, "grep", directory, c, word, "--count"], env) for c in CATEGORIES]
        commands += [alls[way]] + sums[way]
    run_rounds(commands, args.rounds)
    for way in ("cached", "scan"):
        singles = [count_of(c) for c in sums[way]]
        CHECKS.expect(counts_of(alls[way]) == singles,
                      f"{size} ALL {word} {way}: hits {counts_of(alls[way])}, the six searches {singles}")
        for base in ("cached", "scan"):
            if way == "scan" and base == "cached":
                continue
            totals = [sum(c.times[k] for c in sums[base]) for k in range(args.rounds)]
            values = [a / t for a, t in zip(alls[way].times, totals)]
            r = statistics.median(values), min(values), max(values)
            results.put((size, "ALL", way, base), r[0])
            print(f"| ALL {word}, {way} | {sum(counts_of(alls[way]))} | {spread(alls[way])} | {fmt(r)} of the six single "
                  f"searches, {base} ({statistics.median(totals) * 1000:.1f} ms) |")


def records_of(args, directory):
    """The records of each category, as `krn scan` counts them."""
    scan = Command("scan", [args.krn, "scan", directory])
    run_once(scan)
    return dict(zip(CATEGORIES, counts_of(scan)))


def export_table(args, size, results):
    directory = os.path.join(args.work, size)
    records = records_of(args, directory)
    # A pack of a large category takes half a minute: 映画 alone, 3 rounds.
    categories = ("EIGA",) if size == "large" else ("EIGA", "COOK")
    print(f"\n### export, {size} collection ({', '.join(NAMES[c] for c in categories)})\n")
    print("| category | records | --format jsonl ms | --format pack ms | pack / jsonl |")
    print("|---|---:|---:|---:|---|")
    worst = 0
    for category in categories:
        jsonl = Command("jsonl", [args.krn, "export", directory, category, "--format", "jsonl"])
        pack = Command("pack", [args.krn, "export", directory, category, "--format", "pack"])
        run_rounds([jsonl, pack], 3 if size == "large" else max(3, args.rounds // 2))
        CHECKS.expect(jsonl.lines == records.get(category),
                      f"{size} export {category}: {jsonl.lines} JSON lines, {records.get(category)} records")
        r = ratio(pack, jsonl)
        worst = max(worst, r[0])
        print(f"| {category} | {jsonl.lines} | {spread(jsonl)} | {spread(pack)} | {fmt(r)} |")
    results.put((size, "export"), worst)


def peak_and_listings(args, size, strong):
    """Peak resident set of every kind of krn command, and how often each
    lists the collection folder (strace)."""
    data = os.path.join(args.work, size)
    indexed = os.path.join(args.work, size + "-indexed")
    scratch = os.path.join(args.work, size + "-scratch")  # for the commands that write
    if not os.path.isdir(scratch):
        shutil.copytree(data, scratch, copy_function=os.link)
    cached = krn_env(args, True, size)
    runs = [
        ("scan", [args.krn, "scan", data], cached),
        ("list", [args.krn, "list", data, "EIGA"], cached),
        ("list --oldest", [args.krn, "list", data, "EIGA", "--oldest"], cached),
        ("show", [args.krn, "show", data, "EIGA", "5050"], cached),
        ("search, data files", [args.krn, "search", data, "EIGA", "0=の", "--count"], cached),
        ("search, index files", [args.krn, "search", indexed, "EIGA", "0=星", "1=恋愛", "6=1950-1999", "--count"], cached),
        ("grep ロック", [args.krn, "grep", data, "EIGA", "ロック"], cached),
        ("grep ロック, scan", [args.krn, "grep", data, "EIGA", "ロック"], krn_env(args, False, size)),
        ("grep ロック, making the cache", [args.krn, "grep", data, "EIGA", "ロック"],
         {"XDG_CACHE_HOME": tempfile.mkdtemp(dir=args.work, prefix="cache-fresh-")}),
        ("grep --fuzzy ロック", [args.krn, "grep", data, "EIGA", "ロック", "--fuzzy"], cached),
        ("grep --fuzzy ロック, scan", [args.krn, "grep", data, "EIGA", "ロック", "--fuzzy"], krn_env(args, False, size)),
    ]
    if strong:
        runs.append(("grep --fuzzy=strong ロック", [args.krn, "grep", data, "EIGA", "ロック", "--fuzzy=strong"], cached))
    runs += [
        ("grep --query 'ロック -鰐'", [args.krn, "grep", data, "EIGA", "ロック -鰐", "--query"], cached),
        ("grep --romaji rokku, its words cached", [args.krn, "grep", data, "EIGA", "rokku", "--romaji"], cached),
        ("grep --romaji rokku, the dictionary read", [args.krn, "grep", data, "EIGA", "rokku", "--romaji"],
         krn_env(args, False, size)),
        ("stats --by genre", [args.krn, "stats", data, "EIGA", "--by", "genre"], cached),
        ("index status", [args.krn, "index", indexed, "status"], cached),
        ("index set EIGA 0 1", [args.krn, "index", scratch, "set", "EIGA", "0", "1"], cached),
        ("index refresh EIGA", [args.krn, "index", scratch, "refresh", "EIGA"], cached),
        ("memo (print)", [args.krn, "memo", data, "EIGA", "0101"], cached),
        ("memo (store)", [args.krn, "memo", scratch, "EIGA", "0101", "ベンチ"], cached),
        ("export csv", [args.krn, "export", data, "EIGA"], cached),
        ("export --format jsonl", [args.krn, "export", data, "EIGA", "--format", "jsonl"], cached),
        ("export --format pack", [args.krn, "export", data, "EIGA", "--format", "pack"], cached),
    ]
    # The romaji's words are kept in the cache by a first run, as for a user.
    subprocess.run([args.krn, "grep", data, "EIGA", "rokku", "--romaji", "-c"], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, env=dict(os.environ, **cached))
    rows = []
    has_strace = shutil.which("strace") is not None
    for name, argv, env in runs:
        environment = dict(os.environ, **env)
        timed = subprocess.run(["/usr/bin/time", "-f", "%M"] + argv, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, text=True, env=environment)
        peak = int(timed.stderr.strip().splitlines()[-1]) / 1024
        listings = ""
        if has_strace:
            listings = folder_listings(argv, environment, argv[2])
        rows.append((name, peak, listings))
    return rows


def folder_listings(argv, env, folder):
    """How many times the command reads the listing of `folder`: opens of
    it (strace) whose descriptor is then read with getdents64. An open to
    sync the folder after a rename is no listing."""
    trace = subprocess.run(["strace", "-f", "-e", "trace=openat,open,getdents64,close", "-o", "/dev/stderr"] + argv,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, env=env).stderr
    folder = re.escape(folder.rstrip("/"))
    opened = {}  # descriptor of an open of the folder -> whether it was listed
    listings = 0
    for line in trace.splitlines():
        if m := re.search(r'open(?:at)?\(.*"' + folder + r'/?",.*O_DIRECTORY.*\) = (\d+)', line):
            opened[m.group(1)] = False
        elif (m := re.search(r"getdents64\((\d+),", line)) and m.group(1) in opened and not opened[m.group(1)]:
            opened[m.group(1)] = True
            listings += 1
        elif (m := re.search(r"close\((\d+)\)", line)) and m.group(1) in opened:
            del opened[m.group(1)]
    return listings


# ---------------------------------------------------------------- goals

def goals(args, sizes, results, memory, strong, cache_sizes, builds):
    """Every goal judged by a figure of this run, as JSON lines of
    args.goals (bench/goals.py prints them); a goal whose size was not
    measured is not listed."""

    def goal(subject, text, figure, value, limit, at_most=True, state=None):
        add_goal(args.goals, subject, text, figure, value, limit, at_most, state)

    def cells(size, kind, classes=CLASSES, categories=CATEGORIES):
        return [(results.cells[(size, c, kind, k)], k, c) for c in categories for k in classes
                if (size, c, kind, k) in results.cells]

    def over(values, limit):
        """The figure of a goal over cells: range, how many over the limit, the worst."""
        top = max(values)
        return (f"{min(values)[0]:.2f}–{top[0]:.2f}; {sum(1 for v in values if v[0] > limit)} of {len(values)} "
                f"cells over; worst {top[1]}, {NAMES[top[2]]}"), top[0]

    for size in sizes:
        values = cells(size, "strong / fuzzy")
        if values:
            figure, top = over(values, 1.3)
            goal("強", f"{size}: 強 ≤ 1.3 × あいまい検索, every word class and category", figure, top, 1.3)
    for size in sizes:
        for level in ("plain", "fuzzy"):
            value = results.cells.get((size, "query", level))
            if value is not None:
                goal("--query", f"{size}: `--query` of three terms, one NOT{'' if level == 'plain' else ', --fuzzy'} "
                     "≤ 1.1 × its slowest term alone", f"worst {value[0]:.2f} ({NAMES[value[1]]})", value[0], 1.1)
    for size, figures in builds.items():
        for kind, (value, category) in figures.items():
            goal("cache", f"{size}: a first search with an empty cache ≤ 3 × one scan ({kind})",
                 f"worst {value:.2f} ({NAMES[category]})", value, 3.0)
    for size, (used, data) in cache_sizes.items():
        if data and size != "full":  # a full category is below the cache's 8 MB
            goal("cache", f"{size}: the cache ≤ 10 % of the data",
                 f"{used / 1e6:.1f} MB of {data / 1e6:.0f} MB = {100 * used / data:.1f} %", used / data, 0.10)
    for size in [s for s in sizes if s != "full"]:
        for kind, name in (("cached / scan", "plain"), ("fuzzy cached / scan", "あいまい検索")):
            values = cells(size, kind)
            if values:
                figure, top = over(values, 1.0)
                goal("cache", f"{size}: a warm search ≤ 1.0 × the scan, every cell ({name})", figure, top, 1.0)
    for kind, name in (("plain", "plain"), ("fuzzy", "あいまい検索")):
        value = results.cells.get(("sample", "worst", kind))
        if value is not None:
            goal("process", f"sample: `krn grep` ≤ 1.3 × grep, whole process ({name})",
                 f"worst {value[0]:.2f} ({value[1]}, {NAMES[value[2]]})", value[0], 1.3)
        values = cells("full", kind)
        if values:
            figure, top = over(values, 1.0)
            goal("process", f"full: `krn grep` ≤ 1.0 × grep, whole process ({name})", figure, top, 1.0)
    for size, rows in memory.items():
        top = max(rows, key=lambda r: r[1])
        heavy = [f"{name} {peak:.1f}" for name, peak, _ in sorted(rows, key=lambda r: -r[1]) if peak > 8]
        goal("memory", f"{size}: every krn command ≤ 8 MB peak",
             f"largest {top[1]:.1f} MB ({top[0]}); " + (f"over 8 MB: {', '.join(heavy)}" if heavy else "none over 8 MB"),
             top[1], 8)
    failed = CHECKS.failed
    goal("counts", "every count a benchmark worked on is as it must be",
         CHECKS.summary(), len(failed), 0)

    # Goals of earlier work, still held.
    for size in sizes:
        figure = results.cells.get((size, "condition", "in-process"))
        whole = results.cells.get((size, "condition", "whole"))
        if figure:
            goal("earlier goals", f"{size}: condition search, index way ≥ 10 × the data way in-process",
                 f"{figure[0]:.1f}–{figure[1]:.1f} over the categories", figure[0], 10, at_most=False)
        if whole:
            limit = 2 if size == "full" else 3
            goal("earlier goals", f"{size}: … ≥ {limit} × as whole processes", f"{whole[0]:.2f}–{whole[1]:.2f}",
                 whole[0], limit, at_most=False)
    top_opens = max((r[2] for rows in memory.values() for r in rows if r[2] != ""), default=None)
    if top_opens is not None:
        goal("earlier goals", "one listing of the collection folder per krn command", f"at most {top_opens}",
             top_opens, 1)
    if "large" in sizes:
        few = [(c, k) for c in CATEGORIES for k in CLASSES if (results.cells.get(("large", c, "hits", k)) or 0) <= 1000]
        for kind in ("plain", "fuzzy"):
            values = [(results.cells[("large", c, kind, k)], k, c) for c, k in few if ("large", c, kind, k) in results.cells]
            if values:
                figure, top = over(values, 0.1)
                goal("earlier goals", f"large, a term with ≤ 1,000 hits, whole `krn grep --count` {kind} ≤ 0.1 × grep",
                     figure, top, 0.1)
        for level in ("plain", "fuzzy"):
            values = [v for v in (results.cells.get(("large", c, "in-process cached " + level, k)) for c, k in few) if v]
            if values:
                top = max(v[0] for v in values)
                goal("earlier goals", f"large, a term with ≤ 1,000 hits, {level}, in-process ≤ 5 ms",
                     f"{min(v[0] for v in values):.1f}–{top:.1f} ms over {len(values)} category-words", top, 5)
        values = cells("large", "plain scan", ("ロック", "River"))
        if values:
            figure, top = over(values, 0.35)
            goal("earlier goals", "large: ロック and River without a cache ≤ 0.35 × grep", figure, top, 0.35)
    for size in sizes:
        for kind in ("fuzzy", "fuzzy scan"):
            values = cells(size, kind)
            if values:
                figure, top = over(values, 2.0)
                goal("earlier goals", f"{size}: {kind} ≤ 2.0 × grep, every class and category", figure, top, 2.0)
        figure = results.cells.get((size, "export"))
        if figure:
            goal("earlier goals", f"{size}: export --format pack ≤ 1.5 × jsonl", f"worst {figure:.2f}", figure, 1.5)
        figure = results.cells.get((size, "ALL", "scan", "scan"))
        if figure:
            goal("earlier goals", f"{size}: ALL ≤ 1.2 × the six single searches (scans)", f"{figure:.2f}", figure, 1.2)
        figure = results.cells.get((size, "ALL", "cached", "scan"))
        if figure and size != "full":
            goal("earlier goals", f"{size}: ALL with the candidate index ≤ 0.5 × the six single scans",
                 f"{figure:.2f}", figure, 0.5)
        values = results.over_categories(size, "fuzzy / alternation", "ロック")
        if values:
            goal("earlier goals", f"{size}: krn grep --fuzzy ロック faster than rg's `ロック\\|ﾛｯｸ`",
                 f"{min(values):.2f}–{max(values):.2f}", max(values), 1.0)


def floor_table(args):
    small = os.path.join(args.work, "small")
    scan = Command("krn scan", [args.krn, "scan", small])
    grep = Command("grep", ["grep", "-c", "x", "/dev/null"])
    run_rounds([scan, grep], args.rounds)
    CHECKS.expect(len(counts_of(scan)) == len(CATEGORIES) and 0 not in counts_of(scan),
                  f"small: krn scan counts {counts_of(scan)}")
    floor = [(a - b) * 1000 for a, b in zip(scan.times, grep.times)]
    print(f"\nProcess floor: `krn scan` of one data file per category ({sum(counts_of(scan))} records) "
          f"{spread(scan)} ms, "
          f"`grep -c x /dev/null` {spread(grep)} ms, difference {statistics.median(floor):.2f} ms "
          f"({min(floor):.2f} to {max(floor):.2f}).")


def main():
    args = parse()
    sizes = [s for s in args.sizes.split(",") if s]
    # Commands given no cache folder of their own keep theirs here, not in ~/.cache.
    os.environ["XDG_CACHE_HOME"] = os.path.join(args.work, "cache-other")
    out = open(args.out, "w")
    real_stdout = sys.stdout

    class Both:
        def write(self, text):
            real_stdout.write(text)
            out.write(text)

        def flush(self):
            real_stdout.flush()
            out.flush()

    sys.stdout = Both()
    strong = subprocess.run([args.krn, "grep", os.path.join(args.work, "small"), "EIGA", "x", "--fuzzy=strong", "--count"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode in (0, 1)
    words = choose_words(os.path.join(args.work, "full"))
    print("# Figures of bench/run.sh\n")
    print(f"Load average at the start: {' '.join(open('/proc/loadavg').read().split()[:3])}.\n")
    print(f"Sizes {', '.join(sizes)}; {args.rounds} rounds. Words: " + "; ".join(
        f"{c}: " + ", ".join(f"{k} {words[c][k]}" for k in ("frequent katakana", "rare kanji", "in nearly every record"))
        for c in CATEGORIES) + ".")
    floor_table(args)
    results = Results()
    if os.path.isdir(os.path.join(args.work, "sample")):
        sample_table(args, words, results)
    memory, cache_sizes, builds = {}, {}, {}
    for size in sizes:
        word_tables(args, size, words, results, strong)
        in_process_whole_text(args, size, words, results)
        cache_sizes[size] = cache_figures(args, size)
        if size != "full":
            builds[size] = cache_build(args, size, max(3, args.rounds // 2), strong)
        condition_tables(args, size, results)
        export_table(args, size, results)
        query_table(args, size, words, results)
        memory[size] = peak_and_listings(args, size, strong)
        print(f"\n### Peak memory (resident set) and listings of the collection folder, {size} collection\n")
        print("| krn command | MB | listings |")
        print("|---|---:|---:|")
        for name, peak, listings in memory[size]:
            print(f"| {name} | {peak:.1f} | {listings} |")
        sys.stdout.flush()
    class_summary(results, sizes, strong)
    if not strong:
        print("\n(krn grep --fuzzy=strong is not in this build: no strong figures.)")
    goals(args, sizes, results, memory, strong, cache_sizes, builds)
    print(f"\nmachine: {os.cpu_count()} CPUs, load average at the end {' '.join(open('/proc/loadavg').read().split()[:3])}")
    sys.stdout = real_stdout
    out.close()


if __name__ == "__main__":
    main()
