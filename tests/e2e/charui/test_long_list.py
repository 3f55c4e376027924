#!/usr/bin/env python3
"""The full manager's character printer list with more printers than the
status registrations the program may keep (40,000 printers, 32,768
sessions): once the watched printers have reported, the first page shows
them with their status; a printer past the sessions has no status to show,
so it is neither marked in error nor "Down" and never stands before the
watched ones."""
import os
import sys

sys.path.insert(0, os.path.join(os.environ["CORVANE_SRC"], "tests/e2e/printlist"))
from printlist import Checker, Standin, Terminal, start  # noqa: E402

PRINTERS = 40000
MODEL = "generated"  # the model of every printer of the stand-in's list

c = Checker()
term = Terminal("charui-long-list")


def page(screen):
    """The printer lines of the page (the message area below them holds the
    server's messages)."""
    return [line for line in screen.split("\n") if f" {MODEL} " in line]


def settled(screen):
    """Whether the first page shows printers and none awaits its first
    report (those stand first)."""
    lines = page(screen)
    return len(lines) >= 5 and all("Retrieving" not in line for line in lines)


with Standin({"printers": []}, "--generate-printers", str(PRINTERS),
             "--update-interval", "3600"):
    # The protocol's own waits, not the tests' shortened ones: a list this
    # long takes a sanitized build on a busy machine more than a shortened
    # wait for the printers' entries.
    s = start(term, "long", env={"QV_CLIENT_TIME_SCALE": None})
    screen = s.wait_until(settled, seconds=300)
    lines = page(screen)
    c.check("the first page drawn once the watched printers reported", settled(screen), screen)
    c.equal("no line marked in error", [line for line in lines if line[:1] == "E"], [])
    c.equal("none Down", [line for line in lines if "Down" in line], [])
    c.equal("each shows its status", [line for line in lines if not line.rstrip().endswith(
        "Ready")], [])
    s.line("e")
    c.equal("exit", s.status(seconds=60), 0)
term.close()
c.report()
