#!/usr/bin/env python3
"""Printer names in every script in the full manager's X windows under
C.UTF-8, each beside a twin, in the rows and in the Refresh Printer dialog:
CJK drawn with a font that has it (not its JIS codes with the Latin font),
a combining accent on its letter, Thai and Devanagari with their vowel and
tone marks drawn over their letters (no wider than the letters alone),
Arabic joined and right to left, Hebrew right to left (also inside a Latin
name), and written out what no font has (an emoji), what draws as nothing
(a zero-width space), what reorders (a right-to-left override) and bytes of
no character, each written-out form in the added colour, never as the same
form typed; a name longer than its column cut with the cut mark, apart from
the name that ends there and from one that types the mark. Twins whose text
should look the same draw the same pixels; the others differ. Every row's
port, description and status stand where a Latin row's do, whatever width
its name takes."""
from xprinters import (FULL, Checker, XServer, from_top, in_sight, list_items, printers,
                       row_texts, rows_from_top, rows_traced, start_corvane, start_server,
                       steady, to_end_by_bar, wait_for, window_pixels,
                       windows_pixels)
from e2e import ETC

c = Checker()
CELL = 7  # the default font's cells (7 x 14)
LINE = 59  # a row's cells: name, port, description and "Ready"
ADDED = "#2050FF"  # the colour of what the window adds to a name

THAI = "\u0e40\u0e04\u0e23\u0e37\u0e48\u0e2d\u0e07\u0e1e\u0e34\u0e21\u0e1e\u0e4c"
THAI_BARE = "".join(ch for ch in THAI if ch not in "\u0e37\u0e48\u0e34\u0e4c")
DEVANAGARI = "\u092e\u0941\u0926\u094d\u0930\u0915"  # a printer
LONG = "long-" + "x" * 249 + "1"  # 255 bytes
# Names and their twins. SAME: drawn alike; DIFFER: not; RTL_FIRST: a
# right-to-left word whose first cell drawn is its last letter typed,
# which a Latin name shows in the given cell.
SAME = [
    ("Cafe\u0301", "Caf\u00e9"),                       # composed
    ("\u0637\u0627\u0628\u0639\u0629",                 # Arabic, and its joined
     "\ufec3\ufe8e\ufe91\ufecc\ufe94"),                # forms typed
    ("Lab \u05de\u05d3\u05e4\u05e1\u05ea 2",           # the number goes with
     "Lab 2 \u05de\u05d3\u05e4\u05e1\u05ea"),          # the Hebrew run
]
DIFFER = [
    ("a5-\u6253\u5370\u673a", "a5-BG0u4y"),            # not its JIS codes
    ("Cafe\u0301", "Cafe\u00b4"),                      # not a spacing accent
    ("q\u0301x", "qx"),                                # the mark drawn
    ("q\u0301x", "q\u0300x"),                          # which mark
    ("\u0637\u0627\u0628\u0639\u0629", "\u0645\u0643\u062a\u0628\u0629"),
    ("lp\U0001f5a8x", "lp\U0001f5b6x"),
    ("lp\u200bx", "lpx"),
    (THAI, THAI[:-1]),                                # the last mark
    (THAI, THAI_BARE),
    (DEVANAGARI, DEVANAGARI[:-1] + "\u0923"),           # the last letter
    (DEVANAGARI, DEVANAGARI[0] + DEVANAGARI[2:]),       # a vowel sign
    # Written-out forms and the same forms typed.
    ("lp\U0001f5a8x", "lp<U+1F5A8>x"),
    ("lp\u200bx", "lp<U+200B>x"),
    ("lw\u200bx", "lw<U+200B>x"),
    ("lp\u202egnp.exe", "lp<U+202E>gnp.exe"),
    (b"lq\xff\xfex", "lq\\xff\\xfex"),
    ("Bad\x1bName", "Bad^[Name"),
    # A long name cut to its column, the name that ends there, and the
    # cut mark typed.
    (LONG, LONG[:21]),
    (LONG, LONG[:20] + "\u2026"),
]
RTL_FIRST = [("\u05de\u05d3\u05e4\u05e1\u05ea", "lp \u05ea", 3)]
# A name with marks and the same letters without them: as wide.
AS_WIDE = [("q\u0301x", "qx"), (THAI, THAI_BARE)]
# Names with something written out or cut (drawn in the added colour); the
# others have none.
ADDED_IN = {"lp\U0001f5a8x", "lp\U0001f5b6x", "lp\u200bx", "lw\u200bx", "lp\u202egnp.exe",
            b"lq\xff\xfex", "Bad\x1bName", LONG}


def raw(name):
    """A name's bytes (UTF-8 for a text)."""
    return name if isinstance(name, bytes) else name.encode()


NAMES = sorted({raw(n) for pairs in (SAME, DIFFER, RTL_FIRST, AS_WIDE) for pair in pairs
                for n in pair[:2]})  # the fixture's order: the printers' numbers


def fixture():
    # The stand-in sends a text's Latin-1 bytes: a name's bytes as such.
    listed = [printers.printer(f"1:10.2.0.{i + 1}:1", n.decode("latin-1"), 4,
                               features=FULL, model=8, desc="Halle")
              for i, n in enumerate(NAMES)]
    return {"printers": listed, "print_servers": [], "tag_definitions": []}


def region(pixels, left, right=10 ** 6, dy=0):
    return {(x, y + dy): v for (x, y), v in pixels.items() if left <= x < right}


def cells(pixels, count):
    """The first count cells of a text drawn from x = 0, each from its own
    origin."""
    return [{(x - k * CELL, y): v for (x, y), v in pixels.items()
             if k * CELL <= x < (k + 1) * CELL} for k in range(count)]


def same_shifted(a, b, shifts=range(-3, 4)):
    """Whether b is a, moved up or down by a few pixels (a row whose name
    takes a taller font centres its line a little differently)."""
    return any(all(b.get((x, y + dy), v) == v for (x, y), v in a.items()
                   if (x, y + dy) in b) and len(a) == len(b) for dy in shifts)


def compare(what, shots, part=lambda p: p):
    """shots: {name's bytes: pixels}."""
    for a, b in SAME:
        a, b = raw(a), raw(b)
        c.check(f"{what}: {a!r} drawn as {b!r}", shots.get(a) and shots.get(a) == shots.get(b),
                (a, b))
    for a, b in DIFFER:
        a, b = raw(a), raw(b)
        c.check(f"{what}: {a!r} not drawn as {b!r}",
                shots.get(a) and shots.get(b) and part(shots[a]) != part(shots[b]), (a, b))


def ink_right(pixels, background):
    """The rightmost column of ink, or None."""
    ink = [x for (x, _), v in pixels.items() if v != background]
    return max(ink) if ink else None


# The main window taller than its default, the selection dialog's list tall
# enough for every printer.
with open(f"{ETC}/catalogs/C/Corvane", "a") as f:
    f.write("Corvane*shellWindow.height: 1000\n")
    f.write(f"Corvane*printerSelection.listVisibleItemCount: {len(NAMES)}\n")

with XServer(height=1600) as x:  # the dialog with every item in sight
    server = start_server(fixture(), "--update-interval", "120")
    app, win = start_corvane(x, env={"LANG": "C.UTF-8"})
    def ready():
        last = {number: line for _, number, _, line in rows_traced(app)}
        return len(last) == len(NAMES) and all(t.endswith("Ready") for t in last.values())
    c.check("a row per printer, each ready", wait_for(
        lambda: in_sight(app) and ready() and "Total printers: %4d" % len(NAMES) in app.out),
        rows_traced(app)[-len(NAMES):])

    # The rows: their text buttons from the top, once the program has drawn
    # what it made; the rows in sight, then those at the end of the list.
    # Each shows the printer the program last bound it to, whose number is
    # its place in the server's list (the fixture's, by the name's bytes).
    rows = {}
    order = {}  # the list's places (from 1): printer numbers
    for page in ("rows", "rows-end"):
        if page == "rows-end":
            to_end_by_bar(x, win)
            c.check("the list's end in sight", wait_for(
                lambda: (in_sight(app) or (0, 0))[1] == len(NAMES)), in_sight(app))
        x.sync(win)
        first, last, _ = in_sight(app) or (1, 0, 0)
        buttons = row_texts(x, win)
        # The line's cells: the rows wholly in sight (at the end of the list,
        # counted from the last).
        shots = steady(lambda: windows_pixels(x, [w.window for w in buttons])) or []
        bound = rows_from_top(app, len(shots)) or []
        whole = last - first + 1
        if page == "rows-end":
            shots, bound = shots[len(shots) - whole:], bound[len(bound) - whole:]
        for at, ((number, _), p) in enumerate(zip(bound[:whole], shots)):
            order[first + at] = int(number)
            rows[NAMES[int(number) - 1]] = region(p, 0, LINE * CELL)
        x.screenshot(win, page)
    c.equal("every row seen", sorted(rows), NAMES)
    compare("row", rows, lambda p: region(p, 0, 21 * CELL))
    for word, latin, at in RTL_FIRST:
        word, latin = raw(word), raw(latin)
        c.check(f"row: {word!r} drawn from its last letter",
                word in rows and latin in rows and
                cells(rows[word], 1)[0] == cells(rows[latin], at + 1)[at], (word, latin))
    # Each row's name within its column; its port, description and status
    # where those of "lpx" stand; the added colour only in the rows of names
    # with something written out or cut.
    latin = region(rows.get(b"lpx", {}), 26 * CELL)
    background = rows.get(b"lpx", {}).get((0, 0))
    for name, pixels in rows.items():
        right = ink_right(region(pixels, 0, 26 * CELL), background)
        c.check(f"row: {name!r} within the name's column", right and right < 21 * CELL, right)
        c.check(f"row: {name!r} port, description and status in place",
                same_shifted(latin, region(pixels, 26 * CELL)), name)
        added = name in {raw(n) for n in ADDED_IN}
        c.check(f"row: {name!r} {'with' if added else 'without'} the added colour",
                (ADDED in pixels.values()) == added, name)
    # Marks over their letters: as wide as the letters alone.
    for marked, bare in AS_WIDE:
        marked, bare = raw(marked), raw(bare)
        c.check(f"row: {marked!r} as wide as {bare!r}",
                marked in rows and bare in rows and
                ink_right(region(rows[marked], 0, 21 * CELL), background) ==
                ink_right(region(rows[bare], 0, 21 * CELL), background), (marked, bare))

    # The Refresh Printer dialog, tall enough for every item: its items.
    x.choose_menu(win, 1, 1)
    d = x.wait_window(instance="printerSelection_popup", app=app)
    lists = [w for w in x.widgets(d) if w.cls == "XmList" and w.window > 2]
    c.check("the dialog's list", len(lists) == 1, x.widgets(d))
    # The items' first cells (the long name goes on).
    shown = list_items((steady(lambda: window_pixels(x, lists[0].window, 64 * CELL))
                        if lists else None) or {})
    c.equal("the dialog's items", len(shown), len(NAMES))
    x.screenshot(d, "dialog")
    # The dialog lists the printers in the rows' order.
    listed = [NAMES[order[place] - 1] for place in sorted(order)]
    compare("dialog", {name: from_top(p) for name, p in zip(listed, shown)})
    x.key(d, "Escape")
    x.wait_gone(d)

    x.key(win, "ctrl+c")
    c.equal("Ctrl+C", app.wait(), 0)
    # No warnings of the toolkit (a missing font or rendition): only the
    # connection line.
    c.equal("standard error", printers.after_connect(app, "corvane"), "")
    server.stop()

c.report()
