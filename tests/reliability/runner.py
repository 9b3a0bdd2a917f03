"""Runs the built dvpack in a case's data directory, headless on the virtual clock,
optionally under strace with a filter on the case's own files."""

import os
import shutil
import signal
import subprocess
import tempfile
import time
from dataclasses import dataclass

from strace_log import TRACED

RUN = "<run>"

# A run on the virtual clock takes milliseconds; one still going after this hangs.
HANG_SECONDS = 5

# A file system without renameat2's RENAME_NOREPLACE, as strace makes one: every such call refused.
RENAMEAT2_REFUSED = "renameat2:error=EINVAL"


@dataclass
class Outcome:
    exit_code: int  # 128 + the signal that ended it
    out: str
    err: str
    hung: bool = False
    log: str = ""  # strace's log, when traced

    def killed(self):
        return self.exit_code == 128 + 9


class Places:
    """A case's directories: data/ the game directory, tmp/ the TMP directory."""

    def __init__(self, root):
        self.root = root
        self.data = os.path.join(root, "data")
        self.tmp = os.path.join(root, "tmp")


class Case(Places):
    """A fresh work directory with a fixture in it."""

    def __init__(self, fixture, place, refused=False):
        # place: where the temporary player file goes: "dir", "pltmp" or "tmp";
        # refused: every run of the case has renameat2 refused, the fallback's world.
        super().__init__(tempfile.mkdtemp(prefix="sweep."))
        self.place = place
        self.refused = refused
        self.started = time.time()
        os.mkdir(self.data)
        os.mkdir(self.tmp)
        if place == "pltmp":
            os.mkdir(os.path.join(self.data, "PLTMP"))
        if fixture is not None:
            fixture.populate(self.data)

    def env(self):
        # UTC, so the harness knows the names the run's folders take from the clock.
        settings = {"PATH": "/usr/bin:/bin", "DVPACK_CLOCK": "virtual", "DVPACK_DISPLAY": "headless", "TZ": "UTC0"}
        if self.place == "tmp":
            settings["TMP"] = self.tmp
        return settings

    def watched_paths(self, extra=()):
        """The -P filter: the case's directories and every name the run may use in them,
        as the program spells them (relative) and as descriptors show them (absolute)."""
        names = ["PLAYER.DAT", "MARRAGE.DAT", "MARRAGE.NEW", "DVPACK.JNL", "DVPACK.OLD", "HELD"]
        names += ["MAIL%d.DAT" % n for n in range(40)]
        temps = ["RCTP%d.$$$" % n for n in range(4)]
        names += temps + ["PLTMP/" + t for t in temps] + ["PLTMP\\" + t for t in temps]
        # The run folders by their pattern, named for every second a run of the case can start in.
        folders = {RUN, "DVPACK.OLD/" + RUN, "DVPACK.OLD/%s/HELD" % RUN}
        stamps = self.run_stamps()
        names += [n for n in extra if RUN not in n]
        names += [n.replace(RUN, s) for n in folders | set(extra) if RUN in n for s in stamps]
        paths = {".", self.data, os.path.join(self.data, "PLTMP"), self.tmp}
        for name in names:
            paths.add(name)
            paths.add(os.path.join(self.data, name.replace("\\", "/")))
        paths.update(os.path.join(self.tmp, t) for t in temps)
        return sorted(paths)

    def run_stamps(self):
        """Every name a run folder of this case can have had or will have by a run started now:
        the filter must name the folders of earlier runs too, which a recovering run opens."""
        # A run that takes its clock later than HANG_SECONDS after its start is killed as hung;
        # a loaded machine may well start it a few seconds late.
        seconds = range(int(self.started) - 1, int(time.time()) + HANG_SECONDS + 2)
        stamps = [time.strftime("%Y%m%d-%H%M%S", time.gmtime(s)) for s in seconds]
        return [s + suffix for s in stamps for suffix in ("", "-2", "-3")]

    def remove(self):
        for top, dirs, _ in os.walk(self.root):
            for d in dirs:
                os.chmod(os.path.join(top, d), 0o755)
        shutil.rmtree(self.root, ignore_errors=True)


def strace_wrapper(log, watched, inject=None, trace=TRACED, refused=False):
    # A wider trace (the crash explorer's) wants every byte written.
    size = "256" if trace == TRACED else "1000000"
    argv = ["strace", "-f", "-qq", "-y", "-s", size, "-o", log, "-e", "trace=" + ",".join(trace)]
    for path in watched:
        argv += ["-P", path]
    if refused:
        argv += ["-e", "inject=" + RENAMEAT2_REFUSED]
    if inject:
        argv += ["-e", "inject=" + inject]
    return argv


def refusing_wrapper():
    """An untraced run with renameat2 refused everywhere, not only in the watched paths; the
    seccomp filter stops it at those calls only, so it runs at the speed of an untraced one."""
    return ["strace", "-f", "--seccomp-bpf", "-qq", "-o", "/dev/null", "-e", "trace=renameat2",
            "-e", "inject=" + RENAMEAT2_REFUSED]


def run(dvpack, case, wrapper=(), timeout=HANG_SECONDS):
    """A run in its own process group, so a hung run is killed with its tracer."""
    if case.refused and not wrapper:
        wrapper = refusing_wrapper()
    p = subprocess.Popen(list(wrapper) + [dvpack], cwd=case.data, env=case.env(), stdin=subprocess.DEVNULL,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)
    hung = False
    try:
        out, err = p.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        hung = True
        os.killpg(p.pid, signal.SIGKILL)
        out, err = p.communicate()
    code = p.returncode if p.returncode >= 0 else 128 - p.returncode
    return Outcome(code, out.decode("utf-8", "replace"), err.decode("utf-8", "replace"), hung)


def run_traced(dvpack, case, watched, inject=None, timeout=HANG_SECONDS, trace=TRACED):
    log = os.path.join(case.root, "strace.log")
    outcome = run(dvpack, case, strace_wrapper(log, watched, inject, trace, case.refused), timeout)
    if os.path.exists(log):
        with open(log, encoding="latin-1") as f:
            outcome.log = f.read()
        os.unlink(log)
    return outcome
