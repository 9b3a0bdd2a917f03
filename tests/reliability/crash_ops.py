"""A recorded run as the logical operations a persistence model reasons about: entries
created, renamed, linked, removed; bytes written or cut; files, folders or the whole
file system synced. Paths are relative to the case's root ("data/...", "tmp/..."),
run folders by their pattern; files are known by an inode id, which a rename keeps."""

import os
import re
from dataclasses import dataclass

import strace_log

# What the explorer traces beyond the sweeps' calls: where a write lands, and cuts.
TRACED = strace_log.TRACED + ("lseek", "ftruncate", "truncate", "rmdir")
ENTRY_KINDS = ("create", "mkdir", "rename", "link", "unlink", "rmdir")
DATA_KINDS = ("write", "truncate")
SYNC_KINDS = ("fsync", "syncfs")
_RESULT_FD = re.compile(r"^(\d+)<([^>]*)>")


@dataclass
class Op:
    kind: str
    index: int  # the call's place in the recorded log
    path: str = None  # the entry's path, or the synced folder's
    path2: str = None  # a rename's or link's target
    inode: str = None  # the file written, cut, created or synced
    offset: int = 0
    data: bytes = b""
    size: int = 0  # a cut's length

    def dirs(self):
        """The folders whose entries the operation changes."""
        return {os.path.dirname(p) for p in (self.path, self.path2) if p}

    def describe(self):
        if self.kind == "write":
            return "write %s @%d +%d" % (self.inode, self.offset, len(self.data))
        if self.kind == "truncate":
            return "truncate %s to %d" % (self.inode, self.size)
        if self.kind == "fsync":
            return "fsync %s" % (self.path or self.inode)
        return " ".join(str(x) for x in (self.kind, self.path, self.path2) if x)


class Tree:
    """Entries by path (an inode id or "<dir>") and the bytes of every inode."""

    def __init__(self, entries=None, inodes=None):
        self.entries = dict(entries or {})
        self.inodes = dict(inodes or {})

    @classmethod
    def initial(cls, snapshot):
        tree = cls()
        for path, value in snapshot.items():
            if value == "<dir>":
                tree.entries[path] = "<dir>"
            else:
                tree.entries[path] = "init:" + path
                tree.inodes["init:" + path] = value[3:] if value.startswith(b"ro:") else value
        return tree

    def copy(self):
        return Tree(self.entries, self.inodes)

    def files(self):
        return {p: self.inodes[i] for p, i in self.entries.items() if i != "<dir>"}

    def apply(self, op, mode="full"):
        """Applies one operation; False when the state cannot hold it (its source is gone)."""
        k = op.kind
        if k == "create":
            self.entries[op.path] = op.inode
            self.inodes.setdefault(op.inode, b"")
        elif k == "mkdir":
            self.entries[op.path] = "<dir>"
        elif k in ("rename", "link"):
            if op.path not in self.entries:
                return False
            if k == "link":
                self.entries[op.path2] = self.entries[op.path]
            else:
                moved = {p: v for p, v in self.entries.items() if p == op.path or p.startswith(op.path + "/")}
                for p in moved:
                    del self.entries[p]
                for p, v in moved.items():
                    self.entries[op.path2 + p[len(op.path):]] = v
        elif k in ("unlink", "rmdir"):
            if op.path not in self.entries or any(p.startswith(op.path + "/") for p in self.entries):
                return False
            del self.entries[op.path]
        elif k == "write":
            self.inodes[op.inode] = _written(self.inodes.get(op.inode, b""), op, mode)
        elif k == "truncate":
            old = self.inodes.get(op.inode, b"")
            self.inodes[op.inode] = old[:op.size] + b"\0" * max(0, op.size - len(old))
        return True


def _written(old, op, mode):
    data = op.data
    if mode == "torn":
        data = data[:len(data) // 2]
    elif mode == "zero":
        data = b"\0" * len(data)
    grown = old + b"\0" * max(0, op.offset - len(old))
    return grown[:op.offset] + data + grown[op.offset + len(data):]


class _Parser:
    def __init__(self, root, snapshot):
        self.root = root
        self.data = os.path.join(root, "data")
        self.tree = Tree.initial(snapshot)
        self.fds = {}  # fd number -> [inode id or folder path, offset, appending]
        self.created = 0
        self.ops = []

    def rel(self, path):
        path = path.removesuffix(" (deleted)")
        if not path.startswith(self.root + os.sep):
            return None
        return strace_log.by_pattern(os.path.relpath(path, self.root))

    def emit(self, op):
        self.tree.apply(op)
        self.ops.append(op)

    def fd(self, call):
        number = re.match(r"^(\d+)", call.args)
        return self.fds.get(int(number.group(1))) if number else None

    def step(self, index, call):
        n = call.name
        if call.failed() or call.result.startswith("?"):
            return
        if n in ("open", "openat", "creat"):
            self.opened(index, call)
        elif n == "close":
            self.fds.pop(int(re.match(r"^(\d+)", call.args).group(1)), None)
        elif n == "lseek":
            f = self.fd(call)
            if f:
                f[1] = call.returned()
        elif n in ("write", "pwrite64"):
            self.wrote(index, call)
        elif n == "ftruncate":
            f = self.fd(call)
            if f:
                self.emit(Op("truncate", index, inode=f[0], size=int(call.args.rsplit(",", 1)[1])))
        elif n in ("fsync", "fdatasync"):
            f = self.fd(call)
            if f:
                is_dir = self.tree.entries.get(f[0]) == "<dir>" or f[0] in ("data", "tmp")
                self.emit(Op("fsync", index, path=f[0]) if is_dir else Op("fsync", index, inode=f[0]))
        elif n == "syncfs":
            self.emit(Op("syncfs", index))
        else:
            self.named(index, call)

    def opened(self, index, call):
        path = self.rel(strace_log.paths(call, self.data)[0])
        fd = _RESULT_FD.match(call.result)
        if path is None or not fd:
            return
        entry = self.tree.entries.get(path)
        if entry == "<dir>" or "O_DIRECTORY" in call.args:
            self.fds[int(fd.group(1))] = [path, 0, False]
            return
        if entry is None:
            if "O_CREAT" not in call.args and call.name != "creat":
                return
            self.created += 1
            entry = "new:%d" % self.created
            self.emit(Op("create", index, path=path, inode=entry))
        elif "O_TRUNC" in call.args and re.search(r"O_WRONLY|O_RDWR", call.args) and self.tree.inodes.get(entry):
            self.emit(Op("truncate", index, inode=entry, size=0))
        self.fds[int(fd.group(1))] = [entry, 0, "O_APPEND" in call.args]

    def wrote(self, index, call):
        f = self.fd(call)
        if f is None or not call.strings:
            return
        data = call.strings[0][:call.returned()]
        if len(data) != call.returned():
            raise SystemExit("strace cut a write short: raise -s")
        offset = len(self.tree.inodes.get(f[0], b"")) if f[2] else f[1]
        if call.name == "pwrite64":
            offset = int(call.args.rsplit(",", 1)[1])
        else:
            f[1] = offset + len(data)
        self.emit(Op("write", index, inode=f[0], offset=offset, data=data))

    def named(self, index, call):
        n = call.name.removesuffix("at").removesuffix("at2")
        paths = [self.rel(p) for p in strace_log.paths(call, self.data)]
        if not paths or None in paths:
            return
        if n == "unlink" and "AT_REMOVEDIR" in call.args:
            n = "rmdir"
        if n in ("rename", "link"):
            if n == "rename" and paths[0] == paths[1]:
                return
            self.emit(Op(n, index, path=paths[0], path2=paths[1]))
        elif n in ("unlink", "rmdir", "mkdir"):
            self.emit(Op(n, index, path=paths[0]))


# Words of a journal line two runs of one fixture spell differently: inode and device
# numbers and times (a word with a digit and nothing but hex digits), and the line's
# checksum, its last word, which sums the rest.
_VOLATILE_WORD = re.compile(rb"(?<![^\s])[0-9a-f]*[0-9][0-9a-f]*(?![^\s])|(?<![^\s])[0-9a-f]+(?=\n|$)")


def _journal_like(path):
    """The journal and its rewritten copy: the files whose lines name inodes and times."""
    return os.path.basename(path).upper().startswith("DVPACK.")


def comparable(ops, snapshot, root):
    """What two runs of one fixture must share, operation by operation: kinds, paths (run
    folders by their pattern), every byte of the players and the mail, and the journal's
    lines word by word but for the case's own directory (TMP is named by its full path) and
    the words that name inodes, times and checksums. A write
    at a file's end is told as such: the journal's earlier lines may be longer in one run."""
    tree = Tree.initial(snapshot)
    journals = {i for p, i in tree.entries.items() if _journal_like(p)}
    out = []
    for op in ops:
        size = len(tree.inodes.get(op.inode, b""))
        if op.kind == "create" and _journal_like(op.path):
            journals.add(op.inode)
        if op.kind == "write" and op.inode in journals:
            text = strace_log.by_pattern(op.data.decode("latin-1").replace(root, "<case>"))
            words = _VOLATILE_WORD.sub(b"#", text.encode("latin-1"))
            out.append(("write", op.inode, "end" if op.offset == size else op.offset, words))
        elif op.kind == "write":
            out.append(("write", op.inode, op.offset, op.data))
        elif op.kind == "truncate":
            out.append(("truncate", op.inode, "to its size" if op.inode in journals and op.size == size else op.size))
        else:
            out.append((op.kind, op.path, op.path2, op.inode))
        tree.apply(op)
    return out


def operations(calls, root, snapshot):
    """The logical operations of a recorded run, from the directory it started from."""
    parser = _Parser(root, snapshot)
    for index, call in enumerate(calls):
        parser.step(index, call)
    return parser.ops
