#!/usr/bin/env python3
"""Every printer of a long list is reachable (1,000 and 5,000 printers: far
more rows than one X window can hold): the keys go to the end, the start
and a page further, the scroll bar to the end, and the rows then in sight
are the last of the list in label order; the last row acts as any row: a
click selects it, the right button posts its popup for its printer, its
panel button opens and closes its operator panel, and its status change
is drawn; from the start of the list, Find Printer scrolls to the printer
it finds; a taller window shows more rows; View Printers with several
printers chosen narrows the list and widens it again; the status line
counts every printer."""
import json
import os
import subprocess
import sys

from xprinters import (BIN, FULL, Checker, XServer, click_anew, in_sight, panel_buttons,
                       popup_shown, printers, row_texts, rows_traced, spine, status_line,
                       to_end_by_bar, wait_for)

sys.path.insert(0, os.path.join(os.environ["CORVANE_SRC"], "tests/e2e/xpanel"))
from xpanel import STEADY, panel  # noqa: E402

STANDIN = os.path.join(os.environ["CORVANE_SRC"], "tests/standins/corvaned.py")
SIZES = [1000, 5000]
READY, FEED_FAILURE = {"kind": 1, "code": 0}, {"kind": 1, "code": 16}

c = Checker()


def start_server(n):
    """The stand-in with zeta (a laser printer with a panel, last in label
    order, its second status on the first step) and n - 1 generated
    printers gen0, gen1, ...; without its datagram log."""
    zeta = printers.printer("1:10.2.0.6:1", "zeta", 4, features=FULL, model=8,
                            statuses=[READY, FEED_FAILURE],
                            panel=panel("READY           Tray 1 Letter   ", STEADY, "010000"))
    with open("/tmp/long_list.json", "w") as f:
        json.dump({"printers": [zeta], "print_servers": [], "tag_definitions": []}, f)
    server = subprocess.Popen([sys.executable, STANDIN, "--fixture", "/tmp/long_list.json",
                               "--generate-printers", str(n - 1), "--update-on-signal"],
                              stdout=subprocess.PIPE, text=True)
    server.stdout.readline()
    return server


def labels(app):
    """{printer number: label} from the rows made."""
    return {number: line.split()[0] for what, number, _, line in rows_traced(app)
            if what == "made"}


def selected(app):
    return [line.split()[-1] for line in app.out.splitlines()
            if line.startswith("printer selected ")]


def popup_items(app, number):
    return [line for line in app.out.splitlines()
            if line.startswith("popup item ") and line.endswith(
                (f" for {number}: sensitive", f" for {number}: insensitive"))]


def keys(x, win, *pressed):
    """Keys to the list: the first row's text is clicked first, so that the
    focus is in the list."""
    click_anew(x, row_texts(x, win)[0].window, 5, 5)
    x.key(win, *pressed)


for n in SIZES:
    server = start_server(n)
    with XServer() as x:
        spine.install_main_menu()
        # Trace level 1: the rows and the status line, without the
        # protocol's dumps (tens of megabytes for these lists).
        app = x.start([f"{BIN}/corvane", "-S", "127.0.0.1", "-debug:1"])
        win = x.wait_window(name="Corvane", instance="shellWindow", app=app, timeout=60)
        c.check(f"{n}: the list drawn", wait_for(lambda: in_sight(app), timeout=300))
        c.check(f"{n}: status line counts every printer", wait_for(
            lambda: status_line(app).get("totalLabel", "").split()[-1:] == [str(n)]),
            status_line(app))
        names = labels(app)
        c.equal(f"{n}: a row for every printer", len(names), n)
        c.equal(f"{n}: every printer under its own label", len(set(names.values())), n)
        order = sorted(names, key=lambda number: names[number])
        first, last, of = in_sight(app)
        page = last - first + 1
        c.check(f"{n}: the first rows in sight", (first, of) == (1, n) and 3 <= page < n,
                in_sight(app))

        # (keys or scroll bar, the rows then in sight)
        for how, move, want in [
                ("Ctrl+End", lambda: keys(x, win, "ctrl+End"), (n - page + 1, n, n)),
                ("Ctrl+Home", lambda: keys(x, win, "ctrl+Home"), (1, page, n)),
                ("Page Down", lambda: keys(x, win, "Next"), (page, 2 * page - 1, n)),
                ("the scroll bar", lambda: to_end_by_bar(x, win), (n - page + 1, n, n))]:
            move()
            wait_for(lambda: in_sight(app) == want)
            c.equal(f"{n}: {how}: the rows in sight", in_sight(app), want)

        # The rows on the screen are the last of the list, in label order.
        texts = row_texts(x, win)
        c.equal(f"{n}: a row on the screen for each in sight", len(texts), page)
        before = len(selected(app))
        for w in (texts[0], texts[-1]):
            click_anew(x, w.window, 5, 5)
        clicked = wait_for(lambda: selected(app)[before:before + 2] if len(
            selected(app)) >= before + 2 else None)
        c.equal(f"{n}: the first and the last row on the screen", clicked,
                [order[n - page], order[-1]])
        zeta = order[-1]
        c.equal(f"{n}: the last row is zeta's", names.get(zeta), "zeta")

        # The last row selected: its colours swap.
        last_row = row_texts(x, win)[-1]
        _, _, width, height = x.geometry(last_row.window)
        other = row_texts(x, win)[0]
        c.check(f"{n}: the last row shown selected", wait_for(
            lambda: x.pixel(last_row.window, width - 2, height // 2)
            != x.pixel(other.window, width - 2, height // 2)))

        # Its popup, for its printer.
        x.tool("xdotool", "mousemove", "0", "0")
        x.post_menu(last_row.window, 5, 5, lambda: popup_shown(x, win))
        c.check(f"{n}: the last row's popup, for zeta",
                wait_for(lambda: popup_items(app, zeta)), app.out[-2000:])
        x.tool("xdotool", "key", "Escape", "Escape")

        # Its panel button opens zeta's panel window, and closes it.
        button = panel_buttons(x, win)[-1]
        _, _, bw, bh = x.geometry(button.window)
        click_anew(x, button.window, bw // 2, bh // 2)
        try:
            pw = x.wait_window(name="^zeta-1$", app=app, timeout=60)
        except Exception:
            pw = None
        if c.check(f"{n}: the panel button opens zeta's panel", pw):
            x.tool("xdotool", "windowmove", "--sync", str(pw), "800", "600")
            click_anew(x, button.window, bw // 2, bh // 2)
            c.check(f"{n}: a second click closes it", x.wait_gone(pw))

        # Its status changes (a feed failure): the row is drawn again.
        shot = open(x.screenshot(last_row.window, f"last-row-{n}"), "rb").read()
        mark = len(rows_traced(app))
        server.send_signal(10)
        c.check(f"{n}: the stand-in's step", server.stdout.readline().startswith("corvaned: step"))
        c.check(f"{n}: zeta's row updated to its error", wait_for(
            lambda: [r for r in rows_traced(app)[mark:] if r[:3] == ("updated", zeta, "error")]))
        c.check(f"{n}: the last row drawn anew", wait_for(lambda: open(x.screenshot(
            row_texts(x, win)[-1].window, f"last-row-{n}-after"), "rb").read() != shot))

        # From the start of the list, Find Printer scrolls to the printer it
        # finds (and opens its panel).
        keys(x, win, "ctrl+Home")
        c.check(f"{n}: back at the start", wait_for(lambda: in_sight(app)[0] == 1))
        x.choose_menu(win, 1, 5)
        find = x.wait_window(name="Find Printer", app=app)
        field = [w for w in x.widgets(find) if w.path.endswith("search_rowcol.address")
                 and w.window > 2][0]
        x.click(field.window, 3, 3)
        x.type(find, "zeta")
        x.click_widget(find, "*.main_window.Search")
        c.check(f"{n}: Find Printer selects zeta", wait_for(lambda: selected(app)[-1:] == [zeta]))
        wait_for(lambda: in_sight(app)[1] == n)
        c.equal(f"{n}: Find Printer scrolls to zeta's row", in_sight(app)[1], n)
        # Its panel window, opened over the rows without a window manager:
        # moved off them.
        pw = x.wait_window(name="^zeta-1$", app=app, timeout=60)
        x.tool("xdotool", "windowmove", "--sync", str(pw), "800", "600")
        x.click_widget(find, "*.main_window.Cancle")
        c.check(f"{n}: Find Printer closed", x.wait_gone(find))
        # A taller window: more rows in sight, each on the screen.
        _, _, width, height = x.geometry(win)
        x.tool("xdotool", "windowsize", "--sync", str(win), str(width), str(height + 300))
        c.check(f"{n}: a taller window shows more rows", wait_for(
            lambda: in_sight(app)[1] - in_sight(app)[0] + 1 > page + 5), in_sight(app))
        first, last, _ = in_sight(app)
        c.equal(f"{n}: a taller window: a row on the screen for each in sight",
                len(row_texts(x, win)), last - first + 1)
        # Away from the end a row partly in sight follows those wholly in sight.
        whole = last - first + 1
        x.screenshot(win, f"long-list-{n}")

        # View Printers with several printers chosen (the first three of its
        # list, from the current one): three rows; then every printer again
        # (past 3,000 printers too: what the user asks for is drawn at once).
        keys(x, win, "ctrl+Home")
        c.check(f"{n}: back at the start again", wait_for(lambda: in_sight(app)[0] == 1))
        # The first printer current: the dialog's list shows it first, chosen.
        click_anew(x, row_texts(x, win)[0].window, 5, 5)
        for choose, want, shown in [(("shift+Down", "shift+Down"), (1, 3, 3), 3),
                                    (("ctrl+slash",), (1, whole, n), whole + 1)]:
            x.choose_menu(win, 2, 2)
            d = x.wait_window(instance="printerSelection_popup", app=app)
            items = [w for w in x.widgets(d) if w.path.endswith(".ItemsList")][0]
            click_anew(x, items.window, 20, 8)
            x.key(d, *choose, "Return")
            wait_for(lambda: in_sight(app) == want)
            c.equal(f"{n}: View Printers, {' '.join(choose)}: the rows in sight",
                    in_sight(app), want)
            c.equal(f"{n}: View Printers, {' '.join(choose)}: the rows on the screen",
                    len(row_texts(x, win)), shown)
        before = len(selected(app))
        click_anew(x, row_texts(x, win)[0].window, 5, 5)
        c.equal(f"{n}: every printer again: the first row is the first printer",
                wait_for(lambda: selected(app)[before:]), [order[0]])
        x.key(win, "ctrl+c")
        c.equal(f"{n}: Ctrl+C", app.wait(120), 0)
    server.terminate()
    server.wait()

c.report()
