#!/usr/bin/env python3
"""The fault sweeps of the real dvpack binary: every swept call failed once and from
then on, killed, the ordering of its removals, a real full disk, odd files. Compares
what fails with the expected-failure list, or regenerates the list."""

import argparse
import os
import shutil
import subprocess
import sys
import time
from concurrent.futures import ProcessPoolExecutor

import cases
import expected
import full_disk
import matrix
import odd_files
import ordering
import recording
from fixtures import FIXTURES

SUITES = ("errors", "kills", "ordering", "disk", "odd")
LIST = os.path.join(os.path.dirname(os.path.abspath(__file__)), "expected_failures.txt")


def require_strace():
    probe = subprocess.run(["strace", "-f", "-qq", "-o", "/dev/null", "true"], capture_output=True, text=True) \
        if shutil.which("strace") else None
    if probe is None or probe.returncode != 0:
        sys.exit("strace can't trace on this machine: %s" % (probe.stderr.strip() if probe else "not installed"))


def recordings(dvpack, full):
    recs = [recording.record(dvpack, FIXTURES[f], p) for f, p in matrix.RECORDINGS]
    return recs + [recording.record(dvpack, FIXTURES[f], p, refused=True) for f, p in matrix.refused_recordings(full)]


def jobs_for(suite, dvpack, recs, full):
    """(function, arguments) for every case of a suite."""
    if suite == "errors":
        return [(cases.error_case, (dvpack, r, p, e, w)) for r in recs if not r.refused
                for p, e, w in matrix.error_faults(r, full)]
    if suite == "kills":
        work = [(cases.kill_case, (dvpack, r, p)) for r in recs for p in matrix.swept_points(r, full)]
        for r in recs:
            for p in matrix.nested_kill_points(r, full):
                recovery = matrix.recovery_kill_points(r, p, cases.recovery_points(dvpack, r, p), full)
                work += [(cases.kill_case, (dvpack, r, p, q)) for q in recovery]
        return work
    if suite == "ordering":
        return [(ordering.check, (r,)) for r in recs if not r.refused]
    if suite == "disk":
        return full_disk.jobs(dvpack)
    return odd_files.jobs(dvpack)


def call(job):
    """A case's results, as a list: the ordering check gives one per removal."""
    function, arguments = job
    found = function(*arguments)
    return found if isinstance(found, list) else [found]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--dvpack", required=True, help="the dvpack binary")
    parser.add_argument("--suite", action="append", choices=SUITES, help="run only these suites (repeatable)")
    parser.add_argument("--full", action="store_true", help="the whole matrix: every error on every call")
    parser.add_argument("--regenerate", action="store_true", help="rewrite the list from what fails now")
    parser.add_argument("--list", default=LIST, help="the expected-failure list")
    parser.add_argument("--details", action="store_true", help="also tell what each listed failure found")
    parser.add_argument("--jobs", type=int, default=len(os.sched_getaffinity(0)))
    args = parser.parse_args()
    suites = tuple(args.suite or SUITES)
    dvpack = os.path.abspath(args.dvpack)
    started = time.monotonic()
    require_strace()
    recs = recordings(dvpack, args.full) if {"errors", "kills", "ordering"} & set(suites) else []
    work = [job for s in suites for job in jobs_for(s, dvpack, recs, args.full)]
    with ProcessPoolExecutor(max_workers=args.jobs) as pool:
        results = [r for found in pool.map(call, work, chunksize=2) for r in found]
    report(args, suites, results, time.monotonic() - started)


def report(args, suites, results, elapsed):
    listed = expected.load(args.list) if os.path.exists(args.list) else set()
    points = {(r.suite, r.fixture, r.role) for r in results}
    print("%d cases on %d points, %d runs of dvpack, in %.0f s with %d workers"
          % (len(results), len(points), sum(r.runs for r in results), elapsed, args.jobs))
    if args.regenerate:
        kept = {k for k in listed if k[0] not in suites}
        found = set().union(set(), *(r.keys(True) for r in results))
        expected.save(args.list, kept | {k for k in found if k[5] != "injection"})
        print("%s: %d expected failures" % (args.list, len(kept | found)))
        missed = [r for r in results if any(i == "injection" for i, _ in r.broken)]
        for r in missed:
            print("NOT INJECTED: %s %s %s: %s" % (r.fixture, r.role, r.fault, r.broken))
        sys.exit(1 if missed else 0)
    unexpected, passing = expected.compare(listed, results, suites)
    details = {}
    for r in results:
        for i, d in r.broken:
            details.setdefault((r.suite, r.fixture, r.role, r.fault, r.when, i), d)
    for key in sorted(unexpected):
        print("UNEXPECTED: %s\n    %s" % (expected.SEPARATOR.join(key), details[key]))
    if args.details:
        for key in sorted(set(details) & listed):
            print("as listed: %s\n    %s" % (expected.SEPARATOR.join(key), details[key]))
    for key in sorted(passing):
        print("NOW PASSES (remove it from the list): %s" % expected.SEPARATOR.join(key))
    print("%d failures as listed, %d unexpected, %d listed that pass"
          % (len(set(details) & listed), len(unexpected), len(passing)))
    sys.exit(1 if unexpected or passing else 0)


if __name__ == "__main__":
    main()
