"""One clean run of a fixture recorded under strace: the calls the sweeps fail,
their roles, and the directory a whole run leaves."""

import os
from dataclasses import dataclass

import roles
import runner
import strace_log
from state import snapshot

@dataclass
class Recording:
    fixture: object
    place: str
    extra_names: list  # names the run used beyond the usual ones, relative to the data directory
    calls: list
    points: list
    initial: dict
    reference: dict
    places: object  # the recorded case's directories (gone), to read the paths in its calls
    refused: bool = False  # recorded, and swept, with every renameat2 refused

    def label(self):
        return "%s/%s%s" % (self.fixture.name, self.place, " without renameat2" if self.refused else "")

    def case(self):
        """A fresh directory for one of this recording's cases, in the recording's world."""
        return runner.Case(self.fixture, self.place, self.refused)

    def watched(self, case):
        return case.watched_paths(self.extra_names)


def discovered_names(calls, case):
    """Every path a run named inside the case's directories, relative to the data directory,
    and as the program spelled it; a run folder's name by its pattern."""
    names = set()
    for call in calls:
        for text, path in zip(call.strings, strace_log.paths(call, case.data)):
            if path.startswith(case.root + os.sep):
                names.add(strace_log.by_pattern(os.path.relpath(path, case.data)))
                if not text.startswith(b"/"):
                    names.add(strace_log.by_pattern(text.decode("latin-1")))
    return sorted(names)


def record(dvpack, fixture, place, refused=False):
    """Two clean runs: an unfiltered one finds the names the run uses, a filtered one numbers the calls."""
    case = runner.Case(fixture, place, refused)
    try:
        wide = runner.run(dvpack, case, runner.strace_wrapper(os.path.join(case.root, "wide.log"), [],
                                                              refused=refused))
        with open(os.path.join(case.root, "wide.log"), encoding="latin-1") as f:
            extra = discovered_names(strace_log.parse(f.read())[0], case)
        os.unlink(os.path.join(case.root, "wide.log"))
        if wide.exit_code != 1:
            raise SystemExit("a clean run of %s/%s ends with %d: %s" % (fixture.name, place, wide.exit_code, wide.err))
    finally:
        case.remove()
    case = runner.Case(fixture, place, refused)
    try:
        initial = snapshot(case)
        outcome = runner.run_traced(dvpack, case, case.watched_paths(extra))
        calls, _ = strace_log.parse(outcome.log)
        if not calls:
            raise SystemExit("strace recorded no calls of dvpack: can strace trace on this machine?\n" + outcome.err)
        points = roles.points(calls, fixture, case)
        return Recording(fixture, place, extra, calls, points, initial, snapshot(case), runner.Places(case.root),
                         refused)
    finally:
        case.remove()
