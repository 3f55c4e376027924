#!/usr/bin/env python3
"""Host names of printer lists (lsvntprt -s) as the site's resolver gives
them from several name servers and under its own wait (printers.
NameServer): with a first name server that takes the queries and never
answers (on another address of the loopback, IPv4 or ::1) and a second
that answers, every printer of 200 and of 5,000 is named from the second;
with a first that answers "server failure" every printer is named from the
second, with one that answers "no such name" none is (that is its answer,
as it is the site's resolver's). A name is waited for resolv.conf's
time-out at each of its attempts: named where it comes after 3 s under
"timeout:2 attempts:3" and after 7 s under the defaults (5 s, two
attempts). A list of 10,000 whose names all come after 5 s under
"timeout:10" is named whole, and so (nearly) is one whose names all come
after 7 s under the defaults: after each attempt's time-out, within the
whole wait, the late answers show the server slow, not dropping, and the
pace grows with them. Counts of names, never times."""
from printers import Checker, NameServer, Standin, command

c = Checker()
SECOND = "127.0.0.53"
# Bounds a hung run; the names come within the list's minute.
RUN_BOUND = 120


def listed(label, size, first=None, first_flags=(), answer="*=dns.example", options="timeout:2"):
    """lsvntprt -s of size generated printers, with a first name server
    (listen address and flags) before the one that answers, when given;
    the printers named."""
    servers = [first, SECOND] if first else [SECOND]
    with Standin({"printers": [], "tag_definitions": []}, "--generate-printers", str(size),
                 name="generated"):
        with NameServer("*=first.example", flags=list(first_flags), listen=first,
                        servers=servers, options=options) if first else NoServer(), \
                NameServer(answer, servers=servers, options=options):
            r = command("lsvntprt", "-s", timeout=RUN_BOUND)
    rows = [line for line in r.out.splitlines()[2:] if line.strip()]
    c.check(label + ": ends", r.rc == 0, "status %d: %s" % (r.rc, r.err[-2000:]))
    c.equal(label + ": rows", len(rows), size)
    return [x for x in rows if not x[:1].isdigit()]


class NoServer:
    def __enter__(self):
        return self

    def __exit__(self, *exc):
        pass


# A first server that never answers (its stand-in knows no name) or fails.
for label, size, first, flags, named in [
        ("first silent, 200", 200, "127.0.0.54", ["--loss", "1"], 200),
        ("first silent, 5,000", 5000, "127.0.0.54", ["--loss", "1"], 5000),
        ("first silent on ::1, 5,000", 5000, "::1", ["--loss", "1"], 5000),
        ("first fails", 1000, "127.0.0.54", ["--servfail", "1"], 1000),
        ("first knows no such name", 1000, "127.0.0.54", ["--nxdomain", "1"], 0)]:
    got = listed(label, size, first, flags)
    c.equal(label + ": named", len(got), named)
    c.equal(label + ": none named by the first",
            [x for x in got if "first.example" in x[:16]], [])

# The site's wait: its time-out at each attempt.
for label, answer, options in [
        ("timeout:2 attempts:3, after 3 s", "*=dns.example@3", "timeout:2 attempts:3"),
        ("the defaults, after 7 s", "*=dns.example@7", None)]:
    c.equal(label + ": named", len(listed(label, 20, answer=answer, options=options)), 20)

# Lists of 10,000 whose names all come late: the least named.
for label, answer, options, least in [
        ("10,000 after 5 s, timeout:10", "*=dns.example@5", "timeout:10", 9900),
        ("10,000 after 7 s, the defaults", "*=dns.example@7", None, 9500)]:
    got = listed(label, 10000, answer=answer, options=options)
    c.check(label + ": named", len(got) >= least, "%d of 10000 named" % len(got))

c.report()
