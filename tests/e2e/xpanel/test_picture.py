#!/usr/bin/env python3
"""The operator-panel window with the settings a user gets by default: the
board on the type's panel picture "oppanel_GUI", screens, lights and keys at
the picture places of oppanel.def, a key click on the picture reaching the
stand-in, and the window's icon: "fpicon" for a printer without error,
"fperror" for one in error; with "-nocache" too."""
import time

from xpanel import Checker, Probe, XServer, release_report, requests, start_standin

c = Checker()
# The reports come when the test lets them: lz1's first only, each time.
server, log = start_standin()

with XServer() as x:
    probe = Probe(x)
    c.equal("open", probe("open lz1"), ["open lz1-1"])
    win = x.wait_window(name="lz1-1", app=probe.app)
    board = probe.answer("board lz1").split()
    c.equal("panel picture", board[0], "picture")
    c.equal("window holds the picture", x.geometry(win)[2:], (int(board[1]), int(board[2])))
    # Places from data/pixmap/laser/oppanel.def: the screen at (24, 20),
    # the Ready light at (230, 22) sized 12 x 12, the Menu key at (90, 80)
    # sized 48 x 24.
    c.equal("screen place", probe.answer("where lz1 screen 0").split()[:2], ["24", "20"])
    c.equal("light place", probe.answer("where lz1 led 0").split(), ["230", "22", "12", "12"])
    c.equal("key place", probe.answer("where lz1 key 1").split(), ["90", "80", "48", "24"])
    c.check("Please Wait... first", probe.answer("screen lz1 0").startswith("Please Wait..."))
    release_report(server, log, 1)
    got = probe.wait_answer("screen lz1 0", lambda s: s.startswith("READY"))
    c.equal("first report", got, "READY           |Tray 1 Letter   ")
    c.check("Ready lit", probe.answer("led lz1 0").startswith("set=1"))
    c.equal("icon without error", probe.answer("icon lz1"), "fpicon")
    x.screenshot(win, "picture-ready")
    icon = x.icon_window(win)
    c.check("icon window", icon is not None)
    if icon:
        x.show_icon(icon, "picture-icon", owner=win)

    x.click(win, 90 + 24, 80 + 12)
    end = time.monotonic() + 60
    while not requests(log, 2, 6) and time.monotonic() < end:
        time.sleep(0.1)
    c.equal("key click: Press button with key 2", [p[-4:] for p in requests(log, 2, 6)],
            ["0002"])

    # A printer in error: the error icon.
    c.equal("open in error", probe("open lzerr"), ["open lzerr-1"])
    err = x.wait_window(name="lzerr-1", app=probe.app)
    c.equal("icon in error", probe.answer("icon lzerr"), "fperror")
    probe.wait_answer("screen lzerr 0", lambda s: s.startswith("PAPER JAM"))
    x.screenshot(err, "picture-error")
    icon = x.icon_window(err)
    if icon:
        x.show_icon(icon, "picture-error-icon", owner=err)
    probe.app.stop()

    # With "-nocache" every use reads oppanel.def again: the board still
    # follows the reports.
    probe = Probe(x, "-nocache")
    probe("open lz1")
    x.wait_window(name="lz1-1", app=probe.app)
    release_report(server, log, 2)
    got = probe.wait_answer("screen lz1 0", lambda s: s.startswith("READY"))
    c.equal("-nocache: report shown", got, "READY           |Tray 1 Letter   ")
    probe.app.stop()

server.terminate()
server.wait()
c.report()
