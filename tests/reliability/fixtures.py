"""Game data directories the sweeps run on, and what a run should make of them."""

import os
import random
from dataclasses import dataclass, field

RECORD = 236


def live_record(slot):
    """A live record whose bytes tell the slot it was made for."""
    record = bytearray((slot * 31 + i * 7) & 0xFF for i in range(RECORD))
    record[0] = 0x80 | (slot & 0x7F)  # never the marker's 01h
    record[2] = slot & 0xFF
    record[3] = slot >> 8
    return bytes(record)


def deleted_record(slot):
    record = bytearray(live_record(slot))
    record[0], record[1], record[21], record[22] = 0x01, ord("X"), 0x01, ord("X")
    return bytes(record)


def text_copy(data):
    """What a text copy makes of a file: CR dropped, 1Ah ends it, CR before every LF."""
    data = data.split(b"\x1a", 1)[0].replace(b"\r", b"")
    return data.replace(b"\n", b"\r\n")


@dataclass
class Fixture:
    name: str
    pattern: str  # one record per character: 'L' live, 'D' deleted
    mail: dict = field(default_factory=dict)  # old slot -> bytes
    marriage: bytes = None

    def live_slots(self):
        return [slot for slot, c in enumerate(self.pattern) if c == "L"]

    def deleted_slots(self):
        return [slot for slot, c in enumerate(self.pattern) if c == "D"]

    def new_slot(self, old):
        """The slot a live record takes in the packed file."""
        return self.live_slots().index(old)

    def original(self):
        return b"".join(deleted_record(s) if c == "D" else live_record(s) for s, c in enumerate(self.pattern))

    def packed(self):
        return b"".join(live_record(s) for s in self.live_slots())

    def populate(self, directory):
        write(os.path.join(directory, "PLAYER.DAT"), self.original())
        for slot, mail in self.mail.items():
            write(os.path.join(directory, "MAIL%d.DAT" % slot), mail)
        if self.marriage is not None:
            write(os.path.join(directory, "MARRAGE.DAT"), self.marriage)


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def _letters(slot, lone_line_feeds):
    end = b"\n" if lone_line_feeds else b"\r\n"
    return b"To player %d" % slot + end + b"meet at the inn" + end


# A dozen players, four deleted; mail for kept, moving and deleted slots, two with lone line feeds.
DOZEN = Fixture(
    "dozen",
    "LDLLDLLDLLLD",
    {slot: _letters(slot, slot in (2, 8)) for slot in (0, 1, 2, 3, 4, 5, 7, 8, 10, 11)},
    b"6\r\n",
)

def _large():
    """A few hundred players, a third of them deleted at seeded random slots, most with mail,
    some of it with lone line feeds: long chains of moves, and waves of real size."""
    rng = random.Random(19)
    pattern = "".join("D" if rng.random() < 0.3 else "L" for _ in range(300))
    mail = {slot: _letters(slot, rng.random() < 0.2) * rng.randint(1, 4) for slot in range(300) if rng.random() < 0.85}
    return Fixture("large", pattern, mail, b"150\r\n")


FIXTURES = {
    f.name: f
    for f in (
        DOZEN,
        Fixture("no-mail", DOZEN.pattern, {}, b"6\r\n"),
        # Everything deleted but one, the marriage on a dropped slot.
        Fixture("one-left", "DDDLDD", {slot: _letters(slot, slot == 3) for slot in (0, 2, 3, 5)}, b"5\r\n"),
        # A chain of moves, 1 to 0, 2 to 1, 3 to 2, 4 to 3, 6 to 4: each new number is another
        # move's old one; some letters with lone line feeds, so renames and copies mix. (The
        # sweeps know a letter by its bytes, so no two are alike; the packer's tests have those.)
        Fixture("chain", "DLLLLDL",
                {0: _letters(0, False), 1: _letters(1, False), 2: _letters(2, True), 3: _letters(3, False),
                 4: _letters(4, False), 5: _letters(5, True), 6: _letters(6, True)}, b"3\r\n"),
        _large(),
        # For a full disk: a player file of three pages and moving mail only, one of it two pages
        # long, so that each step of the run needs room of its own.
        Fixture("disk", "LDLL" + "L" * 34 + "DD",
                {2: _letters(2, False), 3: _letters(3, True), 6: _letters(6, False) * 250}, b"6\r\n"),
    )
}
