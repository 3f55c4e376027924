#!/usr/bin/env python3
"""The graphical windows of a laser printer, a dot-matrix printer and a
plotter, opened from their rows in the full manager with a double click:
the model label stands clear of the logo, inside its board, and shows its
whole text, a long one on more lines where the board has no room for one
(the label font of the windows is 9x15bold: 9 pixels a character)."""
from xprinters import (FULL, Checker, XServer, fixture, ink_lines, row_texts, rows_traced,
                       start_corvane, start_server, wait_for, window_pixels)

c = Checker()
fix = fixture()
fix["printers"][1]["features"] = FULL  # beta, the dot-matrix printer: a window of its own
# Row, printer, description, and the lines its label shows.
CASES = [(0, "alpha", "Laser printer in the corridor by the stairs",
          ["Laser printer in the corridor by the stairs"]),
         (1, "beta", "Dot matrix in stores", ["Dot matrix in", "stores"]),
         (2, "gamma", "Plotter in the drawing office", ["Plotter in the", "drawing office"])]
for _, name, desc, _ in CASES:
    fix["printers"][["alpha", "beta", "gamma"].index(name)]["desc"] = desc
server = start_server(fix, "--update-interval", "120")
LETTER = 9


def overlap(a, b):
    ax, ay, aw, ah = a
    bx, by, bw, bh = b
    return ax < bx + bw and bx < ax + aw and ay < by + bh and by < ay + ah


def inside(inner, outer):
    ix, iy, iw, ih = inner
    ox, oy, ow, oh = outer
    return ox <= ix and oy <= iy and ix + iw <= ox + ow and iy + ih <= oy + oh


with XServer() as x:
    app, win = start_corvane(x)
    c.check("rows", wait_for(lambda: len(rows_traced(app)) >= 3), rows_traced(app))
    for row, name, desc, lines in CASES:
        x.click(row_texts(x, win)[row].window, 20, 5, repeat=2)
        pw = x.wait_window(name=f"{name}:1 -- {desc}", app=app, timeout=30)
        widgets = x.widgets(pw)
        logo = next((w for w in widgets if w.path.endswith(".LOGO")), None)
        label = next((w for w in widgets if w.path.endswith("." + desc)), None)
        c.check(f"{name}: logo and model label", logo and label, widgets)
        if not (logo and label):
            continue
        board = next(w for w in widgets if w.path == label.path.rsplit(".", 1)[0])
        place = x.geometry(label.window)
        c.check(f"{name}: the label clear of the logo",
                not overlap(x.geometry(logo.window), place), (x.geometry(logo.window), place))
        c.check(f"{name}: the label inside its board", inside(place, x.geometry(board.window)),
                (place, x.geometry(board.window)))
        # Each line of the text shows whole: as many bands of ink as lines,
        # each about as wide as its letters. (Bands lower than letters are
        # the edges of widgets next to the label.)
        shown = [b for b in ink_lines(window_pixels(x, label.window)) if b[1] - b[0] >= 6]
        c.check(f"{name}: lines of the label", len(shown) == len(lines), (shown, place))
        for (top, bottom, left, right), text in zip(shown, lines):
            c.check(f"{name}: '{text}' whole",
                    (len(text) - 1) * LETTER <= right - left + 1 <= len(text) * LETTER,
                    (left, right, place))
        x.screenshot(pw, f"window-{name}")
        x.wm_close(pw)
        x.wait_gone(pw)
    x.key(win, "ctrl+c")
    c.equal("Ctrl+C", app.wait(), 0)

server.stop()
c.report()
