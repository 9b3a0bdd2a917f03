"""Which cases each suite runs: the CI matrix (every call with EIO once and from then
on, the other errors on a fixed seeded sample of calls) or the whole one."""

import random
from dataclasses import dataclass

from cases import FROM_THEN_ON, ONCE

SEED = 17
SAMPLE = 6
OTHER_ERRORS = ("ENOSPC", "EDQUOT", "EROFS", "EACCES", "EXDEV", "EEXIST", "EBUSY")
NESTED_SAMPLE = 2
NESTED_FULL_SAMPLE = 12
# A recording with the temporary file in PLTMP or TMP makes the data directory's calls of
# the recording in it, and its own on that place: in CI it is swept at the calls that name
# the place and at a seeded sample of the others.
ELSEWHERE_SAMPLE = 12
TEMP_PLACE_WORDS = (" /tmp", "PLTMP", "RCTP")

# Fixture and temporary place of each recording.
RECORDINGS = tuple((f, p) for f in ("dozen", "no-mail", "one-left") for p in ("dir", "pltmp", "tmp")) + (
    ("chain", "dir"), ("large", "dir"))
# Recorded, and killed, with every renameat2 refused, so that each move takes the link-then-unlink
# way: in CI the first, at each call of its fallbacks; in the whole matrix all, at every call.
REFUSED_RECORDINGS = (("dozen", "dir"), ("dozen", "pltmp"), ("chain", "dir"))


@dataclass(frozen=True)
class Sampled:
    """How many of the calls of a recording too large to sweep every call of each part of
    the matrix takes, as (CI, whole matrix): a fixed seeded sample, a smaller one part of a larger."""
    points: tuple  # killed, and failed with EIO once and from then on
    other_errors: tuple  # of the CI points, the ones each other error is tried on
    nested: tuple  # kill points whose recovering run is killed too
    recovery: tuple  # of such a recovering run's calls, the ones it is killed at


LARGE = {"large": Sampled(points=(48, 300), other_errors=(4, 24), nested=(0, 4), recovery=(0, 30))}


def sample(points, rec, salt, count):
    """The first points of a seeded shuffle: a smaller sample is part of a larger one."""
    shuffled = random.Random("%d %s %s" % (SEED, rec.label(), salt)).sample(points, len(points))
    return shuffled[:count]


def refused_recordings(full):
    return REFUSED_RECORDINGS if full else REFUSED_RECORDINGS[:1]


def killable(rec, points):
    """A kill at a refused renameat2 is the kill at the link after it: the refusal changed nothing."""
    return [p for p in points if not (rec.refused and p.name == "renameat2")]


def fallback_points(rec):
    """The swept calls from each refused renameat2 to the unlink that ends its fallback."""
    counts, inside, chosen = {}, False, set()
    for call in rec.calls:
        counts[call.name] = counts.get(call.name, 0) + 1
        if call.name == "renameat2":
            inside = call.injected
            continue
        if inside:
            chosen.add((call.name, counts[call.name]))
            inside = call.name not in ("unlink", "unlinkat")
    return [p for p in rec.points if (p.name, p.number) in chosen]


def temp_place_points(rec):
    """The calls that name the temporary file's place, and a seeded sample of the others."""
    named = [p for p in rec.points if any(word in p.signature for word in TEMP_PLACE_WORDS)]
    others = [p for p in rec.points if p not in named]
    chosen = named + sample(others, rec, "elsewhere", ELSEWHERE_SAMPLE)
    return [p for p in rec.points if p in chosen]


def swept_points(rec, full):
    """Every point of a recording, or of a large one its seeded sample; of one with renameat2
    refused, in CI only its fallbacks' calls; of one with the temporary file elsewhere, in CI
    the calls on that place and a sample."""
    if rec.refused:
        return killable(rec, rec.points if full else fallback_points(rec))
    sampled = LARGE.get(rec.fixture.name)
    if sampled is not None:
        return sample(rec.points, rec, "large", sampled.points[full])
    if full or rec.place == "dir":
        return rec.points
    return temp_place_points(rec)


def error_faults(rec, full):
    """(point, errno, once or from then on) for one recording."""
    points = swept_points(rec, full)
    faults = [(p, "EIO", w) for p in points for w in (ONCE, FROM_THEN_ON)]
    sampled = LARGE.get(rec.fixture.name)
    for errno in OTHER_ERRORS:
        if sampled is not None:
            # Drawn from the CI points, so the whole matrix's sample holds the CI one.
            chosen = sample(swept_points(rec, False), rec, errno, sampled.other_errors[full])
        else:
            chosen = points if full else sample(points, rec, errno, SAMPLE)
        faults += [(p, errno, w) for p in chosen for w in (ONCE, FROM_THEN_ON)]
    # renameat2 refused as unsupported: the run must take the link-then-unlink way.
    faults += [(p, "EINVAL", w) for p in points if p.name == "renameat2" for w in (ONCE, FROM_THEN_ON)]
    return faults


def nested_kill_points(rec, full):
    """The kill points whose recovering run is killed too."""
    sampled = LARGE.get(rec.fixture.name)
    if sampled is not None:
        return sample(rec.points, rec, "nested", sampled.nested[full])
    if full:
        return sample(killable(rec, rec.points), rec, "nested", NESTED_FULL_SAMPLE)
    return sample(rec.points, rec, "nested", NESTED_SAMPLE) if rec.label() == "dozen/dir" else []


def recovery_kill_points(rec, point, recovery, full):
    """Of the recovering run's calls after a kill at point, those it is killed at: all of
    them, or of a large recording a seeded sample."""
    sampled = LARGE.get(rec.fixture.name)
    if sampled is None:
        return killable(rec, recovery)
    return sample(recovery, rec, "recovery %s %d" % (point.name, point.number), sampled.recovery[full])
