#!/usr/bin/env python3
"""Each registration of a printer's panel and status is undone exactly once
however its windows close, also after the printer was renamed while they
were open, counted in the stand-in's log while reports flow
(every second) and the server confirms an unregistration of a panel only
late: the graphical window (with the panel on its first page) closed by the
window manager or by its Close button; the graphical window and the panel
window open together and closed one after the other in either order; and
the printer removed while its windows are open (both, or the graphical
window alone): one unregistration of the panel, one of the status, then the
removal."""
import os
import sys

sys.path.insert(0, os.path.join(os.environ["CORVANE_SRC"], "tests/e2e/xpanel"))
from xprinters import (Checker, XServer, click_anew, fixture, panel_buttons,  # noqa: E402
                       row_texts, rows_traced, start_corvane, start_server, wait_for)
from xpanel import STEADY, panel  # noqa: E402

READY = "READY           Tray 1 Letter   "
ALPHA, BETA, GAMMA = 0, 1, 2
ADDRESS = {ALPHA: bytes([10, 2, 0, 1]), BETA: bytes([10, 2, 0, 2]), GAMMA: bytes([10, 2, 0, 3])}
TITLE = {ALPHA: "^alpha:1 -- ", GAMMA: "^gamma:1 -- "}
PANEL_TITLE = {ALPHA: "^alpha-1$", GAMMA: "^gamma-1$"}
# The panel's unregistration is confirmed this many seconds late: a second
# unregistration sent while the first is unconfirmed shows in the log.
LATE = 3

c = Checker()
fix = fixture()
for row in (ALPHA, GAMMA):
    fix["printers"][row]["panel"] = panel(READY, STEADY, "010000")
server = start_server(fix, "--update-interval", "1", "--delay-for", f"2/5:{LATE}")


def sent(pair, row):
    return [d for c_, s, d in server.requests() if (c_, s) == pair and ADDRESS[row] in d]


def panel_counts(row):
    """(registrations, unregistrations) of the row's panel."""
    return len(sent((2, 4), row)), len(sent((2, 5), row))


def mark(x, win, app):
    """Refreshes beta and waits for the request in the stand-in's log: what
    the manager sent before (an unregistration of a window closed before)
    is in the log by then."""
    before = len(sent((1, 10), BETA))
    click_anew(x, row_texts(x, win)[BETA].window, 5, 5)
    x.choose_menu(win, 1, 1)
    d = x.wait_window(instance="printerSelection_popup", app=app)
    x.key(d, "Return")
    return wait_for(lambda: len(sent((1, 10), BETA)) > before, 60)


def open_graphics(x, win, app, row):
    click_anew(x, row_texts(x, win)[row].window, 20, 5, repeat=2)
    w = x.wait_window(name=TITLE[row], app=app, timeout=60)
    # Without a window manager it opens over the rows: moved below them.
    x.tool("xdotool", "windowmove", "--sync", str(w), "0", "520")
    return w


def open_panel(x, win, app, row):
    b = panel_buttons(x, win)[row]
    _, _, w, h = x.geometry(b.window)
    click_anew(x, b.window, w // 2, h // 2)
    pw = x.wait_window(name=PANEL_TITLE[row], app=app, timeout=60)
    x.tool("xdotool", "windowmove", "--sync", str(pw), "800", "600")
    return pw


def close_by_wm(x, w):
    x.wm_close(w)
    return x.wait_gone(w)


def close_by_button(x, w):
    """The Close button: the last of the button bar."""
    buttons = x.find_widgets(w, "*.fullGUIBoard.BUTTON_BAR.ButtonBar")
    last = max(buttons, key=lambda b: x.geometry(b.window)[0])
    click_anew(x, last.window, 10, 10)
    return x.wait_gone(w)


def rename(x, win, app, row, name):
    """Edit > Printer Name for the row's printer; waits until the change's
    report has asked for the printer's entry again (its answer is where a
    panel registration would be made again)."""
    before = len(sent((1, 2), row))
    click_anew(x, row_texts(x, win)[row].window, 5, 5)
    x.choose_menu(win, 1, 2)
    d = x.wait_window(instance="printerSelection_popup", app=app)
    x.click_widget(d, "*.PrinterNameForm.TextField")
    x.type(d, name)
    x.key(d, "Return")
    return wait_for(lambda: len(sent((1, 2), row)) > before, 60)


def close_panel_by_button(x, win, row, pw):
    b = panel_buttons(x, win)[row]
    _, _, w, h = x.geometry(b.window)
    click_anew(x, b.window, w // 2, h // 2)
    return x.wait_gone(pw)


# Windows opened and closed: (name, steps); a step opens "graphics" or
# "panel", closes one of them "by wm" or "by button", or renames the
# printer (Edit > Printer Name) while they are open (the last rename gives
# it its name back).
CLOSE_CASES = [
    ("graphical window, window manager", [("open", "graphics"), ("wm", "graphics")]),
    ("graphical window, Close button", [("open", "graphics"), ("button", "graphics")]),
    ("panel, then graphics; panel closed first",
     [("open", "panel"), ("open", "graphics"), ("button", "panel"), ("wm", "graphics")]),
    ("graphics, then panel; graphics closed first",
     [("open", "graphics"), ("open", "panel"), ("button", "graphics"), ("wm", "panel")]),
    ("panel window, the printer renamed twice",
     [("open", "panel"), ("rename", "alpine"), ("rename", "alpha"), ("button", "panel")]),
    ("graphical window with the panel, the printer renamed twice",
     [("open", "graphics"), ("rename", "alpine"), ("rename", "alpha"), ("wm", "graphics")]),
]

# Printers removed with windows open: (name, row, windows).
# (Gamma, the last row, goes first: the others keep their places.)
REMOVE_CASES = [
    ("gamma with its graphical window", GAMMA, ["graphics"]),
    ("alpha with both windows", ALPHA, ["graphics", "panel"]),
]

with XServer() as x:
    app, win = start_corvane(x)
    c.check("rows", wait_for(lambda: len(rows_traced(app)) >= 3), rows_traced(app))

    for name, steps in CLOSE_CASES:
        before = panel_counts(ALPHA)
        windows = {}
        for action, which in steps:
            if action == "rename":
                c.check(f"{name}: renamed {which}", rename(x, win, app, ALPHA, which))
            elif action == "open":
                opener = open_graphics if which == "graphics" else open_panel
                windows[which] = opener(x, win, app, ALPHA)
            elif action == "wm":
                c.check(f"{name}: {which} closed by the window manager",
                        close_by_wm(x, windows[which]))
            elif which == "graphics":
                c.check(f"{name}: graphics closed by its Close button",
                        close_by_button(x, windows[which]))
            else:
                c.check(f"{name}: panel closed by the row's button",
                        close_panel_by_button(x, win, ALPHA, windows[which]))
        c.check(f"{name}: the request after the closing", mark(x, win, app))
        after = panel_counts(ALPHA)
        c.equal(f"{name}: one registration, undone once",
                (after[0] - before[0], after[1] - before[1]), (1, 1))

    for name, row, opened in REMOVE_CASES:
        before = panel_counts(row)
        for which in opened:
            (open_graphics if which == "graphics" else open_panel)(x, win, app, row)
        c.check(f"{name}: the panel registered",
                wait_for(lambda: panel_counts(row)[0] == before[0] + 1, 60), panel_counts(row))
        click_anew(x, row_texts(x, win)[row].window, 5, 5)
        x.choose_menu(win, 1, 4)
        d = x.wait_window(instance="printerSelection_popup", app=app)
        x.key(d, "Return")
        q = x.wait_window(instance="Question_popup", app=app)
        x.key(q, "Return")
        # The removal follows the confirmed unregistrations: whatever the
        # manager sent for the printer is in the log once it is there.
        c.check(f"{name}: the removal", wait_for(lambda: sent((1, 4), row), 60))
        c.equal(f"{name}: the panel unregistered once", panel_counts(row)[1] - before[1], 1)
        c.equal(f"{name}: the status registered once, unregistered once",
                (len(sent((3, 5), row)), len(sent((3, 6), row))), (1, 1))
        c.check(f"{name}: the windows gone",
                wait_for(lambda: not x.windows(name=TITLE[row])
                         and not x.windows(name=PANEL_TITLE[row]), 60))
    c.check("the manager runs on", app.running())
    x.key(win, "ctrl+c")
    c.equal("Ctrl+C", app.wait(), 0)

server.stop()
c.report()
