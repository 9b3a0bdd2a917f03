"""What each call of a recorded run does, in words that survive a change of the run's
call numbers: the call, the file's part in the run, the journal line last written."""

import os
import re
from dataclasses import dataclass

import strace_log
from strace_log import MUTATING


@dataclass
class Point:
    name: str  # the system call
    number: int  # its number among the filtered calls of that name: strace's when=
    role: str
    signature: str


class _Namer:
    def __init__(self, fixture, case):
        self.fixture = fixture
        self.case = case
        self.created = set()
        self.journal_line = {}  # descriptor path -> the words of the last line written
        self.last_change = None

    def directory(self, path):
        return {self.case.data: "the data directory", os.path.join(self.case.data, "PLTMP"): "PLTMP",
                self.case.tmp: "TMP"}.get(path)

    def file(self, path):
        path = path.removesuffix(" (deleted)")
        place = self.directory(path)
        if place:
            return place
        name = os.path.basename(path).upper()
        mail = re.fullmatch(r"MAIL(\d+)\.DAT", name)
        kept = strace_log.by_pattern(os.path.relpath(path, self.case.data))
        if mail and kept.upper().startswith("DVPACK.OLD/"):
            # A held or set-aside file keeps the number of the slot whose mail it was.
            return "%s, %s" % (kept, self.old_mail(int(mail.group(1))))
        if mail:
            return self.mail(name, int(mail.group(1)))
        if re.fullmatch(r"RCTP\d+\.\$\$\$", name):
            return "the temporary file"
        if name == "DVPACK.JNL":
            return "the journal"
        if name == "PLAYER.DAT" and name in self.created:
            return "the new PLAYER.DAT"
        if name in ("PLAYER.DAT", "MARRAGE.DAT", "MARRAGE.NEW"):
            return name
        return kept

    def is_mail_name(self, path):
        """A mail file of the data directory itself."""
        return os.path.dirname(path) == self.case.data and re.fullmatch(r"MAIL\d+\.DAT", os.path.basename(path).upper())

    def mail(self, name, slot):
        if name in self.created and slot < len(self.fixture.live_slots()):
            return "%s, the moved mail of old slot %d" % (name, self.fixture.live_slots()[slot])
        return "%s, %s" % (name, self.old_mail(slot))

    def old_mail(self, slot):
        f = self.fixture
        if slot in f.deleted_slots():
            return "a deleted slot's mail"
        if slot in f.live_slots() and f.new_slot(slot) != slot:
            return "a moving player's old mail"
        return "a kept player's mail"

    def journal_words(self, data):
        words = data.decode("latin-1").split()
        if not words:
            return "empty"
        return "begin" if words[0] == "begin" else strace_log.by_pattern(" ".join(words[:-1][:3]))

    def describe(self, call):
        n = call.name
        if n in ("open", "openat", "creat"):
            target = strace_log.paths(call, self.case.data)[0]
            creating = "O_CREAT" in call.args or n == "creat"
            if creating:
                self.created.add(os.path.basename(target).upper())
            verb = "create" if creating else "open for writing" if re.search(r"O_WRONLY|O_RDWR", call.args) else "open"
            return self.with_context(verb + " of " + self.file(target), target)
        if n in ("rename", "renameat", "renameat2", "link", "linkat"):
            paths = strace_log.paths(call, self.case.data)
            verb = "link" if n.startswith("link") else "rename"
            # A letter placed under its new number by a rename, from its held place or straight
            # from its old number, is the moved mail there.
            if self.is_mail_name(paths[1]) and not call.failed() and (
                    "/DVPACK.OLD/" in paths[0].upper() or self.is_mail_name(paths[0])):
                self.created.add(os.path.basename(paths[1]).upper())
            return verb + " of " + self.file(paths[0]) + " to " + self.file(paths[1])
        if n in ("unlink", "unlinkat", "mkdir", "mkdirat"):
            return n.removesuffix("at") + " of " + self.file(strace_log.paths(call, self.case.data)[0])
        target = call.fd_path or ""
        what = self.file(target)
        if what == "the journal" and n in ("write", "fsync", "fdatasync"):
            if n == "write":
                self.journal_line[target] = self.journal_words(call.strings[0] if call.strings else b"")
            return "%s of the journal's %s line" % (n, self.journal_line.get(target, "no"))
        if n == "read" and call.returned() == 0:
            return "read of %s at its end" % what
        return self.with_context(n + " of " + what, target)

    def with_context(self, role, target):
        """A directory's calls are told apart by the change they follow."""
        if not self.directory(target):
            return role
        return role + (" after " + self.last_change if self.last_change else " before any change")

    def note(self, call, role):
        if call.name in MUTATING and call.name != "close" and not role.startswith(("open", "fsync", "flock")):
            self.last_change = "the " + role
        elif call.name in ("fsync", "fdatasync") and not self.directory(call.fd_path or ""):
            self.last_change = "the " + role


def named(calls, fixture, case):
    """The role of every call of a run, in order; a role that repeats gets its ordinal."""
    namer = _Namer(fixture, case)
    seen = {}
    result = []
    for call in calls:
        role = namer.describe(call)
        namer.note(call, role)
        seen[role] = seen.get(role, 0) + 1
        result.append(role if seen[role] == 1 else role + " (#%d)" % seen[role])
    return result


def points(calls, fixture, case):
    """Every swept call of a recorded run: the mutating ones, and the reads after the lock."""
    counts = {}
    locked = False
    result = []
    for call, role in zip(calls, named(calls, fixture, case)):
        counts[call.name] = counts.get(call.name, 0) + 1
        locked = locked or call.name == "flock"
        if call.name in MUTATING or (call.name == "read" and locked):
            result.append(Point(call.name, counts[call.name], role, call.signature(case.root)))
    return result
