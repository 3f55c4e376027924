#!/usr/bin/env python3
"""A text field whose first value came from outside (a server's printer
name) under LANG=C and C.UTF-8: it shows the value as typed in the locale's
encoding, or with what the window cannot show written out ("\\xfc" for a
Latin-1 byte under UTF-8, "^[" for an escape); the item keeps the value as
it came until someone types into the field (the text field would have cut
it at the first byte it cannot read)."""
import subprocess
import time

from xshell import MAIN, PROBE, Checker, XServer
from xharness import SELECTION_TOOL, TOOL_LIMIT

c = Checker()
# Locale, the value as it came, what the field shows (as a STRING selection).
CASES = [
    ("C", b"B\xfcro-Dr\xfccker", "Büro-Drücker"),
    ("C.UTF-8", "Büro-Drücker".encode(), "Büro-Drücker"),
    ("C.UTF-8", b"B\xfcro-Dr\xfccker", "B\\xfcro-Dr\\xfccker"),
    ("C.UTF-8", b"Bad\x1bName", "Bad^[Name"),
]


def field_text(x, win):
    """The field's text, read as the PRIMARY selection after select-all."""
    field = next(w for w in x.widgets(win) if w.cls == "XmText" and ".workArea." in w.path)
    _, _, width, height = x.geometry(field.window)
    x.click(field.window, width // 2, height // 2)
    x.tool("xdotool", "key", "--clearmodifiers", "ctrl+slash")
    x.sync(win)  # the program owns the selection now
    p = subprocess.run([SELECTION_TOOL], env=x.env(), capture_output=True, timeout=TOOL_LIMIT)
    return p.stdout.decode("latin-1") if p.returncode == 0 else None


def wait_out(app, text, timeout=60):
    deadline = time.time() + timeout
    while text not in app.out and time.time() < deadline:
        time.sleep(0.1)
    return app.out


with XServer() as x:
    for locale, value, shown in CASES:
        # The argument's bytes as they are (os.fsencode gives them back).
        argument = "field=" + value.decode("utf-8", "surrogateescape")
        app = x.start([PROBE, "mkvntque", argument, "field-value"], env={"LANG": locale})
        win = x.wait_window(name=MAIN, app=app)
        out = wait_out(app, "field value: ")
        c.check(f"{locale} {value!r}: the value kept", f"field value: {value.hex()}\n" in out,
                out)
        c.equal(f"{locale} {value!r}: the field shows", field_text(x, win), shown)
        app.stop()

c.report()
