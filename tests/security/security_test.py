#!/usr/bin/env python3
"""dvpack run as root over a game directory another account controls: each
case sets a directory up (partly as that account, through setpriv), runs the
real binary as root, and checks what it did, its exit code, whose its new
files are, and that a root-owned canary folder, standing for /etc, is the
same byte for byte."""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import zlib
from dataclasses import dataclass, field

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "reliability"))
from fixtures import FIXTURES  # noqa: E402

GAME = 1234
GAME_GROUP = 5678
OTHER = 4321
FIXTURE = FIXTURES["dozen"]


def attacker(uid, gid, directory, script):
    """Runs a Python script in directory as uid:gid with no other groups."""
    subprocess.run(["setpriv", "--reuid=%d" % uid, "--regid=%d" % gid, "--clear-groups",
                    sys.executable, "-c", script], cwd=directory, check=True)


def snapshot(directory):
    """Every entry below directory: its bytes (or link target), owner, group and mode."""
    found = {}
    for root, dirs, files in os.walk(directory):
        for name in dirs + files:
            path = os.path.join(root, name)
            st = os.lstat(path)
            if os.path.islink(path):
                content = "-> " + os.readlink(path)
            elif os.path.isdir(path):
                content = "dir"
            else:
                with open(path, "rb") as f:
                    content = f.read()
            found[os.path.relpath(path, directory)] = (content, st.st_uid, st.st_gid, st.st_mode)
    return found


@dataclass
class Setting:
    """One case's world: the data directory and the canary beside it."""
    data: str
    canary: str


@dataclass
class Case:
    name: str
    directory: tuple            # the data directory's (owner, group, mode)
    files: tuple = (GAME, GAME_GROUP, 0o660)  # the game's files' owner, group, mode
    args: tuple = ()
    prepare: object = None      # fn(Setting): more setup, after the game is put in place
    exit_code: int = 1
    err_has: tuple = ()
    unchanged: bool = False     # the data directory is as it was, byte for byte
    owners: tuple = None        # (owner, group) of every file in the directory after
    works_as: tuple = None      # (uid, gid) the run shows in /proc while it waits on the lock
    tmp: bool = False           # TMP names the canary folder, which the account can't write
    check_too: bool = False     # --check, run first, says the same and changes nothing
    check_exit: int = None      # its exit code: 0 where all is well, else the run's


def put_game(setting, owner, group, mode):
    FIXTURE.populate(setting.data)
    for name in os.listdir(setting.data):
        path = os.path.join(setting.data, name)
        os.chown(path, owner, group)
        os.chmod(path, mode)


def root_player_file(setting):
    path = os.path.join(setting.data, "PLAYER.DAT")
    os.chown(path, 0, 0)
    os.chmod(path, 0o644)


def marriage_of_another(setting):
    path = os.path.join(setting.data, "MARRAGE.DAT")
    os.chown(path, OTHER, GAME_GROUP)
    os.chmod(path, 0o644)


def player_link_to_canary(setting):
    target = os.path.join(setting.canary, "passwd")
    attacker(GAME, GAME_GROUP, setting.data,
             "import os; os.unlink('PLAYER.DAT'); os.symlink(%r, 'PLAYER.DAT')" % target)


def player_with_a_second_name(setting):
    os.link(os.path.join(setting.data, "PLAYER.DAT"), os.path.join(setting.data, "RCTP1.$$$"))
    root_player_file(setting)


def pltmp_of_the_game(setting):
    os.mkdir(os.path.join(setting.data, "PLTMP"), 0o755)
    os.chown(os.path.join(setting.data, "PLTMP"), GAME, GAME)


def journal_of(owner, mode):
    def put(setting):
        path = os.path.join(setting.data, "DVPACK.JNL")
        with open(path, "w") as f:
            f.write("begin v3 2832 1 2 3 4 5 PLAYER.PAK RCTP0.$$$\r\n")
        os.chown(path, owner, GAME_GROUP)
        os.chmod(path, mode)
    return put


def journal_line(words):
    """One journal line as a run writes it: the words, escaped, and their checksum."""
    text = " ".join("".join("%%%02X" % ord(c) if c <= " " or c in "%\x7f" else c for c in word) for word in words)
    return text + " %08x\n" % zlib.crc32(text.encode())


def file_facts(path):
    """(size, checksum, device, inode) of a file, as a journal names the original."""
    with open(path, "rb") as f:
        data = f.read()
    st = os.stat(path)
    return len(data), zlib.crc32(data), st.st_dev, st.st_ino


def forged_journal(temp, identity="canary", directory="data", commit=False, canary_mode=0o644, link=None):
    """A journal of the game's account, whole and well-formed, naming temp (a
    path, with {canary} and {data} filled in) for the temporary file. The
    canary gets a root-owned RCTP0.$$$ holding the player file's bytes, and the
    player file keeps only its first record: the "original" is the canary's. The
    journal tells that file's real identity ("canary") or the player file's
    ("player"), and the data directory's identity or, as if the data
    directory were a copy, the canary's. commit adds a commit line saying the
    player file is already the packed one. link is a name in the data
    directory the attacker makes a link to the canary."""
    def put(setting):
        planted = os.path.join(setting.canary, "RCTP0.$$$")
        player = os.path.join(setting.data, "PLAYER.DAT")
        shutil.copyfile(player, planted)
        os.chmod(planted, canary_mode)
        with open(player, "r+b") as f:
            f.truncate(236)
        size, crc, dev, ino = file_facts(planted if identity == "canary" else player)
        folder = os.stat(setting.data if directory == "data" else setting.canary)
        path = temp.format(canary=setting.canary, data=setting.data)
        lines = [["begin", "v3", size, crc, dev, ino, folder.st_dev, folder.st_ino, "PLAYER.PAK", path]]
        if commit:
            packed_size, packed_crc, _, _ = file_facts(player)
            lines.append(["commit", "v2", packed_size, packed_crc, "none"])
        if link:
            attacker(GAME, GAME, setting.data, "import os; os.symlink(%r, %r)" % (setting.canary, link))
        journal = os.path.join(setting.data, "DVPACK.JNL")
        with open(journal, "w") as f:
            f.write("".join(journal_line([str(word) for word in words]) for words in lines))
        os.chown(journal, GAME, GAME_GROUP)
        os.chmod(journal, 0o600)
    return put


NOT_A_RUNS_PATH = "DVPACK.JNL: line 1: the temporary path is not one a run makes"
PASSES_A_LINK = "DVPACK.JNL: line 1: the temporary path passes a link"

# Forged journals: whatever they name, the canary stays as it is, and a run
# does only what the directory's owner could do anyway: it refuses (30), or
# reads the canary's file as the owner could and packs (1). The check says the same.
FORGED = [
    ("a forged journal's temporary path with .. is not believed", "../etc/RCTP0.$$$", {}, 30, NOT_A_RUNS_PATH),
    ("a forged journal's absolute temporary path through .. is not believed", "{canary}/../etc/RCTP0.$$$", {}, 30,
     NOT_A_RUNS_PATH),
    ("a forged journal naming a file of the canary is not believed", "{canary}/passwd", {}, 30, NOT_A_RUNS_PATH),
    ("a forged journal's temporary path deeper in the directory is not believed", "PLTMP/x/RCTP0.$$$", {}, 30,
     NOT_A_RUNS_PATH),
    ("a forged journal's PLTMP linked to the canary is not believed", "PLTMP/RCTP0.$$$", {"link": "PLTMP"}, 30,
     PASSES_A_LINK),
    ("a forged journal's absolute temporary path through a link is not believed", "{data}/to-etc/RCTP0.$$$",
     {"link": "to-etc"}, 30, PASSES_A_LINK),
    ("a forged journal with the identity of a canary file it can't read stops", "{canary}/RCTP0.$$$",
     {"canary_mode": 0o600}, 30, "DVPACK.JNL"),
    ("a forged journal with the identity of a canary file it can read only reads it", "{canary}/RCTP0.$$$",
     {"identity": "canary"}, 1, None),
    ("a forged journal claiming a copied directory only reads the canary", "{canary}/RCTP0.$$$",
     {"directory": "copy"}, 1, None),
    ("a forged commit line leaves the canary's file alone", "{canary}/RCTP0.$$$", {"commit": True}, 1, None),
]

CASES = [
    Case("a directory of the game's user is packed as that user", (GAME, GAME, 0o755),
         owners=(GAME, GAME_GROUP), works_as=(GAME, GAME_GROUP)),
    Case("a root:game 0775 directory is packed as the game", (0, GAME_GROUP, 0o775),
         owners=(GAME, GAME_GROUP), works_as=(GAME, GAME_GROUP)),
    Case("root's own directory is packed as root", (0, 0, 0o700), files=(0, 0, 0o644), owners=(0, 0),
         works_as=(0, 0)),
    Case("root's player file in a directory others may write is refused", (0, 0, 0o777), files=(0, 0, 0o644),
         exit_code=2, err_has=("PLAYER.DAT is root's", "--user NAME"), unchanged=True),
    Case("root's player file in a directory of the game's is refused", (GAME, GAME, 0o755),
         prepare=root_player_file, exit_code=2, err_has=("--user %d" % GAME,), unchanged=True),
    Case("root's player file in root's directory with the game's PLTMP is refused", (0, 0, 0o755),
         files=(0, 0, 0o644), prepare=pltmp_of_the_game, exit_code=2, err_has=("PLTMP",), unchanged=True),
    Case("--user packs as the account named, not the owner", (GAME, GAME_GROUP, 0o775),
         args=("--user", "%d:%d" % (OTHER, GAME_GROUP)), err_has=("new files belong to user (%d)" % OTHER,),
         works_as=(OTHER, GAME_GROUP)),
    Case("--user naming no account is refused", (GAME, GAME, 0o755), args=("--user=no-such-user",),
         exit_code=2, err_has=("no user no-such-user",), unchanged=True),
    Case("an account that can't change the directory is refused", (0, 0, 0o755),
         exit_code=2, err_has=("can't change the data directory",), unchanged=True),
    Case("a marriage file the account can't write is refused", (GAME, GAME, 0o755),
         prepare=marriage_of_another, exit_code=2, err_has=("MARRAGE.DAT", "--user %d" % OTHER), unchanged=True),
    Case("another account's journal is not believed", (GAME, GAME, 0o755), prepare=journal_of(OTHER, 0o600),
         exit_code=30, err_has=("DVPACK.JNL",), unchanged=True),
    Case("a journal others may write is not believed", (GAME, GAME, 0o755), prepare=journal_of(GAME, 0o666),
         exit_code=30, err_has=("DVPACK.JNL",), unchanged=True),
    Case("the check foresees a journal that is not believed", (GAME, GAME, 0o755), args=("--check",),
         prepare=journal_of(GAME, 0o620), exit_code=30, unchanged=True),
    *[Case(name, (GAME, GAME, 0o755), prepare=forged_journal(temp, **options), exit_code=code,
           err_has=(text,) if text else (), unchanged=code == 30, check_too=True, check_exit=0 if code == 1 else code)
      for name, temp, options, code, text in FORGED],
    Case("a TMP the account can't write is the rename failure, with the reason", (GAME, GAME, 0o755), tmp=True,
         exit_code=20, err_has=("Permission denied",), unchanged=True),
    Case("a player file linked to the canary is the directory owner's to deal with", (GAME, GAME, 0o755),
         prepare=player_link_to_canary, exit_code=10),
    Case("a player file with a second name is the directory owner's", (GAME, GAME, 0o755),
         prepare=player_with_a_second_name, exit_code=None, works_as=(GAME, GAME)),
]


def status_ids(pid):
    """(uid, gid, groups) lines of a process's status, each id of the four."""
    ids = {}
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            key, _, value = line.partition(":")
            if key in ("Uid", "Gid", "Groups"):
                ids[key] = value.split()
    return ids


def run_watched(dvpack, setting, args):
    """Runs dvpack under strace with its lock call held a second, reading
    its ids in /proc meanwhile: the account it works as when it takes the lock."""
    log = os.path.join(os.path.dirname(setting.data), "strace.log")
    argv = ["strace", "-f", "-qq", "-o", log, "-e", "trace=flock", "-e", "inject=flock:delay_enter=1000000",
            dvpack, *args, setting.data]
    process = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    seen = None
    deadline = time.monotonic() + 20
    while seen is None and process.poll() is None and time.monotonic() < deadline:
        for pid in children(process.pid):
            if waiting_on_lock(pid):
                seen = status_ids(pid)
        time.sleep(0.02)
    out, err = process.communicate(timeout=60)
    return process.returncode, out.decode(), err.decode(), seen


def children(pid):
    try:
        with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
            return [int(p) for p in f.read().split()]
    except OSError:
        return []


def waiting_on_lock(pid):
    """Whether the traced process is inside flock: strace holds it there."""
    try:
        with open("/proc/%d/syscall" % pid) as f:
            return f.read().split()[0] == "73"
    except (OSError, IndexError):
        return False


def check(case, dvpack, scratch):
    failures = []
    setting = Setting(os.path.join(scratch, "game"), os.path.join(scratch, "etc"))
    os.chmod(scratch, 0o755)
    os.mkdir(setting.canary, 0o755)
    with open(os.path.join(setting.canary, "passwd"), "wb") as f:
        f.write(b"root:x:0:0:root:/root:/bin/sh\n")
    os.mkdir(setting.data)
    put_game(setting, *case.files)
    owner, group, mode = case.directory
    os.chown(setting.data, owner, group)
    os.chmod(setting.data, mode)
    if case.prepare:
        case.prepare(setting)
    canary = snapshot(setting.canary)
    before = snapshot(setting.data)
    if case.check_too:
        run = subprocess.run([dvpack, "--check", *case.args, setting.data], capture_output=True, text=True,
                             timeout=60)
        if run.returncode != case.check_exit:
            failures.append("--check exit code %d, not %d: %s" % (run.returncode, case.check_exit, run.stderr))
        for part in case.err_has:
            if part not in run.stdout + run.stderr:
                failures.append("--check lacks %r: %s%s" % (part, run.stdout, run.stderr))
        if snapshot(setting.data) != before:
            failures.append("--check changed the data directory")
    if case.works_as:
        code, _, err, seen = run_watched(dvpack, setting, case.args)
        uid, gid = case.works_as
        expected = {"Uid": [str(uid)] * 4, "Gid": [str(gid)] * 4}
        if seen is None:
            failures.append("never seen waiting on the lock")
        elif {k: seen[k] for k in ("Uid", "Gid")} != expected or (uid != 0 and seen.get("Groups")):
            failures.append("works as %s, not %s with no other groups" % (seen, expected))
    else:
        env = dict(os.environ, TMP=setting.canary) if case.tmp else None
        run = subprocess.run([dvpack, *case.args, setting.data], capture_output=True, text=True, timeout=60, env=env)
        code, err = run.returncode, run.stderr
    if case.exit_code is not None and code != case.exit_code:
        failures.append("exit code %d, not %d: %s" % (code, case.exit_code, err))
    for part in case.err_has:
        if part not in err:
            failures.append("standard error lacks %r: %s" % (part, err))
    if case.exit_code == 2 and not err.startswith("dvpack: "):
        failures.append("no dvpack: line: %r" % err)
    if case.unchanged and snapshot(setting.data) != before:
        failures.append("the data directory changed")
    if case.owners:
        for name, (_, uid, gid, _) in snapshot(setting.data).items():
            if (uid, gid) != case.owners and name != "DVPACK.OLD":
                failures.append("%s is %d:%d, not %d:%d" % (name, uid, gid, *case.owners))
    if snapshot(setting.canary) != canary:
        failures.append("the canary changed")
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dvpack", required=True)
    options = parser.parse_args()
    if os.geteuid() != 0:
        print("skipped: the cases take root")
        return 77
    failed = 0
    for case in CASES:
        scratch = tempfile.mkdtemp(prefix="dvpack-security.")
        try:
            failures = check(case, os.path.abspath(options.dvpack), scratch)
        finally:
            shutil.rmtree(scratch)
        print(("FAIL " if failures else "ok   ") + case.name)
        for failure in failures:
            print("       " + failure)
        failed += bool(failures)
    print("%d passed, %d failed" % (len(CASES) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
