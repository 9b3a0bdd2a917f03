"""What may be on disk after a power cut at a crash point, by persistence model:
  kill         everything done so far (the page cache survives);
  pessimistic  only what a sync made durable: a file's data by its fsync or a syncfs, an
               entry by an fsync of its folder (both folders for a rename) or a syncfs; the
               rest in any combination, a rename whole or not at all, a write torn or zeroed;
  ext4         data=ordered: entries reach the disk in journal order, all of them at any
               fsync or syncfs; a file's data by its fsync, a syncfs, or a rename over a name
               (auto_da_alloc); other data may be lost.
Each state is the set of unsynced operations kept, and how each kept write landed."""

import random
from dataclasses import dataclass, field

from crash_ops import DATA_KINDS, ENTRY_KINDS

MODELS = ("kill", "pessimistic", "ext4")
SEED = 23


@dataclass
class State:
    kind: str  # how the state was chosen: "all lost", "lost alone: <op>", ...
    kept: frozenset  # the unsynced operations (their positions) that reached the disk
    modes: dict = field(default_factory=dict)  # position of a write -> "torn" or "zero"


def durable(ops, k, model, existing=()):
    """The positions among ops[:k] a sync made durable, and the data a rename carries (ext4)."""
    done = set()
    carried = {}
    for i, op in enumerate(ops[:k]):
        if op.kind not in DATA_KINDS + ENTRY_KINDS:
            done.add(i)
            continue
        later = ops[i + 1:k]
        if any(o.kind == "syncfs" for o in later):
            done.add(i)
        elif op.kind in DATA_KINDS:
            if any(o.kind == "fsync" and o.inode == op.inode for o in later):
                done.add(i)
        elif model == "ext4":
            if any(o.kind == "fsync" for o in later):
                done.add(i)
        elif all(any(o.kind == "fsync" and o.path == d for o in later) for d in op.dirs()):
            done.add(i)
    if model == "ext4":
        carried = _carried_by_renames(ops, k, done, existing)
    return done, carried


def _carried_by_renames(ops, k, done, existing):
    """Unsynced data of a file renamed over an existing name rides with that rename."""
    carried = {}
    names = {p: None for p in existing}
    for i, op in enumerate(ops[:k]):
        if op.kind == "create":
            names[op.path] = op.inode
        elif op.kind in ("unlink", "rmdir"):
            names.pop(op.path, None)
        elif op.kind == "rename" and op.path in names and op.path2 in names:
            inode = names.pop(op.path)
            names[op.path2] = inode
            for j, w in enumerate(ops[:i]):
                if w.kind in DATA_KINDS and w.inode == inode and j not in done:
                    carried.setdefault(j, i)
    return carried


def dependencies(ops, k):
    """For each entry operation, the earlier ones it needs: the one that made its source, and its folder's."""
    made = {}
    emptied = {}  # folder -> the removals of what it held
    removed = {}  # path -> the last operation that took its entry away
    needs = {}
    for i, op in enumerate(ops[:k]):
        if op.kind not in ENTRY_KINDS:
            continue
        sources = [op.path] if op.kind in ("rename", "link", "unlink", "rmdir") else []
        parents = [p.rsplit("/", 1)[0] for p in (op.path, op.path2) if p]
        needs[i] = {made[p] for p in sources + parents if p in made}
        if op.kind == "rmdir":
            needs[i] |= emptied.get(op.path, set())
        # A name holds one entry: a new one there means the old one's removal reached the disk.
        placed = op.path2 if op.kind in ("rename", "link") else op.path if op.kind in ("create", "mkdir") else None
        if placed in removed:
            needs[i].add(removed[placed])
        if op.kind in ("rename", "unlink", "rmdir"):
            removed[op.path] = i
        if op.kind in ("rename", "unlink", "rmdir"):
            emptied.setdefault(op.path.rsplit("/", 1)[0], set()).add(i)
        if op.kind in ("rename",):
            for p in list(made):
                if p == op.path or p.startswith(op.path + "/"):
                    made[op.path2 + p[len(op.path):]] = made.pop(p)
            made[op.path2] = i
        elif op.kind in ("create", "mkdir", "link"):
            made[op.path2 or op.path] = i
    return needs


def closed(kept, needs):
    """The kept set less every operation whose needs were lost, until nothing changes."""
    kept = set(kept)
    while True:
        dropped = {i for i in kept if not needs.get(i, set()) <= kept}
        if not dropped:
            return frozenset(kept)
        kept -= dropped


def states(ops, k, model, sample, describe, existing=()):
    """The states the model allows after ops[:k], as a list; describe(i) names op i;
    existing: the paths there before the run."""
    if model == "kill":
        return [State("everything", frozenset(range(k)))]
    done, carried = durable(ops, k, model, existing)
    # What a durable operation needs is durable too (a rename is atomic); nothing waits for it.
    needs = dependencies(ops, k)
    for i in list(done):
        done |= _needed(i, needs)
    needs = {i: n - done for i, n in needs.items()}
    unsynced = [i for i in range(k) if i not in done]
    if not unsynced:
        return []
    if model == "ext4":
        found = _ext4_states(ops, unsynced, carried, needs, sample, describe)
    else:
        found = _pessimistic_states(ops, unsynced, needs, sample, describe, k)
    return [State(s.kind, s.kept | done, s.modes) for s in found]


def _pessimistic_states(ops, unsynced, needs, sample, describe, k):
    found = [State("all lost", frozenset()), State("all kept", frozenset(unsynced))]
    for i in unsynced:
        found.append(State("kept alone: " + describe(i), closed({i} | _needed(i, needs), needs)))
        found.append(State("lost alone: " + describe(i), closed(set(unsynced) - {i}, needs)))
        if ops[i].kind == "write":
            for mode in ("torn", "zero"):
                found.append(State("%s: %s" % (mode, describe(i)), frozenset(unsynced), {i: mode}))
    rng = random.Random("%d %d" % (SEED, k))
    for n in range(sample):
        found.append(State("sample %d" % n, closed({i for i in unsynced if rng.random() < 0.5}, needs)))
    return found


def _needed(i, needs):
    out, todo = set(), [i]
    while todo:
        for j in needs.get(todo.pop(), ()):
            if j not in out:
                out.add(j)
                todo.append(j)
    return out


def _ext4_states(ops, unsynced, carried, needs, sample, describe):
    entries = [i for i in unsynced if ops[i].kind in ENTRY_KINDS]
    data = [i for i in unsynced if ops[i].kind in DATA_KINDS]
    free = [i for i in data if i not in carried]
    found = []
    for cut in range(len(entries) + 1):
        prefix = set(entries[:cut])
        riding = {j for j, r in carried.items() if r in prefix}
        label = "journal to " + describe(entries[cut - 1]) if cut else "journal lost"
        found.append(State(label + ", data lost", frozenset(prefix | riding)))
        if free:
            found.append(State(label + ", data kept", frozenset(prefix | riding | set(free))))
    everything = set(entries) | set(data)
    for i in free:
        found.append(State("journal kept, lost alone: " + describe(i), frozenset(everything - {i})))
        if ops[i].kind == "write":
            found.append(State("journal kept, torn: " + describe(i), frozenset(everything), {i: "torn"}))
    rng = random.Random("%d ext4 %d" % (SEED, len(unsynced)))
    for n in range(sample):
        cut = rng.randint(0, len(entries))
        found.append(State("sample %d" % n, frozenset(set(entries[:cut]) | {i for i in free if rng.random() < 0.5}
                                                      | {j for j, r in carried.items() if r in entries[:cut]})))
    return found


def tree_of(initial, ops, state):
    """The directory a state leaves, or None when its operations can't all apply."""
    tree = initial.copy()
    for i in sorted(state.kept):
        if ops[i].kind in DATA_KINDS + ENTRY_KINDS and not tree.apply(ops[i], state.modes.get(i, "full")):
            return None
    return tree
