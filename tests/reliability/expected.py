"""The expected-failure list: one failure a line, keyed by suite, fixture, the call's
role, the fault, once or from then on, and the invariant broken."""

HEADER = """\
# Failures the reliability sweeps expect today, one a line:
#   suite | fixture/temporary place | role of the call (or the odd file) | fault | once or from then on | invariant
# A failure not listed here, or a listed one that passes when its case runs, fails the sweep.
# Regenerate with: scripts/sweep.sh --regenerate
"""
SEPARATOR = " | "


def load(path):
    keys = set()
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line and not line.startswith("#"):
                keys.add(tuple(line.split(SEPARATOR)))
    return keys


def save(path, keys):
    with open(path, "w", encoding="utf-8") as f:
        f.write(HEADER)
        for key in sorted(keys):
            f.write(SEPARATOR.join(key) + "\n")


def compare(listed, results, suites):
    """The failures seen that are not listed, and the listed ones of the suites run whose case ran and passed."""
    broken = set().union(*(r.keys(True) for r in results)) if results else set()
    checked = set().union(*(r.keys(False) for r in results)) if results else set()
    unexpected = broken - listed
    passing = {k for k in listed if k[0] in suites and k in checked and k not in broken}
    return unexpected, passing
