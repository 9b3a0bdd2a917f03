"""What the terminal display sends for the status window: dvpack run in an
80 x 25 pseudo-terminal, its bytes replayed on a small model of the screen to
count the cells that changed after the first full page."""

import fcntl
import os
import pty
import struct
import termios
from dataclasses import dataclass

ROWS, COLUMNS = 25, 80
ALTERNATE_SCREEN_ON = b"\x1b[?1049h"
ALTERNATE_SCREEN_OFF = b"\x1b[?1049l"
CLEAR = b"\x1b[2J"
# Only the mode switches send it: the cell updates always name their colours.
ATTRIBUTES_RESET = b"\x1b[0m"


@dataclass
class Updates:
    sent: int  # bytes from the end of the first full page to the hand-back
    cells: int  # cells whose glyph or colours changed in those bytes


def record(dvpack, directory, env):
    """Every byte dvpack writes to its terminal, run in directory."""
    pid, master = pty.fork()
    if pid == 0:
        try:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
            os.chdir(directory)
            os.execve(dvpack, [dvpack], env)
        finally:
            os._exit(127)
    data = bytearray()
    while True:
        try:
            chunk = os.read(master, 65536)
        except OSError:  # EIO once the last holder of the terminal has closed it
            break
        if not chunk:
            break
        data += chunk
    os.close(master)
    _, status = os.waitpid(pid, 0)
    return os.waitstatus_to_exitcode(status), bytes(data)


def glyph_length(lead):
    """The bytes of the UTF-8 character that begins with lead."""
    return 1 if lead < 0xC0 else 2 if lead < 0xE0 else 3 if lead < 0xF0 else 4


class Screen:
    """Cursor, colours and cells, as far as the display's own sequences move them."""

    def __init__(self):
        self.cells = {}
        self.row = self.column = 0
        self.style = ()
        self.changed = 0
        self.printed = 0

    def feed(self, data, start=0, stop=None):
        stop = len(data) if stop is None else stop
        i = start
        while i < stop:
            if data[i] == 0x1B:
                i = self._escape(data, i)
            elif data[i] < 0x20:
                i += 1
            else:
                length = glyph_length(data[i])
                self._put(bytes(data[i : i + length]))
                i += length
        return i

    def end_of_page(self, data, start):
        """Feeds data from start to the end of the first whole page's cells; where that is."""
        i = start
        while self.printed < ROWS * COLUMNS and i < len(data):
            i = self.feed(data, i, self._next_glyph_end(data, i))
        return i

    @staticmethod
    def _next_glyph_end(data, i):
        while i < len(data) and data[i] == 0x1B:
            i = Screen._skip_escape(data, i)
        if i >= len(data):
            return i
        return i + glyph_length(data[i])

    @staticmethod
    def _skip_escape(data, i):
        kind = data[i + 1 : i + 2]
        if kind == b"[":
            j = i + 2
            while j < len(data) and not 0x40 <= data[j] <= 0x7E:
                j += 1
            return j + 1
        if kind == b"]":
            end = min((p for p in (data.find(b"\x07", i), data.find(b"\x1b\\", i)) if p >= 0), default=len(data))
            return end + (1 if data[end : end + 1] == b"\x07" else 2)
        return i + 3 if kind in (b"(", b")") else i + 2

    def _escape(self, data, i):
        end = self._skip_escape(data, i)
        if data[i + 1 : i + 2] == b"[":
            self._csi(bytes(data[i + 2 : end - 1]).decode("ascii"), chr(data[end - 1]))
        return end

    def _csi(self, params, final):
        if final == "H":
            parts = (params.split(";") + ["", ""])[:2]
            self.row = int(parts[0] or 1) - 1
            self.column = int(parts[1] or 1) - 1
        elif final == "G":
            self.column = int(params or 1) - 1
        elif final == "m":
            self._sgr([int(p or 0) for p in params.split(";")])
        elif final == "J":
            self.cells = {}

    def _sgr(self, numbers):
        style = dict(self.style)
        i = 0
        while i < len(numbers):
            n = numbers[i]
            if n == 0:
                style = {}
            elif n in (38, 48):
                width = 5 if numbers[i + 1] == 2 else 3
                style["fg" if n == 38 else "bg"] = tuple(numbers[i : i + width])
                i += width - 1
            elif 30 <= n <= 39 or 90 <= n <= 97:
                style["fg"] = n
            elif 40 <= n <= 49 or 100 <= n <= 107:
                style["bg"] = n
            elif n in (5, 25):
                style["blink"] = n
            elif n in (1, 2, 22):
                style["weight"] = n
            elif n in (7, 27):
                style["reverse"] = n
            i += 1
        self.style = tuple(sorted(style.items()))

    def _put(self, glyph):
        cell = (glyph, self.style)
        key = (self.row, self.column)
        if self.cells.get(key) != cell:
            self.changed += 1
        self.cells[key] = cell
        self.printed += 1
        self.column = min(self.column + 1, COLUMNS - 1)


def updates(data):
    """The bytes and changed cells after the first whole page, up to the hand-back."""
    start = data.index(CLEAR, data.index(ALTERNATE_SCREEN_ON))
    hand_back = data.rindex(ATTRIBUTES_RESET, 0, data.rindex(ALTERNATE_SCREEN_OFF))
    screen = Screen()
    page_end = screen.end_of_page(data, start)
    before = screen.changed
    screen.feed(data, page_end, hand_back)
    return Updates(sent=hand_back - page_end, cells=screen.changed - before)
