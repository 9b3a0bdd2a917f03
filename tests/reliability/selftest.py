#!/usr/bin/env python3
"""The sweeps' own checks on made-up logs and directories: each must catch the fault it
exists for, or a sweep with no failure proves nothing."""

import os
import tempfile
import time
import unittest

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

    def test_a_refused_setup_is_said_and_changes_nothing(self):
        refused = runner.Outcome(2, "", "dvpack: the data directory: open : Input/output error; nothing was touched")
        self.assertEqual(inv.honesty(self.exp, self.initial, self.initial, refused), [])
        changed = dict(self.initial, **{"data/DVPACK.JNL": b"begin v3"})
        self.assertEqual([i for i, _ in inv.honesty(self.exp, self.initial, changed, refused)], ["I4"])
        silent = runner.Outcome(2, "", "")
        self.assertEqual([i for i, _ in inv.honesty(self.exp, self.initial, self.initial, silent)], ["I4"])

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


if __name__ == "__main__":
    unittest.main()
