#!/usr/bin/env python3
"""Counts the GoogleTest cases that the last CTest run of each build folder ran, and names every
case a test program lists that none of its processes ran.

    scripts/count_test_cases.py build build-asan

CTest's own count follows how the cases are grouped into processes (one per case, or a few
shards per program), so it says nothing about whether every case ran. This reads the output of
every process from the folder's Testing/Temporary/LastTest.log (CTest keeps the whole output of
each test there), takes each case with a result line ("[       OK ]", "[  FAILED  ]",
"[  SKIPPED ]", counted as run and shown apart), and compares them with what the program itself lists (--gtest_list_tests), per
program. A case that started and has no result (a sanitizer stopped the process in it) is
named. Exits with 1 when a listed case did not run or a case failed or was cut off, so that the
figure can be checked in a script as well.
"""
import os
import re
import shlex
import subprocess
import sys
from collections import defaultdict

RESULT = re.compile(r"\[ {7}OK \] (\S+) \(|\[  FAILED  \] (\S+) \(|\[  SKIPPED \] (\S+) \(")
RUN = re.compile(r"\[ RUN {6}\] (\S+)")
SECTION = re.compile(r"^\d+/\d+ Testing: (.+)$")


def listed_cases(program):
    """The cases a GoogleTest program holds, as Suite.Name, or None when it is no such program."""
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    for name in ("GTEST_FILTER", "GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX"):
        env.pop(name, None)
    try:
        out = subprocess.run([program, "--gtest_list_tests"], env=env, capture_output=True,
                             text=True, timeout=120).stdout
    except (OSError, subprocess.TimeoutExpired):
        return None
    cases, suite = set(), None
    for line in out.splitlines():
        text = line.split("#", 1)[0].rstrip()
        if not text:
            continue
        if not line.startswith(" ") and text.endswith("."):
            suite = text
        elif line.startswith("  ") and suite:
            cases.add(suite + text.strip())
    return cases if suite else None


def runs_of(log_path):
    """Per program: the cases with a result, the failed ones and those that started without one."""
    ran, failed, skipped, cut = defaultdict(set), defaultdict(set), defaultdict(set), defaultdict(set)
    program, started = None, set()

    def close():
        if program:
            cut[program].update(started - ran[program])

    with open(log_path, encoding="utf-8", errors="replace") as log:
        for line in log:
            if SECTION.match(line):
                close()
                program, started = None, set()
            elif line.startswith("Command: ") and program is None:
                words = shlex.split(line[len("Command: "):])
                program = words[0] if words else None
            elif program:
                for match in RESULT.finditer(line):
                    name = match.group(1) or match.group(2) or match.group(3)
                    ran[program].add(name)
                    if match.group(2):
                        failed[program].add(name)
                    if match.group(3):
                        skipped[program].add(name)
                for match in RUN.finditer(line):
                    started.add(match.group(1))
        close()
    return ran, failed, skipped, cut


def count(build):
    log_path = os.path.join(build, "Testing", "Temporary", "LastTest.log")
    if not os.path.exists(log_path):
        print(f"{build}: no LastTest.log (run ctest there first)")
        return False
    ran, failed, skipped, cut = runs_of(log_path)
    good = True
    total_listed = total_ran = 0
    print(f"{build}:")
    for program in sorted(ran, key=os.path.basename):
        listed = listed_cases(program)
        if listed is None:
            continue
        done = ran[program] & listed
        missing = sorted(listed - ran[program])
        total_listed += len(listed)
        total_ran += len(done)
        print(f"  {os.path.basename(program):28} {len(done):5} of {len(listed):5} cases ran"
              + (f", {len(skipped[program])} skipped" if skipped[program] else "")
              + (f", {len(failed[program])} failed" if failed[program] else ""))
        for name in missing:
            print(f"    not run: {name}")
        for name in sorted(cut[program]):
            print(f"    started, no result: {name}")
        for name in sorted(failed[program]):
            print(f"    failed: {name}")
        good = good and not missing and not cut[program] and not failed[program]
    print(f"  total {total_ran} of {total_listed} GoogleTest cases ran")
    return good


def main(args):
    if not args or args[0] in ("-h", "--help"):
        print(__doc__.strip())
        return 2
    results = [count(build) for build in args]
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
