#!/usr/bin/env python3
"""The full manager on a character terminal when its server goes away,
against the stand-in. With the protocol's clock sped up: the stand-in
stopped (as a host that went down: nothing refuses), the line under the
title says that the statuses are not current within the probe's interval
and its wait for an answer, and goes once the stand-in goes on; the
stand-in killed, the line comes back; a panel opened again meanwhile shows
"Please Wait...", not the last visit's report, on a page drawn whole; the
stand-in started again with other statuses, the line goes, the status and
the open panel are registered anew and the panel and the list follow the
new reports. A stand-in that answers the probe late while its reports
flow is not taken for silent. With the settings a user gets, the server
is asked every 30 s, as the X manager asks it."""
import signal
import time

from printlist import (ALL_PANEL, REG_STATUS, Checker, Standin, Terminal, name_hosts, printer,
                       start)
from e2e import wait_until

# Protocol time of the client library: probes every 30 s, each waiting 30 s
# for its answer, requests given up after 180 s; a server that goes silent
# is to be noticed within 75 s. The tests' clock runs 10 times faster.
PROBE, TIMEOUT, NOTICED, SCALE = 30, 180, 75, 10
NOTICE = "No answer from the Corvane server: statuses are not current"
# How long a panel opened while the server is away is watched for a message
# (none may come): a request's whole time-out.
QUIET = TIMEOUT / SCALE
W = 79
READY, SHORT_PAPER = {"kind": 1, "code": 0}, {"kind": 1, "code": 15}


def panel(text):
    return {"format": 0, "rows": 2, "cols": 16, "text": text, "attributes": "01" * 35}


def fixture(beta_status, beta_panel):
    return {"printers": [
        printer("1:10.2.0.1:1", "alpha", 4, features=REG_STATUS, statuses=[READY]),
        printer("1:10.2.0.2:1", "beta", 4, features=ALL_PANEL, model=8, statuses=[beta_status],
                panel=panel(beta_panel), panels=[]),
    ]}


def header_whole(screen, title):
    """The page begins with its header: the about lines, the title line,
    the line under it."""
    lines = screen.split("\n")
    return (lines[0].strip() == "Corvane Printer Manager" and
            any(x.startswith("-") and title in x for x in lines[2:4]))


def notice_shown(screen):
    lines = screen.split("\n")
    return any(x.strip() == NOTICE for x in lines[3:5])


c = Checker()
name_hosts()
term = Terminal("printlist-server")

# ---- the protocol's clock sped up: killed, then started again ----
server = Standin(fixture(READY, "PAPER JAM       OPEN DOOR A     "))
s = start(term, "fast", env={"QV_CLIENT_TIME_SCALE": str(SCALE)})
screen = s.wait_for("beta")
c.check("live: no notice", not notice_shown(screen), screen)
s.line("2")
s.wait_for("PAPER JAM")
s.line("c")
s.wait_for("beta", gone="PAPER JAM")

# Stopped: no answer, and nothing refuses.
server.proc.send_signal(signal.SIGSTOP)
stopped = time.monotonic()
screen = s.wait_until(notice_shown, seconds=(PROBE + TIMEOUT) / SCALE + 20)
c.check("stopped: the notice under the title", notice_shown(screen), screen)
c.check("stopped: within the probe's interval and its wait",
        time.monotonic() - stopped < NOTICED / SCALE + 3, time.monotonic() - stopped)
server.proc.send_signal(signal.SIGCONT)
screen = s.wait_until(lambda x: not notice_shown(x) and "2) beta" in x,
                      seconds=(PROBE + TIMEOUT) / SCALE + 20)
c.check("going on: the notice gone", not notice_shown(screen) and "2) beta" in screen, screen)

server.proc.kill()
server.proc.wait()
killed = time.monotonic()
screen = s.wait_until(notice_shown, seconds=(PROBE + TIMEOUT) / SCALE + 20)
c.check("killed: the notice under the title", notice_shown(screen), screen)
c.check("killed: within the protocol's time-out",
        time.monotonic() - killed < (PROBE + TIMEOUT) / SCALE + 5, time.monotonic() - killed)
c.check("killed: the list page whole", header_whole(screen, "") and
        "2) beta" in screen and "Numbered item" in screen, screen)

# The panel again while the server is away: this visit has no report yet.
s.line("2")
screen = s.wait_for("Please Wait...", seconds=60)
c.check("away: Please Wait..., not the last report", "|Please Wait...  |" in screen and
        "PAPER JAM" not in screen, screen)
c.check("away: the panel page whole with its title", header_whole(screen, "[ beta.lab ]"),
        screen)
c.check("away: the notice on the panel page", notice_shown(screen), screen)
messages = wait_until(lambda: "Press Return" in s.screen() or "timed out" in s.screen(),
                      timeout=QUIET)
c.check("away: no message", not messages, s.screen())

# Started again: beta is short of paper, its panel ready.
again = Standin(fixture(SHORT_PAPER, "READY           TRAY 1 LETTER   "), name="again")
screen = s.wait_until(lambda x: "READY" in x and not notice_shown(x),
                      seconds=(PROBE + TIMEOUT) / SCALE + 20)
c.check("back: this visit's first report", "|READY           |" in screen, screen)
c.check("back: the notice gone, the page whole", not notice_shown(screen) and
        header_whole(screen, "[ beta.lab ]"), screen)
pairs = again.pairs()
c.equal("back: status registered again for both printers", pairs.count((3, 5)), 2)
c.equal("back: the open panel registered again", pairs.count((2, 4)), 1)
s.line("c")
screen = s.wait_for("Short paper", gone="READY")
c.check("back: the list follows the new report", "E  2) beta" in screen, screen)
c.check("back: no notice on the list", not notice_shown(screen), screen)
s.line("e")
c.equal("exit status", s.status(seconds=60), 0)
again.stop()

# ---- a server that answers the probe late, its reports flowing ----
# Each probe is answered 5 s late (50 s of the client's clock, more than a
# probe waits), but the stand-in's reports come every second: the server is
# there, and no notice may come while three probes go out (one goes out
# only once the one before was answered).
LATE = 5
slow = Standin(fixture(READY, "READY"), "--stream", "--delay-for", f"6/4:{LATE}", name="slow")
s = start(term, "slow", env={"QV_CLIENT_TIME_SCALE": str(SCALE)})
s.wait_for("beta")
noticed = []


def three_probes():
    if notice_shown(s.screen()):
        noticed.append(s.screen())
    return slow.pairs().count((6, 4)) >= 3


c.check("slow: three probes", wait_until(three_probes, timeout=3 * (PROBE / SCALE + LATE) + 30,
                                         step=0.05), slow.pairs().count((6, 4)))
c.equal("slow: no notice while the reports flow", noticed[:1], [])
s.line("e")
c.equal("slow: exit status", s.status(seconds=60), 0)
slow.stop()

# ---- the settings a user gets: the server asked every 30 s ----
user = Standin(fixture(READY, "READY"), name="user")
s = start(term, "user", env={"QV_CLIENT_TIME_SCALE": None})
s.wait_for("beta")


def probes():
    """The stand-in's clock at the client's registration and at each probe
    (Get printers and adapters) after it."""
    got = [(d["t"], d["command"], d["sub"]) for d in user.datagrams()
           if "command" in d and not d["flags"] & 0xC3]
    registered = next((t for t, command, sub in got if (command, sub) == (6, 1)), None)
    return registered, [t for t, command, sub in got if (command, sub) == (6, 4)
                        and registered is not None and t > registered]


registered, asked = wait_until(lambda: probes()[1] and probes(), timeout=PROBE + 30) or probes()
c.check("user: the server asked", asked, user.datagrams()[-5:])
if asked:
    c.check("user: the first probe 30 s after the start",
            PROBE <= asked[0] - registered < PROBE + 30, asked[0] - registered)
s.line("e")
c.equal("user: exit status", s.status(seconds=60), 0)
user.stop()

term.close()
c.report()
