#!/usr/bin/env python3
"""The full manager's font sets under C.UTF-8, as its trace names them.
With the default resources the default face's first font set holds the
fonts the X server has at the face's size (Latin-2, Cyrillic, Greek,
Japanese, ISO 10646, ...), and the list is drawn without the scaled one
(the Korean and Chinese fonts, which the base fonts have at 16 and 24
pixels only, so that the server would have to scale them to the default
14), which comes only with Korean or Chinese text. A text in Cyrillic,
Latin-2 and Greek, and one in Korean and Chinese, are drawn with the fonts
they need, as a printer's description in the printer window's model label
(a label of a face of the printer's definition) and typed into Find
Printer's field (a text field of the default face): not as their codes in
the Latin-1 font, and as in a start whose resources name the whole font
set of the face, which every widget then has from the start."""
import ctypes
import re
import subprocess

from xprinters import (FULL, Checker, XServer, printers, row_texts, rows_from_top,
                       rows_traced, start_corvane, start_server, steady, wait_for,
                       window_pixels)
from e2e import ETC

c = Checker()
UTF8 = "C.UTF-8"
# Each text and its codes in its character set, as the Latin-1 font shows
# them: Cyrillic, Latin-2 and Greek in their ISO 8859 sets; Hangul in the
# Korean set and a character only the Chinese set has.
TEXTS = {"8bit": ("\u0416 \u0142 \u03a9", "\u00b6 \u00b3 \u00d9"),
         "korean": ("\ud55c\uad6d \u8fd9", "GQ19 Ub")}
# Printers by name and description: each text and its codes as a
# description.
DESCRIPTIONS = {"lp-latin": "Halle"}
for kind, (text, codes) in TEXTS.items():
    DESCRIPTIONS[f"lp-{kind}"] = text
    DESCRIPTIONS[f"lp-{kind}-codes"] = codes
NAMES = sorted(DESCRIPTIONS)  # the list's order: by the name's bytes
FACE = "-misc-fixed-bold-r-normal--14-130-75-75-c-70-iso8859-1"
RESOURCES = f"{ETC}/catalogs/C/Corvane"
FIRST = re.compile(r"^font set of (\S+): first (\S+); scaled adds (.*)$", re.M)
MADE = re.compile(r"^font set of (\S+): made scaled, adding (.*)$", re.M)


def fixture():
    # The stand-in sends a text's Latin-1 bytes: a UTF-8 text as such.
    listed = [printers.printer(f"1:10.2.0.{i + 1}:1", name.encode().decode("latin-1"), 4,
                               features=FULL, model=8, desc=desc.encode().decode("latin-1"))
              for i, (name, desc) in enumerate(sorted(DESCRIPTIONS.items()))]
    return {"printers": listed, "print_servers": [], "tag_definitions": []}


def model_label(x, app, win, name):
    """The pixels of the model label in the printer window of the printer."""
    # The rows from the top as the program placed them (the names begin
    # their traced lines).
    shown = [line.split()[0] for _, line in rows_from_top(app, len(NAMES)) or []]
    x.click(row_texts(x, win)[shown.index(name)].window, 20, 5, repeat=2)
    pw = x.wait_window(name=f"^{name}:1", app=app, timeout=60)
    shown = DESCRIPTIONS[name].encode().decode("latin-1")
    label = wait_for(lambda: x.widget(pw, f"*.{shown}"))
    pixels = steady(lambda: window_pixels(x, label.window)) if label else {}
    x.wm_close(pw)
    x.wait_gone(pw)
    return pixels


def bind_keys(x, text):
    """Gives each character of text that no key of the X server has a
    spare key of its own, for the rest of the server's life: xdotool then
    types it with that key. (Without one, xdotool maps a spare key to the
    character for the moment of its press only, and a program that looks
    the key up after the mapping is back takes it for no character.)"""
    xlib = ctypes.CDLL("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
    xlib.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int,
                                         ctypes.POINTER(ctypes.c_int)]
    xlib.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                            ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
    xlib.XDisplayKeycodes.argtypes = [ctypes.c_void_p] + [ctypes.POINTER(ctypes.c_int)] * 2
    xlib.XFree.argtypes = [ctypes.c_void_p]
    xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = xlib.XOpenDisplay(x.display.encode())
    if not display:
        raise RuntimeError(f"cannot open display {x.display}")
    low, high, per = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
    xlib.XDisplayKeycodes(display, ctypes.byref(low), ctypes.byref(high))
    count = high.value - low.value + 1
    table = xlib.XGetKeyboardMapping(display, low.value, count, ctypes.byref(per))
    keys = [[table[i * per.value + j] for j in range(per.value)] for i in range(count)]
    xlib.XFree(table)
    bound_syms = {sym for key in keys for sym in key}
    spare = [low.value + i for i, key in enumerate(keys) if not any(key)]
    # A character's keysym: its code in Latin-1, else 0x1000000 + its code.
    for sym in sorted({ord(ch) if ord(ch) < 0x100 else 0x1000000 + ord(ch)
                       for ch in text} - bound_syms):
        pair = (ctypes.c_ulong * 2)(sym, sym)
        xlib.XChangeKeyboardMapping(display, spare.pop(0), 2, pair, 1)
    xlib.XSync(display, 0)
    xlib.XCloseDisplay(display)


def typed_field(x, app, win, text):
    """The pixels of Find Printer's name field with the text typed in
    (each character on a key of its own: bind_keys). The field's text is
    read back (through the PRIMARY selection, as STRING: "?" for a
    character outside Latin-1)."""
    x.choose_menu(win, 1, 5)
    find = x.wait_window(name="Find Printer", app=app)
    pattern = "*.search_rowcol.address"
    field = [w for w in x.widgets(find) if w.path.endswith(pattern[1:]) and w.window > 2][0]
    x.click(field.window, 3, 3)
    x.key(find, "End", *["BackSpace"] * 12)
    x.focus(find)
    subprocess.run(["xdotool", "type", "--delay", "100", text], env=x.env({"LC_ALL": UTF8}),
                   check=True, capture_output=True, timeout=120)
    whole = "".join(ch if ord(ch) < 0x100 else "?" for ch in text)
    c.equal(f"typed {text!r}: the field's text", x.text_of(find, pattern), whole)
    x.sync(find)
    pixels = steady(lambda: window_pixels(x, field.window))
    x.click_widget(find, "*.main_window.Cancle")
    x.wait_gone(find)
    return pixels


def run(x, resources=""):
    """The pixels of each text and its codes, in labels and typed, and the
    trace after each step: the list, the 8-bit labels, all labels, the
    8-bit text typed, everything."""
    with open(RESOURCES) as f:
        kept = f.read()
    # Every row in sight: a main window taller than its default; a cursor
    # that does not blink, so that a field's pixels keep still.
    with open(RESOURCES, "a") as f:
        f.write("Corvane*shellWindow.height: 1000\nCorvane*blinkRate: 0\n" + resources)
    try:
        app, win = start_corvane(x, env={"LANG": UTF8})
    finally:
        with open(RESOURCES, "w") as f:
            f.write(kept)
    count = len(DESCRIPTIONS)

    def ready():
        """Each printer's row last traced Ready (a row made before its
        status came is traced again once it comes)."""
        last = {number: line for _, number, _, line in rows_traced(app)}
        return len(last) == count and all(line.endswith("Ready") for line in last.values())
    c.check("a row per printer, each ready", wait_for(
        lambda: ready() and f"Total printers: {count:4d}" in app.out and
        rows_from_top(app, count) and len(row_texts(x, win)) == count), rows_traced(app))
    x.sync(win)
    traces, shots = [app.out], {}
    for kind in TEXTS:
        for name in (f"lp-{kind}", f"lp-{kind}-codes"):
            shots["label", name] = model_label(x, app, win, name)
        traces.append(app.out)
    for kind, texts in TEXTS.items():
        for text in texts:
            shots["typed", text] = typed_field(x, app, win, text)
        traces.append(app.out)
    x.key(win, "ctrl+c")
    c.equal("Ctrl+C", app.wait(), 0)
    c.equal("standard error", printers.after_connect(app, "corvane"), "")
    return traces, shots


def made(trace):
    """The faces whose scaled font sets were made."""
    return [face for face, _ in MADE.findall(trace)]


with XServer() as x:
    bind_keys(x, "".join(text for texts in TEXTS.values() for text in texts))
    server = start_server(fixture(), "--update-interval", "120")
    traces, shots = run(x)
    listed, labels8, labels, typed8, everything = traces
    firsts = dict(FIRST.findall(listed) and
                  [(face, (bases, adds)) for face, bases, adds in FIRST.findall(listed)])
    c.check("the default face's font sets are traced", FACE in firsts, firsts)
    bases, scaled = firsts.get(FACE, ("", ""))
    c.check("its first font set: the face and fonts of 14 pixels",
            FACE in bases.split(",") and
            all(name.split("-")[7] == "14" for name in bases.split(",")), bases)
    c.equal("the scaled one adds Korean and Chinese, which the server would scale",
            scaled.split(), ["KSC5601.1987-0", "GB2312.1980-0"])
    c.equal("the list drawn with the first font sets", made(listed), [])
    c.equal("8-bit text in labels: the first font sets", made(labels8), [])
    c.check("Korean and Chinese in labels: the label face's scaled font set",
            len(made(labels)) == 1 and made(labels)[0] != FACE, made(labels))
    c.equal("8-bit text typed: the first font set", made(typed8), made(labels))
    c.equal("Korean and Chinese typed: the default face's scaled font set",
            made(everything), made(labels) + [FACE])

    # A start whose resources name the whole font set of the face: every
    # widget has every font from the start.
    whole = ";".join([FACE, FACE[:FACE.rindex("-", 0, FACE.rindex("-"))] + "-*-*",
                      "-*-*-*-*-*-*-14-*-*-*-*-*-*-*"])
    _, at_once = run(x, f"Corvane*fontList: {whole}:\n")
    for kind, (text, codes) in TEXTS.items():
        for where, shot, twin in (("label", f"lp-{kind}", f"lp-{kind}-codes"),
                                  ("typed", text, codes)):
            c.check(f"{kind} {where}: not drawn as its codes",
                    shots[where, shot] and shots[where, shot] != shots[where, twin])
            c.check(f"{kind} {where}: drawn as with every font from the start",
                    shots[where, shot] == at_once[where, shot])
    server.stop()

c.report()
