"""A case's directories as data: every entry by relative path, folder names made
from the clock replaced by their pattern, so two runs compare."""

import os
import re
import stat

_CLOCK = re.compile(r"\b\d{8}-\d{6}(-\d+)?\b")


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
                rel = _CLOCK.sub("<clock>", os.path.join(top_name, os.path.relpath(path, top)))
                entries[rel] = entry(path)
    return entries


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
