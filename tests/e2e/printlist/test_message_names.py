#!/usr/bin/env python3
"""Printer names inside messages on terminals, per locale (C.UTF-8, C, ISO
8859-1 and KOI8-R, the last two made with localedef and shown in tmux
through luit): the firmware warning of every printer whose print server
needs new firmware carries the name as the lists write it, on lsvntprt's
standard error and in the corvane -C message area. A name with a line feed
writes no line of its own, a name typed as the written-out form shows
apart from the one holding the byte, and blanks that are none show apart
from blanks. Without a catalog for the user's language corvane -C starts
without a stop."""
import os

from printlist import Checker, Standin, Terminal, start
from printers import after_connect, command
from message_names import (CHARSETS, FAKE, KOI8, LATIN1, UTF8, fixture, make_locale, rows_of,
                           warning_line)

c = Checker()
# tmux shows the program's UTF-8 (or luit's) to a client of a UTF-8 locale.
os.environ["LANG"] = "C.UTF-8"
make_locale(LATIN1)
make_locale(KOI8)
LUIT = {LATIN1: "ISO-8859-1", KOI8: "KOI8-R"}
# The message area shows the newest three lines: the runs of corvane -C
# hold three printers each.
AREA = 3


def env_of(locale):
    return {"LANG": "C", "LC_CTYPE": locale}


def warnings_on(lines):
    return sorted(line for line in lines if line.startswith(b"ERROR: Adapter "))


def check_stderr(locale, rows):
    r = command("lsvntprt", "-a", "-L", env=env_of(locale))
    c.equal(f"{locale} lsvntprt: status", r.rc, 0)
    lines = after_connect(r, "lsvntprt").encode("latin-1").split(b"\n")
    c.equal(f"{locale} lsvntprt: one warning line per printer, the names as shown",
            warnings_on(lines), sorted(warning_line(row.shown[locale]) for row in rows))
    c.equal(f"{locale} lsvntprt: no other line", [x for x in lines if x and
                                                  not x.startswith(b"ERROR: Adapter ")], [])


def area_lines(screen):
    return [line.rstrip() for line in screen.split("\n")]


def check_area(locale, rows, part):
    charset = CHARSETS[locale]
    want = sorted(warning_line(row.shown[locale]).decode(charset) for row in rows)
    program = "/usr/corvane/bin/corvane -S 127.0.0.1 -C"
    if locale in LUIT:
        program = f"luit -encoding {LUIT[locale]} -- {program}"
    term = Terminal("message-names")
    s = start(term, f"part{part}", command=program, env=env_of(locale), width=140,
              height=30)
    screen = s.wait_until(lambda x: len([y for y in area_lines(x)
                                         if y.startswith("ERROR: Adapter ")]) == len(rows),
                          seconds=60)
    lines = area_lines(screen)
    c.equal(f"{locale} corvane -C: the message area, the names as shown",
            sorted(y for y in lines if y.startswith("ERROR: Adapter ")), want)
    c.check(f"{locale} corvane -C: no line of a name's own",
            not any(y.startswith(FAKE.decode()) for y in lines), screen)
    s.keys("e", "Enter")
    c.equal(f"{locale} corvane -C: Exit", s.status(), 0)
    term.close()


for block, locale in enumerate((UTF8, "C", LATIN1, KOI8), start=5):
    rows = rows_of(locale)
    with Standin(fixture(rows, block)):
        check_stderr(locale, rows)
    for part, start_at in enumerate(range(0, len(rows), AREA)):
        chunk = rows[start_at:start_at + AREA]
        with Standin(fixture(chunk, block)):
            check_area(locale, chunk, part)

# A language without a catalog: the warning on standard error, then the
# list without "-- Press Any Key To Continue --" (start waits for the
# prompt of the list).
with Standin(fixture(rows_of("C")[:1], 9)):
    term = Terminal("no-catalog")
    s = start(term, "de", env={"LANG": "de"})
    screen = s.wait_for("ERROR: Adapter x1", seconds=30)
    c.check("no catalog: no stop before the list", "Press Any Key" not in screen and
            "ERROR: Adapter x1" in screen, screen)
    s.keys("e", "Enter")
    c.equal("no catalog: Exit", s.status(), 0)
    term.close()

c.report()
