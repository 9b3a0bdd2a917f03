#!/usr/bin/env python3
"""The sweeps' own checks on made-up logs and directories: each must catch the fault it
exists for, or a sweep with no failure proves nothing."""

import unittest

import invariants as inv
import ordering
import runner
import strace_log
from fixtures import DOZEN
from recording import Recording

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


if __name__ == "__main__":
    unittest.main()
