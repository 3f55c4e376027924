#!/usr/bin/env python3
"""The character front end's choice in a terminal (tmux on a private
socket): full screen on a terminal of at least 80 columns and 23 lines, line
mode on a smaller one or with output redirected, "-C" against DISPLAY; the
start-up pause after a message on standard error; SIGTERM and SIGINT ending
a waiting command with their text and status."""
import os
import signal
import subprocess
import time

from spine import BIN, Checker, install_main_menu

c = Checker()
install_main_menu()
TMUX = ["tmux", "-L", "spine-test", "-f", "/dev/null"]
WORK = "/tmp/term"
os.makedirs(WORK, exist_ok=True)
PAUSE = "-- Press Any Key To Continue --"


def start(name, command, width=100, height=30, env="LANG=C"):
    """Runs command in a new tmux session; its pid and status land in files."""
    for f in ("pid", "status"):
        if os.path.exists(f"{WORK}/{name}.{f}"):
            os.remove(f"{WORK}/{name}.{f}")
    inner = (f"echo $$ > {WORK}/{name}.pid; "
             f"exec env -u DISPLAY ASAN_OPTIONS=detect_leaks=0 {env} {command}")
    outer = f"sh -c '{inner}'; echo $? > {WORK}/{name}.status; sleep 60"
    subprocess.run(TMUX + ["new-session", "-d", "-s", name, "-x", str(width), "-y", str(height),
                           outer], check=True)


def screen(name):
    p = subprocess.run(TMUX + ["capture-pane", "-p", "-t", name], capture_output=True, text=True)
    return p.stdout


def wait_for(name, text, seconds=5.0):
    end = time.time() + seconds
    while time.time() < end:
        s = screen(name)
        if text in s:
            return s
        time.sleep(0.05)
    return screen(name)


def status(name, seconds=5.0):
    end = time.time() + seconds
    path = f"{WORK}/{name}.status"
    while time.time() < end:
        if os.path.exists(path) and open(path).read().strip():
            return int(open(path).read())
        time.sleep(0.05)
    return None


def pid(name):
    for _ in range(100):
        p = f"{WORK}/{name}.pid"
        if os.path.exists(p) and open(p).read().strip():
            return int(open(p).read())
        time.sleep(0.05)
    return None


VNTPRT = f"{BIN}/vntprt -C -NS"
NOT_YET = "vntprt: the character list page ({0}) is not available yet."

try:
    # Full screen and line mode by the terminal's size.
    start("full", VNTPRT)
    c.check("full screen", NOT_YET.format("full screen") in wait_for("full", "not available"),
            screen("full"))
    c.equal("full screen status", status("full"), 255)
    start("small", VNTPRT, width=79, height=30)
    c.check("79 columns: line mode", NOT_YET.format("line mode") in wait_for("small", "not avail"),
            screen("small"))
    start("short", VNTPRT, width=100, height=22)
    c.check("22 lines: line mode", NOT_YET.format("line mode") in wait_for("short", "not avail"),
            screen("short"))
    start("redir", VNTPRT + f" > {WORK}/redir.out")
    c.check("output redirected: line mode",
            NOT_YET.format("line mode") in wait_for("redir", "not avail"), screen("redir"))
    start("forced", f"{BIN}/mkvntque -NS -d lp1")
    c.check("mkvntque -d: line mode on a terminal",
            "mkvntque: the character text field page (line mode)" in wait_for("forced", "not av"),
            screen("forced"))
    # DISPLAY selects X unless "-C" is given.
    start("x", f"{BIN}/vntprt -NS", env="LANG=C DISPLAY=:99")
    c.check("DISPLAY: the X front end", "Can't open display: :99" in
            wait_for("x", "display"), screen("x"))
    start("xc", VNTPRT, env="LANG=C DISPLAY=:99")
    c.check("-C with DISPLAY: full screen",
            NOT_YET.format("full screen") in wait_for("xc", "not available"), screen("xc"))

    # A message on standard error during start-up (the catalog warning)
    # makes the full-screen start wait for a key first.
    start("pause", VNTPRT, env="LANG=de")
    s = wait_for("pause", PAUSE)
    c.check("start-up pause", PAUSE in s and "Cannot open message catalog" in s, s)
    c.equal("pause waits", status("pause", 0.5), None)
    subprocess.run(TMUX + ["send-keys", "-t", "pause", "x"], check=True)
    c.check("key ends the pause", NOT_YET.format("full screen") in
            wait_for("pause", "not available"), screen("pause"))
    start("pause-line", VNTPRT, width=79, height=30, env="LANG=de")
    c.check("pause before the size check", PAUSE in wait_for("pause-line", PAUSE),
            screen("pause-line"))
    subprocess.run(TMUX + ["send-keys", "-t", "pause-line", "x"], check=True)
    c.check("small terminal after the pause: line mode", NOT_YET.format("line mode") in
            wait_for("pause-line", "not available"), screen("pause-line"))

    # Signals end the waiting command through the exit routine.
    start("term", VNTPRT, env="LANG=de")
    wait_for("term", PAUSE)
    os.kill(pid("term"), signal.SIGTERM)
    c.equal("SIGTERM status", status("term"), 15)
    c.check("SIGTERM text", "vntprt has exited due to a signal 15 being received." in
            screen("term"), screen("term"))
    start("int", f"{BIN}/mkvntdev -C -NS", env="LANG=de")
    wait_for("int", PAUSE)
    os.kill(pid("int"), signal.SIGINT)
    c.equal("SIGINT status", status("int"), 2)
    c.check("SIGINT without text", "exited due to a signal" not in screen("int"), screen("int"))
    start("hup", f"{BIN}/mkbootp -C -NS", env="LANG=de")
    wait_for("hup", PAUSE)
    os.kill(pid("hup"), signal.SIGHUP)
    c.equal("SIGHUP status", status("hup"), 1)
    c.check("SIGHUP text", "mkbootp has exited due to a signal 1 being received." in
            screen("hup"), screen("hup"))
finally:
    subprocess.run(TMUX + ["kill-server"], capture_output=True)

c.report()
