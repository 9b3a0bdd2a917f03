"""dvpack against `cp -a DIR COPY && sync` of the same game directory, its
syncs per mail move and peak memory; its pacing and CPU share on the real
clock; and the bytes the terminal display sends per changed cell.

    measure.py [--quick] [--dir DIR] DVPACK
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass

from game import Game, make
import terminal_bytes

RUNS = 3
# One frame of the emulated VGA text mode (70.09 Hz) and one BIOS tick (18.2 Hz).
FRAME_NANOS = 14_268_062
TICK_NANOS = 65536 * 1_000_000_000 / 1193182
SYNC_CALLS = ("fsync", "fdatasync", "syncfs")
TIME = "/usr/bin/time"


@dataclass
class Usage:
    wall: float  # seconds
    cpu: float  # user + system seconds
    peak_kb: int


def full_set():
    """Sizes and mail shares of a game's life, the same mail as LF-only text
    (which must be copied, not renamed), and a directory full of other files."""
    return [Game(1000, 0.0), Game(10000, 0.5), Game(10000, 0.5, b"\n"), Game(32768, 0.0), Game(32768, 1.0),
            Game(1000, 0.0, other_files=100_000)]


def quick_set():
    return [Game(1000, share) for share in (0.0, 0.5, 1.0)] + [Game(1000, 1.0, b"\n")]


def dvpack_env(clock, display, extra=()):
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8",
           "DVPACK_CLOCK": clock, "DVPACK_DISPLAY": display}
    env.update(extra)
    return env


def run(argv, cwd, env, out_path):
    """Runs argv to its end; its wall time, CPU time and peak memory. GNU time
    measures the memory: a child forked from here would count this process's
    own pages, which stay in its peak across the exec."""
    usage_path = out_path + ".usage"
    with open(out_path, "wb") as out:
        start = time.monotonic()
        code = subprocess.run([TIME, "-f", "%U %S %M", "-o", usage_path] + argv, cwd=cwd, env=env, stdout=out,
                              stderr=subprocess.STDOUT).returncode
        wall = time.monotonic() - start
    if code != 1:
        sys.exit("%s exited with %d in %s:\n%s" % (argv[0], code, cwd, tail(out_path)))
    user, system, peak_kb = open(usage_path).read().split()[-3:]
    return Usage(wall, float(user) + float(system), int(peak_kb))


def tail(path):
    with open(path, "rb") as f:
        return f.read()[-2000:].decode("utf-8", "replace")


def fresh_copy(fixture, target):
    """A copy of the fixture, on disk before anything is timed."""
    shutil.rmtree(target, ignore_errors=True)
    subprocess.run(["cp", "-a", fixture, target], check=True)
    os.sync()


def time_copy(fixture, target):
    shutil.rmtree(target, ignore_errors=True)
    os.sync()
    start = time.monotonic()
    subprocess.run(["sh", "-c", 'cp -a "$0" "$1" && sync', fixture, target], check=True)
    wall = time.monotonic() - start
    shutil.rmtree(target)
    return wall


def check_moves(out_path, made):
    summary = re.search(rb"(\d+) mail files moved", open(out_path, "rb").read())
    if summary is None or int(summary.group(1)) != made.moves:
        sys.exit("dvpack did not move the %d mail files the fixture has:\n%s" % (made.moves, tail(out_path)))


def syncs_of(strace_out):
    calls = 0
    with open(strace_out) as f:
        for line in f:
            fields = line.split()
            if fields and fields[-1] in SYNC_CALLS:
                calls += int(fields[3])
    return calls


def packing_row(dvpack, game, work, runs):
    fixture, target, out = (os.path.join(work, name) for name in ("fixture", "run", "out"))
    shutil.rmtree(fixture, ignore_errors=True)
    os.mkdir(fixture)
    made = make(game, fixture)
    copies, packs = [], []
    for _ in range(runs):
        copies.append(time_copy(fixture, target))
        fresh_copy(fixture, target)
        packs.append(run([dvpack], target, dvpack_env("virtual", "headless"), out))
        check_moves(out, made)
    fresh_copy(fixture, target)
    counts = os.path.join(work, "syncs")
    strace = ["strace", "-f", "--seccomp-bpf", "-c", "-o", counts, "-e", "trace=" + ",".join(SYNC_CALLS), dvpack]
    run(strace, target, dvpack_env("virtual", "headless"), out)
    syncs = syncs_of(counts)
    shutil.rmtree(target)
    shutil.rmtree(fixture)
    return made, copies, packs, syncs


def pacing_of(dump_path):
    """The time the run's waits asked for, from the dump's elapsed ticks and frames."""
    ticks, frames = map(int, re.search(rb"^elapsed (\d+) (\d+)$", open(dump_path, "rb").read(), re.M).groups())
    low = max(frames * FRAME_NANOS, ticks * TICK_NANOS)
    high = min((frames + 1) * FRAME_NANOS, (ticks + 1) * TICK_NANOS)
    return (low + high) / 2 / 1e9


def real_clock(dvpack, game, work, runs):
    fixture, target, out = (os.path.join(work, name) for name in ("fixture", "run", "out"))
    os.mkdir(fixture)
    make(game, fixture)
    fresh_copy(fixture, target)
    run([dvpack], target, dvpack_env("virtual", "dump"), out)
    pacing = pacing_of(out)
    usages = []
    for _ in range(runs):
        fresh_copy(fixture, target)
        usages.append(run([dvpack], target, dvpack_env("real", "headless"), out))
    shutil.rmtree(target)
    shutil.rmtree(fixture)
    return pacing, usages


def terminal(dvpack, game, work, colour_env):
    fixture = os.path.join(work, "fixture")
    os.mkdir(fixture)
    make(game, fixture)
    env = dvpack_env("virtual", "terminal", {"TERM": "xterm-256color", **colour_env})
    code, data = terminal_bytes.record(dvpack, fixture, env)
    shutil.rmtree(fixture)
    if code != 1:
        sys.exit("dvpack in a terminal exited with %d:\n%s" % (code, data[-2000:].decode("utf-8", "replace")))
    return terminal_bytes.updates(data)


def seconds(x):
    return "%.3f" % x if x < 1 else "%.2f" % x if x < 10 else "%.1f" % x


def ratio(x):
    return "%.1f" % x if x >= 1 else "%.2f" % x


def spread(values, show=seconds):
    return "%s (%s-%s)" % (show(statistics.median(values)), show(min(values)), show(max(values)))


# Rows may come from a generator: each is printed as soon as it is measured.
def print_table(header, rows):
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    for row in rows:
        print("| " + " | ".join(row) + " |", flush=True)


def print_packing(dvpack, games, work):
    print_table(["fixture", "moves", "`cp -a && sync` s", "dvpack s", "ratio", "syncs", "syncs/move", "peak MB"],
                (packing_figures(*packing_row(dvpack, game, work, RUNS), game) for game in games))


def packing_figures(made, copies, packs, syncs, game):
    return [game.describe(), "{:,}".format(made.moves), spread(copies), spread([p.wall for p in packs]),
            ratio(statistics.median(p.wall for p in packs) / statistics.median(copies)), "{:,}".format(syncs),
            "%.2f" % (syncs / made.moves) if made.moves else "-",
            "%.1f" % (statistics.median(p.peak_kb for p in packs) / 1024)]


def print_real_clock(dvpack, game, work, runs):
    pacing, usages = real_clock(dvpack, game, work, runs)
    print_table(["real clock, %d run%s" % (runs, "s" if runs > 1 else ""), "pacing s", "wall s", "wall/pacing", "CPU share"], [[
        game.describe(), seconds(pacing), spread([u.wall for u in usages]),
        spread([u.wall / pacing for u in usages], "%.4f".__mod__),
        spread([u.cpu / u.wall for u in usages], lambda share: "%.2f%%" % (100 * share))]])


def print_terminal(dvpack, game, work):
    rows = []
    for colours, colour_env in (("16 colours", {}), ("truecolor", {"COLORTERM": "truecolor"})):
        sent = terminal(dvpack, game, work, colour_env)
        rows.append([colours, "{:,}".format(sent.sent), "{:,}".format(sent.cells), "%.2f" % (sent.sent / sent.cells)])
    print_table(["terminal, " + game.describe(), "bytes", "changed cells", "bytes/cell"], rows)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quick", action="store_true", help="1,000 records only, one real-clock run")
    parser.add_argument("--dir", help="where the game directories are made (default: a new folder in TMPDIR)")
    parser.add_argument("dvpack")
    args = parser.parse_args()
    dvpack = os.path.abspath(args.dvpack)
    work = tempfile.mkdtemp(prefix="dvpack-bench.", dir=args.dir)
    try:
        fs = subprocess.run(["findmnt", "-n", "-o", "FSTYPE", "-T", work], capture_output=True, text=True).stdout
        print("Game directories in %s (%s); median (range) of %d runs.\n" % (work, fs.strip(), RUNS))
        print_packing(dvpack, quick_set() if args.quick else full_set(), work)
        print()
        print_real_clock(dvpack, Game(24, 0.5), work, 1 if args.quick else RUNS)
        print()
        print_terminal(dvpack, Game(12, 0.5), work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
