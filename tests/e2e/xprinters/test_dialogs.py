#!/usr/bin/env python3
"""The printer-selection dialogs and the questions of the full manager
against the stand-in: Add Printer sends the host and the communities and
the new printer gets its row; Printer Name renames the current printer;
Reset Printer and Lock Panel ask, then send their requests; Remove asks, then the stand-in receives the removal and the row goes; Save
Printer View writes a view file that "-v" reads back; the popup menu's
items follow the printer's feature bits."""
import os

from xprinters import (Checker, XServer, fixture, panel_buttons, popup_shown, post_popup,
                       row_texts, rows_traced, start_corvane, start_server, wait_for)

c = Checker()
server = start_server(fixture(), "--update-interval", "120")


def names(app):
    """The labels of the rows made or updated last, by printer number."""
    last = {}
    for what, number, _, line in rows_traced(app):
        last[number] = line.split()[0]
    return last


def dialog(x, app):
    return x.wait_window(instance="printerSelection_popup", app=app)


def requests(pair):
    return [d for c_, s, d in server.requests() if (c_, s) == pair]


def popup_items(app, number):
    items = {}
    for line in app.out.splitlines():
        if line.startswith("popup item ") and f" for {number}:" in line:
            parts = line.split()
            items[int(parts[2])] = parts[-1]
    return items


with XServer() as x:
    app, win = start_corvane(x)
    wait_for(lambda: len(names(app)) >= 3)

    # The popup menu of beta (no panel, no reset or lock bits) and of alpha.
    c.check("beta: popup posted", post_popup(x, win, 1))
    x.key(win, "Escape")
    c.check("beta: popup left", wait_for(lambda: not popup_shown(x, win)))
    beta = popup_items(app, 2)
    c.equal("beta: graphic, panel, resets and locks insensitive",
            {i: beta.get(i) for i in (27, 29, 32, 34, 36, 38)},
            {i: "insensitive" for i in (27, 29, 32, 34, 36, 38)})
    c.equal("beta: settings and refresh sensitive", (beta.get(22), beta.get(23)),
            ("sensitive", "sensitive"))
    c.check("alpha: popup posted", post_popup(x, win, 0))
    x.key(win, "Escape")
    c.check("alpha: popup left", wait_for(lambda: not popup_shown(x, win)))
    alpha = popup_items(app, 1)
    c.equal("alpha: every item sensitive", set(alpha.values()), {"sensitive"})

    # Add Printer: host:port and the default communities reach the stand-in.
    x.choose_menu(win, 1, 0)
    d = dialog(x, app)
    x.click_widget(d, "*.CommunityForm.TextField")
    x.type(d, "10.2.0.4:1")
    x.key(d, "Return")
    added = wait_for(lambda: requests((1, 3)))
    c.check("Add Printer: the request", added and b"\x0410.2.0.4" not in added[0]
            and bytes([10, 2, 0, 4]) in added[0] and b"vamble" in added[0], added)
    c.check("Add Printer: delta's row", wait_for(lambda: "delta.lab" in names(app).values()),
            names(app))

    # Add Printer again for delta: message 230 names its host and port once.
    x.choose_menu(win, 1, 0)
    d = dialog(x, app)
    x.click_widget(d, "*.CommunityForm.TextField")
    x.type(d, "10.2.0.4:1")
    x.key(d, "Return")
    again = x.wait_message(win, "already registered")
    c.check("Add Printer twice: 230 with host and port",
            "registered for printer host 10.2.0.4:1." in again
            and "10.2.0.4:1:1" not in again, again)

    # Printer Name: beta (clicked, so current) becomes bravo.
    x.click(row_texts(x, win)[1].window, 5, 5)
    x.choose_menu(win, 1, 2)
    d = dialog(x, app)
    x.click_widget(d, "*.PrinterNameForm.TextField")
    x.type(d, "bravo")
    x.key(d, "Return")
    renamed = wait_for(lambda: requests((1, 5)))
    c.check("Printer Name: the request", renamed and b"bravo" in renamed[0], renamed)
    c.check("Printer Name: the row", wait_for(lambda: names(app).get("2") == "bravo"), names(app))

    # Reset Printer and Lock Panel on alpha: each asks, then sends its request.
    for cascade, item, pair, what in ((4, 0, (4, 4), "Reset Printer"),
                                      (3, 2, (2, 2), "Lock Panel")):
        x.click(row_texts(x, win)[0].window, 5, 5)
        x.choose_menu(win, cascade, item)
        d = dialog(x, app)
        x.key(d, "Return")
        q = x.wait_window(instance="Question_popup", app=app)
        c.check(f"{what}: nothing sent before the answer", not requests(pair))
        x.key(q, "Return")
        c.check(f"{what}: the request", wait_for(lambda: requests(pair)), server.pairs())
    c.check("Lock Panel: the callback's message",
            "Operator panel successfully locked" in x.wait_message(win, "successfully locked"))

    # Remove gamma: a question first, then the removal request.
    gamma = [w for w in row_texts(x, win)][2]
    x.click(gamma.window, 5, 5)
    x.choose_menu(win, 1, 4)
    d = dialog(x, app)
    x.key(d, "Return")
    q = x.wait_window(instance="Question_popup", app=app)
    c.check("Remove: nothing sent before the answer", not requests((1, 4)))
    x.key(q, "Return")
    c.check("Remove: the request", wait_for(lambda: requests((1, 4))))
    c.check("Remove: the row goes", wait_for(lambda: len(row_texts(x, win)) == 3),
            len(row_texts(x, win)))

    # Save Printer View with the current printer chosen.
    x.click(row_texts(x, win)[0].window, 5, 5)
    x.choose_menu(win, 0, 0)
    d = dialog(x, app)
    x.click_widget(d, "*.PrinterNameForm.TextField")
    x.type(d, "office")
    x.key(d, "Return")
    path = "/root/.corvane/office"
    c.check("Save View: the file", wait_for(lambda: os.path.exists(path)))
    if os.path.exists(path):
        lines = open(path).read().splitlines()
        c.equal("Save View: header and address", (lines[0], lines[1], lines[4:]),
                ("QVprtView", "VER 1.00", ["10.2.0.1:1"]))
    x.screenshot(win, "dialogs")
    x.key(win, "ctrl+c")
    c.equal("Ctrl+C", app.wait(), 0)

    # The view file read back: one row.
    app2, win2 = start_corvane(x, "-v", "office")
    c.check("-v office: alpha alone", wait_for(lambda: list(names(app2).values()) == ["alpha"]),
            names(app2))
    x.key(win2, "ctrl+c")
    app2.wait()

server.stop()
c.report()
