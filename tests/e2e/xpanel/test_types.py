#!/usr/bin/env python3
"""The operator panel of every printer type the product ships, opened as a
user does in the full manager ("corvane" under X, "-debug" for its traces):
each type's printer row offers its panel button; the button of a type with
a panel opens the panel window, which shows the type's screens with the
stand-in's report; a type without a panel shows its picture flat and opens
nothing. The graphical window (a double click on the row) of a type with a
panel opens on the panel's tab; that of a type without one (the printers of
unknown model) offers no panel tab: it opens on the Options tab, and a
click on the panel's tab keeps that page. No type gives a message."""
import os
import sys

sys.path.insert(0, os.path.join(os.environ["CORVANE_SRC"], "tests/e2e/xprinters"))
from xprinters import (FULL, Checker, XServer, click_anew, panel_buttons,  # noqa: E402
                       row_texts, rows_traced, start_corvane, start_server, wait_for)
import printers  # noqa: E402
ERRORS = ("Unable to read", "operator panel", "is unknown", "corrupt")

c = Checker()
types = printers.shipped_types()
c.check("printers.def lists types", len(types) > 0, types)
server = start_server({"printers": printers.type_printers(FULL), "print_servers": [],
                       "tag_definitions": []})


def screens(app, name):
    """The texts the panel screens of the named printer were given."""
    return [line for line in app.out.splitlines()
            if line.startswith("panel screen ") and ": READY " + name in line]


def number_of(app, name):
    """The printer number the rows' traces give the named printer."""
    for _, number, _, line in rows_traced(app):
        if line.startswith(name + " "):
            return number
    return None


with XServer() as x:
    app, win = start_corvane(x)
    c.check("a row for every type", wait_for(lambda: len(rows_traced(app)) >= len(types)),
            rows_traced(app))
    buttons = panel_buttons(x, win)
    c.equal("a panel button in every row", len(buttons), len(types))
    x.screenshot(win, "rows")
    # The rows stand in the order of their labels, type<id>.
    for (type_id, directory, has_panel), button in zip(sorted(types), buttons):
        name = "type%03d" % type_id
        _, _, w, h = x.geometry(button.window)
        x.click(button.window, w // 2, h // 2)
        if has_panel:
            pw = x.wait_window(name="^%s-1$" % name, app=app, timeout=60)
            # Moved off the rows, as a user would (without a window manager
            # it opens over them).
            x.tool("xdotool", "windowmove", "--sync", str(pw), "800", "600")
            c.check(f"{directory}: the panel shows the report",
                    wait_for(lambda: screens(app, name)), app.out[-2000:])
            x.screenshot(pw, "panel-" + directory)
            x.click(button.window, w // 2, h // 2)
            c.check(f"{directory}: a second click closes it", x.wait_gone(pw))
        else:
            number = number_of(app, name)
            c.check(f"{directory}: no panel, the picture is flat",
                    f"panel button for {number}: flat" in app.out.splitlines(), number)
            x.sync(win)  # the click handled: a window it opened would be mapped
            c.equal(f"{directory}: the click opens no window", x.windows(name="^%s-1$" % name),
                    [])
    # The graphical windows: their first tab is the panel's; the pages are
    # the board's forms in the order of the tabs.
    for row, (type_id, directory, has_panel) in enumerate(sorted(types)):
        name = "type%03d" % type_id
        click_anew(x, row_texts(x, win)[row].window, 20, 5, repeat=2)
        gw = x.wait_window(name="^%s:1 -- " % name, app=app, timeout=60)
        x.tool("xdotool", "windowmove", "--sync", str(gw), "0", "520")
        tabs = x.find_widgets(gw, "*.fullGUIBoard.pic")
        pages = x.find_widgets(gw, "*.fullGUIBoard.Form")
        x.screenshot(gw, "window-" + directory)
        first = 0 if has_panel else 1
        c.equal(f"{directory}: the window opens on the "
                + ("panel's tab" if has_panel else "Options tab"),
                [x.is_viewable(p.window) for p in pages[:2]], [first == 0, first == 1])
        x.click(tabs[0].window, 30, 25)
        x.sync(gw)
        c.equal(f"{directory}: a click on the panel's tab "
                + ("keeps its page" if has_panel else "shows nothing else"),
                [x.is_viewable(p.window) for p in pages[:2]], [first == 0, first == 1])
        x.wm_close(gw)
        c.check(f"{directory}: the window closed", x.wait_gone(gw))
    shown = x.message_text(win)
    c.check("no message about a panel", not any(e in shown for e in ERRORS), shown)
    x.key(win, "ctrl+c")
    c.equal("Ctrl+C", app.wait(), 0)

server.stop()
c.report()
