"""Which cases each suite runs: the CI matrix (every call with EIO once and from then
on, the other errors on a fixed seeded sample of calls) or the whole one."""

import random

from cases import FROM_THEN_ON, ONCE

SEED = 17
SAMPLE = 12
OTHER_ERRORS = ("ENOSPC", "EDQUOT", "EROFS", "EACCES", "EXDEV", "EEXIST", "EBUSY")
NESTED_SAMPLE = 5
NESTED_FULL_SAMPLE = 12

# Fixture and temporary place of each recording.
RECORDINGS = tuple((f, p) for f in ("dozen", "no-mail", "one-left") for p in ("dir", "pltmp", "tmp")) + (
    ("chain", "dir"), ("large", "dir"))
# Recordings too large to sweep every call of: a fixed seeded sample of their calls, in
# CI and in the whole matrix (a smaller sample is part of the larger).
LARGE = {"large": (48, 300)}
# Of a large recording's sample, the points each other error is tried on in CI.
LARGE_SAMPLE = 4


def sample(points, rec, salt, count):
    """The first points of a seeded shuffle: a smaller sample is part of a larger one."""
    shuffled = random.Random("%d %s %s" % (SEED, rec.label(), salt)).sample(points, len(points))
    return shuffled[:count]


def swept_points(rec, full):
    """Every point of a recording, or of a large one its seeded sample."""
    counts = LARGE.get(rec.fixture.name)
    if counts is None:
        return rec.points
    return sample(rec.points, rec, "large", counts[1] if full else counts[0])


def error_faults(rec, full):
    """(point, errno, once or from then on) for one recording."""
    points = swept_points(rec, full)
    faults = [(p, "EIO", w) for p in points for w in (ONCE, FROM_THEN_ON)]
    for errno in OTHER_ERRORS:
        count = LARGE_SAMPLE if rec.fixture.name in LARGE else SAMPLE
        chosen = points if full else sample(points, rec, errno, count)
        faults += [(p, errno, w) for p in chosen for w in (ONCE, FROM_THEN_ON)]
    # renameat2 refused as unsupported: the run must take the link-then-unlink way.
    faults += [(p, "EINVAL", w) for p in points if p.name == "renameat2" for w in (ONCE, FROM_THEN_ON)]
    return faults


def nested_kill_points(rec, full):
    """The kill points whose recovering run is killed too, at each of its calls."""
    if full:
        return sample(rec.points, rec, "nested", NESTED_FULL_SAMPLE)
    return sample(rec.points, rec, "nested", NESTED_SAMPLE) if rec.label() == "dozen/dir" else []
