"""The pictures scripts/pictures.sh draws: each SVG well-formed, a known page
drawn cell for cell, the terminal variants as the terminal's stream makes
them, the animation's groups at the times of the run's frames on the virtual
clock, and the asciicast played in libvterm through every frame to the page
the dump display leaves.

Usage: pictures_test.py --build BUILD_DIR --player CAST_PLAYER"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import recording
from svg_picture import Picture

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CELL_WIDTH, CELL_HEIGHT = 10, 19
RETRACE_START_NANOS = recording.FRAME_NANOS * 412 // 449
# The keyframes give times to a ten-thousandth of a percent of the ten
# seconds or so the animation lasts.
CSS_SLACK = 50e-6
options = None
drawn = None
work = None


def setUpModule():
    global drawn, work
    scratch = tempfile.mkdtemp()
    drawn, work = os.path.join(scratch, "pictures"), os.path.join(scratch, "work")
    subprocess.run(["bash", os.path.join(ROOT, "scripts/pictures.sh"), "--build", options.build,
                    "--out", drawn, "--keep", work], check=True)


def tearDownModule():
    shutil.rmtree(os.path.dirname(drawn))


def draw(*arguments):
    subprocess.run([os.path.join(options.build, "tools/pictures/pictures"), *arguments],
                   env={"TERM": "xterm-256color", "LANG": "C.UTF-8"}, check=True)


def colour(levels):
    """A 6-bit DAC colour as the picture writes it."""
    return "#" + "".join(f"{(level * 255 + 31) // 63:02x}" for level in levels)


def run_dump(game):
    """The page the dump display leaves after a run in a copy of the game."""
    with tempfile.TemporaryDirectory() as folder:
        copy = os.path.join(folder, "game")
        shutil.copytree(game, copy, symlinks=True)
        out = subprocess.run([os.path.join(options.build, "src/packer/dvpack")], cwd=copy, capture_output=True,
                             text=True, env={"PATH": "/usr/bin:/bin", "DVPACK_CLOCK": "virtual",
                                             "DVPACK_DISPLAY": "dump"}).stdout.split("\n")
    return {"rows": out[0:25], "attributes": out[25:50], "cursor": out[50].split(), "elapsed": out[51].split()}


class WellFormed(unittest.TestCase):
    def test_every_picture_parses_as_svg_of_its_terminal_size(self):
        sizes = {"terminal-60x20.svg": (60, 20)}
        for folder in (drawn, os.path.join(ROOT, "doc/pictures")):
            for name in sorted(n for n in os.listdir(folder) if n.endswith(".svg")):
                with self.subTest(folder=folder, picture=name):
                    picture = Picture(os.path.join(folder, name))
                    columns, rows = sizes.get(name, (80, 25))
                    self.assertEqual(picture.root.tag, "{http://www.w3.org/2000/svg}svg")
                    self.assertEqual(picture.size(), (columns * CELL_WIDTH, rows * CELL_HEIGHT))


class KnownPage(unittest.TestCase):
    """A page of a few cells on the default grey-on-black blanks."""

    def draw_page(self, frame):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "page.rec")
            recording.write(path, [frame])
            draw("page", path, "last", os.path.join(folder, "page.svg"))
            return Picture(os.path.join(folder, "page.svg"))

    def test_cells_in_their_glyphs_colours_and_blink(self):
        grey, black = colour((0x2A,) * 3), colour((0, 0, 0))
        cases = [
            # what, text, attribute, blink, palette changes; expected background, text, its first column,
            # foreground, blinking
            ("a glyph below 20h, yellow on blue", b"\x03", 0x1E, True, {}, "#0000aa", "♥", 0, "#ffff55", False),
            ("box lines and a block, one run", b"\xc9\xcd\xdb", 0x4F, True, {}, "#aa0000", "╔═█", 0, "#ffffff", False),
            ("bit 7 blinks over the dark background", b"Hi", 0x9C, True, {}, "#0000aa", "Hi", 0, "#ff5555", True),
            ("bit 7 brightens the background", b"Hi", 0x9C, False, {}, "#5555ff", "Hi", 0, "#ff5555", False),
            ("the palette the frame has", b"P", 0x17, True, {1: (0x3F, 0x20, 0)}, colour((0x3F, 0x20, 0)), "P", 0,
             grey, False),
            ("markup characters", b"<&>", 0x0F, True, {}, black, "<&>", 0, "#ffffff", False),
            ("blanks at the ends left out of the text", b"  x \xff", 0x2E, True, {}, "#00aa00", "x", 2, "#ffff55",
             False),
        ]
        for what, text, attribute, blink, changes, background, shown, lead, foreground, blinks in cases:
            with self.subTest(what):
                frame = recording.Frame(blink=blink, start=3, end=0)
                for index, levels in changes.items():
                    frame.palette[index] = levels
                frame.put(10, 4, text, attribute)
                picture = self.draw_page(frame)
                y = 4 * CELL_HEIGHT
                run = [r for r in picture.rects() if r["y"] == y and r["x"] == 10 * CELL_WIDTH]
                self.assertEqual(run, [{"x": 100, "y": y, "width": len(text) * CELL_WIDTH, "height": CELL_HEIGHT,
                                        "fill": background, "class": None}])
                texts = picture.texts()
                self.assertEqual([(t["text"], t["fill"], t["class"]) for t in texts],
                                 [(shown, foreground, "b" if blinks else None)])
                self.assertEqual((texts[0]["x"], texts[0]["y"], texts[0]["length"]),
                                 ((10 + lead) * CELL_WIDTH, y + 15, len(shown) * CELL_WIDTH))
                # The rest of the row: blanks left and right of the run, one rectangle each.
                self.assertEqual(len([r for r in picture.rects() if r["y"] == y]), 3)
                self.assertEqual(len(picture.rects()), 24 + 3)

    def test_the_cursor_where_and_as_it_is(self):
        cases = [
            ("an underline in the colour of its cell", 2, 3, 6, 7, [(20, 4 * CELL_HEIGHT - 2, 2, "#ffff55")]),
            ("a block", 79, 24, 0, 7, [(790, 24 * CELL_HEIGHT, CELL_HEIGHT, "#aaaaaa")]),
            ("hidden by its shape", 2, 3, 3, 0, []),
            ("off the page", 2, 30, 6, 7, []),
        ]
        for what, column, row, start, end, expected in cases:
            with self.subTest(what):
                frame = recording.Frame(column=column, row=row, start=start, end=end)
                frame.put(0, 3, b"-----", 0x0E)
                cursors = [(r["x"], r["y"], r["height"], r["fill"]) for r in self.draw_page(frame).rects()
                           if r["class"] == "c"]
                self.assertEqual(cursors, expected)


class TerminalVariants(unittest.TestCase):
    def glyphs(self, name):
        return set("".join(t["text"] for t in Picture(os.path.join(drawn, name)).texts()))

    def test_lang_c_keeps_single_lines_and_turns_the_rest_to_ascii(self):
        page, lang_c = self.glyphs("dvtour-menu.svg"), self.glyphs("terminal-lang-c.svg")
        self.assertTrue({"═", "║", "░", "↑", "↓"} <= page)
        self.assertFalse({"═", "║", "░", "↑", "↓"} & lang_c)
        self.assertTrue({"─", "│", "┌", "┘", "^", "v"} <= lang_c)

    def test_no_color_shows_the_choice_in_reverse_video(self):
        picture = Picture(os.path.join(drawn, "terminal-no-color.svg"))
        fills = {r["fill"] for r in picture.rects()} | {t["fill"] for t in picture.texts()}
        self.assertEqual(fills, {"#aaaaaa", "#000000"})
        chosen = next(t for t in picture.texts() if t["text"].startswith("1  Line editor"))
        self.assertEqual(chosen["fill"], "#000000")
        behind = [r for r in picture.rects() if r["y"] == chosen["y"] - 15 and r["x"] <= chosen["x"] < r["x"] + r["width"]]
        self.assertEqual([r["fill"] for r in behind], ["#aaaaaa"])
        self.assertTrue(any(t["bold"] for t in picture.texts()))

    def test_a_small_terminal_shows_what_fits_and_its_notice(self):
        picture = Picture(os.path.join(drawn, "terminal-60x20.svg"))
        notice = [t for t in picture.texts() if t["y"] == 19 * CELL_HEIGHT + 15]
        self.assertEqual([(t["text"], t["fill"]) for t in notice], [("Terminal 60 x 20: needs 80 x 25", "#000000")])
        self.assertTrue(all(t["x"] + t["length"] <= 600 for t in picture.texts()))
        self.assertTrue(any("Dorvane Status" in t["text"] for t in picture.texts()))


class Animation(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.picture = Picture(os.path.join(drawn, "dvpack-run.svg"))
        cls.frames = recording.read(os.path.join(work, "run.rec"))
        cls.cells = [(name, g) for name, g in cls.picture.groups() if name.startswith("f")]

    def test_a_group_for_each_frame_that_changed_at_its_time(self):
        changed = [i for i in range(1, len(self.frames)) if not self.frames[i].looks_as(self.frames[i - 1])]
        # After the last frame, the terminal the run hands back, at the same time.
        expected = [(f"f{i}", self.frames[i].at / 1e9) for i in changed]
        expected.append((f"f{len(self.frames)}", self.frames[-1].at / 1e9))
        self.assertLess(len(expected), len(self.frames))
        self.assertEqual([name for name, _ in self.cells], [name for name, _ in expected])
        for name, at in expected:
            start, end = self.picture.shown(name)
            self.assertAlmostEqual(start, at, delta=CSS_SLACK, msg=name)
            self.assertIsNone(end, name)
        self.assertTrue(all(self.picture.rects(g) for _, g in self.cells))

    def test_the_run_on_the_virtual_clock(self):
        starts = [self.picture.shown(name)[0] for name, _ in self.cells]
        # The window opens in 27 steps, one at the start of each retrace.
        opening = starts[:27]
        for step, at in enumerate(opening):
            self.assertAlmostEqual(at - opening[0], step * recording.FRAME_NANOS / 1e9, delta=CSS_SLACK)
            phase = at * 1e9 % recording.FRAME_NANOS
            self.assertAlmostEqual(phase, RETRACE_START_NANOS, delta=CSS_SLACK * 1e9)
        self.assertGreater(starts[27] - starts[26], recording.FRAME_NANOS / 1e9)
        # It ends in the frame in which the dump display says the run ended,
        # and stands four seconds before it starts again.
        elapsed_frames = int(run_dump(os.path.join(work, "run.before"))["elapsed"][2])
        self.assertEqual(int(starts[-1] * 1e9 // recording.FRAME_NANOS), elapsed_frames)
        self.assertAlmostEqual(self.picture.duration, starts[-1] + 4, delta=CSS_SLACK)

    def test_identical_frames_skipped_and_the_cursor_shown_while_frames_have_it(self):
        frames = [recording.Frame(at=0), recording.Frame(at=recording.FRAME_NANOS)]
        moved = recording.Frame(at=2 * recording.FRAME_NANOS, column=7, row=2)
        moved.put(5, 2, b"AB", 0x1E)
        hidden = recording.Frame(at=5 * recording.FRAME_NANOS, column=7, row=2, start=3, end=0, cells=moved.cells)
        frames += [moved, hidden]
        with tempfile.TemporaryDirectory() as folder:
            paths = [os.path.join(folder, name) for name in ("run.rec", "run.err", "run.svg")]
            recording.write(paths[0], frames)
            with open(paths[1], "w") as err:
                err.write("done\n")
            draw("animation", *paths)
            picture = Picture(paths[2])
        seconds = [f.at / 1e9 for f in frames]
        # The frame that only hid the cursor has no group; the terminal after exit has one.
        groups = [(name, picture.shown(name)) for name, _ in picture.groups()]
        expected = [("f2", (seconds[2], None)), ("f4", (seconds[3], None)),
                    ("c0", (0, seconds[2])), ("c2", (seconds[2], seconds[3])), ("c4", (seconds[3], None))]
        self.assertEqual([name for name, _ in groups], [name for name, _ in expected])
        for (name, (start, end)), (_, (want_start, want_end)) in zip(groups, expected):
            self.assertAlmostEqual(start, want_start, delta=CSS_SLACK, msg=name)
            if want_end is None:
                self.assertIsNone(end, name)
            else:
                self.assertAlmostEqual(end, want_end, delta=CSS_SLACK, msg=name)
        changed = dict(picture.groups())["f2"]
        self.assertEqual([(t["x"], t["text"]) for t in picture.texts(changed)], [(50, "AB")])
        self.assertEqual([(r["x"], r["width"]) for r in picture.rects(changed)], [(50, 20)])
        # After exit: the page's rows from the top of the terminal, then standard error on the next line.
        handed_back = dict(picture.groups())["f4"]
        self.assertEqual([(t["x"], t["y"], t["text"]) for t in picture.texts(handed_back)],
                         [(50, 15, "AB"), (0, CELL_HEIGHT + 15, "done")])
        self.assertAlmostEqual(picture.duration, seconds[3] + 4, delta=CSS_SLACK)

    def test_small_enough_for_a_readme(self):
        self.assertLessEqual(os.path.getsize(os.path.join(drawn, "dvpack-run.svg")), 500 * 1024)


def as_played(frame):
    """A recorded frame as the player prints a terminal showing it."""
    attributes = ["".join(f"{frame.attribute(c, r):02X}" for c in range(80)) for r in range(25)]
    cursor = [str(frame.column + 1), str(frame.row + 1)] if frame.cursor_visible() else []
    return frame.rows(), attributes, cursor + ["visible", str(int(frame.cursor_visible())), "altscreen", "1"]


def played(screen):
    """What the player printed, the place of a hidden cursor left out."""
    cursor = screen["cursor"][1:] if screen["cursor"][4] == "1" else screen["cursor"][3:]
    return screen["rows"], screen["attributes"], cursor


class Asciicast(unittest.TestCase):
    def play(self, parts):
        stream = b"".join(b"part %d\n" % len(p) + p for p in parts)
        out = subprocess.run([options.player, "25", "80"], input=stream, capture_output=True, check=True).stdout
        screens = out.decode().split("screen\n")[1:]
        return [{"rows": s.split("\n")[0:25], "attributes": s.split("\n")[25:50], "cursor": s.split("\n")[50].split()}
                for s in screens]

    def test_plays_each_frame_to_the_dump_page_then_hands_the_terminal_back(self):
        with open(os.path.join(drawn, "dvpack-run.cast")) as cast:
            header, *events = [json.loads(line) for line in cast]
        self.assertEqual((header["version"], header["width"], header["height"]), (2, 80, 25))
        times = [at for at, _, _ in events]
        self.assertEqual(times, sorted(times))
        self.assertEqual({kind for _, kind, _ in events}, {"o"})
        screens = self.play([data.encode() for _, _, data in events])

        # Each part shows one of the frames of its time (the last two frames share theirs).
        frames = recording.read(os.path.join(work, "run.rec"))
        for (at, _, _), screen in zip(events[:-1], screens):
            with self.subTest(at=at):
                self.assertIn(played(screen), [as_played(f) for f in frames if f.at // 1000 == round(at * 1e6)])
        self.assertEqual(played(screens[-2]), as_played(frames[-1]))

        dump = run_dump(os.path.join(work, "run.before"))
        last = screens[-2]
        self.assertEqual(last["rows"], dump["rows"])
        self.assertEqual(last["attributes"], dump["attributes"])
        self.assertEqual(last["cursor"][1:5], dump["cursor"][1:3] + ["visible", "1"])

        after = screens[-1]
        self.assertEqual(after["cursor"][5:], ["altscreen", "0"])
        with open(os.path.join(work, "run.err")) as err:
            summary = err.read().rstrip("\n")
        shown = "".join(after["rows"][:len(summary) // 80 + 1])
        self.assertEqual(shown.rstrip(), summary)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--player", required=True)
    options, rest = parser.parse_known_args()
    options.build, options.player = os.path.abspath(options.build), os.path.abspath(options.player)
    unittest.main(argv=[sys.argv[0], *rest])
