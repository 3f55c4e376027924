#!/usr/bin/env python3
"""Lists longer than the request numbers and the count field: lsvntprt -s
of 25,000 printers, whose requests (an entry, a status registration and
its end per printer) go round the 16-bit request numbers, ends with every
row and status 0, and so does one of 5,000 under a hostile status stream
with stray replies; the printer list of 70,000 printers (more than its count
field holds, in more fragments than a request may have) loads whole; and
a server that never answers the end of a status registration leaves the
list's wait ended, with one message, long before those requests' own
time-out."""
import os
import subprocess
import time

from clientlib import Checker, Standin, driver, json_lines

c = Checker()
LSVNTPRT = "/usr/corvane/bin/lsvntprt"
NO_PRINTERS = "/tmp/no-printers.json"
TIMED_OUT = "The command has timed out."
with open(NO_PRINTERS, "w") as f:
    f.write('{"printers": [], "tag_definitions": []}')


def address(i):
    """The stand-in's i-th generated printer's address."""
    return "10.%d.%d.%d" % (i // 65536 % 256, i // 256 % 256, i % 256)


def listing(timeout, scale=None):
    """lsvntprt -s against the stand-in: (status, rows, standard error,
    seconds), the status None when it had not ended within timeout."""
    env = dict(os.environ, LANG="C", ASAN_OPTIONS="detect_leaks=0")
    for name in ("LC_ALL", "LC_MESSAGES", "DISPLAY", "QV_CLIENT_TIME_SCALE"):
        env.pop(name, None)
    if scale:
        env["QV_CLIENT_TIME_SCALE"] = str(scale)
    start = time.monotonic()
    p = subprocess.Popen([LSVNTPRT, "-S", "127.0.0.1", "-s"], stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, env=env, text=True, errors="replace")
    try:
        out, err = p.communicate(timeout=timeout)
        status = p.returncode
    except subprocess.TimeoutExpired:
        p.kill()
        out, err = p.communicate()
        status = None
    rows = [line.split() for line in out.splitlines()[2:] if line.strip()]
    return status, rows, err, time.monotonic() - start


# 25,000 printers: every row, each printer once and with its report.
PRINTERS = 25000
with Standin("--fixture", NO_PRINTERS, "--generate-printers", str(PRINTERS), log=None) as s:
    status, rows, err, took = listing(timeout=300)
    what = "list of %d printers (%.0f s)" % (PRINTERS, took)
    c.equal(what + ": ends with status 0", status, 0)
    c.equal(what + ": every row", len(rows), PRINTERS)
    c.check(what + ": each printer once", sorted(r[0] for r in rows) ==
            sorted(address(i) for i in range(PRINTERS)), rows[:3])
    offline = [r for r in rows if r[2:] != ["Ready"]]
    c.check(what + ": each with its report", not offline, offline[:5])
    c.check(what + ": no time-out", TIMED_OUT not in err, err[-500:])
    c.check(what + ": the stand-in runs", s.ended() is None, s.ended())

# Under a hostile stream (every registered printer's status changing every
# 0.2 s, each request answered three times, two of them stray replies under
# fresh server numbers) a list ends as it does without one.
HOSTILE = 5000
with Standin("--fixture", NO_PRINTERS, "--generate-printers", str(HOSTILE), "--stream",
             "--update-interval", "0.2", "--replies", "3", log=None) as s:
    status, rows, err, took = listing(timeout=300)
    what = "list of %d printers under a hostile stream (%.0f s)" % (HOSTILE, took)
    c.equal(what + ": ends with status 0", status, 0)
    c.equal(what + ": every row", len(rows), HOSTILE)
    c.check(what + ": each printer once", sorted(r[0] for r in rows) ==
            sorted(address(i) for i in range(HOSTILE)), rows[:3])
    offline = [r for r in rows if r[2:] == ["offline"]]
    c.check(what + ": each with its report", not offline, offline[:5])
    c.check(what + ": no time-out", TIMED_OUT not in err, err[-500:])

# 70,000 printers in the server's list: the count field holds 70,000's
# low 16 bits, the reply about 285 fragments.
LONG = 70000
with Standin("--fixture", NO_PRINTERS, "--generate-printers", str(LONG)):
    r = driver("list", timeout=120)
    c.result("list of %d printers: status" % LONG, r, rc=0)
    got = [x.split()[1] for x in r.out.splitlines() if x.startswith("  printer ")]
    c.check("list of %d printers: count" % LONG, "list: count=%d\n" % LONG in r.out, r.out[:200])
    c.check("list of %d printers: each in order" % LONG,
            got == ["1:%s:1" % address(i) for i in range(LONG)], got[:3] + got[-3:])

# The server never answers the end of a status registration: the list
# sends a request window of them, waits the status wait for an answer,
# sends no more and says once that the command timed out; at 10 times
# speed, well before those requests' own time-out (18 s).
SHORT, SCALE = 100, 10
with Standin("--fixture", NO_PRINTERS, "--generate-printers", str(SHORT), "--no-reply-for",
             "3/6") as s:
    status, rows, err, took = listing(timeout=60, scale=SCALE)
    what = "unregistrations unanswered (%.1f s)" % took
    c.equal(what + ": ends with status 0", status, 0)
    c.equal(what + ": every row", len(rows), SHORT)
    c.equal(what + ": the time-out said once", err.count(TIMED_OUT), 1)
    c.check(what + ": before the requests' own time-out", took < 180 / SCALE, took)
    requests = {}
    for d in json_lines(s.log):
        if d.get("flags", 0) & 0x43 == 0 and "command" in d:
            requests.setdefault((d["command"], d["sub"]), set()).add(d["cli"])
    c.equal(what + ": every printer registered", len(requests.get((3, 5), ())), SHORT)
    ended = len(requests.get((3, 6), ()))
    c.check(what + ": no more than a window of ends sent", 1 <= ended <= 32, ended)
c.report()
