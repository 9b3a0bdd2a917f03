"""The order of a recorded run's removals: whatever removes the last copy of some data
(the temporary file, a moved mail's old file, a held or set-aside file, the old
"MARRAGE.DAT") comes after that data is safe elsewhere: a replacing rename after the
fsync of the new file; an unlink after the fsync of the replacement and of its
directory; or either after a syncfs issued once both are written. A letter renamed
straight from one number to another goes only once every line written to the journal
is on disk, its own among them. And the journal's commit line, after which the held
files go, comes only once the new "PLAYER.DAT" and every mail file put under a new
number are on disk with their entries."""

import os
import re

import roles
import strace_log
from cases import Result

_REMOVALS = ("rename", "renameat", "renameat2", "unlink", "unlinkat")


class _Disk:
    """What exists, and which files have data or directory entries not yet synced."""

    def __init__(self, places, initial):
        self.data = places.data
        self.existing = {os.path.join(places.root, k) for k in initial}
        self.unsynced_data = set()
        self.unsynced_entries = set()
        self.commit_synced = False
        self.journal_word = None
        self.moves = {}  # old slot -> new slot, from the journal's move lines

    def targets(self, call):
        return strace_log.paths(call, self.data)

    def safe(self, path):
        return path not in self.unsynced_data and path not in self.unsynced_entries

    def journal_unsynced(self):
        return any(os.path.basename(p).upper() == "DVPACK.JNL" for p in self.unsynced_data)

    def step(self, call):
        n = call.name
        fd = (call.fd_path or "").removesuffix(" (deleted)")
        if n in ("open", "openat", "creat") and ("O_CREAT" in call.args or n == "creat") and not call.failed():
            target = self.targets(call)[0]
            self.unsynced_data.add(target)
            self.unsynced_entries.add(target)
            self.existing.add(target)
        elif n in ("write", "pwrite64", "writev"):
            self.unsynced_data.add(fd)
            if os.path.basename(fd).upper() == "DVPACK.JNL" and call.strings:
                words = call.strings[0].split()
                self.journal_word = words[0] if words else b""
                if len(words) >= 3 and words[0] == b"move":
                    self.moves[int(words[1])] = int(words[2])
        elif n in ("fsync", "fdatasync"):
            self.unsynced_data.discard(fd)
            self.unsynced_entries = {p for p in self.unsynced_entries if os.path.dirname(p) != fd}
            self.commit_synced |= os.path.basename(fd).upper() == "DVPACK.JNL" and self.journal_word == b"commit"
        elif n == "syncfs":
            self.unsynced_data.clear()
            self.unsynced_entries.clear()
        elif n in _REMOVALS and not call.failed():
            paths = self.targets(call)
            self.existing.discard(paths[0])
            if len(paths) > 1:
                self.existing.add(paths[1])
                self.unsynced_entries.add(paths[1])
                if paths[0] in self.unsynced_data:
                    self.unsynced_data.discard(paths[0])
                    self.unsynced_data.add(paths[1])


def _is_mail(disk, path):
    return os.path.dirname(path) == disk.data and re.fullmatch(r"MAIL\d+\.DAT", os.path.basename(path).upper())


def violation(call, disk):
    """Why this removal comes too early, or None."""
    paths = disk.targets(call)
    if len(paths) > 1:
        source, target = paths
        if target in disk.existing and source in disk.unsynced_data:
            return "replaces %s before %s is synced" % (os.path.basename(target), os.path.basename(source))
        if all(_is_mail(disk, p) for p in paths) and disk.journal_unsynced():
            return "renames %s to %s before the journal's lines are on disk" % tuple(map(os.path.basename, paths))
        return None
    target = paths[0]
    name = os.path.basename(target).upper()
    if "DVPACK.OLD" in target.upper():
        return None if disk.commit_synced else "deletes a held or set-aside file before the commit line is on disk"
    replacement = None
    if re.fullmatch(r"RCTP\d+\.\$\$\$", name):
        replacement = os.path.join(disk.data, "PLAYER.DAT")
    mail = re.fullmatch(r"MAIL(\d+)\.DAT", name)
    if mail and int(mail.group(1)) in disk.moves:
        replacement = os.path.join(os.path.dirname(target), "MAIL%d.DAT" % disk.moves[int(mail.group(1))])
    if replacement and not disk.safe(replacement):
        return "deletes %s before %s and its directory entry are synced" % (name, os.path.basename(replacement))
    return None


def unsafe_at_commit(call, disk):
    """Why the commit line comes too early, or None; for a write of it to the journal."""
    fd = (call.fd_path or "").removesuffix(" (deleted)")
    words = call.strings[0].split() if call.strings else []
    if os.path.basename(fd).upper() != "DVPACK.JNL" or not words or words[0] != b"commit":
        return None
    placed = [p for p in disk.existing if os.path.dirname(p) == disk.data
              and re.fullmatch(r"MAIL\d+\.DAT|PLAYER\.DAT", os.path.basename(p).upper())]
    unsafe = sorted(os.path.basename(p) for p in placed if not disk.safe(p))
    return "commits before %s is on disk" % ", ".join(unsafe) if unsafe else None


def check(rec):
    """One result per removal of the recorded run, and one for its commit line."""
    disk = _Disk(rec.places, rec.initial)
    results = []
    for call, role in zip(rec.calls, roles.named(rec.calls, rec.fixture, rec.places)):
        if call.name in ("write", "pwrite64", "writev") and call.strings and call.strings[0].startswith(b"commit"):
            result = Result("ordering", rec.label(), role, "-", "-", ("order",))
            why = unsafe_at_commit(call, disk)
            if why:
                result.broken.append(("order", why))
            results.append(result)
        if call.name in _REMOVALS:
            result = Result("ordering", rec.label(), role, "-", "-", ("order",))
            why = violation(call, disk)
            if why:
                result.broken.append(("order", why))
            results.append(result)
        disk.step(call)
    return results
