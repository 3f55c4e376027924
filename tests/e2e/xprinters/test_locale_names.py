#!/usr/bin/env python3
"""Printer names in the full manager's rows and Refresh Printer dialog under
locales of other character sets, and names that looked alike there.

Under ru_RU.KOI8-R and ja_JP.EUC-JP (made with localedef; the C resource
file and catalog, LANG=C) each name of the locale's set is drawn as the same
name under C.UTF-8, pixel for pixel, also KOI8-R's box drawing at 0x80 and
EUC-JP's half-width kana and JIS X 0212 (the single shifts): not as its
bytes read as Latin-1, as the C locale draws them. A blank look-alike is
written out there too. The printer window's title names the printer as
typed (as the locale reads WM_NAME) and its model label draws the
description with the locale's fonts, not as under C.

Under C.UTF-8, twins that must look apart in the rows and the dialog: names
whose first letter with its marks is written out wider than the name's
column (Khmer, a Tibetan stack, a letter with marks no font has), which show
their beginning with the cut mark; a no-break space, the Braille blank and
an en space against a blank; a trailing blank against none; stacked marks
in another order or doubled. The rows' traces give the names as shown."""
import re

from xprinters import (FULL, Checker, XServer, from_top, list_items, printers, row_texts,
                       rows_from_top, rows_traced, start_corvane, start_server, steady,
                       wait_for, window_pixels, window_title, windows_pixels)
from cells import make_locale
from e2e import ETC

c = Checker()
KOI8, EUC, UTF8, C = "ru_RU.KOI8-R", "ja_JP.EUC-JP", "C.UTF-8", "C"
CODEC = {KOI8: "koi8-r", EUC: "euc-jp", UTF8: "utf-8", C: "latin-1"}
CELL, LINE = 7, 59  # the default font's cells; a row's cells
ADDED = "#2050FF"  # the colour of what the window adds to a name

# Names of each legacy locale, drawn as under C.UTF-8; the first of each
# begins its printer's description (under C and C.UTF-8 too), and its
# printer window is opened.
LEGACY = {
    KOI8: ["Принтер", "a─b", "lp\u00a0k"],            # box drawing 0x80, no-break space 0x9A
    EUC: ["印刷機", "ｱｲ", "丂x", "a\u3000b"],         # single shift 2 and 3, ideographic space
}
# Twins under C.UTF-8 that must not look alike; the first three pairs are
# cut in their first letter.
DIFFER = [
    ("ម៉ាស៊ីនបោះពុម្ព", "ស៊ីនបោះពុម្ព"),
    ("སྒྲ", "སྐྲ"),
    ("e\u1dce\u1dfa\u1ab0", "e\u1dd0\u1dce\u1ab0"),
    ("lp\u00a0k", "lp k"),
    ("lp\u2800k", "lp k"),
    ("lp\u2002k", "lp k"),
    ("lpk ", "lpk"),
    ("e\u0301\u0300x", "e\u0300\u0301x"),
    ("e\u0301\u0301x", "e\u0301x"),
]
CUT_IN_FIRST = [name for pair in DIFFER[:3] for name in pair]
# Names under C.UTF-8 with nothing written out or cut.
PLAIN = {"Принтер", "a─b", "印刷機", "ｱｲ", "丂x", "lp k", "lpk", "e\u0301x"}
# Every text; a printer's description holds its text's number ("d07"),
# by which the rows' traces tell which printer a row shows.
TEXTS = sorted({n for names in LEGACY.values() for n in names} | {n for p in DIFFER for n in p})


def texts_of(locale):
    """{text: its bytes} of the printers a run's stand-in holds; under C
    the legacy locales' first names, their bytes read as Latin-1."""
    if locale == C:
        return {names[0]: names[0].encode(CODEC[loc]) for loc, names in LEGACY.items()}
    if locale in LEGACY:
        return {n: n.encode(CODEC[locale]) for n in LEGACY[locale]}
    return {n: n.encode() for n in TEXTS}


def described(locale):
    """The texts that are also their printers' descriptions."""
    return {names[0] for loc, names in LEGACY.items() if locale in (loc, UTF8, C)}


def description(locale, text):
    """A printer's description, in the run's bytes."""
    code = "d%02d" % TEXTS.index(text)
    raw = texts_of(locale)[text]
    return raw + b" " + code.encode() if text in described(locale) else code.encode()


def fixture(locale):
    # The stand-in sends a text's Latin-1 bytes: a name's bytes as such.
    return {"printers": [printers.printer(f"1:10.2.0.{i + 1}:1", raw.decode("latin-1"), 4,
                                          features=FULL, model=8,
                                          desc=description(locale, text).decode("latin-1"))
                         for i, (text, raw) in enumerate(sorted(texts_of(locale).items()))],
            "print_servers": [], "tag_definitions": []}


def rows_in_order(app, count):
    """[(printer number, text)] of the rows from the top, by their
    descriptions' numbers; None while a row has none."""
    order = rows_from_top(app, count) or []
    found = [re.search(r" d(\d\d)(?: |$)", line) for _, line in order]
    if not order or None in found:
        return None
    return [(number, TEXTS[int(f.group(1))]) for (number, _), f in zip(order, found)]


def run(x, locale):
    """{text: pixels} of the rows and of the dialog's items, {text: (title,
    model label's pixels)} of the printers described by their names, and
    {text: its row's trace}."""
    texts = texts_of(locale)
    env = {"LANG": C} if locale == C else {"LANG": C, "LC_CTYPE": locale}
    server = start_server(fixture(locale), "--update-interval", "120")
    app, win = start_corvane(x, env=env)

    def ready():
        last = {number: line for _, number, _, line in rows_traced(app)}
        return (len(last) == len(texts) and all(t.endswith("Ready") for t in last.values())
                and len(row_texts(x, win)) == len(texts)
                and rows_in_order(app, len(texts)) is not None)
    c.check(f"{locale}: a row per printer in sight, each ready", wait_for(ready),
            rows_traced(app)[-len(texts):])
    x.sync(win)
    order = rows_in_order(app, len(texts)) or []
    shown = [text for _, text in order]
    lines = {number: line for _, number, _, line in rows_traced(app)}
    traced = {text: lines.get(number, "") for number, text in order}
    shots = steady(lambda: windows_pixels(x, [w.window for w in row_texts(x, win)],
                                          LINE * CELL)) or []
    rows = dict(zip(shown, shots))
    x.screenshot(win, f"rows-{locale}")

    # The dialog lists the printers in the rows' order.
    x.choose_menu(win, 1, 1)  # Edit > Refresh Printer
    d = x.wait_window(instance="printerSelection_popup", app=app)
    lists = [w for w in x.widgets(d) if w.cls == "XmList" and w.window > 2]
    c.check(f"{locale}: the dialog's list", len(lists) == 1, x.widgets(d))
    # The items' first cells (the list is as wide as its longest item).
    items = list_items((steady(lambda: window_pixels(x, lists[0].window, 26 * CELL))
                        if lists else None) or {})
    c.equal(f"{locale}: the dialog's items", len(items), len(texts))
    dialog = {text: from_top(p) for text, p in zip(shown, items)}
    x.screenshot(d, f"dialog-{locale}")
    x.key(d, "Escape")
    x.wait_gone(d)

    windows = {}
    for text in sorted(described(locale)) if locale != UTF8 else []:
        if text not in shown:
            continue
        x.click(row_texts(x, win)[shown.index(text)].window, 20, 5, repeat=2)
        pw = x.wait_window(name=":1 -- ", app=app, timeout=60)
        own = description(locale, text).decode("latin-1")
        labels = [w for w in x.widgets(pw) if w.cls == "XmLabel"
                  and w.path.endswith("." + own) and w.window > 2]
        c.check(f"{locale}: the model label of {text!r}", labels, x.widgets(pw)[-5:])
        pixels = steady(lambda: window_pixels(x, labels[0].window)) if labels else {}
        title = window_title(x, pw, locale, CODEC[locale])
        windows[text] = (title, pixels)
        x.screenshot(pw, f"window-{locale}")
        x.wm_close(pw)
        x.wait_gone(pw)

    x.key(win, "ctrl+c")
    c.equal(f"{locale}: Ctrl+C", app.wait(), 0)
    c.equal(f"{locale}: standard error", printers.after_connect(app, "corvane"), "")
    server.stop()
    return rows, dialog, windows, traced


make_locale("ru_RU", "KOI8-R")
make_locale("ja_JP", "EUC-JP")
# Every row in sight at once.
with open(f"{ETC}/catalogs/C/Corvane", "a") as f:
    f.write("Corvane*shellWindow.height: 1300\n")
    f.write("Corvane*printerSelection.listVisibleItemCount: 30\n")

with XServer(height=1600) as x:
    runs = {locale: run(x, locale) for locale in (C, KOI8, EUC, UTF8)}
    rows8, dialog8, _, _ = runs[UTF8]
    rowsC, _, windowsC, _ = runs[C]

    # The legacy locales: as under UTF-8; their titles and labels.
    for locale, texts in LEGACY.items():
        rows, dialog, windows, traced = runs[locale]
        for text in texts:
            for what, here, there in (("row", rows, rows8), ("dialog item", dialog, dialog8)):
                c.check(f"{locale}: {what} {text!r} drawn as under UTF-8",
                        here.get(text) and here.get(text) == there.get(text), text)
            raw = text.encode(CODEC[locale])
            shown = raw.replace(b"\x9a", b"<U+00A0>").replace(b"\xa1\xa1", b"<U+3000>")
            c.check(f"{locale}: {text!r} traced as shown",
                    traced.get(text, "").encode("latin-1").startswith(shown + b"  "), traced)
        first = texts[0]
        title, label = windows.get(first, ("", {}))
        c.equal(f"{locale}: the printer window's title", title,
                f"{first}:1 -- {first} d{TEXTS.index(first):02d}")
        latin1 = windowsC.get(first, ("", {}))[1]
        c.check(f"{locale}: the model label not drawn as its bytes in Latin-1",
                label and latin1 and label != latin1, first)
        c.check(f"{locale}: row {first!r} not drawn as its bytes in Latin-1",
                rows.get(first) and rowsC.get(first) and rows[first] != rowsC[first], first)

    # Under UTF-8: twins apart, first letters cut with their beginning shown.
    for a, b in DIFFER:
        for what, shots in (("row", rows8), ("dialog item", dialog8)):
            one, other = shots.get(a), shots.get(b)
            c.check(f"{what}: {a!r} not drawn as {b!r}", one and other and one != other, (a, b))
    background = rows8.get("lpk", {}).get((0, 0))
    for text, pixels in rows8.items():
        added = text not in PLAIN
        c.check(f"row: {text!r} {'with' if added else 'without'} the added colour",
                (ADDED in pixels.values()) == added, text)
    for text in CUT_IN_FIRST:
        # The cut mark stands in the last cell of the name's column: the
        # name's beginning before it.
        ink = [px for (px, _), v in rows8.get(text, {}).items()
               if v != background and px < 19 * CELL]
        c.check(f"row: {text!r} shows its beginning", len(ink) > 50, len(ink))

c.report()
