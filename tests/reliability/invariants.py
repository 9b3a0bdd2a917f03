"""The invariants checked after every fault. Each check returns a list of
(invariant, what is wrong); an empty list is a pass."""

import re

from fixtures import RECORD, text_copy
from state import difference, find_ci, regular_bytes, temporary_files

# Error lines that stop the run, with their exit codes, and those it goes on after.
STOPS = {"0010": 10, "0005": 5, "-050": 50, "-010": 11, "-020": 20, "-040": 40, "0020": 20, "0100": 100, "-300": 30}
GOES_ON = {"-130", "0200", "0025"}
UNCHANGED = {"0010", "0005", "-050", "-010", "-020", "-300"}
PLAYERS_ELSEWHERE = "Player data is in"


def error_lines(outcome):
    return re.findall(r"ERROR #(-?\d{3,4}):", outcome.out)


class Expectations:
    """What a case starts from and what one whole run of its fixture leaves."""

    def __init__(self, fixture, initial, reference):
        self.fixture = fixture
        self.initial = initial
        self.reference = reference

    def numbering(self, snap):
        """Which numbering the player data in a snapshot has: old, new or either (a temporary
        file holds the original), or None when the players are nowhere."""
        player = snap.get("data/PLAYER.DAT")
        if player is not None and player == self.initial.get("data/PLAYER.DAT"):
            return "old"
        packed = self.fixture.packed()
        if regular_bytes(snap, "data/PLAYER.DAT") == packed:
            return "new"
        temporary = [regular_bytes(snap, t) for t in temporary_files(snap)]
        if self.fixture.original() in temporary:
            return "either"
        # A run over the packed file, as the one after a finished run's recovery is.
        return "new" if packed in temporary else None


def records_and_mail(exp, snap, lines=(), cut_short=False):
    """I1 to I3; the mail of a run cut short may be under either number."""
    numbering = exp.numbering(snap)
    if numbering is None:
        return [("I1", "the players are neither in PLAYER.DAT nor in a temporary file")]
    return mail_present(exp, snap, "either" if cut_short else numbering) + marriage(exp, snap, numbering, lines)


def mail_present(exp, snap, numbering):
    problems = []
    f = exp.fixture
    for old in f.live_slots():
        if old not in f.mail:
            continue
        numbers = {"old": [old], "new": [f.new_slot(old)], "either": [old, f.new_slot(old)]}[numbering]
        wanted = (f.mail[old], text_copy(f.mail[old]))
        names = [k for n in numbers for k in find_ci(snap, "data/MAIL%d.DAT" % n)]
        names += [k for k in snap if k.startswith("data/DVPACK.OLD/")]
        if not any(regular_bytes(snap, k) in wanted for k in names):
            problems.append(("I2", "the mail of old slot %d is not under MAIL%s.DAT (%s numbering)"
                             % (old, "/".join(map(str, numbers)), numbering)))
    return problems


def marriage(exp, snap, numbering, lines):
    old = exp.initial.get("data/MARRAGE.DAT")
    new = exp.reference.get("data/MARRAGE.DAT")
    now = snap.get("data/MARRAGE.DAT")
    allowed = {"old": [old], "new": [new], "either": [old, new]}[numbering]
    if numbering == "new" and ("data/DVPACK.JNL" in snap or "0200" in lines):
        allowed.append(old)
    if now in allowed:
        return []
    return [("I3", "MARRAGE.DAT holds %r with the %s numbering" % (now, numbering))]


def honesty(exp, before, snap, outcome):
    """I4, for a run that ended by itself."""
    lines = error_lines(outcome)
    code = outcome.exit_code
    problems = []
    if code == 1:
        if exp.numbering(snap) != "new":
            problems.append("exit code 1 but PLAYER.DAT is not the packed file")
        if not set(lines) <= GOES_ON:
            problems.append("exit code 1 after error line %s" % lines)
        if not lines and snap != exp.reference:
            problems.append("exit code 1 and no error line, but not what a whole run leaves: "
                            + difference(exp.reference, snap))
    elif code in STOPS.values():
        if not lines or STOPS.get(lines[-1]) != code:
            problems.append("exit code %d with error lines %s" % (code, lines))
    else:
        problems.append("exit code %d" % code)
    diagnostics = [l for l in outcome.err.splitlines() if l.startswith("dvpack: ") and "warning:" not in l]
    if len(diagnostics) < len(lines):
        problems.append("%d error lines but %d diagnostics" % (len(lines), len(diagnostics)))
    if lines:
        problems += table_row(exp, before, snap, outcome, lines[-1])
    return [("I4", p) for p in problems]


def table_row(exp, before, snap, outcome, line):
    """What README's table promises on disk after a run's last error line."""
    elsewhere = PLAYERS_ELSEWHERE in outcome.out or PLAYERS_ELSEWHERE in outcome.err
    if line in UNCHANGED or (line in ("-040", "0020") and not elsewhere):
        return [] if snap == before else ["changed after %s: %s" % (line, difference(before, snap))]
    if line == "0100" and not elsewhere:
        problems = [] if exp.numbering(snap) == "old" else ["0100 but PLAYER.DAT is not the original"]
        problems += [d for _, d in mail_present(exp, snap, "old")]
        if snap.get("data/MARRAGE.DAT") != before.get("data/MARRAGE.DAT"):
            problems.append("0100 but MARRAGE.DAT changed")
        return problems
    if line in GOES_ON:
        problems = [] if exp.numbering(snap) == "new" else ["%s but PLAYER.DAT is not the packed file" % line]
        if line == "0200" and snap.get("data/MARRAGE.DAT") != before.get("data/MARRAGE.DAT"):
            problems.append("0200 but MARRAGE.DAT changed")
        original = exp.fixture.original()
        if line == "0025" and not any(regular_bytes(snap, t) == original for t in temporary_files(snap)):
            problems.append("0025 but no temporary file holds the original")
        return problems
    return []


def no_misdelivery(exp, snap, outcome):
    """I6: no MAILn.DAT holds a live player's mail unless that player is in slot n."""
    if "incomplete" in outcome.err.lower():
        return []
    player = regular_bytes(snap, "data/PLAYER.DAT") or b""
    problems = []
    for name in snap:
        m = re.fullmatch(r"data/MAIL(\d+)\.DAT", name, re.IGNORECASE)
        owner = exp.fixture.owner_of_mail(regular_bytes(snap, name) or b"\0") if m else None
        if owner is None or owner not in exp.fixture.live_slots():
            continue
        slot = int(m.group(1))
        record = player[slot * RECORD:(slot + 1) * RECORD]
        if len(record) == RECORD and exp.fixture.owner_of_record(record) != owner:
            problems.append(("I6", "%s holds the mail of old slot %d" % (name[5:], owner)))
    return problems


def recovered(exp, first, first_snap, second_snap):
    """I5: one more clean run leaves what a whole run leaves, or what README says for the first run's line."""
    lines = error_lines(first)
    if "-300" in lines and second_snap == first_snap:
        return []
    expected = dict(exp.reference)
    got = dict(second_snap)
    if "0025" in lines:
        original = exp.fixture.original()
        got = {k: v for k, v in got.items() if not (k in temporary_files(got) and regular_bytes(got, k) == original)}
    if "0200" in lines and got.get("data/MARRAGE.DAT") == exp.initial.get("data/MARRAGE.DAT"):
        expected["data/MARRAGE.DAT"] = got["data/MARRAGE.DAT"]
    if got == expected:
        return []
    return [("I5", "the next run leaves " + difference(expected, got))]


def settled(second_snap, third_snap):
    """I5: a run after the recovering one changes nothing."""
    if second_snap == third_snap:
        return []
    return [("I5", "a further run changes " + difference(second_snap, third_snap))]
