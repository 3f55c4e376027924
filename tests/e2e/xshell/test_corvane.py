#!/usr/bin/env python3
"""The full manager under Xvfb against the management-server stand-in: its
main window "Corvane" (class, size, the seven cascades), the watch cursor
over it while the printers' entries load, Restart asks first and Cancel
keeps it running, Ctrl+C ends it with 0."""
import os
import signal
import subprocess
import sys

from xshell import BIN, CURSOR, MAIN_CASCADES, SRC, Checker, XServer, cascades, spine
from e2e import wait_until
from xharness import TOOL_LIMIT

c = Checker()
spine.install_main_menu()
# The printers' entries come once the test has seen the watch (the
# stand-in's first step), so the list loads till then.
server = subprocess.Popen([sys.executable, os.path.join(SRC, "tests/standins/corvaned.py"),
                           "--hold-for", "1/2"],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)


def cursor_at(x, win, px, py):
    """The serial of the cursor on view at a point of a window."""
    r = subprocess.run([CURSOR, str(win), str(px), str(py)], env=x.env(),
                       capture_output=True, text=True, timeout=TOOL_LIMIT)
    return r.stdout.strip()
c.check("stand-in ready", server.stdout.readline().startswith(b"corvaned: ready"))

with XServer() as x:
    app = x.start([f"{BIN}/corvane", "-S", "localhost"])
    # By its instance: the splash shown while connecting has the same title.
    win = x.wait_window(name="Corvane", instance="shellWindow", app=app, timeout=30)
    c.equal("class", x.wm_class(win), ("shellWindow", "Corvane"))
    c.equal("size", x.geometry(win)[2:], (765, 500))
    c.equal("cascades", cascades(x, win), MAIN_CASCADES)
    # The work area shows the watch while the entries load, then the cursor
    # of the windows below it again.
    root = cursor_at(x, "root", x.size[0] - 5, x.size[1] - 5)
    c.check("watch cursor while loading",
            wait_until(lambda: cursor_at(x, win, 300, 200) != root, timeout=60))
    server.send_signal(signal.SIGUSR1)
    c.check("entries let go", server.stdout.readline().startswith(b"corvaned: step"))
    c.equal("no watch cursor once loaded",
            x.wait_value(lambda: cursor_at(x, win, 300, 200), root), root)
    x.screenshot(win, "corvane")
    x.choose_menu(win, 0, 1)  # File > Restart Corvane
    q = x.wait_window(instance="Question_popup", app=app)
    x.screenshot(None, "corvane-restart")
    x.key(q, "Escape")
    c.check("Restart: Cancel closes the question", x.wait_gone(q))
    c.check("Restart: Cancel keeps the program", app.running())
    x.key(win, "ctrl+c")
    c.equal("Ctrl+C", app.wait(), 0)

server.terminate()
server.wait()
c.report()
