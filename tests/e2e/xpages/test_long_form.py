#!/usr/bin/env python3
"""A form longer than its window, as a user gets it: mkvntque in the main
window's default size with the default resources, on the PCL options page
of ten rows. Tab goes from the first row through every row in order, and
the scrolled work area moves each focused row into the clip window."""
import time

from xpages import (BIN, MAIN, Checker, XServer, accept, choose, click, leave_field,
                    row_values, run, set_field, start_spooler, wait_page, window_state, LINE_ENV)

c = Checker()
start_spooler(c)
r = run([f"{BIN}/mkvntdev", "-NS", "-c", "-d", "lp1", "-ser", "-p", "/dev/ttyS0"], env=LINE_ENV)
c.result("device for the queue", r, rc=0)
ROWS = 10  # paper size to the banner page's "..." button


def clip_window(x, win):
    return next(w.window for w in x.widgets(win) if w.cls == "XmClipWindow"
                and w.path.endswith("formPane.ScrolledWindow.ClipWindow"))


def within(place, clip_place):
    wx, wy, ww, wh = place
    cx, cy, cw, ch = clip_place
    return cx <= wx and cy <= wy and wx + ww <= cx + cw and wy + wh <= cy + ch


def inside(x, widget, clip):
    """Whether the widget's window lies whole within the clip window."""
    return within(window_state(x, widget.window)[1], window_state(x, clip)[1])


def rings(x, values, clip):
    """The rows that show the focus ring in sight: a black line across most
    of a row's window within the clip window (one grab of the clip)."""
    _, (cx, cy, cw, ch) = window_state(x, clip)
    grab = x.grab(clip, "gray")
    if grab is None or len(grab) != cw * ch:
        return None
    shown = []
    for i, w in enumerate(values):
        wx, wy, ww, wh = window_state(x, w.window)[1]
        if not within((wx, wy, ww, wh), (cx, cy, cw, ch)):
            continue
        left, top = wx - cx, wy - cy
        for row in range(top, top + wh):
            if grab[row * cw + left:row * cw + left + ww].count(0) >= 0.6 * ww:
                shown.append(i)
                break
    return shown


def focused(x, values, want, clip):
    """Waits until the row want alone shows the focus ring in sight; the
    rows that show it."""
    deadline = time.time() + 60
    while True:
        ringed = rings(x, values, clip)
        if ringed == [values.index(want)] or time.time() > deadline:
            return ringed
        time.sleep(0.1)


with XServer() as x:
    app = x.start([f"{BIN}/mkvntque", "-NS"])
    win = x.wait_window(name=MAIN, app=app)
    c.equal("default window size", x.geometry(win)[2:], (765, 500))
    queue, _, _ = wait_page(x, win, fields_wanted=3)
    set_field(x, queue, "q1")
    leave_field(x)
    accept(x, win, leaves=True)
    choose(x, win, 0, rows_wanted=1)                 # device lp1
    wait_page(x, win, rows_wanted=3)                 # the printer definitions
    choose(x, win, 1)                                # Halvern laser printer
    choose(x, win, 1, rows_wanted=3)                 # PCL 5e
    copies, _ = wait_page(x, win, fields_wanted=2)

    values = row_values(x, win)
    clip = clip_window(x, win)
    c.equal("options page: its rows", len(values), ROWS)
    c.check("the window shows part of the form", not all(inside(x, w, clip) for w in values),
            [window_state(x, w.window) for w in values])
    # The focus to the first row: into the copies field (the third row),
    # back two rows.
    click(x, copies)
    for _ in range(values.index(copies)):
        x.tool("xdotool", "key", "--clearmodifiers", "shift+Tab")
    c.equal("the first row focused", focused(x, values, values[0], clip), [0])
    for n, want in enumerate(values[1:], start=1):
        x.tool("xdotool", "key", "--clearmodifiers", "Tab")
        c.equal(f"Tab {n}: row {n + 1} focused and in sight", focused(x, values, want, clip),
                [n])
    x.screenshot(win, "last-row")
    # Back up the form: Shift+Tab scrolls the first row into sight again.
    for _ in range(ROWS - 1):
        x.tool("xdotool", "key", "--clearmodifiers", "shift+Tab")
    c.equal("Shift+Tab back to the first row, in sight", focused(x, values, values[0], clip),
            [0])

c.report()
