#!/usr/bin/env python3
"""The installed description files: every .def source of data/pixmap is
installed as it stands, and the command forms start without a message about
description files and without reading the status tables, which are read
when status is first needed (that every entry is read then is checked by
the unit tests of tests/unit/descfiles)."""
import os
import sys

sys.path.insert(0, os.path.join(os.environ.get("CORVANE_SRC", ""), "tests/lib"))
from e2e import BIN, ETC, SRC, Checker, run  # noqa: E402

ENV = {"LANG": "C", "LC_MESSAGES": None, "LC_ALL": None, "DISPLAY": None,
       "ASAN_OPTIONS": "detect_leaks=0"}
PIXMAP = os.path.join(ETC, "pixmap")
SOURCES = os.path.join(SRC, "data/pixmap")
# Texts of the description-file messages (unreadable, too big, corrupt,
# corrupt printer types, unknown printer type).
FILE_MESSAGES = (".def File", ".def file", "Printer Types file", "Printer type ")

c = Checker()


def read(path):
    with open(path, "rb") as f:
        return f.read()


# ---- installed as they stand ------------------------------------------------------
sources = []
for folder, _, names in os.walk(SOURCES):
    sources += [os.path.relpath(os.path.join(folder, n), SOURCES) for n in names if n.endswith(".def")]
c.check("sources found", len(sources) >= 6, sources)
for rel in sorted(sources):
    installed = os.path.join(PIXMAP, rel)
    c.check(f"{rel} installed", os.path.isfile(installed) and read(installed) == read(os.path.join(SOURCES, rel)))
    if os.path.isfile(installed):
        c.equal(f"{rel} mode", os.stat(installed).st_mode & 0o777, 0o644)
for d in ("laser", "dotmatrix", "plotter", "generic"):
    c.check(f"type directory {d}", os.path.isdir(os.path.join(PIXMAP, d)))

# ---- start-up is quiet and leaves the status tables unread -------------------------
for args in (["-NS", "-c", "-d", "nodevice"], ["-NS", "-c"]):
    r = run([f"{BIN}/lsvntdev"] + args, env=ENV)
    c.check(f"lsvntdev {' '.join(args)}: no description-file message",
            not any(m in r.err for m in FILE_MESSAGES), r)
r = run([f"{BIN}/lsvntdev", "-NS", "-c", "-d", "nodevice"], env=ENV)
c.result("lsvntdev of a missing device", r, rc=255, err="ERROR: Invalid device selection.\n")

# With -nocache, reading a status table tells how many entries it holds:
# start-up reads none of them.
r = run([f"{BIN}/lsvntdev", "-nocache", "-NS", "-c", "-d", "nodevice"], env=ENV)
c.equal("no status table read at start-up",
        [l for l in r.out.splitlines() if l.startswith("Last status item")], [])

c.report()
