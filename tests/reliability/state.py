"""A case's directories as data: every entry by relative path, folder names made
from the clock replaced by their pattern, so two runs compare."""

import os
import re
import stat

from strace_log import RUN_FOLDER


def entry(path):
    """A file's bytes (b"ro:" before them when read-only), or what else is there."""
    st = os.lstat(path)
    if stat.S_ISLNK(st.st_mode):
        return "-> " + os.readlink(path)
    if stat.S_ISDIR(st.st_mode):
        return "<dir>"
    if not stat.S_ISREG(st.st_mode):
        return "<special %o>" % stat.S_IFMT(st.st_mode)
    with open(path, "rb") as f:
        data = f.read()
    return data if st.st_mode & 0o222 else b"ro:" + data


def snapshot(case):
    entries = {}
    for top_name, top in (("data", case.data), ("tmp", case.tmp)):
        for here, dirs, files in os.walk(top):
            for name in dirs + files:
                path = os.path.join(here, name)
                entries[os.path.join(top_name, os.path.relpath(path, top))] = entry(path)
    return _runs_by_pattern(entries)


def _runs_by_pattern(entries):
    """Run folders named <run>, <run 2>, ... in the order of their names, which is the
    order the runs started in: two folders never fold into one entry."""
    stamps = sorted({m.group(0) for k in entries for m in RUN_FOLDER.finditer(k)})
    names = {s: "<run>" if i == 0 else "<run %d>" % (i + 1) for i, s in enumerate(stamps)}
    return {RUN_FOLDER.sub(lambda m: names[m.group(0)], k): v for k, v in entries.items()}


def regular_bytes(snap, rel):
    """The bytes of a regular file in a snapshot, or None."""
    value = snap.get(rel)
    if not isinstance(value, bytes):
        return None
    return value[3:] if value.startswith(b"ro:") else value


def find_ci(snap, rel):
    """The snapshot's names for a data file, whatever their case."""
    return [k for k in snap if k.lower() == rel.lower()]


def temporary_files(snap):
    return [k for k in snap if re.fullmatch(r"(data|data/PLTMP|tmp)/RCTP\d+\.\$\$\$", k, re.IGNORECASE)]


def difference(a, b):
    """A short account of where two snapshots differ."""
    lines = []
    for k in sorted(set(a) | set(b)):
        if a.get(k) != b.get(k):
            lines.append("%s: %s -> %s" % (k, _short(a.get(k)), _short(b.get(k))))
    return "; ".join(lines[:8]) + (" ..." if len(lines) > 8 else "")


def _short(value):
    if value is None:
        return "absent"
    if isinstance(value, bytes):
        return "%d bytes" % len(value) if len(value) > 40 else repr(value)
    return value
