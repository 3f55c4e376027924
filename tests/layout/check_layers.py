#!/usr/bin/env python3
"""Layer check of the suite's sources: a library may include only headers of
the layers below it (and its own directory). Lists every offending #include
line and fails when there is one.

    check_layers.py [ROOT]     check the tree at ROOT (default: the repository)
    check_layers.py --self-test

The layers, bottom to top (directories of one layer may not include each
other):
    runtime < client < {model, discovery, printpath} < engine
            < {charui, xui} < program
tools/, tests/, bench/ and data/ are programs and test code: they may
include what they link, so they are not checked.
"""

import os
import re
import sys
import tempfile

LAYERS = [
    ["runtime"],
    ["client"],
    ["model", "discovery", "printpath"],
    ["engine"],
    ["charui", "xui"],
    ["program"],
]
RANK = {d: i for i, layer in enumerate(LAYERS) for d in layer}
SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".h", ".hpp")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/[^"]*"')


def allowed(own, target):
    """True when a file of directory own may include a header of target."""
    if target == own or target not in RANK:
        return True
    return RANK[target] < RANK[own]


def offences(root):
    """(path, line number, line) of every include that goes up or sideways."""
    found = []
    for top in sorted(RANK):
        base = os.path.join(root, top)
        for dirpath, dirnames, filenames in os.walk(base):
            dirnames.sort()
            for name in sorted(filenames):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(dirpath, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if m and not allowed(top, m.group(1)):
                            found.append((os.path.relpath(path, root), number, line.strip()))
    return found


def check(root):
    found = offences(root)
    for path, number, line in found:
        print(f"{path}:{number}: {line}  (includes a layer above or beside its own)")
    if found:
        print(f"{len(found)} include(s) break the layers: "
              "runtime < client < model, discovery, printpath < engine < charui, xui < program")
        return 1
    return 0


# (file, included header, whether it breaks the layers)
SELF_TEST_CASES = [
    ("runtime/a.cpp", "runtime/b.h", False),
    ("runtime/a.cpp", "client/qvapi.h", True),
    ("runtime/a.h", "program/startup.h", True),
    ("client/a.cpp", "runtime/nls.h", False),
    ("client/a.cpp", "model/nodes.h", True),
    ("model/a.cpp", "client/tags.h", False),
    ("model/a.cpp", "engine/validators.h", True),
    ("model/a.cpp", "discovery/settings.h", True),
    ("printpath/netsend/a.cpp", "client/codec.h", False),
    ("printpath/netsend/a.cpp", "engine/spooler.h", True),
    ("engine/a.cpp", "discovery/settings.h", False),
    ("engine/a.cpp", "charui/pending.h", True),
    ("charui/a.cpp", "xui/pending.h", True),
    ("xui/a.cpp", "engine/pending.h", False),
    ("program/display/a.cpp", "xui/pending.h", False),
    ("tools/x/a.cpp", "program/startup.h", False),
    ("runtime/a.cpp", "nls_names.h", False),
]


def self_test():
    failures = 0
    for source, header, breaks in SELF_TEST_CASES:
        with tempfile.TemporaryDirectory() as root:
            path = os.path.join(root, source)
            os.makedirs(os.path.dirname(path))
            with open(path, "w") as f:
                f.write(f'// case\n#include <cstdio>\n #include "{header}"\n')
            got = offences(root)
            expected = [(source, 3, f'#include "{header}"')] if breaks else []
            if got != expected:
                print(f"FAIL {source} including {header}: got {got}, expected {expected}")
                failures += 1
    print(f"{len(SELF_TEST_CASES) - failures} of {len(SELF_TEST_CASES)} cases pass")
    return 1 if failures else 0


def main(argv):
    if len(argv) > 1 and argv[1] == "--self-test":
        return self_test()
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    return check(os.path.abspath(root))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
