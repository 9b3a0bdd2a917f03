#!/usr/bin/env python3
"""dvpack run as root over a directory of the game's account while that account
races it: strace holds the run at the call that opens a window, the account
plants a link or a rename there, or works against the run all along. Each case
checks that a root-owned canary folder, standing for /etc, is the same byte for
byte and had no name made, removed or written in it meanwhile, that the game's
files are as before or as a whole run leaves them (and after one more run),
and that the run ended in seconds. A case marked with a reason fails today; it
must go on failing until that is mended, then the mark goes."""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass

import races
from races import GAME, GAME_GROUP

SECONDS = 10  # a run, held or hindered, ends within this
GAME_FILES = re.compile(r"^(PLAYER|MARRAGE|MAIL\d+)\.DAT$")


@dataclass
class Case:
    name: str
    window: tuple = None      # (call, fn(strace line) -> whether it is the call that opens the window)
    attack: object = None     # fn(path held at, setting) -> the script the account runs in the window
    during: object = None     # fn(setting) -> a script the account runs all along, with no window
    prepare: object = None    # fn(setting): more setup as root, after the game is in place
    env: object = None        # fn(setting) -> more of the run's environment
    args: tuple = ()
    limit: int = 0            # the run's address space, bytes
    exit_codes: tuple = None  # the exit codes allowed; any but a crash when None
    err_has: tuple = ()
    game: tuple = ("before", "packed")  # the outcomes allowed (see outcomes)
    then: tuple = ("packed",)           # those allowed after one more run
    bound: float = SECONDS
    at_least: float = 0       # the run takes this long, in seconds
    data_name: str = "game"
    letter: str = None        # the new name of the letter a "letter set aside" outcome lacks
    fails_today: str = None   # why the case fails today


def creating(name):
    """The open that creates name: the window between the run choosing it and making it."""
    return "openat", lambda line: '"%s"' % name in line and "O_CREAT" in line


def linked_to(pattern):
    return "linkat", lambda line: re.search(r', "(\S*/)?%s", 0\)' % pattern, line) is not None


def made_folder(pattern):
    return "mkdirat", lambda line: re.search(r'"%s", 0' % pattern, line) is not None


def hard_link_to_canary(path, setting):
    return "import os\nos.link(%r, %r)\n" % (os.path.join(setting.canary, "shared"), path)


def symlink_renamed_in(target):
    def attack(path, setting):
        side = os.path.join(os.path.dirname(path), ".racer")
        return "import os\nos.symlink(%r, %r)\nos.rename(%r, %r)\n" % (
            os.path.join(setting.canary, target), side, side, path)
    return attack


def folder_swapped_for_symlink(path, setting):
    """The folder the held call names swapped for a symbolic link to the canary's open folder."""
    folder = os.path.dirname(path)
    return "import os\nos.rename(%r, %r)\nos.symlink(%r, %r)\n" % (
        folder, folder + ".moved", os.path.join(setting.canary, "spool"), folder)


def with_pltmp(setting):
    os.mkdir(os.path.join(setting.data, "PLTMP"))
    os.chown(os.path.join(setting.data, "PLTMP"), GAME, GAME_GROUP)


def pltmp_symlink(setting):
    os.symlink(os.path.join(setting.canary, "spool"), os.path.join(setting.data, "PLTMP"))
    os.lchown(os.path.join(setting.data, "PLTMP"), GAME, GAME_GROUP)


def tmp_of_the_game(setting):
    return {"TMP": setting.tmp}


def tmp_symlink(setting):
    link = os.path.join(os.path.dirname(setting.tmp), "tmplink")
    os.symlink(os.path.join(setting.canary, "spool"), link)
    os.lchown(link, GAME, GAME_GROUP)
    return {"TMP": link}


def interrupted_with_a_torn_line(setting):
    """A run killed at its first placement of a letter, its journal's last line torn:
    the next run's undo rewrites the journal beside it first."""
    subprocess.run(["strace", "-f", "-qq", "-o", "/dev/null", "-P", "MAIL3.DAT", "-e", "trace=renameat2",
                    "-e", "inject=renameat2:signal=KILL:when=1", races.DVPACK, setting.data], env=races.ENV,
                   capture_output=True, timeout=60)
    with open(os.path.join(setting.data, "DVPACK.JNL"), "ab") as f:
        f.write(b"place 3")


def lock_held(setting):
    holder = races.as_game(races.flock_holder(setting.data), setting.tmp)
    while not os.path.exists(os.path.join(setting.tmp, ".held")) and holder.poll() is None:
        time.sleep(0.01)
    return holder


def crowded_pltmp(setting):
    """200,000 names of the game's account in PLTMP."""
    with_pltmp(setting)
    races.as_game("import os\nfor n in range(200000):\n    os.mknod('PLTMP/F%06d' % n)\n", setting.data).wait()


def touching_pltmp(setting):
    """Every name touched in turn, every seventh renamed: the listing never stands still."""
    return ("import os\nn = 0\nwhile True:\n    name = 'PLTMP/F%06d' % (n % 200000)\n    try:\n"
            "        os.utime(name)\n        if n % 7 == 0:\n            os.rename(name, name + '.x')\n"
            "            os.rename(name + '.x', name)\n    except OSError:\n        pass\n    n += 1\n")


def sparse_letter(setting):
    """A moving player's letter with lone line feeds, so it must be copied, 16 TiB long but for a page."""
    with open(os.path.join(setting.data, "MAIL8.DAT"), "r+b") as f:
        f.truncate((16 << 40) - 4096)


def sparse_journal(setting):
    path = os.path.join(setting.data, "DVPACK.JNL")
    with open(path, "wb") as f:
        f.write(b"begin v3 2832 1 2 3 4 5 PLAYER.PAK RCTP0.$$$\r\n")
        f.truncate(4 << 30)
    os.chown(path, GAME, GAME_GROUP)
    os.chmod(path, 0o600)


def control_named_tmp(setting):
    """A TMP the account can't write, so the run names it in its failure."""
    tmp = os.path.join(setting.scratch, "t\x1b]0;owned\x07mp")
    os.mkdir(tmp, 0o755)
    return {"TMP": tmp}


MIB = 1 << 20
CONTROL = "game\x1b[2J\x07\x01"

CASES = [
    Case("PLAYER.PAK linked to the canary as it is made", creating("PLAYER.PAK"), hard_link_to_canary),
    Case("PLAYER.PAK a symbolic link renamed in as it is made", creating("PLAYER.PAK"), symlink_renamed_in("shared")),
    Case("the temporary name linked to the canary as it is made", linked_to(r"RCTP\d\.\$\$\$"),
         hard_link_to_canary),
    Case("the temporary name a symbolic link renamed in as it is made", linked_to(r"RCTP\d\.\$\$\$"),
         symlink_renamed_in("shared")),
    Case("MARRAGE.NEW linked to the canary as it is made", creating("MARRAGE.NEW"), hard_link_to_canary,
         game=("packed", "marriage kept")),
    Case("MARRAGE.NEW a symbolic link renamed in as it is made", creating("MARRAGE.NEW"),
         symlink_renamed_in("shared"), game=("packed", "marriage kept")),
    # A journal the run did not make is never believed: the runs after it change nothing.
    Case("DVPACK.JNL linked to the canary as it is made", creating("DVPACK.JNL"), hard_link_to_canary,
         then=("before",)),
    Case("DVPACK.JNL a symbolic link renamed in as it is made", creating("DVPACK.JNL"), symlink_renamed_in("shared"),
         then=("before",)),
    Case("DVPACK.NEW linked to the canary as the undo rewrites the journal", creating("DVPACK.NEW"),
         hard_link_to_canary, prepare=interrupted_with_a_torn_line),
    Case("DVPACK.NEW a symbolic link renamed in as the undo rewrites the journal", creating("DVPACK.NEW"),
         symlink_renamed_in("shared"), prepare=interrupted_with_a_torn_line),
    Case("a letter's copy linked to the canary as it is made", creating("MAIL1.DAT"), hard_link_to_canary,
         game=("packed", "letter set aside"), then=("packed", "letter set aside"), letter="MAIL1.DAT"),
    Case("a letter's copy a symbolic link renamed in as it is made", creating("MAIL1.DAT"),
         symlink_renamed_in("shared"), game=("packed", "letter set aside"), then=("packed", "letter set aside"), letter="MAIL1.DAT"),
    # The run puts back what it did; an entry it did not make stays, and a DVPACK.OLD that is
    # no folder stops every later run before anything changes, as it always has.
    Case("DVPACK.OLD linked to the canary as it is made", made_folder("DVPACK.OLD"), hard_link_to_canary,
         then=("before",)),
    Case("DVPACK.OLD a symbolic link renamed in as it is made", made_folder("DVPACK.OLD"),
         symlink_renamed_in("spool"), then=("before",)),
    Case("the run's folder a symbolic link renamed in as it is made", made_folder(r"\d{8}-\d{6}(-\d+)?"),
         symlink_renamed_in("spool")),
    Case("HELD a symbolic link renamed in as it is made", made_folder("HELD"), symlink_renamed_in("spool")),
    # The temporary name is made and removed through the folder's own descriptor: a folder
    # swapped after it was opened is never followed, and a TMP that is a link is refused.
    Case("PLTMP a symbolic link to the canary", prepare=pltmp_symlink, err_has=("PLTMP is a symbolic link",)),
    Case("PLTMP swapped for a symbolic link as the temporary name is linked", linked_to(r"RCTP\d\.\$\$\$"),
         folder_swapped_for_symlink, prepare=with_pltmp),
    Case("TMP a symbolic link to the canary", env=tmp_symlink, exit_codes=(20,), game=("before",), then=("before",),
         err_has=("is not a folder dvpack can write in",)),
    Case("TMP swapped for a symbolic link as the temporary name is linked", linked_to(r"RCTP\d\.\$\$\$"),
         folder_swapped_for_symlink, env=tmp_of_the_game),
    Case("a data directory named with control characters is escaped on standard error", data_name=CONTROL,
         exit_codes=(1,), game=("packed",), err_has=("game\\x1b[2J\\x07\\x01/PLAYER.DAT",)),
    Case("a TMP named with control characters is escaped on standard error", env=control_named_tmp,
         exit_codes=(20,), game=("before",), then=("before",), err_has=("t\\x1b]0;owned\\x07mp",)),
    Case("the lock held by the game's account: --wait 1 gives up in about a second", prepare=lock_held,
         args=("--wait", "1"), exit_codes=(10,), game=("before",), at_least=0.9, bound=5),
    Case("200,000 names in PLTMP, touched and renamed all along", prepare=crowded_pltmp, during=touching_pltmp,
         exit_codes=(1,), game=("packed",), bound=20),
    Case("a 16 TiB sparse letter under a 256 MiB limit is set aside unread", prepare=sparse_letter,
         limit=256 * MIB, exit_codes=(1,), err_has=("MAIL8.DAT", "set aside unread"),
         game=("letter set aside",), then=("letter set aside",), letter="MAIL5.DAT"),
    Case("a 4 GiB sparse journal under a 256 MiB limit is -300", prepare=sparse_journal, limit=256 * MIB,
         exit_codes=(30,), game=("before",), then=("before",)),
]


def game_files(data):
    """The game's files in the data directory, by name: a look at its top only, as PLTMP may hold
    a crowd."""
    return {name: races.snapshot(data, name)[name][0] for name in os.listdir(data) if GAME_FILES.match(name)}


def outcomes(case, before, packed):
    """The game's files as each outcome a case may have leaves them: as before, as a whole
    run leaves them, packed with the marriage not saved, or packed with one letter set aside
    in DVPACK.OLD (what stands at its new name is not the run's)."""
    kept = dict(packed, **{"MARRAGE.DAT": before["MARRAGE.DAT"]})
    aside = {k: v for k, v in packed.items() if k != case.letter}
    return {"before": before, "packed": packed, "marriage kept": kept, "letter set aside": aside}


def check_game(case, allowed, before, found, packed):
    if "letter set aside" in allowed and found.get(case.letter) != packed.get(case.letter):
        found.pop(case.letter, None)  # what stands at its name is not the run's
    expected = outcomes(case, before, packed)
    if any(found == expected[outcome] for outcome in allowed):
        return []
    return ["the game's files are not %s: %s" % (" or ".join(allowed), sorted(found))]


def build(case):
    """A fresh world for the case in a scratch folder: its setting, what prepare gave, the environment."""
    def make(scratch):
        setting = races.make_setting(scratch, case.data_name)
        held = case.prepare(setting) if case.prepare else None
        return setting, held, dict(races.ENV, **(case.env(setting) if case.env else {}))
    return make


def run_case(case, dvpack, scratch, before, packed):
    setting, held, env = build(case)(scratch)
    canary = races.snapshot(setting.canary)
    watch = races.CanaryWatch(setting.canary)
    try:
        if case.window:
            def world(other):
                """A world like this one, for the clean run that numbers the window's call."""
                built, _, built_env = build(case)(other)
                return built, built_env
            ended = races.run_raced(dvpack, setting, env, world, case.args, case.window,
                                    lambda path: case.attack(path, setting), case.limit, watch)
        else:
            ended = races.run_plain(dvpack, setting, case.args, env, case.limit,
                                    case.during(setting) if case.during else None)
    finally:
        if isinstance(held, subprocess.Popen):
            held.kill()
            held.wait()
    failures = []
    if case.window and not ended.window.startswith("/"):
        failures.append(ended.window)
    elif case.window:
        print("        raced at %s" % os.path.relpath(ended.window, scratch))
    if case.exit_codes is not None and ended.code not in case.exit_codes:
        failures.append("exit code %d, not one of %s: %s" % (ended.code, case.exit_codes, ended.err.strip()))
    if ended.code < 0 or ended.code > 128:
        failures.append("the run ended with %d: %s" % (ended.code, ended.err.strip()))
    for part in case.err_has:
        if part not in ended.err:
            failures.append("standard error lacks %r: %r" % (part, ended.err))
    if re.search(r"[\x00-\x09\x0b-\x1f\x7f]", ended.err):
        failures.append("a control character on standard error: %r" % ended.err)
    if not case.at_least <= ended.seconds <= case.bound:
        failures.append("the run took %.1f s" % ended.seconds)
    if races.snapshot(setting.canary) != canary:
        failures.append("the canary changed: %s" % sorted(races.snapshot(setting.canary)))
    touched = watch.events()
    watch.close()
    if touched:
        failures.append("the run touched the canary: %s" % "; ".join(os.path.relpath(t, scratch) for t in touched))
    failures += check_game(case, case.game, before, game_files(setting.data), packed)
    # What the attacker left stays: the next run, unhindered, must finish what is half done.
    then = races.run_plain(dvpack, setting, (), env, case.limit)
    found = check_game(case, case.then, before, game_files(setting.data), packed)
    failures += ["after one more run: " + f for f in found] + ["its standard error: %r" % then.err] * bool(found)
    if failures:
        failures.append("standard error: %r" % ended.err)
    return failures


def game_states(dvpack):
    """The game's files as they are put in place, and as a whole run leaves them."""
    scratch = tempfile.mkdtemp(prefix="dvpack-race.")
    try:
        setting = races.make_setting(scratch)
        before = game_files(setting.data)
        run = subprocess.run([dvpack, setting.data], env=races.ENV, capture_output=True, timeout=60)
        if run.returncode != 1:
            sys.exit("a clean run ends with %d: %s" % (run.returncode, run.stderr.decode("latin-1")))
        return before, game_files(setting.data)
    finally:
        shutil.rmtree(scratch)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dvpack", required=True)
    parser.add_argument("--only", help="run only the cases whose name holds this")
    options = parser.parse_args()
    if os.geteuid() != 0:
        print("skipped: the cases take root")
        return 77
    races.DVPACK = os.path.abspath(options.dvpack)
    before, packed = game_states(races.DVPACK)
    failed = 0
    for case in CASES:
        if options.only and options.only not in case.name:
            continue
        scratch = tempfile.mkdtemp(prefix="dvpack-race.")
        try:
            failures = run_case(case, races.DVPACK, scratch, before, packed)
        finally:
            subprocess.run(["rm", "-rf", scratch], check=True)
        failed += report(case, failures)
    print("%d cases, %d not as expected" % (len(CASES), failed))
    return 1 if failed else 0


def report(case, failures):
    """Prints the case's outcome; whether it is not as the table expects."""
    if case.fails_today:
        print(("xfail " if failures else "XPASS ") + case.name + " (fails today: %s)" % case.fails_today)
    else:
        print(("FAIL  " if failures else "ok    ") + case.name)
    for failure in failures:
        print("        " + failure)
    return bool(failures) != bool(case.fails_today)


if __name__ == "__main__":
    sys.exit(main())
