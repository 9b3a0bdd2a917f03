"""The invariants checked after every fault. Each check returns a list of
(invariant, what is wrong); an empty list is a pass."""

import re

from fixtures import RECORD, live_record, text_copy
from state import difference, find_ci, regular_bytes, temporary_files
from strace_log import by_pattern

# Error lines that stop the run, with their exit codes, and those it goes on after.
STOPS = {"0010": 10, "0005": 5, "-050": 50, "-010": 11, "-020": 20, "-040": 40, "0020": 20, "0100": 100, "-300": 30,
         "-130": 13}
GOES_ON = {"-130", "0200", "0025"}
# A setup refused before the lock (the directory can't be looked at): said, nothing touched.
REFUSED_SETUP = 2
UNCHANGED = {"0010", "0005", "-050", "-010", "-020", "-300"}
PLAYERS_ELSEWHERE = "Player data is in"
INCOMPLETE = "the roll-back is incomplete:"
# What a run says when the journal outlives it: a completed run's that can't be deleted, or
# one kept for the next run after a directory sync failed.
JOURNAL_STAYS = re.compile(r"^dvpack: .*DVPACK\.JNL (is kept|may stay)", re.MULTILINE)
RUN_FOLDERS = re.compile(r"data/DVPACK\.OLD(/<run( \d+)?>(/HELD|/COPY)?)?")
COPIES = re.compile(r"(data/DVPACK\.OLD/<run(?: \d+)?>)/COPY")
HELD = re.compile(r"data/DVPACK\.OLD/<run( \d+)?>/HELD/MAIL(\d+)\.DAT")
SET_ASIDE = re.compile(r"data/DVPACK\.OLD/<run( \d+)?>/MAIL(\d+)\.DAT")
TOLD_SET_ASIDE = r"DVPACK\.OLD/\d{8}-\d{6}(-\d+)?/MAIL%d\.DAT"


def error_lines(outcome):
    return re.findall(r"ERROR #(-?\d{3,4}):", outcome.out)


def diagnostics(outcome):
    return [l for l in outcome.err.splitlines() if l.startswith("dvpack: ") and "warning:" not in l]


def without_held(exp, snap, outcome):
    """The snapshot less what a run may leave in "DVPACK.OLD" once a removal after its commit
    failed: each held file that standard error names, byte for byte the file of its old name,
    and the folders that hold only such files or are named there themselves."""
    told = {re.sub(r"<run \d+>", "<run>", by_pattern(p)) for p in re.findall(r"DVPACK\.OLD[^\s:]*", outcome.err)}

    def named(name):
        return re.sub(r"<run \d+>", "<run>", name[len("data/"):]) in told

    files = {k for k, v in snap.items() if v != "<dir>" and k.startswith("data/DVPACK.OLD/")}
    left = {k for k in files if HELD.fullmatch(k) and named(k)
            and snap[k] == exp.initial.get("data/MAIL%s.DAT" % HELD.fullmatch(k).group(2))}

    # Deepest first: a folder holding a folder left behind was left behind too.
    folders = [k for k, v in snap.items() if v == "<dir>" and RUN_FOLDERS.fullmatch(k)]
    for name in sorted(folders, key=len, reverse=True):
        inside = {k for k in snap if k.startswith(name + "/")}
        if (named(name) or inside & left) and inside & files <= left:
            left.add(name)
    # The copies' folder, emptied, goes with the run's folder it lies in.
    for name in folders:
        copies = COPIES.fullmatch(name)
        if copies and copies.group(1) in left and not any(k.startswith(name + "/") for k in snap):
            left.add(name)
    return {k: v for k, v in snap.items() if k not in left}


def without_journal_told(snap, outcome):
    """The snapshot less a journal the run said stays."""
    if not JOURNAL_STAYS.search(outcome.err):
        return snap
    return {k: v for k, v in snap.items() if k != "data/DVPACK.JNL"}


class Expectations:
    """What a case starts from and what one whole run of its fixture leaves."""

    def __init__(self, fixture, initial, reference):
        self.fixture = fixture
        self.initial = initial
        self.reference = reference
        # Looked up for every mail file of every snapshot: made once, not once a lookup.
        self.live = set(fixture.live_slots())
        self.owners = {live_record(slot): slot for slot in self.live}
        self.letters = {data: slot for slot, mail in reversed(fixture.mail.items())
                        for data in (text_copy(mail), mail)}

    def owner_of_mail(self, data):
        """The old slot whose mail this is, as written or as the text copy makes it."""
        return self.letters.get(data)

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
        # Held or set aside, the mail keeps its old number.
        names += [k for k in snap if (HELD.fullmatch(k) or SET_ASIDE.fullmatch(k)) and k.endswith("/MAIL%d.DAT" % old)]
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
        left = without_journal_told(without_held(exp, snap, outcome), outcome)
        if not lines and left != exp.reference:
            problems.append("exit code 1 and no error line, but not what a whole run leaves: "
                            + difference(exp.reference, left))
    elif code in STOPS.values():
        if not lines or STOPS.get(lines[-1]) != code:
            problems.append("exit code %d with error lines %s" % (code, lines))
    elif code == REFUSED_SETUP:
        if lines or snap != before or not diagnostics(outcome):
            problems.append("exit code 2 with error lines %s, nothing said or something changed" % lines)
    else:
        problems.append("exit code %d" % code)
    told = diagnostics(outcome)
    if len(told) < len(lines):
        problems.append("%d error lines but %d diagnostics" % (len(lines), len(told)))
    if lines:
        problems += table_row(exp, before, snap, outcome, lines[-1])
    return [("I4", p) for p in problems]


def table_row(exp, before, snap, outcome, line):
    """What the manual page promises on disk after a run's last error line."""
    elsewhere = PLAYERS_ELSEWHERE in outcome.out or PLAYERS_ELSEWHERE in outcome.err
    if line in UNCHANGED or (line == "-130" and outcome.exit_code == 13):
        return [] if snap == before else ["changed after %s: %s" % (line, difference(before, snap))]
    if line in ("-040", "0020") and not elsewhere:
        left = without_journal_told(snap, outcome)
        return [] if left == before else ["changed after %s: %s" % (line, difference(before, left))]
    if line == "0100" and INCOMPLETE in outcome.err:
        # The journal stays for the next run, which puts everything back.
        problems = [] if "data/DVPACK.JNL" in snap else ["an incomplete roll-back but no DVPACK.JNL"]
        return problems + [d for _, d in mail_present(exp, snap, "either")]
    if line == "0100" and not elsewhere:
        left = without_journal_told(snap, outcome)
        return [] if left == before else ["not rolled back byte for byte after 0100: " + difference(before, left)]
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
    if INCOMPLETE in outcome.err:
        return []
    player = regular_bytes(snap, "data/PLAYER.DAT") or b""
    problems = []
    for name in snap:
        m = re.fullmatch(r"data/MAIL(\d+)\.DAT", name, re.IGNORECASE)
        owner = exp.owner_of_mail(regular_bytes(snap, name) or b"\0") if m else None
        if owner is None or owner not in exp.live:
            continue
        slot = int(m.group(1))
        record = player[slot * RECORD:(slot + 1) * RECORD]
        if len(record) == RECORD and exp.owners.get(record) != owner:
            problems.append(("I6", "%s holds the mail of old slot %d" % (name[5:], owner)))
    return problems


def recovered(exp, first, first_snap, second_snap):
    """I5: one more clean run leaves what a whole run leaves, or what the manual page says for the first run's line."""
    lines = error_lines(first)
    if "-300" in lines and second_snap == first_snap:
        return []
    expected = dict(exp.reference)
    got = without_held(exp, second_snap, first)
    if first.exit_code == 1:
        # Named on standard error: the screen's -130 line may be overwritten by a later one.
        got = without_set_aside(exp, got, expected, first)
    if "0025" in lines:
        original = exp.fixture.original()
        got = {k: v for k, v in got.items() if not (k in temporary_files(got) and regular_bytes(got, k) == original)}
    if "0200" in lines and got.get("data/MARRAGE.DAT") == exp.initial.get("data/MARRAGE.DAT"):
        expected["data/MARRAGE.DAT"] = got["data/MARRAGE.DAT"]
    if got == expected:
        return []
    return [("I5", "the next run leaves " + difference(expected, got))]


def without_set_aside(exp, got, expected, first):
    """What the next run leaves less the mail the first run set aside and named, which
    the manual page says stays there: each is missing from its new number."""
    got = dict(got)
    count = len(got)
    for name in [k for k in got if SET_ASIDE.fullmatch(k)]:
        old = int(SET_ASIDE.fullmatch(name).group(2))
        if exp.owner_of_mail(regular_bytes(got, name) or b"\0") != old \
                or not re.search(TOLD_SET_ASIDE % old, first.err):
            continue
        del got[name]
        if old in exp.fixture.live_slots():
            expected.pop("data/MAIL%d.DAT" % exp.fixture.new_slot(old), None)
    return without_folders(got) if len(got) < count else got


def without_folders(snap):
    """The snapshot less run folders with nothing left in them but folders."""
    files = [k for k, v in snap.items() if v != "<dir>"]
    return {k: v for k, v in snap.items()
            if not (RUN_FOLDERS.fullmatch(k) and not any(f.startswith(k + "/") for f in files))}


def settled(second_snap, third_snap):
    """I5: a run after the recovering one changes nothing."""
    if second_snap == third_snap:
        return []
    return [("I5", "a further run changes " + difference(second_snap, third_snap))]
