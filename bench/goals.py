#!/usr/bin/env python3
"""Prints the goals of one bench/run.sh run as one Markdown table: the
JSON lines that bench/measure.py, bench/romaji.py and
bench/find-box-latency.sh wrote while they measured (measure.add_goal),
each with its figure and whether it is met, in the order of SUBJECTS.

    python3 bench/goals.py GOALS.jsonl [HEADLINE]
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import measure  # noqa: E402

SUBJECTS = ["強", "--query", "cache", "process", "find box", "memory", "romaji", "stats", "counts", "earlier goals"]


def state_of(goal):
    if goal.get("state"):
        return goal["state"]
    if goal.get("value") is None:
        return "*unmeasured*"
    return measure.verdict(goal["value"], goal["limit"], goal.get("at_most", True))


def main():
    if len(sys.argv) < 2:
        print("usage: bench/goals.py GOALS.jsonl [HEADLINE]", file=sys.stderr)
        return 2
    goals = []
    if os.path.exists(sys.argv[1]):
        with open(sys.argv[1], encoding="utf-8") as f:
            goals = [json.loads(line) for line in f if line.strip()]
    goals.sort(key=lambda g: SUBJECTS.index(g["subject"]) if g["subject"] in SUBJECTS else len(SUBJECTS))
    print("\n## Goals\n")
    if len(sys.argv) > 2:
        print(sys.argv[2] + "\n")
    print("| | goal | figure | |")
    print("|---|---|---|---|")
    for goal in goals:
        print(f"| {goal['subject']} | {goal['goal']} | {goal['figure']} | {state_of(goal)} |")
    met = sum(1 for g in goals if state_of(g).startswith("met"))
    print(f"\n{met} of {len(goals)} goals met.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
