#!/usr/bin/env python3
"""Checks the #include lines under a source tree against the layers' rules.

Each folder of src/ may include its own headers and those of the folders
listed for it; anything else is a wrong-way arrow. Prints each one and exits
1, or exits 0 when there are none.

    check_includes.py [SRC]     (default: the src/ beside this script)
"""
import pathlib
import re
import sys

# folder -> the folders its files may include besides their own.
MAY_INCLUDE = {
    "platform/pc": set(),
    "platform/dos": set(),
    "platform/process": set(),
    "platform/display": {"platform/pc", "platform/process"},
    "console": {"platform/pc"},
    "console/extras": {"console", "platform/pc"},
    "window": {"console"},
    "packer/base": {"platform/dos", "platform/process"},
    "packer/game": {"packer/base", "platform/dos"},
    "packer/journal": {"packer/game", "packer/base", "platform/dos"},
    "packer/report": {"packer/base", "console", "window"},
    "packer/recovery": {"packer/journal", "packer/game", "packer/report", "packer/base", "platform/dos"},
    "packer/mail": {"packer/journal", "packer/game", "packer/report", "packer/base", "platform/dos"},
    "packer/check": {"packer/recovery", "packer/mail", "packer/journal", "packer/game", "packer/report",
                     "packer/base", "platform/dos"},
    "packer": {"packer/mail", "packer/recovery", "packer/journal", "packer/game",
               "packer/report", "packer/base", "console", "window", "platform/dos", "platform/process"},
}
# The program's entry, which alone wires the display in and chooses between
# the run and a check: neither knows the other.
EXTRA = {"packer/main.cpp": {"platform/display", "packer/check"}}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder_of(path):
    """The longest known folder that holds path (a path relative to src/)."""
    parent = str(pathlib.PurePosixPath(path).parent)
    return parent if parent in MAY_INCLUDE else None


def wrong_way(src):
    found = []
    for file in sorted(src.rglob("*")):
        if file.suffix not in (".h", ".cpp"):
            continue
        rel = file.relative_to(src).as_posix()
        here = folder_of(rel)
        if here is None:
            found.append(f"{rel}: in no folder the rules know")
            continue
        allowed = MAY_INCLUDE[here] | EXTRA.get(rel, set()) | {here}
        for number, line in enumerate(file.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match or "/" not in match.group(1):
                continue
            target = folder_of(match.group(1))
            if target is None or target not in allowed:
                found.append(f"{rel}:{number}: {here} may not include {match.group(1)}")
    return found


def main():
    src = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent / "src"
    found = wrong_way(src)
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
