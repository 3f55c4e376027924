#!/usr/bin/env python3
"""The notices of the full manager on a character terminal never stop the
user, against the server stand-in with 200 printers, every 13th on a print
server that needs new firmware: the list comes without a key pressed (no
page that waits for one before it), the newest warnings stand in the
message area above the keys, and the warnings of printers whose entries
the stand-in holds back come after the list is drawn, while the user types
a printer's number: the digits typed before and after them make the number,
which opens that printer's panel."""
import re
import signal

from printlist import (PANEL, REG_OPPANEL, REG_STATUS, Checker, Standin, Terminal, printer,
                       start, wait_request)

ADAPTER_NEEDS_FLASHING = 0x400
COUNT = 200
# Printers whose entry comes late (the first SIGUSR1 lets them go): the
# warned ones from this position on.
HELD_FROM = 100
# The printer whose number is typed while the late warnings come: p017,
# number 18 (printers are numbered in the server's order from 1).
SELECTED = 17
WARNING = re.compile(r"^ERROR: Adapter (p\d{3}) firmware needs updating\.$")


def warned(i):
    return i % 13 == 10


def fixture():
    out = []
    for i in range(COUNT):
        features = REG_STATUS
        more = {}
        if warned(i):
            features |= ADAPTER_NEEDS_FLASHING
            if i >= HELD_FROM:
                more["hold"] = ["1/2"]
        if i == SELECTED:
            features |= REG_OPPANEL
            more.update(panel=PANEL, panels=[])
        out.append(printer("1:10.3.%d.%d:1" % (i // 256, i % 256), "p%03d" % i, 4,
                           features=features, statuses=[{"kind": 1, "code": 0}], **more))
    return {"printers": out}


def area(screen):
    """The names in the warnings of the message area: the lines between the
    last printer line and the paging line above the keys."""
    lines = [x.rstrip() for x in screen.split("\n")]
    bottom = next((i for i, x in enumerate(lines) if x.startswith("---")
                   and i > 4), len(lines))
    names = []
    for x in lines[max(bottom - 3, 0):bottom]:
        m = WARNING.match(x)
        if m:
            names.append(m.group(1))
    return names


def prompt(screen):
    return next((x.rstrip() for x in screen.split("\n") if x.startswith("Choice:")), None)


c = Checker()
term = Terminal("printlist-messages")
early = ["p%03d" % i for i in range(HELD_FROM) if warned(i)]
late = ["p%03d" % i for i in range(HELD_FROM, COUNT) if warned(i)]

with Standin(fixture(), "--update-interval", "600") as server:
    # No key is sent until the list is up: a page that waited for one would
    # keep the list away.
    s = start(term, "load")
    screen = s.wait_until(lambda x: "p000" in x and len(area(x)) == 3, seconds=60)
    c.check("the list without a key pressed, no page before it",
            "p000" in screen and "Press Return" not in screen, screen)
    c.equal("the newest warnings of the load above the keys", area(screen), early[-3:])
    lines = screen.split("\n")
    c.check("the area takes the list's last lines", lines[15].startswith("  ") and
            WARNING.match(lines[16].rstrip()) and lines[19].startswith("-" * 10), screen)

    # A number typed while the late warnings come: its first digit, the
    # warnings drawn (the entry is kept with the page), then the rest.
    mark = len(server.requests())
    s.type("1")
    s.wait_for("Choice: 1")
    server.proc.send_signal(signal.SIGUSR1)
    screen = s.wait_until(lambda x: area(x) == late[-3:], seconds=60)
    c.equal("the late warnings in the area", area(screen), late[-3:])
    c.equal("the digit typed before them kept", prompt(screen), "Choice: 1")
    s.line("8")
    screen = s.wait_for("[6] Cancel Job", seconds=30)
    c.check("the number typed opens that printer's panel", "[ 10.3.0.17 ]" in screen, screen)
    got = wait_request(server, mark, (2, 4))
    c.check("its panel registered", got and bytes([10, 3, 0, SELECTED]) in got[0][2], repr(got))
    c.check("no page over the panel", "Press Return" not in s.screen(), s.screen())
    s.line("c")
    screen = s.wait_for("p000", gone="[6] Cancel Job")
    c.equal("back on the list, the area kept", area(screen), late[-3:])
    s.line("e")
    c.equal("exit status", s.status(seconds=60), 0)

term.close()
c.report()
