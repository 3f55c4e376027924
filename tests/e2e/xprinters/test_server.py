#!/usr/bin/env python3
"""The full manager when its server goes away, against the stand-in. With
the settings a user has: the stand-in stopped (as a host that went down:
nothing refuses), the status line says within 75 s that the statuses are
not current (the probe every 30 s and its bounded wait for an answer), and
the printer count comes back once the stand-in goes on; the open panel is
registered anew, and each of its registrations is undone once. With the
protocol's clock sped up: the stand-in killed, the status line says so;
started again with other statuses, the manager registers its printers'
status and the open panel anew, the rows follow the new reports and the
status line counts the printers again; a stand-in restarted that no longer
knows the client answers with error 2, which asks whether to restart, and
OK starts the manager anew."""
import os
import signal
import time

from xprinters import (Checker, XServer, click_anew, fixture, panel_buttons, rows_traced,
                       start_corvane, start_server, status_line, wait_for)
import printers

# Protocol time of the client library: probes every 30 s, requests given up
# after 180 s; a server that goes silent is to be noticed within 75 s.
PROBE, TIMEOUT, NOTICED = 30, 180, 75
SCALE = 10
SILENT = "No answer from the Corvane server: statuses are not current"
FEED_FAILURE = 16

c = Checker()


def silent(app):
    return status_line(app).get("serverLabel") == SILENT


def traced_since(app, mark):
    return app.out.splitlines()[mark:]


def live_again(app, mark):
    """The printer count shown again after mark (a status line of its own)."""
    return any(line.startswith("status line totalLabel: ")
               for line in traced_since(app, mark))


def restarted(fix, name, *knobs):
    return printers.Standin(fix, *knobs, name=name)


with XServer() as x:
    # ---- the user's settings: stopped, then going on ----
    server = start_server(fixture(), "--update-interval", "1")
    app, win = start_corvane(x)
    c.check("rows", wait_for(lambda: len(rows_traced(app)) >= 3), rows_traced(app))
    c.check("live: the printer count", wait_for(
        lambda: status_line(app).get("totalLabel", "").split() == ["Total", "printers:", "3"]))
    b = panel_buttons(x, win)[0]
    x.click(b.window, 5, 5)
    pw = x.wait_window(name="^alpha-1$", app=app, timeout=60)
    # Without a window manager it opens over the rows: moved off them.
    x.tool("xdotool", "windowmove", "--sync", str(pw), "800", "600")

    os.kill(server.proc.pid, signal.SIGSTOP)
    stopped = time.monotonic()
    c.check("stopped: the status line says so",
            wait_for(lambda: silent(app), PROBE + TIMEOUT + 20), status_line(app))
    c.check("stopped: within 75 s", time.monotonic() - stopped < NOTICED,
            time.monotonic() - stopped)
    x.screenshot(win, "server-silent")
    mark = len(app.out.splitlines())
    os.kill(server.proc.pid, signal.SIGCONT)
    c.check("going on: the printer count again",
            wait_for(lambda: live_again(app, mark), PROBE + 20),
            (traced_since(app, mark), server.ended() or "stand-in running"))
    # The open panel was registered anew; the registration the stand-in
    # kept was undone first, and the closing undoes the one left.
    c.check("going on: the panel registered anew",
            wait_for(lambda: server.pairs().count((2, 4)) == 2),
            (server.pairs(), server.ended() or "stand-in running"))
    # (The rows were drawn anew: the button is found again.)
    b = panel_buttons(x, win)[0]
    _, _, w, h = x.geometry(b.window)
    click_anew(x, b.window, w // 2, h // 2)
    c.check("closed: the panel window gone", x.wait_gone(pw))
    c.check("closed: each panel registration undone once", wait_for(
        lambda: server.pairs().count((2, 5)) == server.pairs().count((2, 4)) == 2),
        server.pairs())
    x.key(win, "ctrl+c")
    c.equal("Ctrl+C", app.wait(), 0)
    server.stop()

    # ---- the protocol's clock sped up: killed, then started again ----
    server = restarted(fixture(), "corvaned-fast", "--update-interval", "1")
    app, win = start_corvane(x, env={"QV_CLIENT_TIME_SCALE": str(SCALE)})
    c.check("fast: rows", wait_for(lambda: len(rows_traced(app)) >= 3), rows_traced(app))
    b = panel_buttons(x, win)[0]
    x.click(b.window, 5, 5)
    x.wait_window(name="^alpha-1$", app=app, timeout=60)

    server.proc.kill()
    server.proc.wait()
    killed = time.monotonic()
    c.check("killed: the status line says so",
            wait_for(lambda: silent(app), (PROBE + TIMEOUT) / SCALE + 20), status_line(app))
    c.check("killed: within 75 s", time.monotonic() - killed < NOTICED / SCALE + 3,
            time.monotonic() - killed)

    # Started again; alpha now reports a feed failure.
    fix = fixture(statuses_a=[{"kind": 1, "code": FEED_FAILURE}])
    mark = len(app.out.splitlines())
    again = restarted(fix, "corvaned-again", "--update-interval", "1")
    c.check("back: the printer count again", wait_for(lambda: live_again(app, mark),
                                                      PROBE / SCALE + 20), traced_since(app, mark))
    c.check("back: the rows follow the new reports", wait_for(lambda: [
        line for line in traced_since(app, mark)
        if line.startswith("printer row updated 1: error|alpha") and "Feed" in line]),
        traced_since(app, mark))
    pairs = again.pairs()
    c.equal("back: status registered again for every printer", pairs.count((3, 5)), 3)
    c.equal("back: the open panel registered again", pairs.count((2, 4)), 1)
    x.screenshot(win, "server-back")

    # Restarted without its clients: error 2 asks whether to restart.
    again.proc.kill()
    again.proc.wait()
    forgot = restarted(fixture(), "corvaned-forgot", "--require-registration")
    q = x.wait_window(instance="Question_popup", app=app, timeout=PROBE / SCALE + 30)
    x.screenshot(None, "server-restarted")
    c.check("error 2: no client registered yet", (6, 1) not in forgot.pairs(), forgot.pairs())
    x.key(q, "Return")
    c.equal("OK: this manager ends (-2)", app.wait(), 254)
    c.check("OK: the new manager registers", wait_for(lambda: (6, 1) in forgot.pairs(), 30),
            forgot.pairs())
    c.check("OK: its main window", x.wait_window(name="Corvane", instance="shellWindow",
                                                 timeout=30))
    forgot.stop()

c.report()
