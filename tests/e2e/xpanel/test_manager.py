#!/usr/bin/env python3
"""The operator-panel window as users open it in the full manager ("corvane"
under X, "-debug" for its traces) against the stand-in: the panel button of
alpha's row opens "alpha-1", which shows "Please Wait..." until the first
panel report and then every report (its screen blinks); a second click
closes it. Find Printer opens it too, the window manager's close closes it,
and with "-FP" the window is laid out in character cells. However the
window closes, the stand-in sees one unregistration per registration."""
import os
import sys

sys.path.insert(0, os.path.join(os.environ["CORVANE_SRC"], "tests/e2e/xprinters"))
from xprinters import (Checker, XServer, fixture, panel_buttons, rows_traced,  # noqa: E402
                       start_corvane, start_server, wait_for)
from xpanel import BLINKING, STEADY, blink_steps, panel  # noqa: E402

READY = "READY           Tray 1 Letter   "
WAIT = "Please Wait..."

c = Checker()
fix = fixture()
fix["printers"][0].update({
    # The first report comes late: "Please Wait..." shows first.
    "delay": {"2/4": 2},
    "panel": panel(READY, STEADY, "010000"),
    # Then a blinking screen, which stays.
    "panels": [panel("PAPER OUT       Load Tray 2     ", BLINKING, "000101")] * 2,
})
server = start_server(fix, "--update-interval", "1")


def screens(app):
    """The texts alpha's panel screen was given, in order."""
    prefix = "panel screen 0 of 1: "
    return [line[len(prefix):] for line in app.out.splitlines() if line.startswith(prefix)]


def registrations():
    pairs = server.pairs()
    return pairs.count((2, 4)), pairs.count((2, 5))


def balanced(n):
    """Waits until the stand-in has n registrations and as many
    unregistrations of alpha's panel."""
    return wait_for(lambda: registrations() == (n, n), 60)


def alpha_button(x, win):
    return panel_buttons(x, win)[0]


def click_panel_button(x, win):
    b = alpha_button(x, win)
    _, _, w, h = x.geometry(b.window)
    x.click(b.window, w // 2, h // 2)


def panel_window(x, app):
    """The panel window, moved off the rows as a user would (without a
    window manager it opens over them)."""
    pw = x.wait_window(name="^alpha-1$", app=app, timeout=60)
    x.tool("xdotool", "windowmove", "--sync", str(pw), "800", "600")
    return pw


def shown_after(app, mark, test):
    """Waits until a screen text given after the first mark texts passes test."""
    return wait_for(lambda: [s for s in screens(app)[mark:] if test(s)], 60)


with XServer() as x:
    app, win = start_corvane(x)
    c.check("rows", wait_for(lambda: len(rows_traced(app)) >= 3), rows_traced(app))

    # The row's panel button: "Please Wait...", then the reports.
    click_panel_button(x, win)
    pw = panel_window(x, app)
    c.check("button: Please Wait... before the first report",
            wait_for(lambda: screens(app)[:1] and screens(app)[0].startswith(WAIT), 60),
            screens(app))
    c.check("button: the first report within a few seconds",
            shown_after(app, 0, lambda s: s == READY), screens(app))
    c.check("button: the blinking report", shown_after(app, 0, lambda s: s.startswith("PAPER")),
            screens(app))
    # The blink steps change the window.
    changed = blink_steps(x, pw)
    c.check("button: the screen blinks", len(changed) >= 2, changed)
    x.screenshot(pw, "manager-panel")
    c.equal("button: registered once", registrations(), (1, 0))

    # A second click closes it.
    click_panel_button(x, win)
    c.check("second click: the window goes", x.wait_gone(pw))
    c.equal("second click: no other window", x.windows(name="^alpha-1$"), [])
    c.check("second click: unregistered once", balanced(1), registrations())

    # Opened again, then closed by the window manager. (The texts shown
    # from the click on: the first report can come before the window is found.)
    mark = len(screens(app))
    click_panel_button(x, win)
    pw = panel_window(x, app)
    c.check("again: the reports shown", shown_after(app, mark, lambda s: s == READY),
            screens(app)[mark:])
    c.check("window manager: asked to close", x.wm_close(pw))
    c.check("window manager: the window goes", x.wait_gone(pw))
    c.check("window manager: unregistered once", balanced(2), registrations())

    # Find Printer by nick name: the panel opens; the row's button closes it.
    x.choose_menu(win, 1, 5)
    find = x.wait_window(name="Find Printer", app=app)
    field = [w for w in x.widgets(find) if w.path.endswith("search_rowcol.address")
             and w.window > 2][0]
    x.click(field.window, 3, 3)
    x.type(find, "alpha")
    mark = len(screens(app))
    x.click_widget(find, "*.main_window.Search")
    pw = panel_window(x, app)
    c.check("Find Printer: the reports shown", shown_after(app, mark, lambda s: s == READY),
            screens(app)[mark:])
    x.click_widget(find, "*.main_window.Cancle")
    x.wait_gone(find)
    click_panel_button(x, win)
    c.check("Find Printer: the row's button closes it", x.wait_gone(pw))
    c.check("Find Printer: unregistered once", balanced(3), registrations())
    x.key(win, "ctrl+c")
    c.equal("Ctrl+C", app.wait(), 0)

    # "-FP": character cells, the same reports; closed by the button.
    app, win = start_corvane(x, "-FP")
    wait_for(lambda: len(rows_traced(app)) >= 3)
    click_panel_button(x, win)
    pw = panel_window(x, app)
    c.check("-FP: the first report", shown_after(app, 0, lambda s: s == READY), screens(app))
    x.screenshot(pw, "manager-panel-cells")
    click_panel_button(x, win)
    c.check("-FP: second click closes", x.wait_gone(pw))
    c.check("-FP: unregistered once", balanced(4), registrations())
    x.key(win, "ctrl+c")
    c.equal("-FP: Ctrl+C", app.wait(), 0)

server.stop()
c.report()
