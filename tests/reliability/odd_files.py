"""Odd files in the places the run reads, moves or deletes: read-only, a directory,
a symbolic link, a FIFO, a twin spelled in another case. Each run must end within
a few seconds and leave the invariants whole."""

import os
import stat

import cases
import invariants as inv
import runner
from fixtures import DOZEN, Fixture
from state import snapshot

# The file, and its part in a run of DOZEN.
PLACES = (
    ("MAIL1.DAT", "a deleted slot's mail"),
    ("MAIL2.DAT", "a moving player's mail"),
    ("PLAYER.DAT", "PLAYER.DAT"),
    ("MARRAGE.DAT", "MARRAGE.DAT"),
)
KINDS = ("read-only", "directory", "symbolic link", "FIFO", "case twin")


def make_odd(case, name, kind):
    path = os.path.join(case.data, name)
    if kind == "read-only":
        os.chmod(path, 0o444)
    elif kind == "case twin":
        with open(path, "rb") as f, open(os.path.join(case.data, name.lower()), "wb") as twin:
            twin.write(f.read())
    elif kind == "symbolic link":
        outside = os.path.join(case.root, "outside")
        os.makedirs(outside, exist_ok=True)
        os.rename(path, os.path.join(outside, name))
        os.symlink(os.path.join(outside, name), path)
    else:
        os.unlink(path)
        os.mkdir(path) if kind == "directory" else os.mkfifo(path, stat.S_IRUSR | stat.S_IWUSR)


def expected_fixture(name, kind):
    """The fixture as the invariants see it: a mail file that is not a regular file in
    the data directory holds no mail."""
    mail = dict(DOZEN.mail)
    if name.startswith("MAIL") and kind in ("directory", "symbolic link", "FIFO"):
        mail.pop(int(name[4:-4]))
    return Fixture(DOZEN.name, DOZEN.pattern, mail, DOZEN.marriage)


_reference = {}


def reference(dvpack):
    """What a whole run leaves in DOZEN, once per worker."""
    if not _reference:
        case = runner.Case(DOZEN, "dir")
        runner.run(dvpack, case)
        _reference.update(snapshot(case))
        case.remove()
    return _reference


def odd_case(dvpack, name, what, kind):
    result = cases.Result("odd", "dozen/dir", "%s in the place of %s" % (kind, what), "-", "-",
                          ("I1", "I2", "I3", "I4", "I5", "I6", "bound"))
    case = runner.Case(DOZEN, "dir")
    try:
        make_odd(case, name, kind)
        initial = snapshot(case)
        exp = inv.Expectations(expected_fixture(name, kind), initial, reference(dvpack))
        first = runner.run(dvpack, case)
        result.runs += 1
        snap = snapshot(case)
        result.broken += cases.check_ended(exp, initial, snap, first)
        if not first.hung:
            second = runner.run(dvpack, case)
            second_snap = snapshot(case)
            third = runner.run(dvpack, case)
            result.runs += 2
            result.broken += cases.check_ended(exp, snap, second_snap, second, with_honesty=False)
            result.broken += cases.check_ended(exp, second_snap, snapshot(case), third, with_honesty=False)
            result.broken += inv.settled(second_snap, snapshot(case))
    finally:
        case.remove()
    result.broken = sorted(set(result.broken))
    return result


def jobs(dvpack):
    return [(odd_case, (dvpack, name, what, kind)) for name, what in PLACES for kind in KINDS]
