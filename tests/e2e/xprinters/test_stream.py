#!/usr/bin/env python3
"""The full manager, started as a user starts it, stays responsive under a
stream of status reports: 1,000 printers each change their status once a
second; F10 then Down opens the File menu within a bound (beyond what the
X tools of the test take themselves), ten times in a row, and the rows keep
changing on the screen meanwhile."""
import json
import os
import subprocess
import sys
import time

from xprinters import (BIN, Checker, XServer, list_clip, list_drawn, menu_shell, spine,
                       wait_for)

STANDIN = os.path.join(os.environ["CORVANE_SRC"], "tests/standins/corvaned.py")
N = 1000
# What a user calls at once is well under a second; a loaded two-core
# machine running the sanitizer build gets room above that.
MEDIAN_BOUND, WORST_BOUND = 1.0, 3.0

c = Checker()
# The stand-in without its datagram log: a thousand reports a second.
with open("/tmp/stream.json", "w") as f:
    json.dump({"printers": [], "tag_definitions": []}, f)
server = subprocess.Popen([sys.executable, STANDIN, "--fixture", "/tmp/stream.json",
                           "--generate-printers", str(N), "--stream", "--update-interval", "1"],
                          stdout=subprocess.PIPE, text=True)
server.stdout.readline()


def until(predicate, timeout):
    """Polls predicate without pause; the seconds it took, or None."""
    start = time.monotonic()
    while time.monotonic() - start < timeout:
        if predicate():
            return time.monotonic() - start
    return None


with XServer() as x:
    spine.install_main_menu()
    app = x.start([f"{BIN}/corvane", "-S", "127.0.0.1"])
    win = x.wait_window(name="Corvane", instance="shellWindow", app=app, timeout=60)
    widgets = x.widgets(win)
    clip, shell = list_clip(x, win, widgets), menu_shell(x, win, widgets)
    c.check("the list and the menu shell found", clip and shell, (clip, shell))
    c.check("the list drawn", wait_for(lambda: list_drawn(x, clip), timeout=300))

    # The rows on the screen change while the reports come: the list as
    # drawn differs from the one before it twice (the printers may all
    # alternate between the same two statuses at once).
    shots = []

    def changed_twice():
        shot = open(x.screenshot(clip, "stream-list"), "rb").read()
        if not shots or shots[-1] != shot:
            shots.append(shot)
        return len(shots) >= 3

    c.check("the rows change on the screen", wait_for(changed_twice, timeout=60), len(shots))

    def harness_cost():
        """The seconds the timing's own tools take at this moment: a key
        that asks nothing of the window (Shift alone) and one look at the
        menu's window. On a loaded machine starting them is most of a try."""
        start = time.monotonic()
        x.tool("xdotool", "key", "shift")
        x.is_viewable(shell)
        return time.monotonic() - start

    def open_file_menu(name):
        """F10, Down: the seconds to the mapped File menu, less what the
        tools themselves took just before (None: not in time); then Escape
        closes it."""
        cost = harness_cost()
        start = time.monotonic()
        x.tool("xdotool", "key", "F10", "Down")
        took = until(lambda: x.is_viewable(shell), 30)
        took = took if took is None else max(0.0, time.monotonic() - start - cost)
        x.tool("xdotool", "key", "Escape", "Escape")
        c.check(f"{name}: the menu closes", until(lambda: not x.is_viewable(shell), 30)
                is not None)
        return took

    x.focus(win)
    # The first keyboard traversal of the window pays once for the whole
    # widget tree (the same without any report): it is shown, not timed.
    first = open_file_menu("first")
    print("File menu opened the first time after (s):", first)
    c.check("the menu opens the first time", first is not None)
    times = [open_file_menu(f"try {i}") for i in range(10)]
    print("File menu opened after (s):", " ".join("-" if t is None else "%.3f" % t
                                                  for t in times))
    opened = sorted(t for t in times if t is not None)
    c.equal("the menu opens every time", len(opened), 10)
    c.check("the menu opens at once (median)", opened and opened[len(opened) // 2] <= MEDIAN_BOUND,
            times)
    c.check("the menu opens in time every time", opened and opened[-1] <= WORST_BOUND, times)
    x.screenshot(win, "stream")
    x.key(win, "ctrl+c")
    c.equal("Ctrl+C", app.wait(60), 0)

server.terminate()
server.wait()
c.report()
