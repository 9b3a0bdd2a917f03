"""strace logs (-f -y -qq -s 256): one Call per system call line, in order."""

import os
import re
from dataclasses import dataclass

# The calls that change the disk or the lock, and the reads after the lock.
MUTATING = (
    "open", "openat", "creat", "write", "pwrite64", "writev", "fsync", "fdatasync", "syncfs", "close",
    "rename", "renameat", "renameat2", "link", "linkat", "unlink", "unlinkat", "mkdir", "mkdirat", "flock",
)
TRACED = MUTATING + ("read",)
# A run's folder is named by the clock it started at: YYYYMMDD-HHMMSS, then -2, -3.
RUN_FOLDER = re.compile(r"\b\d{8}-\d{6}(-\d+)?\b")


def by_pattern(text):
    """A text with every run folder's name replaced by <run>, so two runs' texts compare."""
    return RUN_FOLDER.sub("<run>", text)


_LINE = re.compile(r"^(\d+)\s+([a-z0-9_]+)\((.*)\)\s+= (.*)$")
_FD = re.compile(r"^(-?\d+|AT_FDCWD)<([^>]*)>")
_STRING = re.compile(r'"((?:[^"\\]|\\.)*)"')
_DIRFD = re.compile(r"(?:^|, )(?:-?\d+|AT_FDCWD)<([^>]*)>")
_NAMING = ("open", "creat", "unlink", "mkdir", "rename", "link")
_NAMING_AT = ("openat", "unlinkat", "mkdirat", "renameat", "renameat2", "linkat")


@dataclass
class Call:
    name: str
    args: str
    result: str
    injected: bool
    fd_path: str = None  # the first argument's descriptor, as -y shows it
    strings: tuple = ()  # the quoted arguments: paths, or the data written

    def failed(self):
        return self.result.startswith("-1 ")

    def returned(self):
        """The result as a number, or None for '?'."""
        head = self.result.split()[0]
        return int(head) if re.fullmatch(r"-?\d+", head) else None

    def signature(self, root):
        """The call's name, descriptor and paths, the case's directory left out: the same step
        in two runs of the program (the data differs: the journal names inode numbers)."""
        parts = [self.name, (self.fd_path or "").replace(root, "")]
        if self.name not in ("write", "read", "pwrite64", "writev"):
            parts += [s.decode("latin-1").replace(root, "") for s in self.strings]
        # The run's folder is named by the clock: the same step in two runs has two names.
        return by_pattern(" ".join(parts))


def unescape(text):
    """strace's C escapes back to bytes."""
    out = bytearray()
    i = 0
    while i < len(text):
        c = text[i]
        if c != "\\":
            out += c.encode("latin-1", "replace")
            i += 1
            continue
        nxt = text[i + 1]
        simple = {"n": 10, "r": 13, "t": 9, "v": 11, "f": 12, "\\": 92, '"': 34}
        if nxt in simple:
            out.append(simple[nxt])
            i += 2
        elif nxt == "x":
            out.append(int(text[i + 2:i + 4], 16))
            i += 4
        else:
            digits = re.match(r"[0-7]{1,3}", text[i + 1:]).group(0)
            out.append(int(digits, 8))
            i += 1 + len(digits)
    return bytes(out)


def parse(text):
    """The calls of a log, and how the traced process ended ("exited 1", "killed SIGKILL", or None)."""
    calls = []
    ending = None
    for line in text.splitlines():
        ended = re.match(r"^\d+\s+\+\+\+ (exited with|killed by) (\S+)", line)
        if ended:
            ending = ("exited " if ended.group(1) == "exited with" else "killed ") + ended.group(2)
            continue
        m = _LINE.match(line)
        if not m:
            continue
        name, args, result = m.group(2), m.group(3), m.group(4)
        injected = result.endswith("(INJECTED)")
        fd = _FD.match(args)
        calls.append(Call(name, args, result, injected, fd.group(2) if fd else None,
                          tuple(unescape(s) for s in _STRING.findall(args))))
    return calls, ending


def numbered(calls, name):
    """The calls of one name with their 1-based number among the calls of that name."""
    return [(k, c) for k, c in enumerate((c for c in calls if c.name == name), start=1)]


def paths(call, cwd):
    """The absolute paths a call names, each resolved against its directory descriptor or cwd."""
    if call.name in _NAMING:
        bases = [cwd, cwd]
    elif call.name in _NAMING_AT:
        bases = _DIRFD.findall(call.args)
    else:
        return []
    return [os.path.normpath(os.path.join(base, text.decode("latin-1").replace("\\", "/")))
            for base, text in zip(bases, call.strings[:2])]
