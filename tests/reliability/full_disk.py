"""A real full disk: the data directory on a tmpfs of a few pages, in a user and mount
namespace (unshare -Urm, no root needed), one size after the other, so that the run
runs out of space at each of its stages in turn. The key of a case is the role of the
first call that found the disk full."""

import json
import os
import shutil
import subprocess
import sys

import cases
import invariants as inv
import roles
import runner
import strace_log
from fixtures import FIXTURES
from state import snapshot

PAGE = 4096
MAX_PAGES = 24
INODES = range(1, 16)
PLACES = ("dir", "pltmp")
ROOMY = "64m"


def require_unshare():
    probe = subprocess.run(["unshare", "-Urm", "true"], capture_output=True, text=True) \
        if shutil.which("unshare") else None
    if probe is None or probe.returncode != 0:
        sys.exit("the full-disk sweep needs user and mount namespaces (unshare -Urm), which this machine refuses: "
                 + (probe.stderr.strip() if probe else "unshare is not installed"))


def jobs(dvpack):
    require_unshare()
    sizes = [(pages, None) for pages in range(1, MAX_PAGES + 1)] + [(None, inodes) for inodes in INODES]
    return [(size_case, (dvpack, "disk", place, p, i)) for place in PLACES for p, i in sizes]


def size_case(dvpack, fixture_name, place, pages, inodes):
    """Runs worker() in a new namespace: a tmpfs of that many pages or that many inodes."""
    limit = "size=%d" % (pages * PAGE) if pages else "size=%s,nr_inodes=%d" % (ROOMY, inodes)
    p = subprocess.run(["unshare", "-Urm", sys.executable, os.path.abspath(__file__), dvpack, fixture_name, place,
                        limit], capture_output=True, text=True, timeout=120)
    try:
        found = json.loads(p.stdout)
    except json.JSONDecodeError:
        found = {"role": "a tmpfs with " + limit, "broken": [["harness", p.stderr.strip()[-400:]]],
                 "runs": 0, "root": None}
    if found["root"]:
        shutil.rmtree(found["root"], ignore_errors=True)
    if found.get("skip"):
        return []
    result = cases.Result("disk", "%s/%s" % (fixture_name, place), found["role"], "ENOSPC",
                          "out of inodes" if inodes else "out of pages",
                          ("I1", "I2", "I3", "I4", "I5", "I6", "bound"), [tuple(b) for b in found["broken"]],
                          found["runs"])
    return [result]


def first_full(calls, fixture, case):
    for call, role in zip(calls, roles.named(calls, fixture, case)):
        if "ENOSPC" in call.result:
            return role
    return "no call finds the disk full"


def worker(dvpack, fixture_name, place, limit):
    fixture = FIXTURES[fixture_name]
    plain = runner.Case(fixture, place)
    runner.run(dvpack, plain)
    reference = snapshot(plain)
    plain.remove()
    case = runner.Case(None, place)
    found = {"root": case.root, "runs": 0, "broken": []}
    # Root's alone, as a root run's data directory must be: a tmpfs is 1777 by default.
    subprocess.run(["mount", "-t", "tmpfs", "-o", limit + ",mode=0700", "tmpfs", case.data], check=True)
    try:
        if place == "pltmp":
            os.mkdir(os.path.join(case.data, "PLTMP"))
        fixture.populate(case.data)
    except OSError:
        found["skip"] = True
        return found
    initial = snapshot(case)
    exp = inv.Expectations(fixture, initial, reference)
    result = cases.Result("disk", "", "", "", "", ())
    first = runner.run_traced(dvpack, case, case.watched_paths())
    found["role"] = first_full(strace_log.parse(first.log)[0], fixture, case)
    snap = snapshot(case)
    result.broken += cases.check_ended(exp, initial, snap, first)
    subprocess.run(["mount", "-o", "remount,size=%s,nr_inodes=4096" % ROOMY, case.data], check=True)
    cases.afterwards(dvpack, exp, case, first, snap, result)
    found["broken"] = sorted(set(result.broken))
    found["runs"] = 1 + result.runs
    return found


if __name__ == "__main__":
    print(json.dumps(worker(*sys.argv[1:5])))
