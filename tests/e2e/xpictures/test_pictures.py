#!/usr/bin/env python3
"""The picture cache and the IconLabel widget under Xvfb: a picture is read
once (every time with "-nocache"), its armed and insensitive variants are
derived once and pixel-exact, a missing picture is reported and gives no
pixmap; stacked shaped IconLabels show and pass clicks through their
transparent parts; the main window's logo is reported missing with an empty
icons folder and found with the installed set."""
import os
import re
import shutil
import subprocess
import sys
import tempfile

SRC = os.environ["CORVANE_SRC"]
sys.path.insert(0, os.path.join(SRC, "tests/lib"))
from e2e import BIN, ETC, Checker, wait_until  # noqa: E402
from xharness import XServer  # noqa: E402

PROBE = os.path.join(os.environ["CORVANE_BUILD"], "tests/e2e/xpictures/picture_probe")
ICONS = f"{ETC}/pixmap/icons"
RED, GREEN, BLUE = "#ff0000", "#00ff00", "#0000ff"
c = Checker()


def xpm(path, rows, colours):
    """Writes an XPM picture of one-character pixels."""
    lines = [f'"{len(rows[0])} {len(rows)} {len(colours)} 1"']
    lines += [f'"{ch} {spec}"' for ch, spec in colours.items()]
    lines += [f'"{r}"' for r in rows]
    with open(path, "w") as f:
        f.write("/* XPM */\nstatic char *p[] = {\n" + ",\n".join(lines) + "\n};\n")


COLOURS = {"r": "c #ff0000", "g": "c #00ff00", "b": "c #0000ff", ".": "s background c #bebebe",
           " ": "c None"}
DIR = tempfile.mkdtemp(prefix="pictures-")
# sample: a green band 2 pixels wide at the top and the left, red elsewhere,
# one background-symbol pixel at (10, 10) and a transparent one at (19, 19).
sample = ["g" * 20] * 2 + ["gg" + "r" * 18] * 17 + ["gg" + "r" * 17 + " "]
sample[10] = "gg" + "r" * 8 + "." + "r" * 9
xpm(f"{DIR}/sample.xpm", sample, COLOURS)
xpm(f"{DIR}/lower.xpm", ["r" * 40] * 40, COLOURS)
xpm(f"{DIR}/upper.xpm", [" " * 20 + "b" * 20] * 40, COLOURS)


def failures(out, path):
    return out.count(f"Xpm failure -1: XpmOpenFailed\n   For picture: {path}\n")


with XServer() as x:
    # The cache: (options, lines expected, reports of the missing picture)
    common = ["size 20x20", "mask yes", "armed ok", "insensitive ok", "missing 0 0 0 size 0x0"]
    for options, lines, reports in (
            ([], common + ["again same", "variants made once"], 1),
            (["-nocache"], common + ["again new", "variants made again"], 3)):
        app = x.start([PROBE] + options + ["cache", DIR])
        rc = app.wait()
        what = "cache " + " ".join(options)
        c.equal(f"{what}: status", rc, 0)
        got = app.out.splitlines()
        for line in lines:
            c.check(f"{what}: {line}", line in got, repr(app))
        c.equal(f"{what}: missing picture reported", failures(app.out, f"{DIR}/missing.xpm"),
                reports)

    # Stacked IconLabels.
    app = x.start([PROBE, "stack", DIR])
    win = x.wait_window(name="Pictures", app=app)
    widgets = ("widget plain 24x22", "widget lower 44x42", "widget upper 44x42")
    wait_until(lambda: all(line in app.out.splitlines() for line in widgets))
    x.sync(win)  # the pictures drawn
    out = app.out.splitlines()
    for line in widgets:
        c.check(line, line in out, repr(app))
    ox, oy, _, _ = x.geometry(win)
    board_colour = x.pixel("root", ox + 5, oy + 5)

    def at(wx, wy):
        return x.pixel("root", ox + wx, oy + wy)

    # The upper picture is at (12, 11); its left half is transparent.
    c.equal("transparent part shows the lower picture", at(12 + 5, 11 + 20), RED)
    c.equal("opaque part shows the upper picture", at(12 + 30, 11 + 20), BLUE)
    # The plain sample at (82, 11) starts with green; the armed one at
    # (122, 11) 2 pixels further in (red), background in its last 2 columns.
    c.equal("plain: top left", at(82, 11), GREEN)
    c.equal("plain: background symbol", at(82 + 10, 11 + 10), board_colour)
    c.equal("armed: top left", at(122, 11), RED)
    c.equal("armed: shifted picture", at(122 + 7, 11 + 7), RED)
    c.equal("armed: background band", at(122 + 19, 11 + 10), board_colour)
    x.screenshot(win, "stack")
    for wx, wy, name in ((12 + 5, 11 + 20, "lower"), (12 + 30, 11 + 20, "upper")):
        before = app.out.count(f"press {name}\n")
        x.click(win, wx, wy)
        wait_until(lambda: app.out.count(f"press {name}\n") > before)
        c.equal(f"click at ({wx}, {wy}) reaches {name}", app.out.count(f"press {name}\n"),
                before + 1)
    app.stop()

    # The main window's logo: missing with an empty icons folder (an empty
    # file system over it: nothing installed is moved), found with the
    # installed set.
    subprocess.run(["mount", "-t", "tmpfs", "-o", "mode=0755", "icons", ICONS], check=True)
    try:
        app = x.start([f"{BIN}/mkvntque", "-NS"])
        x.wait_window(name="Vntprt", app=app)
        app.stop()
        c.check("empty icons folder: the logo is reported",
                re.search(r"Xpm failure -1: XpmOpenFailed\n   For picture: "
                          + ICONS + r"/(10|15|20|25|30)/logo\.xpm\n", app.out), repr(app))
    finally:
        subprocess.run(["umount", ICONS], check=True)
    app = x.start([f"{BIN}/mkvntque", "-NS"])
    win = x.wait_window(name="Vntprt", app=app)
    x.sync(win)  # the logo drawn
    x.screenshot(win, "installed-logo")
    app.stop()
    c.check("installed set: no failure", "Xpm failure" not in app.out, repr(app))

shutil.rmtree(DIR)
c.report()
