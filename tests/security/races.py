"""The race suite's machinery: a game directory of the game's account beside a
root-owned canary folder, a run of the real binary as root held by strace at the
call that opens a window, and the attacker acting, as the game's account, while
the call waits."""

import os
import ctypes
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "reliability"))
from fixtures import FIXTURES  # noqa: E402

GAME = 1234
GAME_GROUP = 1234
FIXTURE = FIXTURES["dozen"]
# Long enough for the attacker to start as another account on a loaded machine.
WINDOW_USEC = 1500000
ENV = {"PATH": "/usr/bin:/bin", "DVPACK_CLOCK": "virtual", "DVPACK_DISPLAY": "headless", "TZ": "UTC0"}

# x86_64 numbers of the calls that open a window, and which of their arguments are the
# directory's descriptor and the path made.
CALLS = {"openat": (257, 0, 1), "linkat": (265, 2, 3), "mkdirat": (258, 0, 1)}
AT_FDCWD = 0xFFFFFF9C


@dataclass
class Setting:
    """One case's world: the data directory, the canary standing for /etc, the TMP of
    the game's account, and the scratch folder holding them."""
    scratch: str
    data: str
    canary: str
    tmp: str


def make_setting(scratch, data_name="game"):
    """The game's directory and its account's home, holding its TMP, in a root-owned scratch folder."""
    os.chmod(scratch, 0o755)
    home = os.path.join(scratch, "home")
    setting = Setting(scratch, os.path.join(scratch, data_name), os.path.join(scratch, "etc"),
                      os.path.join(home, "tmp"))
    make_canary(setting.canary)
    for folder in (setting.data, home, setting.tmp):
        os.mkdir(folder, 0o755)
    FIXTURE.populate(setting.data)
    for path in [setting.data, home, setting.tmp] + [os.path.join(setting.data, n) for n in os.listdir(setting.data)]:
        os.chown(path, GAME, GAME_GROUP)
    return setting


def make_canary(canary):
    """A root-owned folder the game's account can still reach: a file it may write (so
    it may link it) and a folder any account may write (so a file put there shows)."""
    os.mkdir(canary, 0o755)
    for name, mode in (("passwd", 0o644), ("shared", 0o666)):
        with open(os.path.join(canary, name), "wb") as f:
            f.write(b"root:x:0:0:root:/root:/bin/sh\n")
        os.chmod(os.path.join(canary, name), mode)
    os.mkdir(os.path.join(canary, "spool"))
    os.chmod(os.path.join(canary, "spool"), 0o777)


class CanaryWatch:
    """inotify on the canary folder and the folder in it any account may write: a name made,
    removed or moved there, or a file written, even if put back before the run ends. (Owners
    and modes are the snapshot's: a link's count changing is an attribute event too.)"""

    MASK = 0x2 | 0x40 | 0x80 | 0x100 | 0x200 | 0x400 | 0x800  # modify, moves, create, delete, self
    NAMES = {0x2: "written", 0x40: "moved out", 0x80: "moved in", 0x100: "made", 0x200: "removed",
             0x400: "removed itself", 0x800: "moved itself"}

    def __init__(self, canary):
        self.libc = ctypes.CDLL(None, use_errno=True)
        self.fd = self.libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        self.folders = {}
        for folder in (canary, os.path.join(canary, "spool")):
            self.folders[self.libc.inotify_add_watch(self.fd, folder.encode(), self.MASK)] = folder

    def events(self):
        """What happened since the last look, as "name: what" texts."""
        found = []
        while True:
            try:
                data = os.read(self.fd, 65536)
            except BlockingIOError:
                return found
            at = 0
            while at < len(data):
                wd, mask, _, size = struct.unpack_from("iIII", data, at)
                name = data[at + 16:at + 16 + size].split(b"\0", 1)[0].decode("latin-1")
                what = [w for bit, w in self.NAMES.items() if mask & bit]
                found.append("%s: %s" % (os.path.join(self.folders.get(wd, "?"), name), ", ".join(what)))
                at += 16 + size

    def close(self):
        os.close(self.fd)


def snapshot(directory, only=None):
    """Every entry below directory (or only the one named): its bytes (or link target), owner,
    group and mode."""
    found = {}
    for root, dirs, files in [(directory, [], [only])] if only else os.walk(directory):
        for name in dirs + files:
            path = os.path.join(root, name)
            st = os.lstat(path)
            if os.path.islink(path):
                content = "-> " + os.readlink(path)
            elif os.path.isdir(path):
                content = "dir"
            else:
                # A sparse file of terabytes is told by its size and its first mebibyte.
                with open(path, "rb") as f:
                    content = (st.st_size, f.read(1 << 20))
            found[os.path.relpath(path, directory)] = (content, st.st_uid, st.st_gid, st.st_mode)
    return found


def as_game(script, cwd):
    """Runs a Python script as the game's account with no other groups."""
    return subprocess.Popen(["setpriv", "--reuid=%d" % GAME, "--regid=%d" % GAME_GROUP, "--clear-groups",
                             sys.executable, "-c", script], cwd=cwd)


def watched(setting):
    """strace's -P filter: every name the run makes, spelt as the program does and in full,
    so that when=N counts only the calls on them (the run's look through /proc varies)."""
    temps = ["RCTP%d.$$$" % n for n in range(4)]
    names = ["PLAYER.PAK", "MARRAGE.NEW", "DVPACK.JNL", "DVPACK.NEW", "MAIL1.DAT", "DVPACK.OLD"]
    names += temps + ["PLTMP/" + t for t in temps]
    seconds = range(int(time.time()) - 2, int(time.time()) + 30)
    names += ["DVPACK.OLD/" + time.strftime("%Y%m%d-%H%M%S", time.gmtime(s)) for s in seconds]
    paths = set(names) | {os.path.join(setting.data, n) for n in names}
    return sorted(paths | {os.path.join(setting.tmp, t) for t in temps})


def strace_argv(setting, call, when, log="/dev/null"):
    argv = ["strace", "-f", "-qq", "-o", log, "-e", "trace=" + call]
    for path in watched(setting):
        argv += ["-P", path]
    if when:
        argv += ["-e", "inject=%s:delay_enter=%d:when=%d" % (call, WINDOW_USEC, when)]
    return argv


def call_number(dvpack, build, args, window):
    """The number, among the run's calls of its name, of the call that opens the window:
    found in a clean run of a world built as the case's is (a copy would not do: a journal
    names its directory's inode numbers)."""
    call, matches = window
    scratch = tempfile.mkdtemp(prefix="dvpack-race.")
    try:
        setting, env = build(scratch)
        log = os.path.join(scratch, "strace.log")
        subprocess.run(strace_argv(setting, call, 0, log) + [dvpack, *args, setting.data], env=env,
                       capture_output=True, timeout=60)
        with open(log, encoding="latin-1") as f:
            lines = [line for line in f if re.match(r"^\d+\s+%s\(" % call, line)]
    finally:
        shutil.rmtree(scratch)
    for number, line in enumerate(lines, start=1):
        if matches(line):
            return number
    return None


def read_string(pid, address):
    with open("/proc/%d/mem" % pid, "rb") as mem:
        mem.seek(address)
        return mem.read(4096).split(b"\0", 1)[0]


def held_at(pid, call):
    """The path the process is held at, in the call the window opens with, or None."""
    number, dir_arg, path_arg = CALLS[call]
    try:
        with open("/proc/%d/syscall" % pid) as f:
            fields = f.read().split()
        if not fields or fields[0] != str(number):
            return None
        args = [int(a, 16) for a in fields[1:7]]
        name = read_string(pid, args[path_arg]).decode("latin-1")
        fd = args[dir_arg] & 0xFFFFFFFF
        base = os.readlink("/proc/%d/cwd" % pid if fd == AT_FDCWD else "/proc/%d/fd/%d" % (pid, fd))
        return os.path.join(base, name)
    except (OSError, ValueError, IndexError):
        return None


def descendants(pid):
    found = []
    try:
        with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
            for child in f.read().split():
                found += [int(child)] + descendants(int(child))
    except OSError:
        pass
    return found


@dataclass
class Ended:
    code: int
    err: str
    seconds: float
    window: str = None  # where the attacker acted, or why it never did


def run_raced(dvpack, setting, env, build, args, window, attack, limit, watch):
    """The run held at the window's call while the attacker acts on the path it names; what the
    attacker did to the canary (a hard link to it) is no event of the run's."""
    call, _ = window
    when = call_number(dvpack, build, args, window)
    if when is None:
        return Ended(-1, "", 0.0, "the window's call never came in a clean run")
    argv = strace_argv(setting, call, when) + [dvpack, *args, setting.data]
    started = time.monotonic()
    process = subprocess.Popen(limited(argv, limit), env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    acted = None
    while acted is None and process.poll() is None and time.monotonic() - started < 30:
        for pid in descendants(process.pid):
            path = held_at(pid, call)
            # Only a call on the case's own files is the window: a loader opening a library
            # at that moment is passing through, not held.
            if path is not None and path.startswith(setting.scratch + "/") and held_long(pid, call, path):
                acted = path
                if as_game(attack(path), setting.data).wait() != 0:
                    acted = "the account's attack on %s failed" % path
                watch.events()
                break
        time.sleep(0.005)
    _, err = process.communicate(timeout=120)
    return Ended(process.returncode, err.decode("latin-1"), time.monotonic() - started,
                 acted or "the run was never held at its call")


def held_long(pid, call, path):
    """Still in the same call on the same path a moment later: held by strace, not passing through."""
    time.sleep(0.05)
    return held_at(pid, call) == path


def run_plain(dvpack, setting, args, env, limit, during=None):
    """A run with no window; during, a script the attacker runs all along."""
    racer = as_game(during, setting.data) if during else None
    started = time.monotonic()
    try:
        run = subprocess.run(limited([dvpack, *args, setting.data], limit), env=env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, timeout=120)
    finally:
        if racer:
            racer.kill()
            racer.wait()
    return Ended(run.returncode, run.stderr.decode("latin-1"), time.monotonic() - started)


def limited(argv, limit):
    return ["prlimit", "--as=%d" % limit, "--"] + argv if limit else argv


def flock_holder(path):
    """A script that holds the lock on path until killed."""
    return "import fcntl, os, time\nfd = os.open(%r, os.O_RDONLY)\nfcntl.flock(fd, fcntl.LOCK_EX)\n" \
           "open('.held', 'w').close()\ntime.sleep(600)\n" % path
