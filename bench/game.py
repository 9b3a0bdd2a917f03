"""Game data directories for the benchmarks: a player file with about 30% of
its slots deleted at seeded random places, mail for a share of the slots and
a marriage, in the record pattern the reliability sweeps use."""

import os
import random
import sys
from dataclasses import dataclass

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "reliability"))

from fixtures import deleted_record, live_record  # noqa: E402

DELETED_SHARE = 0.3
WORDS = b"the inn at dawn bring gold and the map north gate is closed meet me by the old well".split()


@dataclass(frozen=True)
class Game:
    records: int
    mail_share: float
    line_end: bytes = b"\r\n"
    other_files: int = 0  # files of the game's own beside the packer's
    seed: int = 19

    def describe(self):
        text = "{:,} / {:g}".format(self.records, self.mail_share)
        if self.mail_share:
            text += " CR LF" if self.line_end == b"\r\n" else " LF only"
        if self.other_files:
            text += " + {:,} other files".format(self.other_files)
        return text


@dataclass
class Made:
    moves: int  # mail files of live players that change number
    mail_files: int
    live: int


def mail_text(rng, slot, line_end):
    """80 to 500 bytes of lines of words, every line ended by line_end."""
    size = rng.randint(80, 500)
    lines = [b"To player %d" % slot]
    length = len(lines[0]) + len(line_end)
    while length < size:
        line = b" ".join(rng.choice(WORDS) for _ in range(rng.randint(3, 10)))
        lines.append(line)
        length += len(line) + len(line_end)
    text = line_end.join(lines) + line_end
    return text[: size - len(line_end)].rstrip(b"\r\n") + line_end


def make(game, directory):
    rng = random.Random(game.seed * 1_000_003 + game.records)
    deleted = set(rng.sample(range(game.records), round(game.records * DELETED_SHARE)))
    with open(os.path.join(directory, "PLAYER.DAT"), "wb") as f:
        for slot in range(game.records):
            f.write(deleted_record(slot) if slot in deleted else live_record(slot))
    mailed = sorted(rng.sample(range(game.records), round(game.records * game.mail_share)))
    for slot in mailed:
        with open(os.path.join(directory, "MAIL%d.DAT" % slot), "wb") as f:
            f.write(mail_text(rng, slot, game.line_end))
    # Empty: on a disk mounted with discard, deleting a file with data waits
    # for its blocks to be discarded, and each run's copy is deleted.
    for n in range(game.other_files):
        open(os.path.join(directory, "NEWS%d.TXT" % n), "wb").close()
    live = [slot for slot in range(game.records) if slot not in deleted]
    with open(os.path.join(directory, "MARRAGE.DAT"), "wb") as f:
        f.write(b"%d\r\n" % live[len(live) // 2])
    new_slot = {old: new for new, old in enumerate(live)}
    moves = sum(1 for slot in mailed if slot in new_slot and new_slot[slot] != slot)
    return Made(moves=moves, mail_files=len(mailed), live=len(live))
