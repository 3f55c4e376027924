#!/usr/bin/env python3
"""The graphical windows of a dot-matrix printer and of a plotter, opened
from their rows in the full manager with a double click: the model label
stands clear of the logo on the picture board."""
from xprinters import (FULL, Checker, XServer, fixture, row_texts, rows_traced, start_corvane,
                       start_server, wait_for)

c = Checker()
fix = fixture()
fix["printers"][1]["features"] = FULL  # beta, the dot-matrix printer: a window of its own
server = start_server(fix, "--update-interval", "120")


def overlap(a, b):
    ax, ay, aw, ah = a
    bx, by, bw, bh = b
    return ax < bx + bw and bx < ax + aw and ay < by + bh and by < ay + ah


with XServer() as x:
    app, win = start_corvane(x)
    c.check("rows", wait_for(lambda: len(rows_traced(app)) >= 3), rows_traced(app))
    for row, title, model in ((1, "beta:1 -- Laser beta", "Laser beta"),
                              (2, "gamma:1 -- Laser gamma", "Laser gamma")):
        x.click(row_texts(x, win)[row].window, 20, 5, repeat=2)
        pw = x.wait_window(name=title, app=app, timeout=30)
        logo = x.widget(pw, "*.Printer_board.LOGO")
        label = x.widget(pw, f"*.Printer_board.{model}")
        c.check(f"{model}: logo and model label", logo and label, x.widgets(pw))
        if logo and label:
            c.check(f"{model}: the label clear of the logo",
                    not overlap(x.geometry(logo.window), x.geometry(label.window)),
                    (x.geometry(logo.window), x.geometry(label.window)))
        x.screenshot(pw, f"window-{model.split()[-1]}")
        x.wm_close(pw)
        x.wait_gone(pw)
    x.key(win, "ctrl+c")
    c.equal("Ctrl+C", app.wait(), 0)

server.stop()
c.report()
