#!/usr/bin/env python3
"""Host names of a printer list (lsvntprt -s) from a name server whose
socket a burst overruns (printers.NameServer on resolverd.py --buffer
--rate): its receive buffer holds a few queries and it reads them at a
fixed rate, so that the kernel drops what comes faster. The first
window overruns it; the pace after that follows the rate the answers
came at and keeps near the server's: every printer is named. A pace that
took the first window's overrun for what the link loses at any rate went
on asking several times faster than the server reads and gave up about a
tenth of the names. Counts of names, never times."""
from printers import Checker, NameServer, Standin, command

c = Checker()
# Bounds a hung run; the names come within the list's minute.
RUN_BOUND = 120

# label, printers, the stand-in's flags
CASES = [
    ("200 queries a second, a buffer of a few", 1000, ["--rate", "200", "--buffer", "4096"]),
    ("500 queries a second, a buffer of a few", 2000, ["--rate", "500", "--buffer", "4096"]),
]


def named_rows(out):
    """The rows of lsvntprt -s, and those under a name (not an address)."""
    rows = [line for line in out.splitlines()[2:] if line.strip()]
    return rows, [r for r in rows if not r[:1].isdigit()]


for label, size, flags in CASES:
    with Standin({"printers": [], "tag_definitions": []}, "--generate-printers", str(size),
                 name="generated"):
        with NameServer("*=dns.example", flags=flags):
            r = command("lsvntprt", "-s", timeout=RUN_BOUND)
    rows, named = named_rows(r.out)
    c.check(label + ": ends", r.rc == 0, "status %d: %s" % (r.rc, r.err[-2000:]))
    c.equal(label + ": rows", len(rows), size)
    c.equal(label + ": every printer named", len(named), size)

c.report()
