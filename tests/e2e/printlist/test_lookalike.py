#!/usr/bin/env python3
"""Names that look alike on a terminal under UTF-8: printers whose names
differ from "lpx" only by a character that draws as nothing (zero-width
space, joiners, byte-order mark, word joiner, soft hyphen, directional
marks, a tag character, a variation selector) or that breaks the line (line
and paragraph separators). lsvntprt's printer records and the full manager's
printer list (corvane -C in tmux) write each such character out as its
bytes ("\\xe2\\x80\\x8b"), so that no two printers show the same; letters of
the locale ("Café") stand as typed."""
import os

from printlist import (REG_OPPANEL, REG_STATUS, Checker, Standin, Terminal, name_hosts, printer,
                       start)
from printers import after_connect, command

c = Checker()
name_hosts()
UTF8 = {"LANG": "C.UTF-8"}
# tmux shows the list's UTF-8 letters only to a client of a UTF-8 locale.
os.environ["LANG"] = "C.UTF-8"

# (what, the character between "lp" and "x")
HIDDEN = [
    ("zero-width space", "\u200b"), ("zero-width non-joiner", "\u200c"),
    ("zero-width joiner", "\u200d"), ("left-to-right mark", "\u200e"),
    ("right-to-left mark", "\u200f"), ("Arabic letter mark", "\u061c"),
    ("byte-order mark", "\ufeff"), ("word joiner", "\u2060"), ("soft hyphen", "\u00ad"),
    ("line separator", "\u2028"), ("paragraph separator", "\u2029"),
    ("tag letter A", "\U000e0041"), ("variation selector 16", "\ufe0f"),
]
NAMES = ["lpx", "Caf\u00e9"] + ["lp" + ch + "x" for _, ch in HIDDEN]


def wire(name):
    """The stand-in sends a text's Latin-1 bytes: a UTF-8 name as such."""
    return name.encode().decode("latin-1")


def hex_form(name):
    """As the terminal writes a name (lsvntprt's records and the full
    manager's list): bytes that may not stand as "\\xNN"."""
    out = ""
    for ch in name:
        stands = ch.isascii() or ch == "\u00e9"
        out += ch if stands else "".join("\\x%02x" % b for b in ch.encode())
    return out


FIXTURE = {"printers": [printer(f"1:10.2.0.{i + 1}:1", wire(n), 4,
                                features=REG_STATUS | REG_OPPANEL)
                        for i, n in enumerate(NAMES)]}

with Standin(FIXTURE) as server:
    # lsvntprt -a -L: "address:port:read:write:name", one per printer.
    r = command("lsvntprt", "-a", "-L", env=UTF8)
    c.equal("lsvntprt: status", r.rc, 0)
    c.equal("lsvntprt: standard error", after_connect(r, "lsvntprt"), "")
    out = r.out.encode("latin-1").decode()  # read as bytes
    names = [line.rsplit(":", 1)[-1] for line in out.splitlines()]
    for n in NAMES:
        c.check(f"lsvntprt: {n!r} as {hex_form(n)}", hex_form(n) in names, out)
    c.equal("lsvntprt: no two printers alike", len(set(names)), len(NAMES))

    # corvane -C: the list's label column.
    term = Terminal("lookalike")
    s = start(term, "list", env=UTF8, height=30)
    screen = s.wait_for("Caf\u00e9")
    labels = [line[6:27] for line in screen.split("\n")
              if len(line) > 27 and line[4:6] == ") "]
    for n in NAMES:
        want = hex_form(n)
        c.check(f"corvane -C: {n!r} as {want}", want.ljust(21)[:21] in labels, screen)
    c.equal("corvane -C: no two printers alike", len(set(labels)), len(NAMES))
    s.keys("e", "Enter")
    c.equal("corvane -C: Exit", s.status(), 0)
    term.close()

c.report()
