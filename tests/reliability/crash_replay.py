"""One crash state made real: the run killed at the crash point (so the files it made
have the inodes its journal names), then turned into the state the model allows:
entries the state lost removed, lost removals put back (by the same inode where one
still exists), lost or torn bytes rewritten in place; then the recovering run and one
more, checked with the sweeps' invariants."""

import os
import re
import shutil

import cases
import crash_models
import crash_ops
import invariants as inv
import runner
import strace_log
from state import snapshot
from strace_log import RUN_FOLDER

KILLED = runner.Outcome(128 + 9, "", "")


def tree_snapshot(tree):
    """A model tree as state.snapshot would show it."""
    out = {p: "<dir>" for p, v in tree.entries.items() if v == "<dir>"}
    out.update(tree.files())
    return out


def _stamp(log):
    """The name the killed run gave its run folder, which the state may bring back."""
    m = RUN_FOLDER.search(log)
    return m.group(0) if m else "<run>"


def _safe(inode):
    return re.sub(r"[^A-Za-z0-9]", "_", inode)


def keep_originals(case, initial):
    """A second name, out of the run's sight, for every file the case starts with: a power
    cut that loses a rename or a removal brings back the very inode (its number and time
    stamp, which the journal names), and a killed run may have dropped its last name."""
    originals = os.path.join(case.root, "originals")
    os.mkdir(originals)
    kept = {}
    for path, value in initial.items():
        if value != "<dir>":
            kept["init:" + path] = os.path.join(originals, _safe("init:" + path))
            os.link(os.path.join(case.root, path), kept["init:" + path])
    return kept


def materialize(case, killed, target, stamp, originals):
    """Turns the directory the killed run left (killed, as a model tree) into target."""

    def real(path):
        return os.path.join(case.root, path.replace("<run>", stamp))

    stash = os.path.join(case.root, "stash")
    os.mkdir(stash)
    kept_inodes = dict(originals)
    for path, inode in killed.entries.items():
        if inode != "<dir>" and inode not in kept_inodes:
            kept_inodes[inode] = os.path.join(stash, _safe(inode))
            os.link(real(path), kept_inodes[inode])
    for path, inode in killed.entries.items():
        if inode != "<dir>" and target.entries.get(path) != inode:
            os.unlink(real(path))
    for path in sorted((p for p, v in killed.entries.items() if v == "<dir>" and target.entries.get(p) != "<dir>"),
                       key=len, reverse=True):
        os.rmdir(real(path))
    for path in sorted((p for p, v in target.entries.items() if v == "<dir>"), key=len):
        os.makedirs(real(path), exist_ok=True)
    for path, inode in target.entries.items():
        if inode == "<dir>" or killed.entries.get(path) == inode:
            continue
        if inode in kept_inodes:
            os.link(kept_inodes[inode], real(path))
        else:
            with open(real(path), "wb") as f:
                f.write(target.inodes[inode])
            kept_inodes[inode] = os.path.join(stash, _safe(inode))
            os.link(real(path), kept_inodes[inode])
    for inode, data in target.inodes.items():
        if inode in kept_inodes and killed.inodes.get(inode) != data:
            with open(kept_inodes[inode], "r+b") as f:
                f.write(data)
                f.truncate(len(data))
    shutil.rmtree(stash)
    shutil.rmtree(os.path.join(case.root, "originals"))


def _first_difference(replayed, recorded):
    """Where a killed run's operations part from the recording's, in words; None when they don't."""
    for i, (a, b) in enumerate(zip(replayed, recorded)):
        if a != b:
            return ("operation %d is %r, recorded %r" % (i, a, b))[:400]
    if len(replayed) != len(recorded):
        return "%d operations before the kill, recorded %d" % (len(replayed), len(recorded))
    return None


def crash_case(dvpack, rec, point, model, state, k, drop=None):
    """point: (role, kill injection or None for the run's end). The state's operations are taken
    from the killed run's own log, position by position: the recorded run's bytes differ."""
    role, injection = point
    result = cases.Result(model, rec.label, role, state.kind, "-", ("I1", "I2", "I3", "I5", "I6", "bound"))
    exp = inv.Expectations(rec.fixture, rec.initial, rec.reference)
    case = runner.Case(rec.fixture, rec.place)
    try:
        originals = keep_originals(case, rec.initial)
        outcome = runner.run_traced(dvpack, case, case.watched_paths(rec.extra), injection, trace=crash_ops.TRACED)
        result.runs += 1
        ops = crash_ops.operations(strace_log.parse(outcome.log)[0], case.root, rec.initial)
        ops = [op for i, op in enumerate(ops) if i != drop]
        recorded = [op for i, op in enumerate(rec.ops) if i != drop]
        differs = _first_difference(crash_ops.comparable(ops[:k], rec.initial, case.root),
                                    crash_ops.comparable(recorded[:k], rec.initial, rec.root))
        if (injection is not None) != outcome.killed() or differs:
            result.broken.append(("harness", "the run killed at %s is not the recorded one: %s" % (
                injection, differs or "it ended %d" % outcome.exit_code)))
            return result
        initial = crash_ops.Tree.initial(rec.initial)
        killed = crash_models.tree_of(initial, ops, crash_models.State("everything", frozenset(range(k))))
        if snapshot(case) != tree_snapshot(killed):
            result.broken.append(("harness", "the killed run left what its operations don't make"))
            return result
        target = crash_models.tree_of(initial, ops, state)
        if target is None:
            result.broken.append(("harness", "the killed run's operations can't make the state"))
            return result
        materialize(case, killed, target, _stamp(outcome.log), originals)
        snap = snapshot(case)
        result.broken += inv.records_and_mail(exp, snap, cut_short=True)
        cases.afterwards(dvpack, exp, case, KILLED, snap, result)
    finally:
        case.remove()
    result.broken = sorted(set(result.broken))
    return result
