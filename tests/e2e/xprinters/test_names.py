#!/usr/bin/env python3
"""Printer names as their administrators typed them, in the X windows of
the full manager under LANG=C (names in Latin-1) and under C.UTF-8 (names in
UTF-8), with the default resources: the rows, the printer window's title and
model label, the operator-panel window's title and a selection dialog show
"1 Büro-Drücker" the same in both; controls and bidirectional overrides are
written out (in the panel windows' titles as their bytes, apart from the
same forms typed), and under UTF-8 so are bytes of no character ("\\xfc"), in the
rows and the dialog drawn apart from the same forms typed. Each run's
stand-in sends names that look alike on the screen where their texts should
(the two runs' rows and dialog items must then match pixel for pixel) and
the written-out forms typed where a run writes a character out (those must
differ); the rows' traces and the window titles give the texts."""
from xprinters import (FULL, Checker, XServer, from_top, list_items, panel_buttons, printers,
                       row_texts, rows_from_top, rows_traced, start_corvane, start_server,
                       steady, wait_for, window_pixels, window_title)

c = Checker()
UTF8 = "C.UTF-8"
# Per locale: the names the server holds (bytes) and what the rows show.
NAMES = {
    "C": [b"1 B\xfcro-Dr\xfccker", b"2 Buro-Drucker", b"3 Bad\x1bName", b"4 B\\xfcro",
          b"5 a<U+202E>b", b"6 Bad^[Name"],
    UTF8: ["1 Büro-Drücker".encode(), b"2 Buro-Drucker", b"3 Bad\x1bName", b"4 B\xfcro",
           "5 a\u202eb".encode(), b"6 Bad^[Name"],
}
SHOWN = {
    "C": [b"1 B\xfcro-Dr\xfccker", b"2 Buro-Drucker", b"3 Bad^[Name", b"4 B\\xfcro",
          b"5 a<U+202E>b", b"6 Bad^[Name"],
    UTF8: ["1 Büro-Drücker".encode(), b"2 Buro-Drucker", b"3 Bad^[Name", b"4 B\\xfcro",
           b"5 a<U+202E>b", b"6 Bad^[Name"],
}
# The rows (from 1) whose names the two runs draw alike: in 4 and 5 the C
# run's names type what the UTF-8 run writes out.
ALIKE = {1, 2, 3, 6}
# Within each run: the escape written out and the same form typed.
APART = [(3, 6)]
DESC = {"C": "Halle Süd".encode("latin-1"), UTF8: "Halle Süd".encode()}
# The operator-panel windows' titles, which have no look of their own: a
# written-out character as its bytes, a typed backslash doubled.
TITLES = {
    "C": [(3, "3 Bad\\x1bName-1"), (4, "4 B\\\\xfcro-1"), (5, "5 a<U+202E>b-1"),
          (6, "6 Bad^[Name-1")],
    UTF8: [(3, "3 Bad\\x1bName-1"), (4, "4 B\\xfcro-1"), (5, "5 a\\xe2\\x80\\xaeb-1"),
           (6, "6 Bad^[Name-1")],
}


def text(raw):
    """A JSON text of the stand-in for raw bytes (it sends a text's Latin-1
    bytes)."""
    return raw.decode("latin-1")


def fixture(locale):
    listed = []
    for i, name in enumerate(NAMES[locale]):
        p = printers.printer(f"1:10.2.0.{i + 1}:1", text(name), 4, features=FULL, model=8,
                             desc=text(DESC[locale]))
        listed.append(p)
    return {"printers": listed, "print_servers": [], "tag_definitions": []}


def in_order(numbers, shown):
    """What was shown from the top, in the order of the printers' numbers."""
    return [p for _, p in sorted(zip(numbers, shown), key=lambda pair: pair[0])]


def labels(app):
    """The label column (21 characters) of every row traced, as bytes."""
    found = set()
    for _, _, _, line in rows_traced(app):
        found.add(line.encode("latin-1"))
    return found


def run(x, locale):
    """The pixels of the rows, the model label and the dialog's list."""
    shots = {}
    server = start_server(fixture(locale), "--update-interval", "120")
    app, win = start_corvane(x, env={"LANG": locale})
    c.check(f"{locale}: six rows", wait_for(lambda: len(row_texts(x, win)) == 6 and
                                            "Total printers:    6" in app.out and
                                            rows_from_top(app, 6)), rows_traced(app))
    # Each row shows the printer the program last bound it to, whose number
    # is its place in the fixture; the dialog lists them in the same order.
    shots["order"] = [int(number) for number, _ in rows_from_top(app, 6) or []]
    first = shots["order"].index(1) if 1 in shots["order"] else 0
    lines = labels(app)
    for want in SHOWN[locale]:
        c.check(f"{locale}: row of {want!r}", any(line.startswith(want + b"  ") for line in lines),
                lines)
    shots["rows"] = in_order(shots["order"], steady(
        lambda: [window_pixels(x, w.window) for w in row_texts(x, win)]) or [])

    # Selection dialog (Edit > Refresh Printer): its list.
    x.choose_menu(win, 1, 1)
    d = x.wait_window(instance="printerSelection_popup", app=app)
    lists = [w for w in x.widgets(d) if w.cls == "XmList" and w.window > 2]
    c.check(f"{locale}: the dialog's list", len(lists) == 1, x.widgets(d))
    shots["list"] = steady(lambda: window_pixels(x, lists[0].window)) if lists else {}
    x.key(d, "Escape")
    x.wait_gone(d)

    # The printer window of "1 Büro-Drücker": title and model label.
    x.click(row_texts(x, win)[first].window, 20, 5, repeat=2)
    pw = x.wait_window(name="^1 B.*ro-Dr.*cker:1 -- Halle S", app=app, timeout=60)
    c.equal(f"{locale}: printer window title", window_title(x, pw),
            "1 Büro-Drücker:1 -- Halle Süd")
    label = x.widget(pw, "*.Halle S*d")
    c.check(f"{locale}: model label", label is not None, x.widgets(pw))
    shots["model"] = steady(lambda: window_pixels(x, label.window)) if label else {}
    x.screenshot(pw, f"window-{locale}")
    x.wm_close(pw)
    x.wait_gone(pw)

    # The operator-panel window of "1 Büro-Drücker": its title.
    x.click(panel_buttons(x, win)[first].window, 5, 5)
    panel = x.wait_window(name="^1 B.*ro-Dr.*cker-1$", app=app, timeout=60)
    c.equal(f"{locale}: panel window title", window_title(x, panel), "1 Büro-Drücker-1")
    x.wm_close(panel)
    x.wait_gone(panel)
    # The titles of the names that hold what the rows write out and of those
    # that type its written-out form: apart, the bytes written "\\xNN".
    for number, want in TITLES[locale]:
        at = shots["order"].index(number) if number in shots["order"] else 0
        x.click(panel_buttons(x, win)[at].window, 5, 5)
        panel = x.wait_window(name=f"^{number} ", app=app, timeout=60)
        c.equal(f"{locale}: panel window title of {number}", window_title(x, panel), want)
        x.wm_close(panel)
        x.wait_gone(panel)

    x.screenshot(win, f"rows-{locale}")
    x.key(win, "ctrl+c")
    c.equal(f"{locale}: Ctrl+C", app.wait(), 0)
    # No font warnings, no missing resource file: only the connection line.
    c.equal(f"{locale}: standard error", printers.after_connect(app, "corvane"), "")
    server.stop()
    return shots


with XServer() as x:
    latin1 = run(x, "C")
    utf8 = run(x, UTF8)
    c.equal("rows: as many in both locales", len(utf8["rows"]), len(latin1["rows"]))
    lists = {"C": in_order(latin1["order"], list_items(latin1["list"])),
             UTF8: in_order(utf8["order"], list_items(utf8["list"]))}
    c.equal("list: an item per printer", [len(lists["C"]), len(lists[UTF8])], [6, 6])
    # Whole rows: a row's text is as wide as the line it shows now, whatever
    # it showed before ("Retrieving..." while its status was on the way).
    pairs = [(f"row {i + 1}", i + 1, a, b)
             for i, (a, b) in enumerate(zip(latin1["rows"], utf8["rows"]))]
    pairs += [(f"list item {i + 1}", i + 1, a, b)
              for i, (a, b) in enumerate(zip(lists["C"], lists[UTF8]))]
    pairs += [("model", 1, latin1["model"], utf8["model"])]
    for part, number, a, b in pairs:
        differ = sorted(p for p in set(a) | set(b) if a.get(p) != b.get(p))
        if number in ALIKE:
            c.check(f"{part}: the same pixels in both locales", a and not differ,
                    (len(a), len(b), differ[:5]))
        else:
            c.check(f"{part}: the written-out form apart from the same form typed",
                    a and b and differ, part)
    for locale, shots in (("C", latin1), (UTF8, utf8)):
        for one, other in APART:
            for what, shown in (("row", shots["rows"]),
                                ("list item", [from_top(p) for p in lists[locale]])):
                c.check(f"{locale}: {what} {one} apart from {what} {other}",
                        len(shown) >= other and shown[one - 1] != shown[other - 1], what)

c.report()
