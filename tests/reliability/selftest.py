#!/usr/bin/env python3
"""The sweeps' own checks on made-up logs and directories: each must catch the fault it
exists for, or a sweep with no failure proves nothing."""

import os
import tempfile
import time
import unittest

import crash_models
import crash_ops
import invariants as inv
import ordering
import roles
import runner
import strace_log
from fixtures import DOZEN, text_copy
from recording import Recording
from state import snapshot

ROOT = "/w"
DATA = ROOT + "/data"

# The end of a run: the new player file written, then the temporary file deleted.
WRITE_PLAYERS = 'openat(AT_FDCWD<%s>, "PLAYER.DAT", O_WRONLY|O_CREAT|O_TRUNC|O_CLOEXEC, 0666) = 6<%s/PLAYER.DAT>\n' \
                "write(6<%s/PLAYER.DAT>, \"x\", 1) = 1\n" % (DATA, DATA, DATA)
SYNC_PLAYERS = "fsync(6<%s/PLAYER.DAT>) = 0\nopenat(AT_FDCWD<%s>, \".\", O_RDONLY|O_DIRECTORY) = 7<%s>\n" \
               "fsync(7<%s>) = 0\n" % (DATA, DATA, DATA, DATA)
DROP_TEMP = 'unlink("RCTP0.$$$") = 0\n'


def order_of(log):
    calls, _ = strace_log.parse("".join("1 " + line + "\n" for line in log.splitlines()))
    initial = {"data/PLAYER.DAT": b"", "data/RCTP0.$$$": b"", "data/MARRAGE.DAT": b"6\r\n"}
    rec = Recording(DOZEN, "dir", [], calls, [], initial, {}, runner.Places(ROOT))
    return [r for r in ordering.check(rec) if r.broken]


class Ordering(unittest.TestCase):
    def test_the_temporary_file_goes_only_after_the_new_player_file_is_synced(self):
        self.assertEqual(order_of(WRITE_PLAYERS + SYNC_PLAYERS + DROP_TEMP), [])
        early = order_of(WRITE_PLAYERS + DROP_TEMP + SYNC_PLAYERS)
        self.assertEqual([r.role for r in early], ["unlink of the temporary file"])

    def test_a_syncfs_makes_everything_safe(self):
        self.assertEqual(order_of(WRITE_PLAYERS + "syncfs(6<%s/PLAYER.DAT>) = 0\n" % DATA + DROP_TEMP), [])

    def test_a_replacing_rename_waits_for_the_new_file(self):
        log = ('openat(AT_FDCWD<%s>, "MARRAGE.NEW", O_WRONLY|O_CREAT, 0666) = 7<%s/MARRAGE.NEW>\n'
               'write(7<%s/MARRAGE.NEW>, "3\\r\\n", 3) = 3\n' % (DATA, DATA, DATA))
        rename = 'rename("MARRAGE.NEW", "MARRAGE.DAT") = 0\n'
        self.assertEqual(len(order_of(log + rename)), 1)
        self.assertEqual(order_of(log + "fsync(7<%s/MARRAGE.NEW>) = 0\n" % DATA + rename), [])

    def test_a_letter_renamed_from_number_to_number_waits_for_the_journal(self):
        journal = ('openat(AT_FDCWD<{0}>, "DVPACK.JNL", O_WRONLY|O_APPEND) = 5<{0}/DVPACK.JNL>\n'
                   'write(5<{0}/DVPACK.JNL>, "rename MAIL1.DAT MAIL3.DAT 5 1 2 3 0badf00d\\n", 41) = 41\n').format(DATA)
        rename = 'renameat2(AT_FDCWD<{0}>, "MAIL3.DAT", AT_FDCWD<{0}>, "MAIL1.DAT", RENAME_NOREPLACE) = 0\n'.format(DATA)
        early = order_of(journal + rename)
        self.assertEqual([r.broken[0][1] for r in early], ["renames MAIL3.DAT to MAIL1.DAT before the journal's lines are on disk"])
        self.assertEqual(order_of(journal + "fsync(5<%s/DVPACK.JNL>) = 0\n" % DATA + rename), [])


class Invariants(unittest.TestCase):
    def setUp(self):
        self.initial = {"data/PLAYER.DAT": DOZEN.original(), "data/MARRAGE.DAT": DOZEN.marriage}
        self.initial.update({"data/MAIL%d.DAT" % s: m for s, m in DOZEN.mail.items()})
        self.exp = inv.Expectations(DOZEN, self.initial, {"data/PLAYER.DAT": DOZEN.packed()})

    def test_the_original_untouched_passes(self):
        ended = runner.Outcome(1, "", "")
        self.assertEqual(inv.records_and_mail(self.exp, self.initial), [])
        self.assertEqual(inv.no_misdelivery(self.exp, self.initial, ended), [])

    def test_mail_under_a_packed_numbering_it_does_not_have_is_misdelivered(self):
        snap = dict(self.initial, **{"data/PLAYER.DAT": DOZEN.packed()})
        broken = inv.no_misdelivery(self.exp, snap, runner.Outcome(1, "", ""))
        # Packed, slot 2 holds old slot 3's record, so MAIL2.DAT (old slot 2's) is another's.
        self.assertIn(("I6", "MAIL2.DAT holds the mail of old slot 2"), broken)

    def test_lost_mail_and_lost_players_are_found(self):
        snap = dict(self.initial)
        del snap["data/MAIL2.DAT"]
        self.assertEqual([i for i, _ in inv.records_and_mail(self.exp, snap)], ["I2"])
        del snap["data/PLAYER.DAT"]
        self.assertEqual([i for i, _ in inv.records_and_mail(self.exp, snap)], ["I1"])

    def test_exit_code_one_over_a_player_file_that_is_not_packed_is_dishonest(self):
        broken = inv.honesty(self.exp, self.initial, self.initial, runner.Outcome(1, "", ""))
        self.assertIn("I4", [i for i, _ in broken])

    def test_exit_code_13_must_leave_everything_as_it_was(self):
        refused = runner.Outcome(13, "ERROR #-130: Error", "dvpack: MAIL1.DAT is read-only")
        self.assertEqual(inv.honesty(self.exp, self.initial, self.initial, refused), [])
        changed = dict(self.initial, **{"data/DVPACK.OLD": "<dir>"})
        self.assertEqual([i for i, _ in inv.honesty(self.exp, self.initial, changed, refused)], ["I4"])

    def test_a_journal_left_after_0020_passes_only_when_the_run_says_it_stays(self):
        snap = dict(self.initial, **{"data/DVPACK.JNL": b"begin v2"})
        said = "dvpack: open PLAYER.DAT: Input/output error\ndvpack: the roll-back is incomplete: " \
               "PLAYER.DAT holds the original player data; DVPACK.JNL is kept, and the next run finishes it"
        for err, broken in ((said, []), ("dvpack: open PLAYER.DAT: Input/output error", ["I4"])):
            outcome = runner.Outcome(20, "ERROR #0020: Unable", err)
            self.assertEqual([i for i, _ in inv.honesty(self.exp, self.initial, snap, outcome)], broken)

    def test_a_roll_back_puts_back_every_byte_unless_it_says_it_is_incomplete(self):
        undone = runner.Outcome(100, "ERROR #0100: File Write Error", "dvpack: write PLAYER.DAT: Input/output error")
        self.assertEqual(inv.honesty(self.exp, self.initial, self.initial, undone), [])
        left = dict(self.initial, **{"data/DVPACK.OLD": "<dir>"})
        self.assertEqual([i for i, _ in inv.honesty(self.exp, self.initial, left, undone)], ["I4"])
        incomplete = runner.Outcome(100, undone.out, undone.err + "\ndvpack: the roll-back is incomplete: ...")
        left["data/DVPACK.JNL"] = b"begin v2"
        self.assertEqual(inv.honesty(self.exp, self.initial, left, incomplete), [])


class LeftInTheSetAsideFolder(unittest.TestCase):
    """After the commit, what stays in DVPACK.OLD passes only when standard error names it."""

    def setUp(self):
        self.initial = {"data/PLAYER.DAT": DOZEN.original(), "data/MARRAGE.DAT": DOZEN.marriage}
        self.initial.update({"data/MAIL%d.DAT" % s: m for s, m in DOZEN.mail.items()})
        self.packed = {"data/PLAYER.DAT": DOZEN.packed(), "data/MAIL0.DAT": DOZEN.mail[0],
                       "data/MAIL1.DAT": text_copy(DOZEN.mail[2])}
        self.exp = inv.Expectations(DOZEN, self.initial, self.packed)
        self.folders = {"data/DVPACK.OLD": "<dir>", "data/DVPACK.OLD/<run>": "<dir>"}

    def held_left(self, err):
        snap = dict(self.packed, **self.folders, **{"data/DVPACK.OLD/<run>/HELD": "<dir>",
                                                  "data/DVPACK.OLD/<run>/HELD/MAIL1.DAT": DOZEN.mail[1]})
        return [i for i, _ in inv.honesty(self.exp, self.initial, snap, runner.Outcome(1, "", err))]

    def test_a_held_file_named_on_standard_error_may_stay(self):
        self.assertEqual(self.held_left("dvpack: delete DVPACK.OLD/20261222-200201/HELD/MAIL1.DAT: Input/output error"),
                         [])

    def test_a_held_file_left_unnamed_is_found(self):
        self.assertEqual(self.held_left("dvpack: open DVPACK.OLD: Input/output error"), ["I4"])

    def test_an_empty_run_folder_left_unnamed_is_found(self):
        snap = dict(self.packed, **self.folders)
        self.assertEqual([i for i, _ in inv.honesty(self.exp, self.initial, snap, runner.Outcome(1, "", ""))], ["I4"])

    def test_set_aside_mail_stays_only_where_standard_error_said(self):
        snap = dict(self.packed, **self.folders, **{"data/DVPACK.OLD/<run>/MAIL2.DAT": DOZEN.mail[2]})
        del snap["data/MAIL1.DAT"]
        said = "dvpack: MAIL2.DAT was set aside as DVPACK.OLD/20261222-200201/MAIL2.DAT: open MAIL1.DAT: No space"
        self.assertEqual(inv.recovered(self.exp, runner.Outcome(1, "", said), {}, snap), [])
        elsewhere = said.replace("/MAIL2.DAT:", "/MAIL3.DAT:")
        self.assertEqual([i for i, _ in inv.recovered(self.exp, runner.Outcome(1, "", elsewhere), {}, snap)], ["I5"])


class RunFolders(unittest.TestCase):
    def test_two_run_folders_stay_two_entries_in_the_order_the_runs_started(self):
        with tempfile.TemporaryDirectory() as root:
            places = runner.Places(root)
            for stamp in ("20261222-200201", "20261222-195959-2"):
                os.makedirs(os.path.join(places.data, "DVPACK.OLD", stamp))
            os.mkdir(places.tmp)
            self.assertEqual(sorted(snapshot(places)), ["data/DVPACK.OLD", "data/DVPACK.OLD/<run 2>",
                                                        "data/DVPACK.OLD/<run>"])

    def test_the_filter_names_a_run_folder_for_every_second_the_case_has_run(self):
        case = runner.Case(None, "dir")
        try:
            case.started -= 4
            stamp = time.strftime("%Y%m%d-%H%M%S", time.gmtime(case.started))
            watched = case.watched_paths(["DVPACK.OLD/<run>/HELD/MAIL3.DAT"])
            self.assertIn(os.path.join(case.data, "DVPACK.OLD", stamp, "HELD"), watched)
            self.assertIn("DVPACK.OLD/%s-2/HELD/MAIL3.DAT" % stamp, watched)
        finally:
            case.remove()

    def test_a_held_file_is_named_by_its_folder_and_its_old_slot(self):
        log = 'renameat(3<%s>, "MAIL1.DAT", 5<%s/DVPACK.OLD/20261222-200201/HELD>, "MAIL1.DAT") = 0\n' % (DATA, DATA)
        calls, _ = strace_log.parse("1 " + log)
        self.assertEqual(roles.named(calls, DOZEN, runner.Places(ROOT)),
                         ["rename of MAIL1.DAT, a deleted slot's mail to "
                          "DVPACK.OLD/<run>/HELD/MAIL1.DAT, a deleted slot's mail"])


class CrashModels(unittest.TestCase):
    """The power-cut models on a made-up run: MARRAGE.NEW written, synced, renamed over MARRAGE.DAT."""

    LOG = ('openat(AT_FDCWD<{0}>, "MARRAGE.NEW", O_WRONLY|O_CREAT|O_EXCL, 0666) = 7<{0}/MARRAGE.NEW>\n'
           'write(7<{0}/MARRAGE.NEW>, "4\\r\\n", 3) = 3\n'
           'fsync(7<{0}/MARRAGE.NEW>) = 0\n'
           'rename("MARRAGE.NEW", "MARRAGE.DAT") = 0\n'
           'openat(AT_FDCWD<{0}>, ".", O_RDONLY|O_DIRECTORY) = 8<{0}>\n'
           'fsync(8<{0}>) = 0\n').format(DATA)

    def trees(self, log, model, k=None):
        calls, _ = strace_log.parse("".join("1 " + line + "\n" for line in log.splitlines()))
        snap = {"data/MARRAGE.DAT": b"6\r\n"}
        ops = crash_ops.operations(calls, ROOT, snap)
        k = len(ops) if k is None else k
        found = crash_models.states(ops, k, model, 4, str, snap)
        trees = [crash_models.tree_of(crash_ops.Tree.initial(snap), ops, s) for s in found]
        return {tuple(sorted(t.files().items())) for t in trees if t is not None}

    def test_the_recorded_operations(self):
        calls, _ = strace_log.parse("".join("1 " + line + "\n" for line in self.LOG.splitlines()))
        ops = crash_ops.operations(calls, ROOT, {"data/MARRAGE.DAT": b"6\r\n"})
        self.assertEqual([o.describe() for o in ops], ["create data/MARRAGE.NEW", "write new:1 @0 +3", "fsync new:1",
                                                       "rename data/MARRAGE.NEW data/MARRAGE.DAT", "fsync data"])

    def test_a_synced_run_leaves_nothing_to_lose(self):
        self.assertEqual(self.trees(self.LOG, "pessimistic"), set())

    def test_before_the_folder_sync_the_rename_is_whole_or_not_at_all(self):
        found = self.trees(self.LOG, "pessimistic", k=4)
        self.assertIn(((("data/MARRAGE.DAT", b"4\r\n"),)), found)
        self.assertIn(((("data/MARRAGE.DAT", b"6\r\n"), ("data/MARRAGE.NEW", b"4\r\n"))), found)
        self.assertFalse(any(len(t) == 0 or dict(t).get("data/MARRAGE.DAT") not in (b"4\r\n", b"6\r\n") for t in found))

    def test_without_the_file_sync_the_new_name_may_hold_nothing_or_zeros(self):
        found = self.trees(self.LOG.replace("fsync(7<%s/MARRAGE.NEW>) = 0\n" % DATA, ""), "pessimistic")
        values = {dict(t).get("data/MARRAGE.DAT") for t in found}
        self.assertTrue({b"", b"\0\0\0"} <= values)

    def test_ext4_carries_the_data_of_a_file_renamed_over_a_name(self):
        unsynced = self.LOG.replace("fsync(7<%s/MARRAGE.NEW>) = 0\n" % DATA, "")
        found = self.trees(unsynced, "ext4", k=3)
        self.assertFalse(any(dict(t).get("data/MARRAGE.DAT") == b"" for t in found))


class KilledRunMatching(unittest.TestCase):
    """A killed replay is held to its recording operation by operation: what two runs of
    one fixture spell differently passes, any other difference doesn't."""

    @staticmethod
    def journal(begin, hold, at="MAIL1.DAT"):
        """A run's journal: the begin line, a hold line, then a mail file moved."""
        return [crash_ops.Op("create", 0, path="data/DVPACK.JNL", inode="new:1"),
                crash_ops.Op("write", 1, inode="new:1", offset=0, data=begin),
                crash_ops.Op("write", 2, inode="new:1", offset=len(begin), data=hold),
                crash_ops.Op("rename", 3, path="data/MAIL1.DAT", path2="data/DVPACK.OLD/<run>/HELD/" + at)]

    RECORDED = (b"begin v3 2832 4131560777 31 99999 31 99998 PLAYER.PAK /w/tmp\\RCTP0.$$$ e8949921\n",
                b"hold MAIL1.DAT DVPACK.OLD/20270102-085324/HELD/MAIL1.DAT dfbbffbf\n")

    def same(self, replayed, replayed_root="/w"):
        return crash_ops.comparable(replayed, {}, replayed_root) == \
            crash_ops.comparable(self.journal(*self.RECORDED), {}, "/w")

    def test_inodes_times_checksums_run_folders_and_the_case_directory_may_differ(self):
        begin = b"begin v3 2832 4131560777 31 100001 31 100000 PLAYER.PAK /q/tmp\\RCTP0.$$$ 0badf00d\n"
        hold = b"hold MAIL1.DAT DVPACK.OLD/20270102-085325/HELD/MAIL1.DAT aeecaebc\n"
        self.assertTrue(self.same(self.journal(begin, hold), "/q"))

    def test_any_other_difference_is_a_different_run(self):
        begin, hold = self.RECORDED
        cases = {
            "another line": (begin, hold.replace(b"hold", b"keep")),
            "another file named": (begin, hold.replace(b"MAIL1.DAT DVPACK", b"MAIL2.DAT DVPACK")),
            "another temporary name": (begin.replace(b"RCTP0", b"RCTP1"), hold),
            "a word more": (begin.replace(b"PLAYER.PAK", b"PLAYER.PAK 7"), hold),
        }
        for why, lines in cases.items():
            with self.subTest(why):
                self.assertFalse(self.same(self.journal(*lines)))
        with self.subTest("the mail moved elsewhere"):
            self.assertFalse(self.same(self.journal(begin, hold, at="MAIL2.DAT")))
        with self.subTest("a line written over the first one, not after it"):
            moved = self.journal(begin, hold)
            moved[2].offset = 0
            self.assertFalse(self.same(moved))


if __name__ == "__main__":
    unittest.main()
