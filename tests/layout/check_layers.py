#!/usr/bin/env python3
"""Layer check of the suite's sources: a library may include only headers of
the layers below it (and its own directory). Lists every offending #include
line and fails when there is one.

    check_layers.py [--build BUILD] [ROOT]   check the tree at ROOT (default:
                                             the repository); BUILD: its
                                             build tree, whose header folders
                                             are searched too
    check_layers.py --self-test

The layers, bottom to top (directories of one layer may not include each
other):
    runtime < client < {model, discovery, printpath} < engine
            < {charui, xui} < program
tools/, tests/, bench/ and data/ are programs and test code: they may
include what they link, so they are not checked.

Every file of a layer's directories is read, whatever its name (a part
file "x.inc", "x.hh" or "x.ipp" is included as well as a header), with its
lines joined where a backslash ends one, as the preprocessor joins them. An
include whose operand is neither "..." nor <...> (a computed include,
"#include UP" with UP a macro) cannot be checked and is refused in the
layers' code.

An include is checked by the header it names, whatever its spelling: the
name is looked up where the compiler may find it (the including file's
folder for "..." includes, the repository root, and in a build tree each
header folder BUILD/include/<library> and BUILD/gen), symbolic links and
"." and ".." followed as the system follows them. The include is refused
when any of these places holds a header of a layer above or beside the
including file's own. A header outside the layers (under tools/, tests/,
...) is not checked itself, so what it includes is followed, header by
header, as if the including file had written it: a layer that reaches a
higher one through such a header is refused too. (A header of a layer is
checked on its own, so the walk stops there.)
"""

import glob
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
# #include "x", #include <x>, #include_next and #import, any spacing; an
# operand of another form (a macro) is a computed include.
INCLUDE = re.compile(r'^\s*#\s*(?:include_next|include|import)\b\s*(?:"([^"]*)"|<([^>]*)>|(.*))')
# What stands for a computed include's spelling in the lists.
COMPUTED = None


def allowed(own, target):
    """True when a file of directory own may include a header of target."""
    if target is None or target == own or target not in RANK:
        return True
    return RANK[target] < RANK[own]


def within(path, folder):
    """path relative to folder when it lies inside it, else None."""
    rel = os.path.relpath(path, folder)
    return None if rel == ".." or rel.startswith("../") else rel


def search_folders(root, build):
    """Where any include of the tree may be looked up, besides the
    including file's own folder: the root and the build's header folders."""
    folders = [root]
    if build:
        folders += sorted(glob.glob(os.path.join(build, "include", "*")))
        folders.append(os.path.join(build, "gen"))
    return folders


def owner(real, root, build):
    """Top directory (a layer's name for the layers) a header lies in:
    under ROOT, or under BUILD/gen for the headers the build generates."""
    places = [root]
    if build:
        places.insert(0, os.path.join(os.path.realpath(build), "gen"))
    for place in places:
        rel = within(real, place)
        if rel is not None:
            return rel.split(os.sep, 1)[0]
    return None


def logical_lines(f):
    """(number of its first line, text) of each line of a file once the
    lines a backslash ends are joined to the next."""
    start, pieces = None, []
    for number, line in enumerate(f, 1):
        start = number if start is None else start
        text = line.rstrip("\n")
        if text.endswith("\\"):
            pieces.append(text[:-1])
            continue
        yield start, "".join(pieces) + text
        start, pieces = None, []
    if pieces:
        yield start, "".join(pieces)


def includes(path):
    """(line number, line, spelling, quoted) of each include in a file;
    spelling COMPUTED for an include whose operand is a macro."""
    found = []
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in logical_lines(f):
            m = INCLUDE.match(line)
            if not m:
                continue
            if m.group(1) is not None:
                found.append((number, line, m.group(1), True))
            elif m.group(2) is not None:
                found.append((number, line, m.group(2), False))
            elif m.group(3).strip():
                found.append((number, line, COMPUTED, False))
    return found


def named_headers(path, spelling, quoted, root, build):
    """(real path, top directory) of every header the include may name."""
    bases = ([os.path.dirname(path)] if quoted else []) + search_folders(root, build)
    found = []
    for base in bases:
        candidate = os.path.join(base, spelling)
        if os.path.isfile(candidate):
            real = os.path.realpath(candidate)
            found.append((real, owner(real, os.path.realpath(root), build)))
    return found


def reached(path, spelling, quoted, root, build):
    """(top directory, header) of the headers of the layers an include
    brings in: those it names, and through the headers it names outside
    the layers (under root, not the system's), what they include, and so on."""
    found, seen = [], set()
    pending = [(path, spelling, quoted)]
    while pending:
        includer, spelling, quoted = pending.pop()
        if spelling is COMPUTED:
            continue
        for real, top in named_headers(includer, spelling, quoted, root, build):
            if top in RANK:
                found.append((top, real))
            elif top is not None and real not in seen:
                seen.add(real)
                pending += [(real, s, q) for _, _, s, q in includes(real)]
    return found


def offences(root, build=None):
    """(path, line number, line, header) of every include that goes up or
    sideways (header: the one of the higher layer it brings in) or that is
    computed (header: None)."""
    found = []
    for top in sorted(RANK):
        base = os.path.join(root, top)
        for dirpath, dirnames, filenames in os.walk(base):
            dirnames.sort()
            for name in sorted(filenames):
                path = os.path.join(dirpath, name)
                if not os.path.isfile(path) or os.path.islink(path):
                    continue
                for number, line, spelling, quoted in includes(path):
                    where = (os.path.relpath(path, root), number, line.strip())
                    if spelling is COMPUTED:
                        found.append(where + (None,))
                        continue
                    bad = [header for target, header in reached(path, spelling, quoted, root, build)
                           if not allowed(top, target)]
                    if bad:
                        found.append(where + (os.path.relpath(bad[0], os.path.realpath(root)),))
    return found


def check(root, build):
    found = offences(root, build)
    for path, number, line, header in found:
        if header is None:
            print(f"{path}:{number}: {line}  (a computed include, which the check cannot follow)")
        else:
            print(f"{path}:{number}: {line}  (brings in {header}, a layer above or beside its own)")
    if found:
        print(f"{len(found)} include(s) break the layers: "
              "runtime < client < model, discovery, printpath < engine < charui, xui < program")
        return 1
    return 0


# The fixture tree of the self-test: a header in each layer (and a program's),
# and a build tree inside it with the header folders the build makes.
FIXTURE_HEADERS = [
    "runtime/nls.h", "runtime/b.h", "client/qvapi.h", "model/nodes.h",
    "discovery/settings.h", "printpath/common/mailer.h", "engine/spooler.h",
    "engine/pending.h", "charui/screen.h", "xui/pending.h", "xui/shell/dialogs.h",
    "program/startup.h", "tools/x/own.h", "build/gen/runtime/nls_names.h",
]
# Headers outside the layers that include others, as written in them.
FIXTURE_INCLUDERS = {
    "tools/x/up.h": '#include "program/startup.h"',
    "tools/x/twice.h": '#include "up.h"',               # up through another
    "tools/x/down.h": '#include "model/nodes.h"\n#include <cstdio>',
    "tools/x/beside.h": '#include "../../discovery/settings.h"',
    "tools/x/loop.h": '#include "loop2.h"',
    "tools/x/loop2.h": '#include "loop.h"\n#include "down.h"',
    "tests/lib/drv.h": '#include "xui/shell/dialogs.h"',
    "tests/lib/onward.h": '#include "tools/x/twice.h"',
}
FIXTURE_FOLDERS = [  # (library, its directory)
    ("runtime", "runtime"), ("client", "client"), ("model", "model"),
    ("discovery", "discovery"), ("printpath_common", "printpath/common"),
    ("engine", "engine"), ("charui", "charui"), ("xui", "xui"), ("program", "program"),
]

# (including file, what it includes as written, whether it is refused)
SELF_TEST_CASES = [
    # from the repository root, as the code writes them
    ("runtime/a.cpp", '"runtime/b.h"', False),
    ("runtime/a.cpp", '"client/qvapi.h"', True),
    ("runtime/a.h", '"program/startup.h"', True),
    ("client/a.cpp", '"runtime/nls.h"', False),
    ("client/a.cpp", '"model/nodes.h"', True),
    ("model/a.cpp", '"client/qvapi.h"', False),
    ("model/a.cpp", '"engine/spooler.h"', True),
    ("model/a.cpp", '"discovery/settings.h"', True),
    ("printpath/netsend/a.cpp", '"client/qvapi.h"', False),
    ("printpath/netsend/a.cpp", '"printpath/common/mailer.h"', False),
    ("printpath/netsend/a.cpp", '"engine/spooler.h"', True),
    ("engine/a.cpp", '"discovery/settings.h"', False),
    ("engine/a.cpp", '"charui/screen.h"', True),
    ("charui/a.cpp", '"xui/pending.h"', True),
    ("xui/a.cpp", '"engine/pending.h"', False),
    ("program/display/a.cpp", '"xui/pending.h"', False),
    ("tools/x/a.cpp", '"program/startup.h"', False),
    ("runtime/a.cpp", '"runtime/nls_names.h"', False),  # generated, in build/gen
    ("runtime/a.cpp", '"nls_names.h"', False),          # names no header
    ("engine/a.cpp", '"charui/missing.h"', False),      # names no header
    # relative to the including file's folder
    ("engine/a.cpp", '"pending.h"', False),
    ("engine/a.cpp", '"./pending.h"', False),
    ("engine/a.cpp", '"../engine/pending.h"', False),
    ("engine/a.cpp", '"../model/nodes.h"', False),
    ("engine/a.cpp", '"../charui/screen.h"', True),
    ("engine/a.cpp", '"./../charui/screen.h"', True),
    ("engine/sub/a.cpp", '"../../charui/screen.h"', True),
    ("engine/sub/a.h", '"../pending.h"', False),
    ("charui/a.cpp", '"../xui/pending.h"', True),
    ("client/a.cpp", '"../model/nodes.h"', True),
    ("xui/shell/a.cpp", '"dialogs.h"', False),
    ("xui/shell/a.cpp", '"../../engine/pending.h"', False),
    ("program/display/a.cpp", '"../../xui/pending.h"', False),
    ("tools/x/a.cpp", '"../../program/startup.h"', False),
    ("printpath/netsend/a.cpp", '"../common/mailer.h"', False),
    ("printpath/netsend/a.cpp", '"../../engine/spooler.h"', True),
    # from the root or a header folder, climbing back with ".."
    ("engine/a.cpp", '"engine/../charui/screen.h"', True),
    ("engine/a.cpp", '"model/../charui/screen.h"', True),
    ("engine/a.cpp", '"runtime/../model/nodes.h"', False),
    ("engine/a.cpp", '"../charui/charui/screen.h"', True),   # BUILD/include/charui
    ("engine/a.cpp", '"../model/model/nodes.h"', False),
    ("engine/a.cpp", '"../../../charui/screen.h"', True),    # out of BUILD/include
    ("model/a.cpp", '"../../gen/runtime/nls_names.h"', False),
    # other forms of the directive
    ("engine/a.cpp", "<charui/screen.h>", True),
    ("engine/a.cpp", "<../charui/screen.h>", False),  # <...> skips the file's folder
    ("engine/a.cpp", "<model/nodes.h>", False),
    ("engine/a.cpp", "<cstdio>", False),
    ("engine/a.h", '#include_next "../charui/screen.h"', True),
    ("engine/a.h", '#  include"../xui/pending.h"', True),
    # through headers outside the layers, which are not checked themselves
    ("engine/a.cpp", '"tools/x/own.h"', False),
    ("engine/a.cpp", '"tools/x/up.h"', True),
    ("engine/a.cpp", '"../tools/x/up.h"', True),
    ("engine/a.cpp", '"tools/x/twice.h"', True),
    ("runtime/a.h", '"tests/lib/onward.h"', True),
    ("xui/a.cpp", '"tests/lib/drv.h"', False),
    ("engine/a.cpp", '"tests/lib/drv.h"', True),
    ("program/a.cpp", '"tools/x/twice.h"', False),
    ("engine/a.cpp", '"tools/x/down.h"', False),
    ("model/a.cpp", '"tools/x/beside.h"', True),
    ("engine/a.cpp", '"tools/x/loop.h"', False),
    ("client/a.cpp", '"tools/x/loop.h"', True),
    # part files of any name, which the compiler includes as well
    ("engine/a.inc", '"../charui/screen.h"', True),
    ("engine/a.hh", '"charui/screen.h"', True),
    ("engine/sub/a.ipp", '"../../xui/pending.h"', True),
    ("engine/a.inc", '"../model/nodes.h"', False),
    ("engine/README", '"../charui/screen.h"', True),
    # computed includes cannot be followed: refused in the layers' code
    ("engine/a.cpp", "#include UP", True),
    ("runtime/a.h", "#include_next NEXT_HEADER(x)", True),
    ("tools/x/a.cpp", "#include UP", False),
    # lines joined where a backslash ends one
    ("engine/a.cpp", '#include \\\n"../charui/screen.h"', True),
    ("engine/a.cpp", '#inc\\\nlude "../charui/screen.h"', True),
    ("engine/a.cpp", '// \\\n#include "../charui/screen.h"', False),
]


def make_fixture(root):
    """Lays out the fixture tree under root; returns its build tree."""
    for header in FIXTURE_HEADERS:
        os.makedirs(os.path.join(root, os.path.dirname(header)), exist_ok=True)
        open(os.path.join(root, header), "w").close()
    for header, text in FIXTURE_INCLUDERS.items():
        os.makedirs(os.path.join(root, os.path.dirname(header)), exist_ok=True)
        with open(os.path.join(root, header), "w") as f:
            f.write(text + "\n")
    build = os.path.join(root, "build")
    for library, directory in FIXTURE_FOLDERS:
        link = os.path.join(build, "include", library, directory)
        os.makedirs(os.path.dirname(link), exist_ok=True)
        os.symlink(os.path.join(root, directory), link)
    return build


def directive(written):
    return written if written.startswith(("#", "//")) else f"#include {written}"


def self_test():
    failures = 0
    for source, written, refused in SELF_TEST_CASES:
        with tempfile.TemporaryDirectory() as root:
            build = make_fixture(root)
            path = os.path.join(root, source)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(f"// case\n#include <cstdio>\n {directive(written)}\n")
            got = [found[:3] for found in offences(root, build)]
            joined = directive(written).replace("\\\n", "")
            expected = [(source, 3, joined)] if refused else []
            if got != expected:
                print(f"FAIL {source} with {directive(written)}: got {got}, expected {expected}")
                failures += 1
    print(f"{len(SELF_TEST_CASES) - failures} of {len(SELF_TEST_CASES)} cases pass")
    return 1 if failures else 0


def main(argv):
    args = argv[1:]
    if args[:1] == ["--self-test"]:
        return self_test()
    build = None
    if args[:1] == ["--build"] and len(args) > 1:
        build, args = os.path.abspath(args[1]), args[2:]
    root = args[0] if args else os.path.join(os.path.dirname(__file__), "..", "..")
    return check(os.path.abspath(root), build)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
