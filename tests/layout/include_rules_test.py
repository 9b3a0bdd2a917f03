#!/usr/bin/env python3
"""The include rules hold on the tree, and each kind of wrong-way arrow is
caught when planted in a copy of it."""
import pathlib
import shutil
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
CHECK = ROOT / "scripts" / "check_includes.py"

# (file that gets the include, header it includes): each one a rule's breach.
PLANTED = [
    ("packer/game/mail.cpp", "packer/journal/journal.h"),
    ("packer/game/marriage.cpp", "packer/report/report.h"),
    ("packer/journal/journal.cpp", "packer/recovery/undo.h"),
    ("packer/recovery/undo.cpp", "packer/mail/waves.h"),
    ("packer/mail/waves.cpp", "packer/recovery/undo.h"),
    ("packer/check/check.cpp", "packer/run.h"),
    ("packer/run.cpp", "packer/check/check.h"),
    ("packer/run.cpp", "platform/display/display.h"),
    ("packer/base/names.cpp", "console/screen.h"),
    ("console/screen.cpp", "platform/dos/dos.h"),
    ("window/window.cpp", "packer/base/names.h"),
]


def run_check(src):
    return subprocess.run([sys.executable, str(CHECK), str(src)], capture_output=True, text=True)


def main():
    failures = []
    clean = run_check(ROOT / "src")
    if clean.returncode != 0:
        failures.append("the tree breaks the rules:\n" + clean.stdout)
    for file, header in PLANTED:
        with tempfile.TemporaryDirectory() as scratch:
            src = pathlib.Path(scratch) / "src"
            shutil.copytree(ROOT / "src", src)
            target = src / file
            target.write_text(f'#include "{header}"\n' + target.read_text())
            planted = run_check(src)
            if planted.returncode != 1 or f"{file}:1:" not in planted.stdout:
                failures.append(f"{file} including {header} was not caught: {planted.stdout!r}")
    for failure in failures:
        print(failure)
    print(f"{len(PLANTED) + 1 - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
