#!/usr/bin/env python3
"""The graphical window's model label shows a model holding a line feed on
one line, with the line feed written as its bytes ("\\x0a"), so that it
never looks like a model typed "^J": two lasers whose models differ only
there have labels that differ pixel for pixel, while two typed alike look
alike; the window's title shows the model the same way."""
import re

from xprinters import (FULL, READY, Checker, XServer, row_texts, rows_traced, start_corvane,
                       start_server, wait_for, window_pixels)
import printers  # noqa: E402  (on the path xprinters sets)

c = Checker()
TYPED, REAL = "Laser^Jmodel", "Laser\nmodel"
# name, model as the server has it, the label's (and title's) text
CASES = [("alpha", TYPED, "Laser^Jmodel"), ("delta", TYPED, "Laser^Jmodel"),
         ("gamma", REAL, "Laser\\x0amodel")]
fix = {"printers": [printers.printer(f"1:10.2.0.{n}:1", name, 4, features=FULL, model=8,
                                     desc=desc, statuses=[{"kind": 1, "code": READY}])
                    for n, (name, desc, _) in zip((1, 4, 3), CASES)],
       "print_servers": [], "tag_definitions": []}
server = start_server(fix, "--update-interval", "120")

with XServer() as x:
    app, win = start_corvane(x)
    c.check("rows", wait_for(lambda: len(rows_traced(app)) >= 3), rows_traced(app))
    labels = {}
    for row, (name, _, shown) in enumerate(CASES):
        x.click(row_texts(x, win)[row].window, 20, 5, repeat=2)
        pw = x.wait_window(name="^" + re.escape(f"{name}:1 -- {shown}") + "$", app=app,
                           timeout=30)
        # The label is named by its text.
        label = next((w for w in x.widgets(pw)
                      if w.cls == "XmLabel" and w.path.rsplit(".", 1)[-1].startswith("Laser")),
                     None)
        c.equal(f"{name}: the model label's text", label and label.path.rsplit(".", 1)[-1], shown)
        if label is not None:
            labels[name] = window_pixels(x, label.window)
        x.screenshot(pw, f"model-{name}")
        x.wm_close(pw)
        x.wait_gone(pw)
    if len(labels) == 3:
        c.check("typed alike: labels alike", labels["alpha"] == labels["delta"])
        c.check("a line feed and a typed \"^J\": labels differ", labels["alpha"] != labels["gamma"])
    x.key(win, "ctrl+c")
    c.equal("Ctrl+C", app.wait(), 0)

server.stop()
c.report()
