#!/usr/bin/env python3
"""The full manager's printer rows against the stand-in with three printers:
three rows in label order with the heading over them, their lines (label,
port, model, status), the error colour for printers in error, a status
change the stand-in sends updates the row (its picture and text change), and
the status line counts the printers; with "-nocache" the first row prints
the terms of the heading's offset."""
import signal

from xprinters import (Checker, XServer, fixture, panel_buttons, row_texts, rows_traced,
                       start_corvane, start_server, status_line, wait_for)

c = Checker()
# The reports after the first wait for the test's signal: the pictures
# "before" are taken before alpha's second, however slow the machine.
server = start_server(fixture(), "--update-on-signal")

with XServer() as x:
    app, win = start_corvane(x)
    made = wait_for(lambda: len([r for r in rows_traced(app) if r[0] == "made"]) >= 3)
    rows = [r for r in rows_traced(app) if r[0] == "made"]
    c.equal("three rows made", [r[3].split()[0] for r in rows], ["alpha", "beta", "gamma"])
    texts = row_texts(x, win)
    c.equal("three row buttons on the screen", len(texts), 3)
    first = {r[3].split()[0]: r for r in rows}
    c.check("alpha's line: label, port, model", first["alpha"][3].startswith(
        "alpha                      1   Laser alpha"), first["alpha"])
    c.equal("gamma in error (short paper)", first["gamma"][2], "error")
    c.equal("beta ready", first["beta"][2], "normal")
    c.check("status line total", wait_for(
        lambda: status_line(app).get("totalLabel", "").split() == ["Total", "printers:", "3"]),
        status_line(app))
    x.screenshot(win, "rows-first")
    alpha = texts[0]
    before = x.screenshot(alpha.window, "alpha-before")
    before_bytes = open(before, "rb").read()
    picture_before = open(x.screenshot(panel_buttons(x, win)[0].window, "alpha-picture-before"),
                          "rb").read()
    c.check("pictures before taken before alpha's update", not [
        r for r in rows_traced(app) if r[0] == "updated" and r[3].startswith("alpha")])

    # The second status of alpha (a feed failure) comes on the stand-in's next step.
    server.proc.send_signal(signal.SIGUSR1)
    c.check("stand-in's next step", server.proc.stdout.readline().startswith(b"corvaned: step"))
    changed = wait_for(lambda: [r for r in rows_traced(app)
                                if r[0] == "updated" and r[3].startswith("alpha")
                                and r[2] == "error"], timeout=30)
    c.check("alpha's row updated to its error", changed, rows_traced(app))
    # The redraw follows the trace line; a loaded machine may take a while.
    c.check("alpha's row looks different", wait_for(lambda: open(x.screenshot(
        row_texts(x, win)[0].window, "alpha-after"), "rb").read() != before_bytes, timeout=30))
    c.check("alpha's type picture changed", wait_for(lambda: open(x.screenshot(
        panel_buttons(x, win)[0].window, "alpha-picture-after"), "rb").read() != picture_before,
        timeout=30))
    c.check("alpha's new status text", changed and "Feed" in changed[-1][3], changed)
    x.screenshot(win, "rows-changed")
    x.key(win, "ctrl+c")
    c.equal("Ctrl+C", app.wait(), 0)

    # "-nocache": the first row prints the terms of the heading's offset.
    app2, win2 = start_corvane(x, "-nocache")
    terms = ["Offset", "Form Width", "Border Width", "Margin Width", "Margin Left",
             "Margin Right", "Shadow Thickness", "Highlight Thickness",
             "Default Button Shadow Thickness", "Printer Offset", "Left Offset", "Bidi Width"]

    def offset_terms():
        found = [line.split("=")[0] for line in app2.out.splitlines()
                 if line.split("=")[0] in terms]
        return found if "Bidi Width" in found else None

    traced = wait_for(offset_terms)
    c.equal("-nocache: the heading's offset terms", traced, terms)
    x.key(win2, "ctrl+c")
    app2.wait()

server.stop()
c.report()
