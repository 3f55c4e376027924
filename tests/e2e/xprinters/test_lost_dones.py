#!/usr/bin/env python3
"""Every printer changing at once while the end of each report's exchange is
lost (the server leaves the manager's FIN of every update unanswered once,
as a server whose socket the burst overran): every row is drawn with the
change within the bound the README gives (the manager sends its FIN again
3 s after the report came whole), although nothing else comes from the
server or goes to it meanwhile."""
import collections
import signal
import time

from xprinters import BIN, Checker, XServer, rows_traced, spine, start_server, wait_for

N = 200
# The README's 3 s, with room for a loaded two-core machine; well under the
# 30 s after which the manager's probe of the server would send a request
# (and with it look at its tables) anyway.
BOUND = 15
UNSOLICITED, FIN = 0x20, 0x02

c = Checker()
server = start_server({"printers": [], "print_servers": [], "tag_definitions": []},
                      "--generate-printers", str(N), "--stream", "--update-on-signal",
                      "--withhold-update-done", "1")


def timer_off():
    """Whether the manager's timer of the server's exchanges is off
    (nothing under way): the last of its traces says so."""
    last = app.out.rfind(":Time out ")
    return last >= 0 and app.out.startswith(":Time out turned off", last)


def latest():
    """{printer number: its latest row}."""
    return {number: line for _, number, _, line in rows_traced(app)}


def every_row(ready):
    """Whether every printer's latest row shows it ready (or, False, no
    longer ready: its second status, a feed failure or what its model
    class calls it)."""
    def check():
        last = latest()
        return len(last) == N and all(("Ready" in line) == ready for line in last.values())
    return check


def short_of(ready):
    """The rows that are not as every_row wants them yet (a few), and how
    many."""
    last = latest()
    missing = [(n, line) for n, line in last.items() if ("Ready" in line) != ready]
    return len(last), len(missing), missing[:3]


with XServer() as x:
    spine.install_main_menu()
    # "-debug:17": the rows made and updated and the traces of the timer,
    # without the protocol's dumps.
    app = x.start([f"{BIN}/corvane", "-S", "127.0.0.1", "-debug:17"])
    x.wait_window(name="Corvane", instance="shellWindow", app=app, timeout=60)
    c.check("every printer's first report drawn", wait_for(every_row(True), timeout=120),
            short_of(True))
    # The updates come while nothing else is under way: only what they
    # arm can set the timer again.
    c.check("the manager's timer off", wait_for(timer_off, timeout=60), app.out[-300:])

    server.proc.send_signal(signal.SIGUSR1)
    step = server.proc.stdout.readline().decode()
    start = time.monotonic()
    c.check("the stand-in sent the updates", step.startswith("corvaned: step 1"), step)
    drawn = wait_for(every_row(False), timeout=BOUND)
    took = time.monotonic() - start
    c.check("every row drawn with the change", drawn, short_of(False))
    c.check("within %d s" % BOUND, took <= BOUND, "%.1f s" % took)
    app.stop()

# The loss was real: every update's FIN came twice or more.
datagrams = server.datagrams()
updates = {d["srv"] for d in datagrams if d.get("flags", 0) == UNSOLICITED | 1}
fins = collections.Counter(d["srv"] for d in datagrams if d.get("flags") == FIN)
c.equal("updates acknowledged", len(updates), N)
c.check("each update's FIN sent again", all(fins[srv] >= 2 for srv in updates),
        sorted(fins[srv] for srv in updates)[:5])
server.stop()
c.report()
