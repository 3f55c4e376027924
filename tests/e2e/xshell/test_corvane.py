#!/usr/bin/env python3
"""The full manager under Xvfb against the management-server stand-in: its
main window "Corvane" (class, size, the seven cascades), Restart asks first
and Cancel keeps it running, Ctrl+C ends it with 0."""
import os
import subprocess
import sys
import time

from xshell import BIN, MAIN_CASCADES, SRC, Checker, XServer, cascades, spine

c = Checker()
spine.install_main_menu()
server = subprocess.Popen([sys.executable, os.path.join(SRC, "tests/standins/corvaned.py")],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
c.check("stand-in ready", server.stdout.readline().startswith(b"corvaned: ready"))

with XServer() as x:
    app = x.start([f"{BIN}/corvane", "-S", "localhost"])
    # By its instance: the splash shown while connecting has the same title.
    win = x.wait_window(name="Corvane", instance="shellWindow", app=app, timeout=30)
    c.equal("class", x.wm_class(win), ("shellWindow", "Corvane"))
    c.equal("size", x.geometry(win)[2:], (765, 500))
    c.equal("cascades", cascades(x, win), MAIN_CASCADES)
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
