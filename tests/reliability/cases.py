"""One fault case: a fresh directory, the faulted run, then the clean runs after it,
with the invariants checked after each. A case returns the invariants it checked
and those it found broken, each keyed by the call's role, never its number."""

from dataclasses import dataclass, field

import invariants as inv
import roles
import runner
import strace_log
from state import snapshot

ONCE, FROM_THEN_ON, KILL = "once", "from then on", "-"


@dataclass
class Result:
    suite: str
    fixture: str
    role: str
    fault: str
    when: str
    checked: tuple
    broken: list = field(default_factory=list)  # (invariant, detail)
    runs: int = 0

    def keys(self, only_broken):
        names = {i for i, _ in self.broken} if only_broken else set(self.checked)
        return {(self.suite, self.fixture, self.role, self.fault, self.when, i) for i in names}


def inject_spec(point, fault, when):
    """strace's when=N counts only the calls of that name that pass the -P filter, the
    numbering the recorded run's points carry."""
    if fault == "SIGKILL":
        return "%s:signal=KILL:when=%d" % (point.name, point.number)
    return "%s:error=%s:when=%d%s" % (point.name, fault, point.number, "+" if when == FROM_THEN_ON else "")


def injected_where_meant(outcome, point, fault, root):
    """The log shows the fault at exactly the recorded call and at no earlier one."""
    calls, ending = strace_log.parse(outcome.log)
    same = [c for _, c in strace_log.numbered(calls, point.name)]
    if len(same) < point.number:
        return "the run made only %d %s calls" % (len(same), point.name)
    hit = same[point.number - 1]
    if hit.signature(root) != point.signature:
        return "call %d of %s is %s, recorded as %s" % (point.number, point.name, hit.signature(root), point.signature)
    if any(c.injected for c in same[:point.number - 1]):
        return "an earlier %s call was failed" % point.name
    if fault == "SIGKILL":
        return None if ending == "killed SIGKILL" and calls[-1] is hit else "the run was not killed at that call"
    return None if hit.injected else "the call is not marked INJECTED"


def falls_back(outcome, point):
    """After renameat2 is refused as unsupported the run links the new name, then unlinks the old one."""
    calls, _ = strace_log.parse(outcome.log)
    at = next(i for i, c in enumerate(calls) if c.injected)
    following = [c.name for c in calls[at + 1:] if c.name in ("link", "linkat", "unlink", "unlinkat", "rename",
                                                                 "renameat", "renameat2")][:2]
    if following[:1] in (["link"], ["linkat"]) and following[1:] in (["unlink"], ["unlinkat"]):
        return []
    return [("fallback", "after the refused %s come %s, not a link then an unlink" % (point.name, following))]


def faulted_run(dvpack, rec, case, point, fault, when, result):
    """The run with its fault; None when the fault missed its call."""
    outcome = runner.run_traced(dvpack, case, rec.watched(case), inject_spec(point, fault, when))
    result.runs += 1
    missed = injected_where_meant(outcome, point, fault, case.root)
    if missed:
        result.broken.append(("injection", missed))
        return None
    return outcome


def check_ended(exp, before, snap, outcome, with_honesty=True):
    if outcome.hung:
        return [("bound", "the run was still going after %d s" % runner.HANG_SECONDS)]
    # A roll-back that says it is incomplete stands as a run cut short does: the next run finishes it.
    incomplete = inv.INCOMPLETE in outcome.err
    found = inv.records_and_mail(exp, snap, inv.error_lines(outcome), cut_short=incomplete)
    found += inv.no_misdelivery(exp, snap, outcome)
    return found + (inv.honesty(exp, before, snap, outcome) if with_honesty else [])


def afterwards(dvpack, exp, case, first, first_snap, result):
    """I5 (and I6 after each): one more clean run, then one that must change nothing."""
    second = runner.run(dvpack, case)
    second_snap = snapshot(case)
    third = runner.run(dvpack, case)
    third_snap = snapshot(case)
    result.runs += 2
    for outcome in (second, third):
        if outcome.hung:
            result.broken.append(("bound", "a run after it was still going after %d s" % runner.HANG_SECONDS))
    result.broken += inv.no_misdelivery(exp, second_snap, second) + inv.no_misdelivery(exp, third_snap, third)
    result.broken += inv.recovered(exp, first, first_snap, second_snap) + inv.settled(second_snap, third_snap)


def error_case(dvpack, rec, point, fault, when):
    result = Result("errors", rec.label(), point.role, fault, when, ("I1", "I2", "I3", "I4", "I5", "I6", "bound"))
    exp = inv.Expectations(rec.fixture, rec.initial, rec.reference)
    case = rec.case()
    try:
        outcome = faulted_run(dvpack, rec, case, point, fault, when, result)
        if outcome is None:
            return result
        snap = snapshot(case)
        result.broken += check_ended(exp, rec.initial, snap, outcome)
        if fault == "EINVAL" and point.name == "renameat2":
            result.checked += ("fallback",)
            result.broken += falls_back(outcome, point)
        afterwards(dvpack, exp, case, outcome, snap, result)
    finally:
        case.remove()
    result.broken = sorted(set(result.broken))
    return result


def kill_case(dvpack, rec, point, recovery_point=None):
    """SIGKILL at a call; with recovery_point, the recovering run killed too, at one of its own calls."""
    role = point.role if recovery_point is None else point.role + ", then the recovery's " + recovery_point.role
    result = Result("kills", rec.label(), role, "SIGKILL", KILL, ("I1", "I2", "I3", "I5", "bound"))
    exp = inv.Expectations(rec.fixture, rec.initial, rec.reference)
    case = rec.case()
    try:
        outcome = faulted_run(dvpack, rec, case, point, "SIGKILL", KILL, result)
        if outcome is not None and recovery_point is not None:
            result.broken += inv.records_and_mail(exp, snapshot(case), cut_short=True)
            outcome = faulted_run(dvpack, rec, case, recovery_point, "SIGKILL", KILL, result)
        if outcome is None:
            return result
        snap = snapshot(case)
        result.broken += inv.records_and_mail(exp, snap, cut_short=True)
        afterwards(dvpack, exp, case, outcome, snap, result)
    finally:
        case.remove()
    result.broken = sorted(set(result.broken))
    return result


def recovery_points(dvpack, rec, point):
    """The calls of the run that recovers from a kill at point, recorded once."""
    case = rec.case()
    try:
        killed = runner.run_traced(dvpack, case, rec.watched(case), inject_spec(point, "SIGKILL", KILL))
        if not killed.killed():
            return []
        recovering = runner.run_traced(dvpack, case, rec.watched(case))
        return roles.points(strace_log.parse(recovering.log)[0], rec.fixture, case)
    finally:
        case.remove()
