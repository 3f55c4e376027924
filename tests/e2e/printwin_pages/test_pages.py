#!/usr/bin/env python3
"""The printer window's pages under Xvfb against the server stand-in, shown
by the test driver pages_probe: the supplies page with the levels each
printer reports (one toner, four toners, a colour row, ink cartridges) and
the cartridge button starting its utility; the options tree whose folders
open and close; the extended status window filled, refilled as the status
changes, raised instead of opened twice, closed by its Exit button and by
printer event 7, with one list or two by model class."""
import json
import os
import shutil
import signal
import subprocess
import sys
import time

SRC = os.environ["CORVANE_SRC"]
sys.path.insert(0, os.path.join(SRC, "tests/lib"))
from e2e import BIN, ETC, Checker, wait_until  # noqa: E402
from xharness import XServer  # noqa: E402

PROBE = os.path.join(os.environ["CORVANE_BUILD"], "tests/e2e/printwin_pages/pages_probe")
PIX = f"{ETC}/pixmap"
UTILITY = f"{BIN}/qv_ht.X"
UTILITY_LOG = "/tmp/qv_ht.args"


def supply_blocks(texts):
    """A status report carrying supply levels (status blocks of area 224)."""
    return {"kind": 2, "blocks": [{"area": 224, "location": 0, "id": i, "alert": 0, "vkind": 4,
                                   "value": t} for i, t in texts.items()]}


def levels(total, current, capacity=None, pages=None):
    text = f"TOTAL_LEVELS={total}:CUR_LEVEL={current}"
    if capacity is not None:
        text += f":TONER_CAPACITY={capacity}:PAGES_PRINTED={pages}"
    return text


def dots(maximum, current):
    return f"MAX_DOT_COUNT={maximum}:CURR_DOT_COUNT={current}"


GENERAL = {"color": 1, "duplex": 0, "memory": 128, "name": "Inkline", "npa": "1.0",
           "serial": "INK-7", "extra": [255, 255],
           "inputs": [{"head": [1, 1, 1, 2], "capacity": 250, "name": "Tray 1", "last": 0},
                      {"head": [3, 2, 2, 22], "capacity": 65535, "name": "Manual", "last": 0}],
           "outputs": [{"capacity": 150, "name": "Top", "number": 1},
                       {"capacity": 500, "name": "Side", "number": 2}],
           "options": ["FLASH 4 MB"],
           "supplies": [{"number": 1, "second": 0, "text": "INK:black"},
                        {"number": 2, "second": 0, "text": "INK:cyan"}],
           "heads": []}

PRINTERS = [
    # One toner: total 10, current 6.
    {"address": "1:10.2.0.8:1", "name": "mono8", "model": 8,
     "statuses": [supply_blocks({1: levels(10, 6, 6000, 1234)})]},
    # Four toners: the third slot reports no total, so only two are drawn.
    {"address": "1:10.2.0.9:1", "name": "four9", "model": 9,
     "statuses": [supply_blocks({1: levels(10, 0), 2: levels(10, 10), 3: levels(0, 3),
                                 4: levels(10, 5)})]},
    # A colour row of four levels.
    {"address": "1:10.2.0.15:1", "name": "row15", "model": 15,
     "statuses": [supply_blocks({i: levels(1000, 250 * i) for i in range(1, 5)})]},
    # Seven ink cartridges; then a paper jam, then short paper.
    {"address": "1:10.2.0.13:1", "name": "ink13", "model": 13, "general": GENERAL,
     "statuses": [supply_blocks({i: dots(1000, 250 if i != 2 else 1500) for i in range(1, 8)}),
                  {"kind": 1, "event": 0, "code": 39}, {"kind": 1, "event": 0, "code": 15}]},
    # Two lists: errors and information.
    {"address": "1:10.2.0.251:1", "name": "two251", "model": 251, "general": GENERAL,
     "statuses": [{"kind": 1, "event": 0, "code": 39},
                  {"kind": 3, "event": 0, "blocks": [
                      {"area": 1, "location": 1, "id": 1, "alert": 7, "vkind": 1, "value": 7}]}]},
]
for p in PRINTERS:
    p.update({"community": "public", "community_write": "private", "adapter": 4,
              "features": 255})
    p.setdefault("general", None)

c = Checker()


def install_types():
    """The stand-in's model classes as printer types, and the ink type's
    cartridge picture (the utility is not part of the product)."""
    path = f"{PIX}/printers.def"
    text = open(path).read()
    extra = ["13 plotter plotter_ok plotter_warn plotter_err",
             "9 laser laser_ok laser_warn laser_err",
             "15 laser laser_ok laser_warn laser_err",
             "251 generic generic_ok generic_warn generic_err"]
    head, body = text.split("{", 1)
    lines = body.split("\n")
    count = next(i for i, line in enumerate(lines) if line.strip().startswith('"'))
    n = int(lines[count].strip().strip('"'))
    lines[count] = f'"{n + len(extra)}"'
    lines[count + 1:count + 1] = [f'"{e}"' for e in extra]
    open(path, "w").write(head + "{" + "\n".join(lines))
    shutil.copy(f"{PIX}/plotter/plotter_ok.xpm", f"{PIX}/plotter/cart1.xpm")
    with open(UTILITY, "w") as f:
        f.write(f'#!/bin/sh\nprintf "%s\\n" "$0" "$@" > {UTILITY_LOG}\n')
    os.chmod(UTILITY, 0o755)


def wait_out(app, text, timeout=60):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if text in app.out:
            return True
        if not app.running():
            break
        time.sleep(0.1)
    return False


def supply_lines(app):
    return [line for line in app.out.splitlines() if line.startswith("supply ")]


def start(x, address):
    app = x.start([PROBE, address])
    win = x.wait_window(name="^Pages$", app=app)
    c.check(f"{address}: pages shown", wait_out(app, "pages shown"), repr(app))
    return app, win


def screen_y(x, win, name):
    w = x.widget(win, "*.Options.sw.*.sw." + name)
    if w is None or w.window <= 2 or not x.is_viewable(w.window):
        return None
    return x.geometry(w.window)[1]


def label_y(x, win, name):
    """The y of the tree's label of that name below the first row (which
    never moves), or None when absent."""
    y, top = screen_y(x, win, name), screen_y(x, win, "Print Server: Halvern JQe 3 port")
    return None if y is None or top is None else y - top


def folder_button(x, win, text):
    """The folder button of the row whose label is text."""
    y = screen_y(x, win, text)
    for w in x.find_widgets(win, "*.Options.sw.*.sw.[OC]"):
        if w.window > 2 and x.geometry(w.window)[1] == y and w.cls == "XmDrawnButton":
            return w
    return None


def ext_lines(app, prefix="ext list"):
    return [line for line in app.out.splitlines() if line.startswith(prefix)]


def next_report():
    """The stand-in sends every registration its next status report."""
    server.send_signal(signal.SIGUSR1)
    server.stdout.readline()


install_types()
fixture = "/tmp/pages.json"
with open(fixture, "w") as f:
    json.dump({"version": "test\ntest", "printers": PRINTERS}, f)
server = subprocess.Popen([sys.executable, os.path.join(SRC, "tests/standins/corvaned.py"),
                           "--fixture", fixture, "--update-on-signal"],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
c.check("stand-in ready", server.stdout.readline().startswith(b"corvaned: ready"))

with XServer() as x:
    # ---- supplies: the levels each printer reports ---------------------------------
    cases = [
        ("10.2.0.8:1", ["supply picture toner_3 at 123,60",
                        "supply label Toner  at 40,33",
                        "supply label Toner Capacity:6000 at 90,120",
                        "supply label Pages Printed:1234 at 90,150"]),
        ("10.2.0.9:1", ["supply picture toners_b_1 at 25,30",
                        "supply picture toners_c_10 at 237,30"]),
        ("10.2.0.15:1", ["supply label 25.0% at 25,160", "supply picture tonerc_b_3 at 15,80",
                         "supply label 50.0% at 131,160", "supply picture tonerc_c_5 at 121,80",
                         "supply label 75.0% at 237,160", "supply picture tonerc_y_8 at 227,80",
                         "supply label 100.0% at 343,160",
                         "supply picture tonerc_m_10 at 333,80"]),
    ]
    for address, want in cases:
        app, win = start(x, address)
        c.equal(f"{address}: supplies page", supply_lines(app), want)
        c.check(f"{address}: no cartridge button", x.widget(win, "*.TonerHead") is None)
        x.screenshot(win, "supplies-" + address.split(":")[0])
        app.stop()

    # ---- the ink printer: cartridges, tree, extended status ----------------------------
    app, win = start(x, "10.2.0.13:1")
    # The extended status window, opened before the next reports come (the
    # stand-in sends each when told): filled when opened, refilled on each.
    x.click_widget(win, "*.ExtStatus")
    ext = x.wait_window(name="^ink13:1$", app=app)
    c.check("ext status: filled", wait_out(app, "ext list"), repr(app))
    refilled = []
    for status in ("Paper jam", "Short paper"):
        next_report()
        refilled.append(wait_out(app, "ext list [selected 0]: " + status, timeout=30))
    c.check("ext status: refilled with the next reports", all(refilled), repr(app.out))
    seen = ext_lines(app)
    # Filled with the status of the moment: the first report carries only
    # supply levels, no error entry ("Down").
    out = app.out.splitlines()
    first = next(i for i, line in enumerate(out) if line.startswith("ext list"))
    now = [line[len("status now: "):] for line in out[:first] if line.startswith("status now: ")]
    c.check("ext status: the first report's status known", "Down" in now, now)
    c.equal("ext status: filled on opening", seen[:1], ["ext list [selected 0]: " + now[-1]])
    c.check("ext status: paper jam before short paper",
            "ext list [selected 0]: Paper jam" in seen and
            seen.index("ext list [selected 0]: Paper jam") <
            seen.index("ext list [selected 0]: Short paper"), repr(seen))
    c.check("ext status: model label", "model label " in app.out, repr(app.out))
    c.equal("ext status: one list, 400 x 400", x.geometry(ext)[2:], (400, 400))
    x.screenshot(ext, "ext-status")
    # Clicking an item leaves nothing selected.
    lst = x.widget(ext, "*.ext list")
    c.check("ext status: the list", lst is not None and lst.window > 2, x.widgets(ext))
    if lst is not None and lst.window > 2:
        x.click(lst.window, 30, 8)
    c.check("ext status: the click reached the list", wait_out(app, "ext list clicked "),
            repr(app.out))
    c.equal("ext status: no selection kept after the click",
            [line.split(":")[0] for line in ext_lines(app, "ext list clicked ")],
            ["ext list clicked [selected 0]"])
    c.check("ext status: no selection kept",
            not any("[selected 1]" in line for line in ext_lines(app)), repr(ext_lines(app)))
    # Opening again raises the same window.
    x.click_widget(win, "*.ExtStatus")
    x.sync(win)  # the click handled: a second window would be mapped by now
    c.equal("ext status: opened once", len(x.windows(name="^ink13:1$")), 1)
    # Its Exit button closes it.
    x.click_widget(ext, "*.ink13:1.Exit")
    c.check("ext status: Exit closes it", x.wait_gone(ext))
    c.check("ext status: words cleared", wait_out(app, "ext closed"))
    # Printer event 7 closes a window opened again.
    x.click_widget(win, "*.ExtStatus")
    ext = x.wait_window(name="^ink13:1$", app=app)
    x.click_widget(win, "*.CloseExt")
    c.check("ext status: event 7 closes it", x.wait_gone(ext))
    c.check("ext status: program goes on", app.running())

    got = supply_lines(app)
    c.equal("ink: cells", len(got), 14)
    c.equal("ink: first cartridge", got[:2], ["supply label 75.0% at 25,110",
                                              "supply picture tonerc_b_8 at 15,30"])
    c.equal("ink: count above the maximum", got[2:4], ["supply label 0.0% at 131,110",
                                                       "supply picture tonerc_c_1 at 121,30"])
    c.equal("ink: second row", got[12:], ["supply label 75.0% at 237,250",
                                          "supply picture tonerc_m_8 at 227,170"])
    x.screenshot(win, "supplies-ink")

    # The cartridge button starts the utility with its arguments.
    x.click_widget(win, "*.TonerHead")
    want = [UTILITY, "-display", x.display, "-h", "10.2.0.13", "-p", "1", "-t", "TESRA_COLOR_40"]

    def utility_args():
        return open(UTILITY_LOG).read().split("\n")[:-1] if os.path.exists(UTILITY_LOG) else []
    wait_until(lambda: len(utility_args()) >= len(want))
    c.equal("cartridge utility: arguments", utility_args(), want)

    # The options tree: top-level rows only, folders closed.
    top = ["Print Server: Halvern JQe 3 port", "Color", "Serial No: INK-7", "Inputs", "Outputs",
           "Options", "Supplies"]
    ys = [label_y(x, win, t) for t in top]
    c.check("tree: top-level rows shown", all(y is not None for y in ys), repr(ys))
    if all(y is not None for y in ys):
        c.equal("tree: row steps", [b - a for a, b in zip(ys, ys[1:])], [25] * (len(top) - 1))
    c.equal("tree: closed folder hides its items", label_y(x, win, "Tray 1"), None)
    outputs_y = label_y(x, win, "Outputs")
    button = folder_button(x, win, "Inputs")
    c.check("tree: Inputs has a closed folder", button and button.path.endswith(".C"))
    if button:
        x.click(button.window, 10, 10)
        wait_until(lambda: label_y(x, win, "Outputs") == outputs_y + 50)
        c.equal("tree: open Inputs shows its trays",
                (label_y(x, win, "Tray 1"), label_y(x, win, "Manual Paper 2")),
                (label_y(x, win, "Inputs") + 25, label_y(x, win, "Inputs") + 50))
        c.equal("tree: rows below move down", label_y(x, win, "Outputs"), outputs_y + 50)
        x.screenshot(win, "tree-open")
        opened = folder_button(x, win, "Inputs")
        c.check("tree: the folder shows open", opened and opened.path.endswith(".O"))
        tray = folder_button(x, win, "Tray 1")
        if tray:
            x.click(tray.window, 10, 10)
            wait_until(lambda: label_y(x, win, "Outputs") == outputs_y + 100)
            c.check("tree: a tray opens its capacity and size",
                    label_y(x, win, "Capacity 250") is not None and
                    label_y(x, win, "Size: B") is not None)
            c.equal("tree: rows below move down again", label_y(x, win, "Outputs"),
                    outputs_y + 100)
        if opened:
            x.click(opened.window, 10, 10)
            wait_until(lambda: label_y(x, win, "Outputs") == outputs_y)
            c.equal("tree: closing moves them back", label_y(x, win, "Outputs"), outputs_y)
            c.equal("tree: closed items gone", label_y(x, win, "Tray 1"), None)

    app.stop()

    # ---- two lists -------------------------------------------------------------------------
    app, win = start(x, "10.2.0.251:1")
    x.click_widget(win, "*.ExtStatus")
    ext = x.wait_window(name="^two251:1$", app=app)
    next_report()
    c.check("two lists: information listed",
            wait_out(app, "info list [selected 0]: Tray 1 paper level 100", timeout=30),
            repr(app.out))
    c.check("two lists: errors listed", "ext list [selected 0]: Paper jam" in app.out)
    c.equal("two lists: 670 x 430", x.geometry(ext)[2:], (670, 430))
    x.screenshot(ext, "ext-status-two-lists")
    app.stop()

server.terminate()
server.wait()
c.report()
