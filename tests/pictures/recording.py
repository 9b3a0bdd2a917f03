"""A recording of the frames a program presented (DVPACK_DISPLAY=record),
read the way the test needs it, and written for pages made up by the test."""

from dataclasses import dataclass, field

ROWS, COLUMNS = 25, 80
FRAME_NANOS = 14_268_062
DEFAULT_PALETTE = [(0, 0, 0), (0, 0, 0x2A), (0, 0x2A, 0), (0, 0x2A, 0x2A), (0x2A, 0, 0), (0x2A, 0, 0x2A),
                   (0x2A, 0x15, 0), (0x2A, 0x2A, 0x2A), (0x15, 0x15, 0x15), (0x15, 0x15, 0x3F),
                   (0x15, 0x3F, 0x15), (0x15, 0x3F, 0x3F), (0x3F, 0x15, 0x15), (0x3F, 0x15, 0x3F),
                   (0x3F, 0x3F, 0x15), (0x3F, 0x3F, 0x3F)]

# Code page 437 as the display shows it: glyphs for the control codes too.
_LOW = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"


def glyph(byte):
    if byte < 0x20:
        return _LOW[byte]
    if byte == 0x7F:
        return "⌂"
    return bytes([byte]).decode("cp437")


@dataclass
class Frame:
    at: int = 0
    column: int = 0
    row: int = 0
    start: int = 6
    end: int = 7
    blink: bool = True
    palette: list = field(default_factory=lambda: list(DEFAULT_PALETTE))
    cells: bytearray = field(default_factory=lambda: bytearray(b" \x07" * ROWS * COLUMNS))

    def put(self, column, row, text, attribute):
        for i, byte in enumerate(text):
            at = (row * COLUMNS + column + i) * 2
            self.cells[at:at + 2] = bytes([byte, attribute])

    def char(self, column, row):
        return self.cells[(row * COLUMNS + column) * 2]

    def attribute(self, column, row):
        return self.cells[(row * COLUMNS + column) * 2 + 1]

    def rows(self):
        return ["".join(glyph(self.char(c, r)) for c in range(COLUMNS)) for r in range(ROWS)]

    def cursor_visible(self):
        return self.start <= self.end and self.row < ROWS and self.column < COLUMNS

    def looks_as(self, other):
        return (self.cells, self.blink, self.palette) == (other.cells, other.blink, other.palette)


def read(path):
    frames = []
    with open(path) as lines:
        for line in lines:
            frame = Frame(at=int(line.split()[1]))
            words = next(lines).split()
            frame.column, frame.row, frame.start, frame.end = (int(words[i]) for i in (1, 2, 4, 5))
            frame.blink = words[7] == "1"
            frame.palette = [tuple(bytes.fromhex(entry)) for entry in next(lines).split()[1:]]
            frame.cells = bytearray(b"".join(bytes.fromhex(next(lines).strip()) for _ in range(ROWS)))
            frames.append(frame)
    return frames


def write(path, frames):
    with open(path, "w") as out:
        for f in frames:
            out.write(f"frame {f.at}\ncursor {f.column} {f.row} shape {f.start} {f.end} blink {int(f.blink)}\n")
            out.write("palette " + " ".join(bytes(entry).hex().upper() for entry in f.palette) + "\n")
            for r in range(ROWS):
                out.write(f.cells[r * COLUMNS * 2:(r + 1) * COLUMNS * 2].hex().upper() + "\n")
