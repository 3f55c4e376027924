#!/usr/bin/env python3
"""Self test of the layer check: builds a small tree of the suite's shape
with the real compiler and Ninja (header folders as the build makes them, a
library seeing its own and the lower libraries' folders), one source or
header per case of the table, and checks what check_layers.py finds in
each.

    self_test.py [--compiler CXX]
"""

import os
import re
import shlex
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402

# Headers of the fixture tree, each empty: one or more in each layer (and a
# program's), and a generated one.
FIXTURE_HEADERS = [
    "runtime/nls.h", "runtime/b.h", "client/qvapi.h", "model/nodes.h",
    "discovery/settings.h", "printpath/common/mailer.h", "engine/spooler.h",
    "engine/pending.h", "charui/screen.h", "xui/pending.h", "xui/shell/dialogs.h",
    "program/startup.h", "tools/x/own.h", "build/gen/runtime/nls_names.h",
]
# Headers outside the layers that include others, as written in them.
FIXTURE_INCLUDERS = {
    "tools/x/up.h": '#include "../../program/startup.h"',
    "tools/x/twice.h": '#include "up.h"',               # up through another
    "tools/x/down.h": '#include "../../model/nodes.h"',
    "tools/x/beside.h": '#include "../../discovery/settings.h"',
    "tools/x/loop.h": '#pragma once\n#include "loop2.h"',
    "tools/x/loop2.h": '#pragma once\n#include "loop.h"\n#include "down.h"',
    "tests/lib/drv.h": '#include "../../xui/shell/dialogs.h"',
    "tests/lib/onward.h": '#include "../../tools/x/twice.h"',
}
LOWEST = ["runtime", "client"]
MIDDLE = LOWEST + ["model", "discovery", "printpath_common"]
FRONT = MIDDLE + ["engine"]
EVERY = FRONT + ["charui", "xui", "program"]
# (library, its directory, the libraries whose folders it sees besides its
# own), in build order: its compile commands search its own folder, then
# these in this order.
FIXTURE_LIBRARIES = [
    ("runtime", "runtime", []),
    ("client", "client", ["runtime"]),
    ("model", "model", LOWEST),
    ("discovery", "discovery", LOWEST),
    ("printpath_common", "printpath/common", LOWEST),
    ("netsend", "printpath/netsend", ["printpath_common"] + LOWEST),
    ("engine", "engine", MIDDLE),
    ("charui", "charui", FRONT),
    ("xui", "xui", FRONT),
    ("program", "program", EVERY),
    ("x", "tools/x", EVERY),     # tools include what they link
]

# How a header of a case is included, unless the case says: by the program,
# from the file's folder; {path} is the header's path from the root.
BY_PROGRAM = ("program/use.cpp", '#include "../{path}"')
BY_ENGINE = ("engine/use.cpp", '#include "../{path}"')
THROUGH_FOLDER = ("program/use.cpp", '#include "{path}"')   # the engine's header folder
PREPARED = ("program/use.cpp", '#define INSIDE\n#include "../{path}"')

# (file, what it holds: an include's operand, or text as written; what the
# check finds: "" nothing, else the kinds of check_layers.Offence it reports,
# sorted and joined by commas; for a header, how it is included). "unbuilt":
# the include does not compile, so the build itself stops it.
SELF_TEST_CASES = [
    # from the root, as the code writes them: the build sees the own
    # library's folder and those of the lower libraries it links
    ("runtime/a.cpp", '"runtime/b.h"', ""),
    ("runtime/a.cpp", '"client/qvapi.h"', "unbuilt"),
    ("runtime/a.h", '"program/startup.h"', "include"),   # which only the program includes
    ("client/a.cpp", '"runtime/nls.h"', ""),
    ("client/a.cpp", '"model/nodes.h"', "unbuilt"),
    ("model/a.cpp", '"client/qvapi.h"', ""),
    ("model/a.cpp", '"engine/spooler.h"', "unbuilt"),
    ("model/a.cpp", '"discovery/settings.h"', "unbuilt"),
    ("printpath/netsend/a.cpp", '"client/qvapi.h"', ""),
    ("printpath/netsend/a.cpp", '"printpath/common/mailer.h"', ""),
    ("printpath/netsend/a.cpp", '"engine/spooler.h"', "unbuilt"),
    ("engine/a.cpp", '"discovery/settings.h"', ""),
    ("engine/a.cpp", '"charui/screen.h"', "unbuilt"),
    ("charui/a.cpp", '"xui/pending.h"', "unbuilt"),
    ("xui/a.cpp", '"engine/pending.h"', ""),
    ("program/display/a.cpp", '"xui/pending.h"', ""),
    ("tools/x/a.cpp", '"program/startup.h"', ""),
    ("runtime/a.cpp", '"runtime/nls_names.h"', ""),  # generated, in build/gen
    ("runtime/a.cpp", '"nls_names.h"', "unbuilt"),   # names no header
    ("engine/a.cpp", '"charui/missing.h"', "unbuilt"),
    # relative to the including file's folder
    ("engine/a.cpp", '"pending.h"', ""),
    ("engine/a.cpp", '"./pending.h"', ""),
    ("engine/a.cpp", '"../engine/pending.h"', ""),
    ("engine/a.cpp", '"../model/nodes.h"', ""),
    ("engine/a.cpp", '"../charui/screen.h"', "include"),
    ("engine/a.cpp", '"./../charui/screen.h"', "include"),
    ("engine/sub/a.cpp", '"../../charui/screen.h"', "include"),
    ("engine/sub/a.h", '"../pending.h"', ""),
    ("charui/a.cpp", '"../xui/pending.h"', "include"),
    ("client/a.cpp", '"../model/nodes.h"', "include"),
    ("xui/shell/a.cpp", '"dialogs.h"', ""),
    ("xui/shell/a.cpp", '"../../engine/pending.h"', ""),
    ("program/display/a.cpp", '"../../xui/pending.h"', ""),
    ("tools/x/a.cpp", '"../../program/startup.h"', ""),
    ("printpath/netsend/a.cpp", '"../common/mailer.h"', ""),
    ("printpath/netsend/a.cpp", '"../../engine/spooler.h"', "include"),
    # climbing with ".." out of a header folder's link or into the build
    ("engine/a.cpp", '"engine/../charui/screen.h"', "nofile"),
    ("engine/a.cpp", '"model/../charui/screen.h"', "nofile"),
    ("engine/a.cpp", '"runtime/../model/nodes.h"', "nofile"),
    ("engine/a.h", '"../charui/screen.h"', "include,nofile", THROUGH_FOLDER),
    ("engine/a.cpp", '"../charui/charui/screen.h"', "include"),   # BUILD/include/charui
    ("engine/a.cpp", '"../model/model/nodes.h"', ""),
    ("engine/a.cpp", '"../../../charui/screen.h"', "include"),    # out of BUILD/include
    ("model/a.cpp", '"../../gen/runtime/nls_names.h"', ""),
    # other forms of the directive
    ("engine/a.cpp", "<charui/screen.h>", "unbuilt"),
    ("engine/a.cpp", "<../charui/screen.h>", "unbuilt"),  # <...> skips the file's folder
    ("engine/a.cpp", "<model/nodes.h>", ""),
    ("engine/a.cpp", "<cstdio>", ""),
    ("engine/a.h", '#include_next "charui/screen.h"', "include", THROUGH_FOLDER),
    ("engine/a.h", '#  include"../xui/pending.h"', "include"),
    ("engine/a.cpp", '/**/#include "../charui/screen.h"', "include"),
    ("engine/a.cpp", '#/**/include "../charui/screen.h"', "include"),
    ("engine/a.cpp", '%:include "../charui/screen.h"', "include"),
    ("engine/a.cpp", '/**/%:/**/include "../model/nodes.h"', ""),
    # through headers outside the layers, which are not checked themselves
    ("engine/a.cpp", '"../tools/x/own.h"', ""),
    ("engine/a.cpp", '"tools/x/up.h"', "unbuilt"),
    ("engine/a.cpp", '"../tools/x/up.h"', "include"),
    ("engine/a.cpp", '"../tools/x/twice.h"', "include"),
    ("runtime/a.h", '"../tests/lib/onward.h"', "include"),
    ("xui/a.cpp", '"../tests/lib/drv.h"', ""),
    ("engine/a.cpp", '"../tests/lib/drv.h"', "include"),
    ("program/a.cpp", '"../tools/x/twice.h"', ""),
    ("engine/a.cpp", '"../tools/x/down.h"', ""),
    ("model/a.cpp", '"../tools/x/beside.h"', "include"),
    ("engine/a.cpp", '"../tools/x/loop.h"', ""),
    ("client/a.cpp", '"../tools/x/loop.h"', "include"),
    # part files of any name, which the compiler includes as well
    ("engine/a.inc", '"../charui/screen.h"', "include"),
    ("engine/a.hh", '"charui/screen.h"', "include"),
    ("engine/sub/a.ipp", '"../../xui/pending.h"', "include"),
    ("engine/a.inc", '"../model/nodes.h"', ""),
    ("engine/README", '"../charui/screen.h"', "include"),
    # a header its own library includes
    ("engine/a.h", '"../model/nodes.h"', "", BY_ENGINE),
    ("engine/a.h", '"../charui/screen.h"', "include", BY_ENGINE),
    # a header that will not preprocess alone cannot be checked
    ("engine/a.h", "#ifndef INSIDE\n#error include it prepared\n#endif", "unchecked", PREPARED),
    # computed includes: refused in the layers' code however written
    ("engine/a.cpp", '#define UP "../model/nodes.h"\n#include UP', "computed"),
    ("engine/a.cpp", '#define UP "../charui/screen.h"\n#include UP', "computed,include"),
    ("engine/a.cpp", '#define UP "../model/nodes.h"\n%:include UP', "computed"),
    ("engine/a.cpp", '#define UP "../model/nodes.h"\n/**/#/**/include UP', "computed"),
    ("engine/a.cpp", '#define UP "../model/nodes.h"\n#include /*\n*/ UP', "computed"),
    ("runtime/a.h", "#define NEXT(x) <cstdio>\n#include_next NEXT(x)", "computed"),
    ("tools/x/a.cpp", "#define UP <cstdio>\n#include UP", ""),
    ("engine/a.cpp", 'const char* s = R"(\n#include UP\n)";', ""),
    ("engine/a.cpp", "/*\n#include UP\n*/", ""),
    # lines joined where a backslash ends one
    ("engine/a.cpp", '#include \\\n"../charui/screen.h"', "include"),
    ("engine/a.cpp", '#inc\\\nlude "../charui/screen.h"', "include"),
    ("engine/a.cpp", '// \\\n#include "../charui/screen.h"', ""),
    ("engine/a.cpp", '#define UP "../model/nodes.h"\n#inc\\\nlude UP', "computed"),
    # includes a conditional holds: refused in the layers' code, whether
    # the branch is taken here or not (the fixture's build is no clang one
    # whatever its compiler: a g++ build skips what clang's takes)
    ("engine/a.cpp", '#ifdef __clang__\n#include "../charui/screen.h"\n#endif', "conditional"),
    ("engine/a.cpp", '#if CORVANE_SOMETHING\n#include "charui/screen.h"\n#endif', "conditional"),
    ("engine/a.cpp", '#ifndef CORVANE_SOMETHING\n#include "../charui/screen.h"\n#endif',
     "conditional,include"),
    ("engine/a.cpp", '#ifdef __GNUC__\n#else\n#include "../model/nodes.h"\n#endif', "conditional"),
    ("engine/a.cpp", '#if 0\n#elif defined CORVANE_SOMETHING\n#include <cstdio>\n#endif', "conditional"),
    ("engine/a.h", '#ifndef A_H\n#define A_H\n#include "../model/nodes.h"\n#endif', ""),
    ("engine/a.h", '#ifndef B_H\n#define B_H\n#ifdef __clang__\n#include "../charui/screen.h"\n'
     '#endif\n#endif', "conditional"),
    ("engine/a.h", '#ifndef C_H\n#define C_H\n#endif\n#ifdef __clang__\n#include "../model/nodes.h"\n#endif',
     "conditional"),
    ("engine/a.cpp", '%:ifdef __clang__\n/**/%:include "../model/nodes.h"\n#endif', "conditional"),
    ("tools/x/a.cpp", '#ifdef __clang__\n#include "../../program/startup.h"\n#endif', ""),
    # held in a header outside the layers that a layer's object reads
    ("tools/x/held.h", '#ifdef CORVANE_SOMETHING\n#include "../../program/startup.h"\n#endif',
     "conditional", BY_ENGINE),
    ("tools/x/held.h", '#ifdef CORVANE_SOMETHING\n#include <cstdio>\n#endif', "conditional"),
    ("tools/x/held.h", '#ifndef X_HELD_H\n#define X_HELD_H\n#include "../../model/nodes.h"\n#endif',
     "", BY_ENGINE),
    ("tools/x/held.h", '#ifdef CORVANE_SOMETHING\n#include <cstdio>\n#endif', "",
     ("tools/x/use.cpp", '#include "../../{path}"')),
    # a "guard" that is a configuration macro: another file defines it
    ("engine/a.h", '#ifndef CORVANE_NO_X\n#define CORVANE_NO_X\n#include "../charui/screen.h"\n#endif',
     "conditional", ("engine/use.cpp", '#define CORVANE_NO_X\n#include "../{path}"')),
    ("engine/a.h", '#ifndef CORVANE_NO_Y\n#define CORVANE_NO_Y\n#include "../model/nodes.h"\n#endif',
     "conditional", ("program/use.cpp", '#ifdef CORVANE_NO_Y\n#endif\n#include "../{path}"')),
    # a symbolic link in a layer (the text: where it points)
    ("engine/lnk", "-> ../charui", "link"),
]
CASE_TAG = re.compile(r"_c(\d+)\b")


def tagged(path, n):
    """path with the case number in its file name: engine/a_c7.cpp."""
    folder, name = os.path.split(path)
    stem, dot, suffix = name.partition(".")
    return os.path.join(folder, f"{stem}_c{n}{dot}{suffix}")


def write(root, path, text):
    os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
    with open(os.path.join(root, path), "w") as f:
        f.write(text + "\n")


def library_of(path):
    """The fixture library whose directory holds path."""
    return max((lib for lib in FIXTURE_LIBRARIES if path.startswith(lib[1] + "/")),
               key=lambda lib: len(lib[1]))


def make_folders(root, build):
    """The header folders, as the build makes them; their -I options by
    library."""
    folders = {}
    for name, directory, _ in FIXTURE_LIBRARIES:
        link = os.path.join(build, "include", name, directory)
        os.makedirs(os.path.dirname(link), exist_ok=True)
        os.makedirs(os.path.join(root, directory), exist_ok=True)
        os.symlink(os.path.join(root, directory), link)
        folders[name] = [os.path.join(build, "include", name)]
    folders["runtime"].append(os.path.join(build, "gen"))
    return {name: [d for lib in [name] + sees for d in folders[lib]]
            for name, _, sees in FIXTURE_LIBRARIES}


def make_fixture(root, compiler):
    """Lays out the tree and its build.ninja for compiler; returns the build
    tree."""
    build = os.path.join(root, "build")
    for header in FIXTURE_HEADERS:
        write(root, header, "")
    for header, text in FIXTURE_INCLUDERS.items():
        write(root, header, text)
    searched = make_folders(root, build)
    sources = []
    for n, case in enumerate(SELF_TEST_CASES):
        path, written = tagged(case[0], n), case[1]
        if written.startswith("-> "):
            os.symlink(written[3:], os.path.join(root, path))
            continue
        text = f"#include {written}" if written[0] in '"<' else written
        write(root, path, f"// case {n}\n{text}")
        if path.endswith(check_layers.SOURCE_SUFFIXES):
            sources.append(path)
            continue
        includer, line = case[3] if len(case) > 3 else BY_PROGRAM
        write(root, tagged(includer, n), line.format(path=path))
        sources.append(tagged(includer, n))
    # Preprocessed only: the dependency list is all the check needs of it.
    # Clang's own macro is taken away: its branches are skipped as in a g++
    # build.
    lines = ["rule cxx",
             f"  command = {shlex.quote(compiler)} -U__clang__ $flags -MD -MF $out.d -E $in -o $out",
             "  depfile = $out.d", "  deps = gcc"]
    for path in sources:
        flags = " ".join(f"-I{d}" for d in searched[library_of(path)[0]])
        lines += [f"build obj/{path}.o: cxx {os.path.join(root, path)}", f"  flags = {flags}"]
    write(build, "build.ninja", "\n".join(lines))
    return build


def outcomes(found):
    """The kinds the check found, by case; the findings of no case."""
    kinds, stray = {}, []
    for f in found:
        m = CASE_TAG.search(f.path)
        if m:
            kinds.setdefault(int(m.group(1)), set()).add(f.kind)
        else:
            stray.append(f)
    return {n: ",".join(sorted(k)) for n, k in kinds.items()}, stray


def self_test(compiler):
    started = time.monotonic()
    with tempfile.TemporaryDirectory() as root:
        root = os.path.realpath(root)
        build = make_fixture(root, compiler)
        jobs = str(min(4, os.cpu_count() or 1))
        subprocess.run(["ninja", "-C", build, "-k", "0", "-j", jobs], capture_output=True)
        got, stray = outcomes(check_layers.offences(root, build))
    failures = len(stray)
    for f in stray:
        print(f"FAIL the fixture itself: {f}")
    for n, case in enumerate(SELF_TEST_CASES):
        if got.get(n, "") != case[2]:
            print(f"FAIL {case[0]} with {case[1]!r}: found {got.get(n, '') or 'nothing'}, "
                  f"expected {case[2] or 'nothing'}")
            failures += 1
    print(f"{len(SELF_TEST_CASES) - failures} of {len(SELF_TEST_CASES)} cases pass "
          f"({time.monotonic() - started:.1f} s)")
    return 1 if failures else 0


if __name__ == "__main__":
    given = sys.argv[1:2] == ["--compiler"] and len(sys.argv) > 2
    sys.exit(self_test(sys.argv[2] if given else "c++"))
