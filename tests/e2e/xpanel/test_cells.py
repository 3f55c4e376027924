#!/usr/bin/env python3
"""The operator-panel window in character cells ("-FP") against the
stand-in: title and window-manager hints, "Please Wait..." until the first
report, screen text and lights as the reports give them, keys tall enough
for their labels and still drawn after the lights change, blinking cells
change the screen area only, a key click reaches the stand-in as a Press
button request, lock and unlock, sensitivity, a model change, closing
unregisters once, and a type without a panel opens nothing, without a
message."""
import time

from xpanel import (BIN, Checker, Probe, XServer, blink_steps, grab, next_report,
                    release_report, requests, start_standin, wait_until)

c = Checker()
# Each report is sent once the test has looked at what came before.
server, log = start_standin()
GREEN, ORANGE = "#00ff00", "#ffa500"

with XServer() as x:
    probe = Probe(x, "-FP")
    c.equal("open", probe("open lz1"), ["open lz1-1"])
    win = x.wait_window(name="lz1-1", app=probe.app)
    c.equal("class", x.wm_class(win)[1], "Corvane")
    # move, minimize, close (0x2c); border, title, menu, minimize (0x3a)
    hints = x.motif_hints(win)
    c.equal("window-manager hints", hints and hints[1:3], (0x2C, 0x3A))
    c.check("character cells", probe.answer("board lz1").startswith("cells "))
    c.check("Please Wait... before the first report",
            probe.answer("screen lz1 0").startswith("Please Wait..."))
    x.screenshot(win, "cells-wait")

    # Report 1: steady text, Ready lit green.
    release_report(server, log, 1)
    got = probe.wait_answer("screen lz1 0", lambda s: s.startswith("READY"))
    c.equal("first report", got, "READY           |Tray 1 Letter   ")
    c.equal("Ready lit", probe.answer("led lz1 0"), f"set=1 blink=0 colour={GREEN}")
    c.check("Data off", probe.answer("led lz1 1").startswith("set=0 blink=0"))
    c.check("nothing blinks: no timer", probe.answer("state lz1").endswith("timer=idle"))
    x.screenshot(win, "cells-ready")

    # Report 2: line 1 blinks; the lights are steady.
    next_report(server)
    got = probe.wait_answer("screen lz1 0", lambda s: "Load Tray 2" in s)
    c.check("blinking report shown", "Load Tray 2" in got)
    c.check("blinking: timer armed", probe.answer("state lz1").endswith("timer=armed"))
    c.equal("Ready off", probe.answer("led lz1 0").split()[0], "set=0")
    c.equal("Data lit", probe.answer("led lz1 1"), f"set=1 blink=0 colour={GREEN}")
    c.equal("Attention lit orange", probe.answer("led lz1 2"), f"set=1 blink=0 colour={ORANGE}")
    sx, sy, sw, sh = (int(v) for v in probe.answer("where lz1 screen 0").split())
    # Grabs until two blink steps were seen: they change the screen's area
    # and nothing else.
    changed = blink_steps(x, win)
    c.check("blinking: grabs differ", len(changed) >= 2, f"{changed}")
    c.check("blinking: only the screen changes",
            all(sx <= b[0] and b[2] < sx + sw and sy <= b[1] and b[3] < sy + sh for b in changed),
            f"{changed} outside {(sx, sy, sw, sh)}")
    x.screenshot(win, "cells-blink")

    # The keys are tall enough for their labels (the 10-pixel font within
    # 2-pixel shadows and highlight), and the lights' new colours left every
    # key drawn (more than the board's one colour in its area).
    width, _, pixels = grab(x, win)
    for key in range(6):
        kx, ky, kw, kh = (int(v) for v in probe.answer(f"where lz1 key {key}").split())
        c.check(f"key {key}: tall enough for its label", kh >= 10 + 2 * (2 + 2), kh)
        colours = {pixels[(y * width + xx) * 3:(y * width + xx) * 3 + 3]
                   for y in range(ky, ky + kh) for xx in range(kx, kx + kw)}
        c.check(f"key {key}: drawn after the lights changed", len(colours) > 2, colours)

    # A key click presses that key on the printer.
    kx, ky, kw, kh = (int(v) for v in probe.answer("where lz1 key 1").split())
    x.click(win, kx + kw // 2, ky + kh // 2)
    end = time.monotonic() + 60
    while not requests(log, 2, 6) and time.monotonic() < end:
        time.sleep(0.1)
    presses = requests(log, 2, 6)
    c.equal("key click: one Press button with key 2", [p[-4:] for p in presses], ["0002"])

    # Report 3 (after report 2 again): the Ready light blinks between clear
    # and lit.
    next_report(server, 2)
    probe.wait_answer("led lz1 0", lambda s: "blink=1" in s)
    seen = set()
    end = time.monotonic() + 60
    while len(seen) < 2 and time.monotonic() < end:
        seen.add(probe.answer("led lz1 0").split()[0])
        time.sleep(0.15)
    c.equal("Ready blinks", seen, {"set=0", "set=1"})
    c.check("blinking light: timer armed", probe.answer("state lz1").endswith("timer=armed"))

    # Lock and unlock reach the stand-in.
    probe("lock lz1")
    probe("unlock lz1")
    end = time.monotonic() + 60
    while not (requests(log, 2, 2) and requests(log, 2, 3)) and time.monotonic() < end:
        time.sleep(0.1)
    c.equal("lock", len(requests(log, 2, 2)), 1)
    c.equal("unlock", len(requests(log, 2, 3)), 1)

    # Printer-window events 1 and 4: the board greyed and back.
    probe("event lz1 1")
    c.check("event 1: insensitive", probe.answer("board lz1").endswith("sensitive=0"))
    probe("event lz1 4")
    c.check("event 4: sensitive", probe.answer("board lz1").endswith("sensitive=1"))

    # The close box: the window goes, the panel is unregistered once, the
    # blink timer stops though the light still blinks; event 9 afterwards
    # finds nothing to close.
    probe("destroy lz1")
    c.check("closed", x.wait_gone(win))
    probe("close lz1")
    c.equal("closed: no board", probe.answer("board lz1"), "none")
    c.check("closed: not registered", "registered=0" in probe.answer("state lz1"))
    led = probe.answer("led lz1 0")
    c.check("closed: light still blinking", "blink=1" in led, led)
    c.check("closed: timer stops", probe.wait_answer(
        "state lz1", lambda s: s.endswith("timer=idle")).endswith("timer=idle"))
    wait_until(lambda: requests(log, 2, 5))
    c.equal("unregistered once", len(requests(log, 2, 5)), 1)

    # Opened again: a model change rebuilds the board for the new type with
    # its texts cleared; event 9 closes the window.
    probe("open lz1")
    win = x.wait_window(name="lz1-1", app=probe.app)
    # Until its first report it shows what the last one left: the Ready
    # light blinks.
    c.check("reopened: blinking again", probe.wait_answer(
        "state lz1", lambda s: s.endswith("timer=armed")).endswith("timer=armed"))
    release_report(server, log, 2)
    c.check("reopened: the first report stops the blink", probe.wait_answer(
        "state lz1", lambda s: s.endswith("timer=idle")).endswith("timer=idle"))
    probe("model lz1 3")
    c.check("model change: board rebuilt", probe.answer("board lz1").startswith("cells "))
    c.check("model change: Please Wait...", probe.answer("screen lz1 0").startswith("Please Wait"))
    x.screenshot(win, "cells-dotmatrix")
    probe("close lz1")
    c.check("event 9 closes", x.wait_gone(win))
    wait_until(lambda: len(requests(log, 2, 5)) >= 2)
    c.equal("event 9: unregistered", len(requests(log, 2, 5)), 2)

    # A type without an operator panel: the button opens nothing, and says
    # nothing.
    c.equal("no panel", probe("open nopanel"), ["open none"])
    main = x.wait_window(name="Corvane", app=probe.app)
    shown = x.message_text(main)
    c.check("no panel: no message", "operator panel" not in shown and "unknown" not in shown,
            shown)
    probe.app.stop()

    # The full manager keeps "-FP" for its panels: it is no host file "P".
    app = x.start([f"{BIN}/corvane", "-FP", "-S", "localhost"])
    x.wait_window(name="Corvane", app=app)
    c.check("corvane -FP: no host file", "Could not open file" not in app.err, app.err)
    app.stop()

server.terminate()
server.wait()
c.report()
