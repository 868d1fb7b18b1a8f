#!/usr/bin/env python3
"""Times krn against GNU grep, ripgrep, cat and a plain read loop in
interleaved rounds and prints the medians, spreads and ratios as Markdown.

Called by bench/run.sh, which builds the programs and generates the
collections; see docs/benchmarks.md. Every round runs every command once, in
an order that moves on by one command from round to round, so that a
machine that gets busier or quieter during the run weighs on all commands
alike. Ratios are taken within each round (krn and grep of the same round)
and their median and range over the rounds are given.
"""
import argparse
import glob
import json
import os
import statistics
import subprocess
import sys
import time

WORDS = [("ロック", "katakana"), ("字幕", "kanji"), ("River", "Latin"), ("原作", "in every record"),
         ("ZQXW", "nowhere"), ("鰐", "nowhere")]


def parse():
    p = argparse.ArgumentParser()
    for name in ("krn", "read-loop", "bench-search", "big", "full", "indexed", "small", "work", "out"):
        p.add_argument("--" + name, required=name not in ("bench-search",))
    p.add_argument("--rounds", type=int, default=11)
    return p.parse_args()


class Command:
    def __init__(self, name, argv, env=None, sink=True):
        self.name, self.argv, self.env, self.sink = name, argv, env, sink
        self.times = []


def timed(command, sink_path):
    env = dict(os.environ, **(command.env or {}))
    with open(sink_path if command.sink else os.devnull, "wb") as out:
        start = time.perf_counter()
        subprocess.run(command.argv, stdout=out, stderr=subprocess.DEVNULL, env=env)
        return time.perf_counter() - start


def run_rounds(commands, rounds, sink_path):
    for command in commands:  # one round to warm the caches, not counted
        timed(command, sink_path)
    for r in range(rounds):
        shift = r % len(commands)
        for command in commands[shift:] + commands[:shift]:
            command.times.append(timed(command, sink_path))


def median_ms(command):
    return statistics.median(command.times) * 1000


def spread_ms(command):
    return min(command.times) * 1000, max(command.times) * 1000


def ratio(a, b):
    """Median and range over the rounds of a's time over b's."""
    values = [x / y for x, y in zip(a.times, b.times)]
    return statistics.median(values), min(values), max(values)


def fmt_ratio(r, goal=None):
    text = f"{r[0]:.2f} ({r[1]:.2f}–{r[2]:.2f})"
    if goal is not None:
        text += " met" if r[0] <= goal else " **missed**"
    return text


def sjis_file(work, word):
    path = os.path.join(work, f"word-{word.encode().hex()}.sjis")
    with open(path, "wb") as f:
        f.write(word.encode("cp932") + b"\n")
    return path


def rg_bytes_file(work, word):
    path = os.path.join(work, f"word-{word.encode().hex()}.rg")
    with open(path, "w") as f:
        f.write("(?-u)" + "".join(f"\\x{b:02X}" for b in word.encode("cp932")) + "\n")
    return path


def peak_mb(argv):
    result = subprocess.run(["/usr/bin/time", "-f", "%M"] + argv, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)
    return int(result.stderr.strip().splitlines()[-1]) / 1024


def word_table(args, directory, category, title, rounds, sink):
    files = sorted(glob.glob(os.path.join(directory, category + "[0-9]*.KRN")))
    commands = []
    rows = []
    for word, kind in WORDS:
        grep = Command(f"grep {word}", ["grep", "-F", "-c", "-f", sjis_file(args.work, word)] + files,
                       {"LC_ALL": "C"})
        plain = Command(f"krn grep {word}", [args.krn, "grep", directory, category, word, "--count"])
        fuzzy = Command(f"krn grep --fuzzy {word}", [args.krn, "grep", directory, category, word, "--fuzzy", "--count"])
        commands += [grep, plain, fuzzy]
        rows.append((word, kind, grep, plain, fuzzy))
    extra = []
    if category == "EIGA":
        rock = "ロック"
        extra = [
            Command("rg bytes ロック", ["rg", "-c", "-f", rg_bytes_file(args.work, rock)] + files),
            Command("rg -E shift_jis ロック", ["rg", "-c", "-E", "shift_jis", rock] + files),
            Command("rg -i -E shift_jis 'ロック|ﾛｯｸ'", ["rg", "-c", "-i", "-E", "shift_jis", "ロック|ﾛｯｸ"] + files),
            Command("cat", ["cat"] + files, sink=False),
            Command("read loop", [args.read_loop] + files),
        ]
        commands += extra
    run_rounds(commands, rounds, sink)
    print(f"\n### {title}\n")
    print(f"{len(files)} data files, {sum(os.path.getsize(f) for f in files) / 1e6:.1f} MB; "
          f"{rounds} interleaved rounds; times in ms as median (min–max); ratios against grep of the same round.\n")
    print("| word (kind) | grep -F -c | krn grep | krn / grep (goal ≤ 1.0) | krn grep --fuzzy | fuzzy / grep (goal ≤ 2.0) |")
    print("|---|---:|---:|---|---:|---|")
    for word, kind, grep, plain, fuzzy in rows:
        print(f"| {word} ({kind}) | {median_ms(grep):.1f} | {median_ms(plain):.1f} | {fmt_ratio(ratio(plain, grep), 1.0)} "
              f"| {median_ms(fuzzy):.1f} | {fmt_ratio(ratio(fuzzy, grep), 2.0)} |")
    if extra:
        print("\n| other command | median ms (min–max) | / grep ロック | krn grep --fuzzy ロック / it |")
        print("|---|---:|---|---|")
        grep_rock, fuzzy_rock = rows[0][2], rows[0][4]
        for command in extra:
            low, high = spread_ms(command)
            print(f"| {command.name} | {median_ms(command):.1f} ({low:.1f}–{high:.1f}) | "
                  f"{fmt_ratio(ratio(command, grep_rock))} | {fmt_ratio(ratio(fuzzy_rock, command))} |")
        for word, kind, grep, plain, fuzzy in rows:
            if word == "字幕":
                read_loop = extra[-1]
                print(f"\nkrn grep 字幕 / read loop = {fmt_ratio(ratio(plain, read_loop))}; "
                      f"grep 字幕 / read loop = {fmt_ratio(ratio(grep, read_loop))}")


def search_table(args, rounds, sink):
    one = ["題名=星"]
    three = ["題名=星", "分類=恋愛", "年=1950-1999"]
    commands = {
        "data, 1 field": Command("search data 1", [args.krn, "search", args.big, "EIGA"] + one + ["--count"]),
        "index, 1 field": Command("search index 1", [args.krn, "search", args.indexed, "EIGA"] + one + ["--count"]),
        "data, 3 fields": Command("search data 3", [args.krn, "search", args.big, "EIGA"] + three + ["--count"]),
        "index, 3 fields": Command("search index 3", [args.krn, "search", args.indexed, "EIGA"] + three + ["--count"]),
        "krn scan (small collection)": Command("scan", [args.krn, "scan", args.small]),
        "grep -c x /dev/null": Command("grep null", ["grep", "-c", "x", "/dev/null"]),
    }
    run_rounds(list(commands.values()), rounds, sink)
    print("\n### Condition search and process floor (whole processes)\n")
    print("| command | median ms (min–max) |")
    print("|---|---:|")
    for name, command in commands.items():
        low, high = spread_ms(command)
        print(f"| {name} | {median_ms(command):.1f} ({low:.1f}–{high:.1f}) |")
    one_ratio = ratio(commands["data, 1 field"], commands["index, 1 field"])
    three_ratio = ratio(commands["data, 3 fields"], commands["index, 3 fields"])
    print(f"\ndata / index, 1 field: {fmt_ratio(one_ratio)} ({'met' if one_ratio[0] >= 3 else '**missed**'}, goal ≥ 3); "
          f"3 fields: {fmt_ratio(three_ratio)} ({'met' if three_ratio[0] >= 3 else '**missed**'})")
    floor = [a - b for a, b in zip(commands["krn scan (small collection)"].times, commands["grep -c x /dev/null"].times)]
    median_floor = statistics.median(floor) * 1000
    print(f"\nkrn scan − grep -c x /dev/null: {median_floor:.2f} ms "
          f"({min(floor) * 1000:.2f} to {max(floor) * 1000:.2f}) ({'met' if median_floor <= 1.0 else '**missed**'}, goal ≤ 1 ms)")


def in_process_table(args, rounds):
    if not args.bench_search or not os.path.exists(args.bench_search):
        print("\n(in-process benchmark not built: Google Benchmark is missing)")
        return
    result = subprocess.run([args.bench_search, "--benchmark_filter=ConditionSearch/.*/(Title|TitleAndYears)$",
                             f"--benchmark_repetitions={rounds}", "--benchmark_enable_random_interleaving=true",
                             "--benchmark_format=json"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    runs = {}
    for b in json.loads(result.stdout)["benchmarks"]:
        if b.get("run_type") == "iteration":
            runs.setdefault(b["run_name"], []).append(b["real_time"])
    print("\n### Condition search in-process (Google Benchmark, random interleaving)\n")
    print("| benchmark | median ms (min–max) |")
    print("|---|---:|")
    for name, times in runs.items():
        print(f"| {name} | {statistics.median(times):.3f} ({min(times):.3f}–{max(times):.3f}) |")
    for field in ("Title", "TitleAndYears"):
        data = statistics.median(runs[f"ConditionSearch/DataFiles/{field}"])
        index = statistics.median(runs[f"ConditionSearch/IndexFiles/{field}"])
        print(f"\ndata / index, {field}: {data / index:.1f} ({'met' if data / index >= 10 else '**missed**'}, goal ≥ 10)")


def index_build(args, rounds):
    # Every field with a box in the INDEX dialog, by field line.
    fields = {"EIGA": "0 1 2 3 4 5 6 7 8 9 10 11 12", "MUS_": "0 1 2 3 4", "BOOK": "0 1 2 3 4 5 6 7 8",
              "TAMB": "0 1 2 3 5 6 7 8", "COOK": "0 1 2", "ZATU": "0 1 2"}
    argvs = [[args.krn, "index", args.full, "set", c] + f.split() for c, f in fields.items()]
    times = []
    for _ in range(max(1, rounds // 3)):
        for path in glob.glob(os.path.join(args.full, "*IDX*.KRN")):
            os.remove(path)
        start = time.perf_counter()
        for argv in argvs:
            subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        times.append(time.perf_counter() - start)
    print("\n### krn index set, every field of every category (600 data files)\n")
    print(f"median {statistics.median(times) * 1000:.0f} ms ({min(times) * 1000:.0f}–{max(times) * 1000:.0f}), "
          f"{len(times)} runs")
    if subprocess.run(["which", "strace"], stdout=subprocess.DEVNULL).returncode != 0:
        return
    for path in glob.glob(os.path.join(args.full, "*IDX*.KRN")):
        os.remove(path)
    calls = {}
    for argv in argvs:
        trace = subprocess.run(["strace", "-f", "-c", "-U", "name,calls"] + argv, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, text=True).stderr
        for line in trace.splitlines():
            parts = line.split()
            if len(parts) == 2 and parts[1].isdigit():
                calls[parts[0]] = calls.get(parts[0], 0) + int(parts[1])
    shown = ["getdents64", "newfstatat", "statx", "openat", "read", "write", "lseek", "rename", "fsync"]
    print("\nSystem calls of the six processes (strace -c), written to a file, not a terminal:\n")
    print("| " + " | ".join(shown) + " |")
    print("|" + "---:|" * len(shown))
    print("| " + " | ".join(str(calls.get(name, 0)) for name in shown) + " |")


def memory(args):
    print("\n### Peak memory (resident set)\n")
    print("| krn command | MB |")
    print("|---|---:|")
    runs = {
        "grep ロック": [args.krn, "grep", args.big, "EIGA", "ロック", "--count"],
        "grep --fuzzy ロック": [args.krn, "grep", args.big, "EIGA", "ロック", "--fuzzy", "--count"],
        "search (data files)": [args.krn, "search", args.big, "EIGA", "題名=星", "--count"],
        "search (index files, 3 fields)": [args.krn, "search", args.indexed, "EIGA", "題名=星", "分類=恋愛",
                                           "年=1950-1999", "--count"],
        "list (10000 rows)": [args.krn, "list", args.big, "EIGA"],
        "scan": [args.krn, "scan", args.big],
    }
    top = 0
    for name, argv in runs.items():
        mb = peak_mb(argv)
        top = max(top, mb)
        print(f"| {name} | {mb:.1f} |")
    print(f"\nlargest {top:.1f} MB ({'met' if top < 5 else '**missed**'}, goal < 5 MB)")


def main():
    args = parse()
    sink = os.path.join(args.work, "output.txt")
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
    word_table(args, args.big, "EIGA", "Whole-text search, the benchmark collection (映画, 2 KB records)", args.rounds, sink)
    word_table(args, args.full, "MUS_", "Whole-text search, 音楽 of the six-category collection", args.rounds, sink)
    search_table(args, args.rounds, sink)
    in_process_table(args, args.rounds)
    index_build(args, args.rounds)
    memory(args)
    sys.stdout = real_stdout
    out.close()


if __name__ == "__main__":
    main()
