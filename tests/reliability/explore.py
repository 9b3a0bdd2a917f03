#!/usr/bin/env python3
"""The crash-state explorer: a recorded clean run's operations, a power cut after each
one, every state a persistence model allows there made real, then the recovering run
and one more checked with the sweeps' invariants. Compares what fails with its
expected-failure list, or regenerates the list."""

import argparse
import dataclasses
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ProcessPoolExecutor
from dataclasses import dataclass

import cases
import crash_models
import crash_ops
import crash_replay
import recording
import roles
import runner
import strace_log
from fixtures import FIXTURES

LIST = os.path.join(os.path.dirname(os.path.abspath(__file__)), "explorer_failures.txt")
HEADER = """\
# Failures the crash-state explorer expects today, one a line, then # and why:
#   model | fixture/temporary place/file system | the operation the power cut follows | state | invariant
# A failure not listed here, or a listed one whose state is explored and passes, fails the explorer.
# Regenerate with: scripts/explore.sh --regenerate (then write each line's reason)
"""
SEP = " | "
RECORDINGS = (("dozen", "dir"), ("dozen", "pltmp"), ("dozen", "tmp"), ("one-left", "dir"), ("chain", "dir"))
# The CI run: every kill; of the other models a seeded sample of crash points and of their states.
CI_POINTS, CI_STATES, FULL_SAMPLE = 5, 4, 8


@dataclass
class Rec:
    fixture: object
    place: str
    label: str
    extra: list
    initial: dict
    reference: dict
    ops: list
    roles: list  # the role of each operation's call
    kills: list  # per crash point after ops[i]: the kill injection, or None at the run's end
    root: str  # the recorded case's directory (gone), which the journal may name


def record(dvpack, fixture_name, place, fs):
    fixture = FIXTURES[fixture_name]
    base = recording.record(dvpack, fixture, place)
    case = runner.Case(fixture, place)
    try:
        outcome = runner.run_traced(dvpack, case, case.watched_paths(base.extra_names), trace=crash_ops.TRACED)
        calls, _ = strace_log.parse(outcome.log)
        ops = crash_ops.operations(calls, case.root, base.initial)
        named = roles.named(calls, fixture, runner.Places(case.root))
    finally:
        case.remove()
    counts, numbers = {}, []
    for call in calls:
        counts[call.name] = counts.get(call.name, 0) + 1
        numbers.append("%s:signal=KILL:when=%d" % (call.name, counts[call.name]))
    kills = [numbers[op.index + 1] if op.index + 1 < len(calls) else None for op in ops]
    return Rec(fixture, place, "%s/%s/%s" % (fixture_name, place, fs), base.extra_names, base.initial,
               base.reference, ops, [named[op.index] for op in ops], kills, case.root)


def jobs_for(dvpack, rec, model, full, drop=None):
    """(function, arguments) for every distinct state of a model; drop: a sync left out of the run."""
    ops = [op for i, op in enumerate(rec.ops) if i != drop]
    labels = [r for i, r in enumerate(rec.roles) if i != drop]
    kills = [k for i, k in enumerate(rec.kills) if i != drop]
    initial = crash_ops.Tree.initial(rec.initial)
    points = range(1, len(ops) + 1)
    if model != "kill" and not full:
        points = sorted(random.Random("%s %s" % (rec.label, model)).sample(list(points), min(CI_POINTS, len(ops))))
    work = []
    for k in points:
        killed = crash_models.tree_of(initial, ops, crash_models.State("everything", frozenset(range(k))))
        seen = {json.dumps(crash_replay.tree_snapshot(killed), default=repr, sort_keys=True)} if model != "kill" else set()
        found = crash_models.states(ops, k, model, FULL_SAMPLE if full else 0, lambda i: labels[i], rec.initial)
        if not full:
            found = random.Random("%s %s %d" % (rec.label, model, k)).sample(found, min(CI_STATES, len(found)))
        for state in found:
            target = crash_models.tree_of(initial, ops, state)
            if target is None:
                continue
            shape = json.dumps(crash_replay.tree_snapshot(target), default=repr, sort_keys=True)
            if shape in seen:
                continue
            seen.add(shape)
            point = (labels[k - 1], kills[k - 1])
            work.append((crash_replay.crash_case, (dvpack, rec, point, model, state, k, drop)))
    return work


def call(job):
    function, arguments = job
    return function(*arguments)


def explore_here(args):
    """Every recording on the file system the temporary directories are on."""
    dvpack = os.path.abspath(args.dvpack)
    recs = [record(dvpack, f, p, args.here) for f, p in RECORDINGS]
    work = [j for r in recs for m in args.model for j in jobs_for(dvpack, r, m, args.full)]
    proof = drop_sync_jobs(dvpack, recs[0]) if args.here == "tmpfs" and "pessimistic" in args.model else []
    with ProcessPoolExecutor(max_workers=args.jobs) as pool:
        results = list(pool.map(call, work + proof, chunksize=2))
    return results[:len(work)] + ([drop_sync_verdict(recs[0], results[len(work):])] if proof else [])


SELF_CHECK_DROP = "fsync of PLAYER.PAK"


def drop_sync_jobs(dvpack, rec):
    """The explorer's own proof: the recorded run less the fsync of the packed file, every
    crash point after it with all unsynced operations lost. Without that fsync nothing
    makes the players' bytes durable, so once the original's last name is gone the player
    file the crash leaves is empty: the pessimistic model must find a state that breaks
    an invariant, every time, whatever the sampling."""
    drop = rec.roles.index(SELF_CHECK_DROP)
    return [j for j in jobs_for(dvpack, rec, "pessimistic", True, drop)
            if j[1][4].kind == "all lost" and j[1][5] > drop]


def drop_sync_verdict(rec, results):
    result = cases.Result("selftest", rec.label, "the run less its " + SELF_CHECK_DROP, "-", "-", ("found",))
    result.runs = sum(r.runs for r in results)
    harness = [d for r in results for i, d in r.broken if i == "harness"]
    broken = [r for r in results if any(i.startswith("I") for i, _ in r.broken)]
    if harness:
        result.broken.append(("found", "%d of its states could not be made: %s" % (len(harness), harness[0])))
    elif not broken:
        result.broken.append(("found", "none of its %d states fails an invariant" % len(results)))
    return result


def on_ext4(args):
    """The same inside a mount namespace, on an ext4 loop mount: the syncfs path."""
    if os.geteuid() != 0 or not shutil.which("losetup") or not os.path.exists("/dev/loop-control"):
        print("explore: ext4 skipped: needs root and a loop device", file=sys.stderr)
        return []
    argv = [sys.executable, os.path.abspath(__file__), "--inside-ext4", "--dvpack", args.dvpack, "--jobs",
            str(args.jobs)] + ["--model=" + m for m in args.model] + (["--full"] if args.full else [])
    p = subprocess.run(["unshare", "-m"] + argv, capture_output=True, text=True)
    if p.returncode != 0:
        print("explore: ext4 skipped: %s" % p.stderr.strip()[-400:], file=sys.stderr)
        return []
    return [cases.Result(**d) for d in json.loads(p.stdout)]


def inside_ext4(args):
    work = tempfile.mkdtemp(prefix="explore.")
    image, mount = os.path.join(work, "ext4.img"), os.path.join(work, "mnt")
    os.mkdir(mount)
    try:
        with open(image, "wb") as f:
            f.truncate(64 << 20)
        subprocess.run(["mkfs.ext4", "-q", "-F", image], check=True, capture_output=True)
        subprocess.run(["mount", "-o", "loop", image, mount], check=True, capture_output=True)
        try:
            tempfile.tempdir = mount
            args.here = "ext4"
            results = explore_here(args)
        finally:
            subprocess.run(["umount", mount], check=False)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(json.dumps([dataclasses.asdict(r) for r in results]))


def load(path):
    listed = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line and not line.startswith("#"):
                key, _, reason = line.partition("  # ")
                listed[tuple(key.split(SEP))] = reason
    return listed


def key(r, invariant):
    return (r.suite, r.fixture, r.role, r.fault, invariant)


def report(args, results, elapsed):
    listed = load(args.list) if os.path.exists(args.list) else {}
    broken = {key(r, i): d for r in results for i, d in r.broken}
    checked = {key(r, i) for r in results for i in r.checked}
    for model in sorted({r.suite for r in results}):
        ours = [r for r in results if r.suite == model]
        print("%s: %d crash points, %d states, %d runs, %d failing states" % (
            model, len({(r.fixture, r.role) for r in ours}), len(ours), sum(r.runs for r in ours),
            sum(1 for r in ours if r.broken)))
    print("%d states in %.0f s with %d workers" % (len(results), elapsed, args.jobs))
    if args.regenerate:
        # A whole exploration made every state of what it ran: a listed one it didn't make can't happen now.
        explored = {(r.suite, r.fixture) for r in results} if args.full else set()
        keep = {k: v for k, v in listed.items() if k in broken or (k not in checked and k[:2] not in explored)}
        with open(args.list, "w", encoding="utf-8") as f:
            f.write(HEADER)
            for k in sorted(set(keep) | set(broken)):
                f.write(SEP.join(k) + "  # " + (listed.get(k) or broken[k]) + "\n")
        return 0
    unexpected = sorted(k for k in broken if k not in listed)
    passing = sorted(k for k in listed if k in checked and k not in broken)
    for k in unexpected:
        print("UNEXPECTED: %s\n    %s" % (SEP.join(k), broken[k]))
    for k in passing:
        print("NOW PASSES (remove it from the list): %s" % SEP.join(k))
    print("%d failures as listed, %d unexpected, %d listed that pass" % (
        len(set(broken) & set(listed)), len(unexpected), len(passing)))
    return 1 if unexpected or passing else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--dvpack", required=True)
    parser.add_argument("--model", action="append", choices=crash_models.MODELS)
    parser.add_argument("--fs", action="append", choices=("tmpfs", "ext4"))
    parser.add_argument("--full", action="store_true", help="every crash point and state of every model")
    parser.add_argument("--regenerate", action="store_true", help="rewrite the list from what fails now")
    parser.add_argument("--list", default=LIST)
    parser.add_argument("--jobs", type=int, default=len(os.sched_getaffinity(0)))
    parser.add_argument("--inside-ext4", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    args.model = args.model or list(crash_models.MODELS)
    if args.inside_ext4:
        return inside_ext4(args)
    started = time.monotonic()
    results = []
    for fs in args.fs or ("tmpfs", "ext4"):
        if fs == "tmpfs":
            tempfile.tempdir = "/dev/shm"
            args.here = "tmpfs"
            results += explore_here(args)
        else:
            results += on_ext4(args)
    sys.exit(report(args, results, time.monotonic() - started))


if __name__ == "__main__":
    main()
