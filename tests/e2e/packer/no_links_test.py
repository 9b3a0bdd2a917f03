#!/usr/bin/env python3
"""dvpack on a file system without hard links: a vfat image loop-mounted in a
mount namespace of its own. The run moves PLAYER.DAT aside instead of linking
it, and must leave the directory as a run on an ordinary file system does,
also when it is killed on the way and a second run recovers. Needs root,
losetup, mkfs.vfat, strace and a kernel that mounts vfat; skipped (77) without."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "reliability"))
from fixtures import FIXTURES  # noqa: E402

SKIP = 77
FIXTURE = FIXTURES["dozen"]
ENV = {"PATH": "/usr/bin:/bin:/usr/sbin:/sbin", "DVPACK_CLOCK": "virtual", "DVPACK_DISPLAY": "headless",
       "TZ": "UTC0"}

# Where a run is killed: a call on a path, between the move aside and the end.
# The rename over PLAYER.DAT comes before the commit (the next run undoes the
# run and packs again); the temporary name's unlink after it (it rolls forward).
KILLS = [
    ("before the commit", "PLAYER.PAK", "rename,renameat,renameat2"),
    ("after the commit", "RCTP0.$$$", "unlink,unlinkat"),
]


def contents(directory):
    """Every file below directory by its path and bytes, run folders left out (their names
    come from the clock); what each run leaves behind is checked on its own."""
    found = {}
    for root, dirs, files in os.walk(directory):
        dirs[:] = [d for d in dirs if d != "DVPACK.OLD"]
        for name in files:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, directory)] = f.read()
    return found


def differing(got, want):
    """The names whose bytes differ, are missing or are extra."""
    return sorted(name for name in set(got) | set(want) if got.get(name) != want.get(name))


def run(dvpack, data, wrapper=()):
    p = subprocess.run(list(wrapper) + [dvpack], cwd=data, env=ENV, stdin=subprocess.DEVNULL,
                       capture_output=True, text=True, timeout=60)
    return p.returncode, p.stdout + p.stderr


def killer(data, path, calls):
    """strace, killing the run at its first call of calls on data/path."""
    return ["strace", "-f", "-qq", "-o", "/dev/null", "-P", os.path.join(data, path), "-P", path,
            "-e", "trace=" + calls, "-e", "inject=%s:signal=SIGKILL" % calls]


def fresh(parent, name):
    data = os.path.join(parent, name)
    os.mkdir(data)
    FIXTURE.populate(data)
    return data


def check(failures, what, got, want):
    if got != want:
        failures.append("%s: %r, not %r" % (what, got, want))


def left_behind(data):
    return sorted(n for n in os.listdir(data) if n.upper().startswith("RCTP") or n.upper() == "DVPACK.JNL")


def cases(dvpack, normal, vfat):
    failures = []
    code, out = run(dvpack, fresh(normal, "plain"))
    check(failures, "the run on an ordinary file system (%s)" % out.strip()[-300:], code, 1)
    expected = contents(os.path.join(normal, "plain"))
    check(failures, "PLAYER.DAT packed there", expected.get("PLAYER.DAT") == FIXTURE.packed(), True)

    data = fresh(vfat, "PLAIN")
    code, out = run(dvpack, data)
    check(failures, "the run on vfat (%s)" % out.strip()[-300:], code, 1)
    check(failures, "files unlike a plain run's on vfat", differing(contents(data), expected), [])
    check(failures, "left behind on vfat", left_behind(data), [])

    for n, (name, path, calls) in enumerate(KILLS):
        data = fresh(vfat, "KILLED%d" % n)
        code, out = run(dvpack, data, killer(data, path, calls))
        check(failures, "the run killed %s (%s)" % (name, out.strip()[-300:]), code, -9)
        check(failures, "its journal kept, killed " + name, os.path.exists(os.path.join(data, "DVPACK.JNL")), True)
        code, out = run(dvpack, data)
        check(failures, "the run after one killed %s (%s)" % (name, out.strip()[-300:]), code, 1)
        check(failures, "files unlike a plain run's after one killed " + name, differing(contents(data), expected), [])
        check(failures, "left behind after one killed " + name, left_behind(data), [])
    return failures


def inside(dvpack):
    """In the namespace: a vfat image mounted, the cases run on it and in a plain folder."""
    work = tempfile.mkdtemp(prefix="nolinks.")
    image, mount = os.path.join(work, "vfat.img"), os.path.join(work, "mnt")
    normal = os.path.join(work, "normal")
    os.mkdir(mount)
    os.mkdir(normal)
    try:
        with open(image, "wb") as f:
            f.truncate(16 << 20)
        subprocess.run(["mkfs.vfat", image], check=True, capture_output=True)
        subprocess.run(["mount", "-t", "vfat", "-o", "loop", image, mount], check=True, capture_output=True)
        try:
            failures = cases(dvpack, normal, mount)
        finally:
            subprocess.run(["umount", mount], check=False)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print("no_links: " + failure, file=sys.stderr)
    return 1 if failures else 0


def vfat_known():
    """The kernel mounts vfat: listed, or its module loaded on asking."""
    def listed():
        with open("/proc/filesystems") as f:
            return any(line.split()[-1:] == ["vfat"] for line in f)
    if not listed() and shutil.which("modprobe"):
        subprocess.run(["modprobe", "-q", "vfat"], check=False, capture_output=True)
    return listed()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dvpack", required=True)
    parser.add_argument("--inside", action="store_true")
    args = parser.parse_args()
    if args.inside:
        return inside(os.path.abspath(args.dvpack))
    missing = [tool for tool in ("losetup", "mkfs.vfat", "unshare", "strace") if not shutil.which(tool)]
    if os.geteuid() != 0 or missing or not os.path.exists("/dev/loop-control"):
        print("no_links: skipped: needs root and a loop device%s" % (", and " + ", ".join(missing) if missing else ""))
        return SKIP
    if not vfat_known():
        print("no_links: skipped: this kernel does not mount vfat")
        return SKIP
    return subprocess.run(["unshare", "-m", sys.executable, os.path.abspath(__file__), "--inside",
                           "--dvpack", os.path.abspath(args.dvpack)]).returncode


if __name__ == "__main__":
    sys.exit(main())
