#!/usr/bin/env python3
"""Fault sweep of krn: each system call of a few commands made to fail.

Every command is first run once without a fault under strace, which gives the
system calls it makes and how often. Then each call is made to fail (strace
-e inject=CALL:error=E) once (when=N) and from that call on (when=N+), with
EIO, ENOSPC, ENOENT and EINTR, and krn is killed (SIGKILL) at that call,
each run in a fresh copy of the collection, and the outcome is checked (a
killed run as one that failed):

  memo         the memo file byte for byte the old or the new one; exit 0
               only with the new one, exit 2 with a message otherwise
  index set    a search through the index files finds what the data files
               give (or the index files are not trusted); exit 0 only with
               the index files the fault-free run writes
  pack append  each data file the old or the new one, exit 0 only with the
               new ones; searches as for index set
  edit, add,   the same, for a record changed in its place by krn edit,
  rm,          records added by krn add, a record emptied by krn rm and
  import-into  rows imported into a collection that has records (the one
               data-file writer)
  search       the fault-free output and exit code, or exit 2 with a message

  grep, pack,  the same for krn grep (through the data files), a plain pack
  import       and an import into a new folder: every data file there the
               one of a clean run, exit 0 only with all of them
  export-markdown  every note in the new vault the clean run's, exit 0
               only with all of them

Besides the sweep: memo, index and lock files that are symbolic links, a
cache folder that is a link, index files copied without the hidden build
record, /proc/self/pagemap and /dev/zero as data files, a second user
(nobody) storing and building, holding what it can of the lock files, and
a save by root followed by one by the owner.

usage: scripts/fault-sweep.py BUILD_DIR [--long] [--runs N] [--jobs N] [--seed N]
The short form (the default) samples --runs runs (default 400) from the
whole matrix, every system call name at least once; --long runs all of it.
"""
import argparse
import itertools
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

HUNG = "hung"
ERRORS = ["EIO", "ENOSPC", "ENOENT", "EINTR"]
# Not an error: krn is killed at the call (once, never "from that call on").
KILL = "SIGKILL"
# Calls a fault of which the tracer cannot give to krn itself: the exec that
# starts it and the exit that ends it.
UNSWEPT = {"execve", "exit_group", "exit"}
# Calls of the C runtime's own (memory, threads, thread-local storage,
# start-up): a fault there may end krn by a signal or in the loader, which
# is no fault of krn as long as the collection is left sound. Such runs are
# checked as failures and counted as "runtime".
RUNTIME = {"arch_prctl", "brk", "mmap", "munmap", "mprotect", "madvise", "mremap", "futex",
           "set_tid_address", "set_robust_list", "rseq", "rt_sigaction", "rt_sigprocmask",
           "clone", "clone3", "prlimit64", "getrandom", "sched_getaffinity", "sched_yield"}

# Faults the sweep has found that are not mended yet: (scenario or None for
# any, call, error or None for any, the start of the problem or None for
# any, what goes wrong). A run that fails only so is counted as "known",
# not as a fault; remove an entry once its fault is mended.
KNOWN = [
    (None, "write", "EINTR", "hangs", "a write interrupted every time is retried for ever"),
    (None, "pread64", "EINTR", "hangs", "a read interrupted every time is retried for ever"),
    (None, "read", "EINTR", "hangs", "standard input read through the C++ stream is retried for ever on EINTR"),
    ("index-set", "newfstatat", "ENOENT", None, "a folder that cannot be looked up builds nothing, exit 0"),
    ("index-set", "openat", "ENOENT", None, "a folder that cannot be opened builds nothing, exit 0"),
    ("search-index", "newfstatat", None, None, "a failed lookup of a data file drops or blanks hits, exit 0 or 1"),
    ("export-markdown", "lseek", None, None, "a data file read that fails leaves its note written with what was read, exit 2"),
    ("export-markdown", "pread64", None, None, "a memo file read that fails leaves a note written with what was read, exit 2"),
    ("export-markdown", "read", None, None, "a data file read that fails leaves its note written with what was read, exit 2"),
    ("export-markdown", "mmap", "EINTR", "exit 0", "a failed allocation late in a markdown export leaves notes unwritten, exit 0"),
    ("export-markdown", "newfstatat", None, None, "a failed lookup late in a markdown export writes a note unlike the clean run's, exit 0"),
    ("search-data", "newfstatat", None, None, "a failed lookup of a data file drops or blanks hits, exit 0 or 1"),
    ("pack-append", "flock", "EINTR", "hangs", "a lock interrupted every time is waited for twice, the history journal's and the refresh's (5 s each), past the 10 s a run may take"),
    ("rm", "newfstatat", "ENOENT", "exit 0", "a failed lookup of the data file reads the record as absent: nothing removed, exit 0 with a note"),
]
# The same for the hostile folders: the check's name and the fault.
KNOWN_HOSTILE = {
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build")
    parser.add_argument("--long", action="store_true", help="every call, every error, both ways")
    parser.add_argument("--runs", type=int, default=400, help="runs of the short form")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--seed", type=int, default=17)
    parser.add_argument("--only", help="run only the scenarios whose names contain this")
    args = parser.parse_args()
    tools = Tools(args.build)
    if subprocess.run(["strace", "-f", "-qq", "-o", "/dev/null", "true"], capture_output=True).returncode:
        print("fault-sweep: strace cannot trace here: left out")
        return
    base = tempfile.mkdtemp(prefix="fault-sweep.", dir="/dev/shm" if os.path.isdir("/dev/shm") else None)
    try:
        failures = 0
        failures += sweep(tools, base, args)
        failures += run_hostile_folders(tools, base)
    finally:
        shutil.rmtree(base, ignore_errors=True)
    sys.exit(1 if failures else 0)


class Tools:
    def __init__(self, build):
        self.krn = os.path.join(build, "ui", "krn")
        self.gen = os.path.join(build, "tools", "generator", "karuno-gen")
        for tool in (self.krn, self.gen):
            if not os.access(tool, os.X_OK):
                sys.exit(f"fault-sweep: {tool} is not built")

    def env(self, home):
        env = dict(os.environ, HOME=home, XDG_CACHE_HOME=os.path.join(home, "cache"),
                   XDG_DATA_HOME=os.path.join(home, "data"), LC_ALL="C.UTF-8",
                   ASAN_OPTIONS="detect_leaks=0")
        env.pop("KARUNO_DIR", None)
        return env

    def krn_run(self, home, args, prefix=(), timeout=10, stdin=None):
        """(exit code, standard output, standard error); the code is HUNG
        when the run did not end within `timeout` seconds."""
        with subprocess.Popen([*prefix, self.krn, *args], env=self.env(home), stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, stdin=subprocess.PIPE if stdin is not None else subprocess.DEVNULL,
                              start_new_session=True) as process:
            try:
                out, err = process.communicate(input=stdin, timeout=timeout)
                code = process.returncode
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                out, err = process.communicate()
                code = HUNG
        return code, out, err.decode("utf-8", "replace")


# --- what a collection holds ---------------------------------------------

def snapshot(folder, keep=lambda name: not name.startswith(".")):
    files = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if keep(name) and os.path.isfile(path) and not os.path.islink(path):
            with open(path, "rb") as f:
                files[name] = f.read()
    return files


def data_files(files):
    return {name: data for name, data in files.items() if re.fullmatch(r"[A-Z_]{4}\d{4}\.KRN", name)}


def index_files(files):
    return {name: data for name, data in files.items() if re.fullmatch(r"[A-Z_]{4}IDX\d\.KRN", name)}


def searches_agree(tools, home, folder, queries):
    """None when each search gives through whatever index files the folder
    holds what it gives on the data files alone; else what differs."""
    plain = os.path.join(home, "plain")
    shutil.rmtree(plain, ignore_errors=True)
    os.mkdir(plain)
    for name in os.listdir(folder):
        if re.fullmatch(r"[A-Z_]{4}\d{4}\.KRN", name):
            shutil.copy(os.path.join(folder, name), plain)
    for query in queries:
        shutil.rmtree(os.path.join(home, "cache"), ignore_errors=True)
        got = tools.krn_run(home, ["search", folder, *query])
        want = tools.krn_run(home, ["search", plain, *query])
        if got[:2] != want[:2]:
            return (f"search {' '.join(query)}: {count_lines(got[1])} hits (exit {got[0]}) where the "
                    f"data files give {count_lines(want[1])} (exit {want[0]})")
    return None


def count_lines(out):
    return out.count(b"\n")


# --- the commands swept --------------------------------------------------

def pack_source(first, count, word):
    records = []
    for i in range(first, first + count):
        records.append(f"{word}{i:03d}\n肉,和\nZ{i:03d}\n---\n")
    return "".join(records)


class Scenario:
    """A command with the collection it runs on and the check of a run."""
    name = ""
    queries = []
    stdin = None  # what the command reads on standard input

    def __init__(self, tools, base):
        self.tools = tools
        self.template = os.path.join(base, "template-" + self.name)
        os.makedirs(self.template)
        self.home = os.path.join(base, "home-" + self.name)
        os.makedirs(self.home)
        self.prepare(os.path.join(self.template, "c"))
        self.before = snapshot(os.path.join(self.template, "c"))

    def run(self, work, prefix=()):
        return self.tools.krn_run(work, self.args(os.path.join(work, "c")), prefix, stdin=self.stdin)

    def krn(self, *args):
        code, _, err = self.tools.krn_run(self.home, list(args))
        if code != 0:
            raise SystemExit(f"fault-sweep: {self.name}: krn {' '.join(args)} failed: {err}")

    def gen(self, folder, *args):
        subprocess.run([self.tools.gen, folder, *args], check=True, capture_output=True)

    def calibrate(self, base):
        """Runs the command without a fault: the state after it, and the
        count of each system call."""
        work = fresh_copy(self.template, os.path.join(base, "calibrate-" + self.name))
        trace = os.path.join(work, "trace")
        code, out, err = self.run(work, ["strace", "-f", "-qq", "-o", trace])
        if code != 0:
            raise SystemExit(f"fault-sweep: {self.name} fails without a fault: {err}")
        self.after = snapshot(os.path.join(work, "c"))
        self.out = out
        self.code = code
        counts = {}
        with open(trace, errors="replace") as f:
            for line in f:
                m = re.match(r"\d+\s+(?:<\.\.\. )?([a-z0-9_]+)\(", line)
                if m and not line.split(None, 1)[1].startswith("<..."):
                    counts[m.group(1)] = counts.get(m.group(1), 0) + 1
        shutil.rmtree(work)
        return {name: n for name, n in counts.items() if name not in UNSWEPT}


class MemoScenario(Scenario):
    name = "memo"

    def prepare(self, c):
        self.gen(c, "--seed", "3", "--files", "COOK=0-1")
        for record in ("0002", "0003", "0004", "0102"):
            self.krn("memo", c, "COOK", record, "m" + record)

    def args(self, c):
        return ["memo", c, "COOK", "0005", "new5"]

    def check(self, work, code, out, err):
        now = snapshot(os.path.join(work, "c"))
        memo_now = now.get("COOKMEMO.KRN")
        if data_files(now) != data_files(self.before):
            return "a data file changed"
        if memo_now == self.after["COOKMEMO.KRN"]:
            return None if code in (0, 2) else f"memo stored, exit {code}"
        if memo_now == self.before["COOKMEMO.KRN"]:
            return "exit 0, the memo not stored" if code == 0 else None
        if memo_now is None:
            return f"the memo file is gone, exit {code}"
        return f"the memo file is neither the old nor the new one ({len(memo_now)} bytes), exit {code}"


class IndexScenario(Scenario):
    name = "index-set"
    queries = [["COOK", "名称=肉"], ["COOK", "ＩＤ=C0001"]]

    def prepare(self, c):
        self.gen(c, "--seed", "1", "--files", "COOK=0-2")

    def args(self, c):
        return ["index", c, "set", "COOK", "名称", "ＩＤ"]

    def check(self, work, code, out, err):
        folder = os.path.join(work, "c")
        now = snapshot(folder)
        if data_files(now) != data_files(self.before):
            return "a data file changed"
        if code == 0 and index_files(now) != index_files(self.after):
            return "exit 0, the index files not those of a build"
        return searches_agree(self.tools, work, folder, self.queries)


class AppendScenario(Scenario):
    name = "pack-append"
    queries = [["COOK", "名称=追加"], ["COOK", "ＩＤ=Z0"], ["COOK", "名称=元"]]

    def prepare(self, c):
        os.makedirs(c)
        source = os.path.join(self.template, "src.txt")
        with open(source, "w") as f:
            f.write(pack_source(0, 50, "元"))
        with open(os.path.join(self.template, "add.txt"), "w") as f:
            f.write(pack_source(50, 10, "追加"))
        self.krn("pack", "COOK", source, "-o", c)
        self.krn("index", c, "set", "COOK", "名称", "ＩＤ")

    def args(self, c):
        return ["pack", "--append", "COOK", os.path.join(os.path.dirname(c), "add.txt"), "-o", c]

    def check(self, work, code, out, err):
        folder = os.path.join(work, "c")
        now = data_files(snapshot(folder))
        old, new = data_files(self.before), data_files(self.after)
        for name in set(now) | set(new) | set(old):
            if now.get(name) not in (old.get(name), new.get(name)):
                return f"{name} is neither the old nor the new one, exit {code}"
        if code == 0 and now != new:
            return "exit 0, the records not added"
        if code not in (0, 2):
            return f"exit {code}"
        return searches_agree(self.tools, work, folder, self.queries)


class SearchScenario(Scenario):
    """A search through index files (`indexed`) or through the data files."""
    indexed = True

    def prepare(self, c):
        self.gen(c, "--seed", "1", "--files", "COOK=0-2")
        if self.indexed:
            self.krn("index", c, "set", "COOK", "名称")

    def args(self, c):
        return ["search", c, "COOK", "名称=肉"]

    def check(self, work, code, out, err):
        if (code, out) == (self.code, self.out):
            return None
        if code == 2 and err.strip():
            return None
        wrong = sum(a != b for a, b in zip(out.splitlines(), self.out.splitlines()))
        return (f"exit {code} with {count_lines(out)} hits where the search gives {count_lines(self.out)}"
                + (f", {wrong} of them different" if wrong else ""))


class IndexedSearchScenario(SearchScenario):
    name = "search-index"


class DataSearchScenario(SearchScenario):
    name = "search-data"
    indexed = False


class EditScenario(AppendScenario):
    """krn edit of one record in its place, its category indexed."""
    name = "edit"
    queries = [["COOK", "名称=変更後"], ["COOK", "名称=元"], ["COOK", "ＩＤ=E1"]]
    stdin = "変更後\n肉,和\nE1\n\n書き直した\n---\n".encode()

    def prepare(self, c):
        os.makedirs(c)
        source = os.path.join(self.template, "src.txt")
        with open(source, "w") as f:
            f.write(pack_source(0, 150, "元"))
        self.krn("pack", "COOK", source, "-o", c)
        self.krn("index", c, "set", "COOK", "名称", "ＩＤ")

    def args(self, c):
        return ["edit", c, "COOK", "0105", "-"]


class AddScenario(EditScenario):
    """krn add of records into the last file's empty slots and a new file."""
    name = "add"
    queries = [["COOK", "名称=足した"], ["COOK", "名称=元"]]
    stdin = "".join(f"足した{i}\n肉\nA{i}\n---\n" for i in range(52)).encode()

    def args(self, c):
        return ["add", c, "COOK", "-"]


class RmScenario(EditScenario):
    """krn rm of one record, its category indexed."""
    name = "rm"
    queries = [["COOK", "名称=元105"], ["COOK", "名称=元"]]
    stdin = None

    def args(self, c):
        return ["rm", c, "COOK", "0105"]


class ImportIntoScenario(EditScenario):
    """krn import csv into a collection that has records, its category indexed."""
    name = "import-into"
    queries = [["COOK", "名称=取り込んだ"], ["COOK", "名称=元"]]
    stdin = None

    def prepare(self, c):
        super().prepare(c)
        with open(os.path.join(self.template, "rows.csv"), "w") as f:
            f.write("名称,分類,ＩＤ\n" + "".join(f"取り込んだ{i},主菜,I{i}\n" for i in range(60)))

    def args(self, c):
        return ["import", "csv", os.path.join(os.path.dirname(c), "rows.csv"), "COOK", "-o", c]


class GrepScenario(SearchScenario):
    """krn grep over the data files (the small category uses no cache)."""
    name = "grep"
    indexed = False

    def args(self, c):
        return ["grep", c, "COOK", "肉"]


class PackScenario(Scenario):
    """Plain krn pack into a new folder."""
    name = "pack"
    queries = [["COOK", "名称=新"]]

    def prepare(self, c):
        os.makedirs(c)
        with open(os.path.join(self.template, "src.txt"), "w") as f:
            f.write(pack_source(0, 120, "新"))

    def args(self, c):
        return ["pack", "COOK", os.path.join(os.path.dirname(c), "src.txt"), "-o", c]

    def check(self, work, code, out, err):
        now = data_files(snapshot(os.path.join(work, "c")))
        new = data_files(self.after)
        for name in now:
            if now[name] != new.get(name):
                return f"{name} is not the packed file, exit {code}"
        if code == 0 and now != new:
            return "exit 0, not every data file written"
        if code not in (0, 2):
            return f"exit {code}"
        if code == 2 and not err.strip():
            return "exit 2 without a message"
        return None


class ImportScenario(PackScenario):
    """krn import csv into a new folder."""
    name = "import"

    def prepare(self, c):
        os.makedirs(c)
        with open(os.path.join(self.template, "rows.csv"), "w") as f:
            f.write("名称,分類,ＩＤ\n" + "".join(f"新{i},主菜,N{i}\n" for i in range(120)))

    def args(self, c):
        return ["import", "csv", os.path.join(os.path.dirname(c), "rows.csv"), "COOK", "-o", c]


class MarkdownScenario(Scenario):
    """krn export --format markdown into a new vault folder."""
    name = "export-markdown"

    def prepare(self, c):
        self.gen(c, "--seed", "3", "--files", "COOK=0")
        self.krn("memo", c, "COOK", "0002", "memo2")
        expected = os.path.join(self.template, "expected")
        self.krn("export", c, "COOK", "--format", "markdown", "-o", expected)
        self.expected = snapshot(expected)

    def args(self, c):
        return ["export", c, "COOK", "--format", "markdown", "-o", os.path.join(os.path.dirname(c), "vault")]

    def check(self, work, code, out, err):
        vault = os.path.join(work, "vault")
        now = snapshot(vault) if os.path.isdir(vault) else {}
        for name in now:
            if now[name] != self.expected.get(name):
                return f"{name} is not the exported note ({len(now[name])} bytes), exit {code}"
        if code == 0 and now != self.expected:
            return f"exit 0, {len(self.expected) - len(now)} notes missing"
        if code not in (0, 2):
            return f"exit {code}"
        if code == 2 and not err.strip():
            return "exit 2 without a message"
        return None


SCENARIOS = [MemoScenario, IndexScenario, AppendScenario, EditScenario, AddScenario, RmScenario, ImportIntoScenario,
             IndexedSearchScenario, DataSearchScenario, GrepScenario, PackScenario, ImportScenario, MarkdownScenario]


# --- the sweep -----------------------------------------------------------

def fresh_copy(template, work):
    shutil.rmtree(work, ignore_errors=True)
    shutil.copytree(template, work, symlinks=True)
    return work


def plan(counts, long_form, runs, rng):
    """The (call, number, error, from-on) of each run."""
    every = [(call, n, error, later) for call, total in sorted(counts.items())
             for n in range(1, total + 1) for error in ERRORS for later in (False, True)]
    every += [(call, n, KILL, False) for call, total in sorted(counts.items()) for n in range(1, total + 1)]
    if long_form or len(every) <= runs:
        return every
    # Each call name once, then a sample of the calls krn makes itself.
    chosen = set()
    for call, total in sorted(counts.items()):
        error = rng.choice(ERRORS + [KILL])
        chosen.add((call, rng.randint(1, total), error, error != KILL and rng.random() < 0.5))
    rest = [entry for entry in every if entry not in chosen and entry[0] not in RUNTIME]
    chosen.update(rng.sample(rest, max(0, min(len(rest), runs - len(chosen)))))
    return sorted(chosen)


def known_fault(scenario, call, error, problem):
    for name, known_call, known_error, start, what in KNOWN:
        if (name in (None, scenario) and known_call == call and known_error in (None, error)
                and (start is None or problem.startswith(start))):
            return what
    return None


def sweep(tools, base, args):
    rng = random.Random(args.seed)
    chosen = [make for make in SCENARIOS if not args.only or args.only in make.name]
    per_scenario = max(1, args.runs // max(1, len(chosen)))
    seen_known = set()
    failures = 0
    totals = {"runs": 0, "passed": 0, "known": 0, "faults": 0, "runtime": 0}
    for make in chosen:
        scenario = make(tools, base)
        counts = scenario.calibrate(base)
        runs = plan(counts, args.long, per_scenario, rng)
        slots = itertools.count()

        def one(entry):
            call, n, error, later = entry
            work = fresh_copy(scenario.template, os.path.join(base, f"run-{scenario.name}-{next(slots)}"))
            when = f"{n}+" if later else str(n)
            fault = "signal=KILL" if error == KILL else f"error={error}"
            code, out, err = scenario.run(work, ["strace", "-f", "-qq", "-o", "/dev/null",
                                                 "-e", f"inject={call}:{fault}:when={when}"])
            started = "error while loading shared libraries" not in err
            if error == KILL and code not in (0, 1, 2):
                # Killed: checked as a run that failed, what it said or not.
                problem = scenario.check(work, 2, out, err or "killed")
            elif (call in RUNTIME or not started) and code not in (0, 1, 2):
                problem = scenario.check(work, 2, out, err or "ended") or "runtime"
            else:
                problem = "hangs" if code == HUNG else scenario.check(work, code, out, err)
                if problem is None and code not in (0, 1, 2):
                    problem = f"exit {code}"
                # With every write failing, not even the message gets out.
                if problem and call in ("write", "writev") and later and code == 2:
                    problem = None
            shutil.rmtree(work, ignore_errors=True)
            return entry, when, problem, err.strip().splitlines()[-1:] if err.strip() else []

        with ThreadPoolExecutor(args.jobs) as pool:
            results = list(pool.map(one, runs))
        found, known_runs = {}, {}
        tally = {"runs": len(results), "passed": 0, "known": 0, "faults": 0, "runtime": 0}
        for (call, n, error, later), when, problem, last in results:
            if problem is None:
                tally["passed"] += 1
            elif problem == "runtime":
                tally["runtime"] += 1
            elif known_fault(scenario.name, call, error, problem):
                tally["known"] += 1
                seen_known.add(known_fault(scenario.name, call, error, problem))
                if args.long:
                    known_runs.setdefault((call, error, problem), []).append((when, last))
            else:
                tally["faults"] += 1
                found.setdefault((call, error, problem), []).append((when, last))
        for key in totals:
            totals[key] += tally[key]
        print(f"{scenario.name}: {len(counts)} calls, {sum(counts.values())} in all; {tally['runs']} runs: "
              f"{tally['passed']} passed, {tally['known']} known, {tally['faults']} faults, "
              f"{tally['runtime']} ended in the C runtime or the loader")
        for label, runs_of in (("FAULT", found), ("known", known_runs)):
            for (call, error, problem), whens in sorted(runs_of.items()):
                sample = ", ".join(when for when, _ in whens[:6]) + (" ..." if len(whens) > 6 else "")
                fault = "signal=KILL" if error == KILL else f"error={error}"
                print(f"  {label} {scenario.name} inject={call}:{fault}:when={sample}: {problem}"
                      + (f" [{whens[0][1][0]}]" if whens[0][1] else ""))
        failures += tally["faults"]
    print("sweep: " + ", ".join(f"{value} {key}" for key, value in totals.items()))
    if args.long and not args.only:
        # A known fault the whole sweep no longer meets may be mended.
        for what in sorted({entry[-1] for entry in KNOWN} - seen_known):
            print(f"known, but not met: {what}")
    return failures


# --- hostile folders -----------------------------------------------------

def run_hostile_folders(tools, base):
    """Links in the place of collection files, a second user, a root save."""
    os.chmod(base, 0o755)
    home = os.path.join(base, "hostile-home")
    os.makedirs(home)
    os.chmod(home, 0o777)
    checks = [memo_link, index_link, lock_link, cache_link, copy_without_hidden_files, special_data_files]
    if os.geteuid() == 0 and shutil.which("setpriv"):
        checks += [second_user, root_then_owner, root_makes_the_memo_file, second_users_lock]
    else:
        print("hostile folders: a second user and a root save need root and setpriv: left out")
    failures = 0
    for number, check in enumerate(checks):
        root = os.path.join(base, f"hostile-{number}")
        os.makedirs(os.path.join(root, "out"))
        os.chmod(root, 0o755)
        c = os.path.join(root, "c")
        subprocess.run([tools.gen, c, "--seed", "3", "--files", "COOK=0-1"], check=True, capture_output=True)
        problem = check(tools, home, root, c)
        name = check.__name__.replace("_", " ")
        if problem is None:
            print(f"hostile folders: {name}: passed")
        elif name in KNOWN_HOSTILE:
            print(f"hostile folders: {name}: known: {KNOWN_HOSTILE[name]} ({problem})")
        else:
            print(f"hostile folders: {name}: FAULT {problem}")
            failures += 1
    return failures


def read(path):
    with open(path, "rb") as f:
        return f.read()


PRECIOUS = b"precious\n"


def run_over_link(tools, home, root, c, name, args):
    """Puts a link to a file outside the collection in the place of `name`
    and runs krn: the exit code and standard error, or the fault when the
    link's target or its folder changed."""
    target = os.path.join(root, "out", "precious.txt")
    with open(target, "wb") as f:
        f.write(PRECIOUS)
    os.symlink(target, os.path.join(c, name))
    code, _, err = tools.krn_run(home, args)
    if read(target) != PRECIOUS:
        return code, err, f"the link's target was written (exit {code})"
    if os.listdir(os.path.dirname(target)) != ["precious.txt"]:
        return code, err, "files made or removed beside the link's target"
    if code not in (0, 2):
        return code, err, f"exit {code}: {err}"
    return code, err, None


def memo_link(tools, home, root, c):
    code, err, problem = run_over_link(tools, home, root, c, "COOKMEMO.KRN", ["memo", c, "COOK", "0001", "hello"])
    if problem is None and code == 0 and b"hello" not in read(os.path.join(c, "COOKMEMO.KRN")):
        return "exit 0, the memo not stored"
    return problem


def index_link(tools, home, root, c):
    code, err, problem = run_over_link(tools, home, root, c, "COOKIDX1.KRN", ["index", c, "set", "COOK", "名称"])
    return problem or searches_agree(tools, home, c, [["COOK", "名称=肉"]])


def lock_link(tools, home, root, c):
    missing = os.path.join(root, "out", "made-by-krn")
    os.symlink(missing, os.path.join(c, ".karuno.lock"))
    code, _, err = tools.krn_run(home, ["memo", c, "COOK", "0001", "hello"])
    if os.path.lexists(missing):
        return f"the lock link was followed and {missing} made (exit {code})"
    if code == 2 and not err.strip():
        return "exit 2 without a message"
    return None if code in (0, 2) else f"exit {code}: {err}"


def cache_link(tools, home, root, c):
    """The candidates cache folder a link to a folder of someone else's: a
    search neither reads nor writes through it."""
    target = os.path.join(root, "out")
    cache = os.path.join(root, "cache-home")
    os.makedirs(os.path.join(cache, "karuno"), mode=0o700)
    os.symlink(target, os.path.join(cache, "karuno", "candidates"))
    env_home = os.path.join(root, "link-home")
    os.makedirs(env_home)
    code, out, err = tools.krn_run(env_home, ["grep", c, "COOK", "肉"], ["env", f"XDG_CACHE_HOME={cache}"])
    clean = tools.krn_run(env_home, ["grep", c, "COOK", "肉"], ["env", "KARUNO_NO_CACHE=1"])
    if os.listdir(target):
        return "files made through the linked cache folder"
    return None if (code, out) == clean[:2] else f"exit {code}, other hits than without a cache"


def copy_without_hidden_files(tools, home, root, c):
    """Index files copied without the hidden record beside data files that
    changed: the searches read the data files."""
    code, _, err = tools.krn_run(home, ["index", c, "set", "COOK", "名称"])
    if code != 0:
        return f"index set: exit {code}: {err.strip()}"
    copy = os.path.join(root, "copy")
    os.makedirs(copy)
    for name in os.listdir(c):
        if not name.startswith("."):
            shutil.copy(os.path.join(c, name), copy)
    other = os.path.join(root, "other")
    subprocess.run([tools.gen, other, "--seed", "9", "--files", "COOK=0-1"], check=True, capture_output=True)
    shutil.copy(os.path.join(other, "COOK0001.KRN"), copy)
    return searches_agree(tools, home, copy, [["COOK", "名称=肉"], ["COOK", "名称=の"]])


def special_data_files(tools, home, root, c):
    """A data file that is /proc/self/pagemap or /dev/zero: refused or
    passed over, never read for ever."""
    for target in ("/proc/self/pagemap", "/dev/zero"):
        link = os.path.join(c, "COOK0002.KRN")
        if os.path.lexists(link):
            os.remove(link)
        os.symlink(target, link)
        for args in (["grep", c, "COOK", "肉"], ["search", c, "COOK", "名称=肉"], ["index", c, "set", "COOK", "名称"]):
            code, _, err = tools.krn_run(home, args)
            if code not in (0, 1, 2):
                return f"{target}: krn {args[0]}: exit {code}"
            if code == 2 and not err.strip():
                return f"{target}: krn {args[0]}: exit 2 without a message"
    return None


NOBODY = ["setpriv", "--reuid", "65534", "--regid", "65534", "--clear-groups"]


def chown_tree(path, uid, gid):
    os.chown(path, uid, gid)
    for folder, dirs, files in os.walk(path):
        for name in dirs + files:
            os.chown(os.path.join(folder, name), uid, gid)


def second_user(tools, home, root, c):
    chown_tree(c, 65534, 65534)
    code, _, err = tools.krn_run(home, ["memo", c, "COOK", "0001", "hello"], NOBODY)
    if code != 0:
        return f"krn memo as nobody: exit {code}: {err.strip()}"
    unreadable = os.path.join(c, "COOK0001.KRN")
    os.chmod(unreadable, 0)
    code, _, err = tools.krn_run(home, ["index", c, "set", "COOK", "名称"], NOBODY)
    os.chmod(unreadable, 0o644)
    if code != 2:
        return f"an index build over a data file it cannot read: exit {code}"
    problem = searches_agree(tools, home, c, [["COOK", "名称=肉"]])
    if problem:
        return "after an index build over a data file it cannot read: " + problem
    code, _, err = tools.krn_run(home, ["index", c, "set", "COOK", "名称"], NOBODY)
    if code != 0:
        return f"krn index set as nobody: exit {code}: {err.strip()}"
    return searches_agree(tools, home, c, [["COOK", "名称=肉"]])


def root_then_owner(tools, home, root, c):
    chown_tree(c, 65534, 65534)
    code, _, err = tools.krn_run(home, ["memo", c, "COOK", "0001", "first"], NOBODY)
    if code != 0:
        return f"the owner's first save: exit {code}: {err.strip()}"
    lock = os.path.join(c, ".karuno.lock")
    if os.path.exists(lock):
        os.remove(lock)
    code, _, err = tools.krn_run(home, ["memo", c, "COOK", "0002", "by-root"])
    if code != 0:
        return f"the root save: exit {code}: {err.strip()}"
    code, _, err = tools.krn_run(home, ["memo", c, "COOK", "0003", "by-owner"], NOBODY)
    if code != 0:
        return f"the owner's save after root's: exit {code}: {err.strip()}"
    memo = os.path.join(c, "COOKMEMO.KRN")
    if b"first" not in read(memo) or b"by-root" not in read(memo) or b"by-owner" not in read(memo):
        return "a memo is missing"
    if os.stat(memo).st_uid != 65534:
        return "the memo file is no longer the owner's"
    return None


def root_makes_the_memo_file(tools, home, root, c):
    """Root stores the first memo of a collection owned by another."""
    chown_tree(c, 65534, 65534)
    code, _, err = tools.krn_run(home, ["memo", c, "COOK", "0002", "by-root"])
    if code != 0:
        return f"the root save: exit {code}: {err.strip()}"
    code, _, err = tools.krn_run(home, ["memo", c, "COOK", "0003", "by-owner"], NOBODY)
    if code != 0:
        return f"the owner's save after root made the memo file: exit {code}: {err.strip()}"
    return None


def second_users_lock(tools, home, root, c):
    """A user who may only read the collection holds what flock can take
    of its lock files: root's save and index build go on."""
    subprocess.run([tools.krn, "memo", c, "COOK", "0001", "first"], env=tools.env(home), capture_output=True)
    holder = subprocess.Popen(NOBODY + ["sh", "-c", f"flock -n -x {c}/.karuno.lock sleep 20 || sleep 20"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        for args in (["memo", c, "COOK", "0002", "second"], ["index", c, "set", "COOK", "名称"]):
            code, _, err = tools.krn_run(home, args, timeout=4)
            if code != 0:
                return f"krn {args[0]} with nobody at the lock: exit {code}: {err.strip()}"
    finally:
        os.killpg(holder.pid, signal.SIGKILL)
        holder.wait()
    return None


if __name__ == "__main__":
    main()
