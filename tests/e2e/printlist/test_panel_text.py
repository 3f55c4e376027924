#!/usr/bin/env python3
"""The operator panel page (corvane -C in tmux) shows the print server's
panel text (its code page, in ISO 8859-1 as the X window draws it) in the
user's locale:
under C.UTF-8 and ISO 8859-1 the letters ("Türe öffnen", "ø"), under KOI8-R
(no ü, ö or ø) and C the replacement mark; a control byte in the text shows
as the replacement mark, never as a blank. The 8-bit locales are made with
localedef and shown in tmux through luit; the page's host name header is
the name as every message shows it."""
import os

from printlist import ALL_PANEL, Checker, Standin, Terminal, name_hosts, printer, start
from cells import make_latin1_locale, make_locale

c = Checker()
name_hosts()
# tmux shows the program's UTF-8 (or luit's) to a client of a UTF-8 locale.
os.environ["LANG"] = "C.UTF-8"
LATIN1 = make_latin1_locale()
KOI8 = make_locale("ru_RU", "KOI8-R")

# Two screen lines of 16 cells in the print server's code page (ü 0x81, ö
# 0x94, ø 0x9B), and an escape between two words.
LINES = ["T\x81re \x94ffnen     ", "PAPER\x1bJAM  \x9b    "]
PANEL = {"format": 0, "rows": 2, "cols": 16, "text": "".join(LINES),
         "attributes": "01" * 35}
FIXTURE = {"printers": [printer("1:10.2.0.2:1", "beta", 4, features=ALL_PANEL, model=8,
                                panel=PANEL, panels=[PANEL])]}
UTF8_MARK = "\ufffd"
# locale: (environment, luit's encoding, the two lines as the page shows them)
CASES = [
    ("C.UTF-8", {"LANG": "C.UTF-8"}, None,
     ["Türe öffnen     ", "PAPER" + UTF8_MARK + "JAM  ø    "]),
    ("ISO 8859-1", {"LANG": "C", "LC_CTYPE": LATIN1}, "ISO-8859-1",
     ["Türe öffnen     ", "PAPER?JAM  ø    "]),
    ("KOI8-R", {"LANG": "C", "LC_CTYPE": KOI8}, "KOI8-R",
     ["T?re ?ffnen     ", "PAPER?JAM  ?    "]),
    ("C", {"LANG": "C"}, None, ["T?re ?ffnen     ", "PAPER?JAM  ?    "]),
]

with Standin(FIXTURE):
    term = Terminal("panel-text")
    for what, env, luit, want in CASES:
        program = "/usr/corvane/bin/corvane -S 127.0.0.1 -C"
        if luit:
            program = f"luit -encoding {luit} -- {program}"
        s = start(term, what.replace(" ", "-").replace(".", "-"), command=program, env=env)
        s.wait_for("beta", seconds=60)
        s.line("1")
        screen = s.wait_until(lambda x: "JAM" in x, seconds=60)
        for i, line in enumerate(want):
            c.check(f"{what}: screen line {i + 1} {line!r}", f"|{line}|" in screen, screen)
        c.check(f"{what}: no blank for the escape", "PAPER JAM" not in screen, screen)
        c.check(f"{what}: host name in the header", "[ beta.lab ]" in screen, screen)
        s.line("c")
        s.wait_for("beta", seconds=30)
        s.keys("e", "Enter")
        c.equal(f"{what}: Exit", s.status(), 0)
    term.close()

c.report()
