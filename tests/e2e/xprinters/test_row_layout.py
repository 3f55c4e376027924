#!/usr/bin/env python3
"""One layout for every printer row through its life: rows with and without
a type picture (a print server, a type that printers.def does not list)
have picture cells of one size, their texts start in one column under the
heading and sit in the middle of the row; so after in-place updates, after
Edit > Add Printer and after Edit > Printer Name, and the later reports of
those printers update their rows in place."""
import subprocess

from xprinters import (FULL, Checker, XServer, XError, panel_buttons, printers, row_texts,
                       rows_traced, start_corvane, start_server, wait_for, window_pixels)

c = Checker()
READY, FEED_FAILURE = {"kind": 1, "code": 0}, {"kind": 1, "code": 16}


def fixture():
    """A laser printer, a dot matrix, a plotter (each with its type picture),
    a printer of a type without picture (eps) and a print server (zeta); the
    print server theta.lab, not listed yet, carries a laser printer."""
    p = printers.printer
    listed = [p("1:10.2.0.1:1", "alpha", 4, features=FULL, model=8, statuses=[READY]),
              p("1:10.2.0.2:1", "beta", 1, features=0x80 | 0x40, model=3, statuses=[READY]),
              p("1:10.2.0.3:1", "gamma", 4, features=FULL, model=5, statuses=[READY]),
              p("1:10.2.0.5:1", "eps", 4, features=FULL, model=12, statuses=[READY]),
              p("1:10.2.0.6:1", "zeta", 4, features=FULL, model=1005, statuses=[READY])]
    theta = {"address": "10.2.0.8", "reachable": True, "type": 4, "model": 8,
             "features": FULL, "desc": "Laser theta", "statuses": [READY, FEED_FAILURE]}
    return {"printers": listed, "print_servers": [theta], "tag_definitions": []}


def ink(x, window):
    """(left, top, right, bottom) of the pixels in the window that differ
    from its most common colour (its text), or None (also when the window
    went meanwhile)."""
    try:
        found = window_pixels(x, window)
    except subprocess.TimeoutExpired:
        return None
    pixels = [(column, row, colour) for (column, row), colour in found.items()]
    if not pixels:
        return None
    colours = {}
    for _, _, colour in pixels:
        colours[colour] = colours.get(colour, 0) + 1
    background = max(colours, key=colours.get)
    drawn = [(column, row) for column, row, colour in pixels if colour != background]
    if not drawn:
        return None
    return (min(p[0] for p in drawn), min(p[1] for p in drawn), max(p[0] for p in drawn),
            max(p[1] for p in drawn))


def placed(x, widgets):
    """[(window, geometry)] of windowed widgets, top to bottom."""
    return sorted(((w.window, x.geometry(w.window)) for w in widgets if w.window > 2),
                  key=lambda pair: pair[1][1])


def row_widgets(x, win):
    """The rows' picture forms and text buttons as placed(), read again
    when a window goes meanwhile (a row made anew); (None, None) when the
    rows never stand still."""
    for _ in range(5):
        try:
            every = x.widgets(win)
            forms = [w for w in every if w.cls == "XmForm"
                     and w.path.endswith("ClipWindow.workArea.workArea.workArea")]
            texts = [w for w in every if w.cls == "XmPushButton"
                     and w.path.endswith("ClipWindow.workArea.workArea.workArea")]
            return placed(x, forms), placed(x, texts)
        except XError:
            continue
    return None, None


def check_layout(x, win, when, cell=None):
    """Every row: a picture cell like the others (and like `cell`), its text
    in the one column and in the middle of the row; the cell's size."""
    forms, texts = row_widgets(x, win)
    if not c.check(f"{when}: the rows keep their windows", forms and texts):
        return None
    sizes = {(g[2], g[3]) for _, g in forms}
    c.check(f"{when}: one picture cell size ({len(forms)} rows)", len(sizes) == 1, sizes)
    size = sizes.pop() if len(sizes) == 1 else None
    if cell is not None:
        c.equal(f"{when}: the cell of the first rows", size, cell)
    elif size is not None:
        c.check(f"{when}: a cell room for the pictures", size[0] >= 50 and size[1] >= 32, size)
    c.equal(f"{when}: the texts in one column", {g[0] for _, g in texts}, {texts[0][1][0]})
    c.equal(f"{when}: each text as high as its row", [g[3] for _, g in texts],
            [g[3] for _, g in forms])
    for i, (window, g) in enumerate(texts):
        # The text is drawn when the row's expose comes round, which a busy
        # machine may hold back: look until it stands in the middle.
        seen = []

        def centred():
            box = ink(x, window)
            seen.append(box)
            middle = None if box is None else (box[1] + box[3]) / 2
            return middle is not None and abs(middle - (g[3] - 1) / 2) <= 3

        c.check(f"{when}: row {i}'s text in the middle", wait_for(centred, timeout=60),
                (seen[-1], g))
    # The heading stands over the texts: its first letter and theirs begin
    # in about the same column (a misplaced picture cell moves them 20
    # pixels apart).
    title = [w for w in x.widgets(win) if w.path.endswith("formPane.") and w.window > 2]
    heading, text = ink(x, title[0].window), ink(x, texts[0][0])
    heading_x = x.geometry(title[0].window)[0] + heading[0]
    text_x = None if text is None else texts[0][1][0] + text[0]
    c.check(f"{when}: the heading over the texts",
            text_x is not None and abs(heading_x - text_x) <= 8, (heading_x, text_x))
    return size


def screen_order(x, win, app):
    """The printer numbers of the rows from top to bottom, as clicks on
    their texts select them."""
    def selected():
        return [line.split()[-1] for line in app.out.splitlines()
                if line.startswith("printer selected ")]

    before = len(selected())
    order = []
    for w in row_texts(x, win):
        x.click(w.window, 5, 5)
        number = wait_for(lambda: selected()[before + len(order):], timeout=60)
        order.append(number[0] if number else None)
    return order


def labels(app):
    """{printer number: its label in its last row trace}."""
    return {number: line.split()[0] for _, number, _, line in rows_traced(app)}


def made(app):
    return [number for what, number, _, _ in rows_traced(app) if what == "made"]


def updated_since(app, start):
    return {number for what, number, _, _ in rows_traced(app)[start:] if what == "updated"}


printers.name_hosts()
with open("/etc/hosts", "a") as f:
    f.write("10.2.0.8 theta.lab\n")
# Every printer reports a new status every two seconds.
server = start_server(fixture(), "--stream", "--update-interval", "2")

with XServer() as x:
    app, win = start_corvane(x)
    c.check("five rows made", wait_for(lambda: len(made(app)) >= 5), rows_traced(app))
    c.equal("one row each", sorted(made(app)), ["1", "2", "3", "4", "5"])
    cell = check_layout(x, win, "first build")
    x.screenshot(win, "layout-first")

    # In-place updates: every row changes at least once, none is made again.
    start = len(rows_traced(app))
    c.check("every row updated in place", wait_for(
        lambda: updated_since(app, start) >= {"1", "2", "3", "4", "5"}, timeout=30),
        rows_traced(app)[start:])
    check_layout(x, win, "after updates", cell)

    # Edit > Add Printer: theta.lab:1 gets its row in its sorted place.
    x.choose_menu(win, 1, 0)
    d = x.wait_window(instance="printerSelection_popup", app=app)
    x.click_widget(d, "*.CommunityForm.TextField")
    x.type(d, "theta.lab:1")
    x.key(d, "Return")
    theta = wait_for(lambda: [n for n, label in labels(app).items() if label == "theta.lab"])
    c.check("Add Printer: theta's row made", theta, rows_traced(app))
    c.check("Add Printer: six rows", wait_for(lambda: len(row_texts(x, win)) == 6))
    check_layout(x, win, "after Add Printer", cell)

    # Edit > Printer Name: beta (selected by a click) becomes omega and
    # keeps its row, which moves to omega's place.
    x.click(row_texts(x, win)[1].window, 5, 5)
    x.choose_menu(win, 1, 2)
    d = x.wait_window(instance="printerSelection_popup", app=app)
    x.click_widget(d, "*.PrinterNameForm.TextField")
    x.type(d, "omega")
    x.key(d, "Return")
    c.check("Printer Name: beta's row shows omega",
            wait_for(lambda: labels(app).get("2") == "omega"), labels(app))
    check_layout(x, win, "after Printer Name", cell)

    # Later reports of every printer, the added and the renamed one among
    # them, update their rows; no row is made again.
    start = len(rows_traced(app))
    everyone = {"1", "2", "3", "4", "5"} | set(theta[:1])
    c.check("later reports update every row in place", wait_for(
        lambda: updated_since(app, start) >= everyone, timeout=30), rows_traced(app)[start:])
    c.equal("no row made twice", sorted(made(app)), sorted(["1", "2", "3", "4", "5"] + theta[:1]))
    check_layout(x, win, "after later reports", cell)
    c.equal("panel buttons: one per row", len(panel_buttons(x, win)), 6)

    # The rows stand in the order of their labels.
    try:
        order = screen_order(x, win, app)
    except XError as e:
        order = [f"a row went while clicked: {e}"]
    names = labels(app)
    shown = [names.get(n, n) for n in order]
    c.equal("rows in label order", shown, sorted(shown))
    x.screenshot(win, "layout-last")
    x.key(win, "ctrl+c")
    c.equal("Ctrl+C", app.wait(), 0)

server.stop()
c.report()
