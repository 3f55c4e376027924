#!/usr/bin/env python3
"""Host names of a list of 10,000 printers (lsvntprt -s) from a name server
(printers.NameServer) that answers at once but loses queries: a tenth of
them at random, three tenths, every other one, or that answers three
tenths with "server failure". The queries go out at the pace the answers
show the server can go, a share lost at any rate cuts it at most once, and
a lost query is asked again: nearly every printer is named within the
list's minute at a tenth lost, most of them at the rest; a name the server
failed is asked again at the next attempt (resolv.conf's two), as the
site's resolver asks it. The draws of the loss are the same on every run;
which query each falls on is not, so the counts asked for leave room for
chance many times over. Counts of names, never times."""
from printers import Checker, NameServer, Standin, command

c = Checker()
SIZE = 10000
# Bounds a hung run; the names come within the list's minute.
RUN_BOUND = 120

# label, the stand-in's flags, the least printers named
CASES = [
    ("a tenth lost at random", ["--loss", "0.1", "--seed", "83"], 9900),
    ("three tenths lost at random", ["--loss", "0.3", "--seed", "83"], 8000),
    ("every other query lost", ["--alternate"], 8000),
    # Asked again: 91 % named, where a failure taken as the answer gives
    # 70 %; the least asked lies halfway, as a machine too busy to read
    # every answer at once costs names of the last attempts.
    ("three tenths failed", ["--servfail", "0.3", "--seed", "83"], 8000),
]


def named_rows(out):
    """The rows of lsvntprt -s, and those under a name (not an address)."""
    rows = [line for line in out.splitlines()[2:] if line.strip()]
    return rows, [r for r in rows if not r[:1].isdigit()]


with Standin({"printers": [], "tag_definitions": []}, "--generate-printers", str(SIZE),
             name="generated"):
    for label, flags, least in CASES:
        with NameServer("*=dns.example", flags=flags):
            r = command("lsvntprt", "-s", timeout=RUN_BOUND)
        rows, named = named_rows(r.out)
        c.check(label + ": ends", r.rc == 0, "status %d: %s" % (r.rc, r.err[-2000:]))
        c.equal(label + ": rows", len(rows), SIZE)
        c.check(label + ": named", len(named) >= least,
                "%d of %d named, at least %d wanted" % (len(named), SIZE, least))

c.report()
