#!/usr/bin/env python3
"""The character front end's choice in a terminal (tmux on a private
socket): full screen on a terminal of at least 80 columns and 23 lines, line
mode on a smaller one or with output redirected, "-C" against DISPLAY; the
start-up pause after a message on standard error; SIGTERM and SIGINT ending
a waiting command with their text and status."""
import os
import signal
import sys

from spine import BIN, Checker, install_main_menu

sys.path.insert(0, os.path.join(os.environ.get("CORVANE_SRC", ""), "tests/lib"))
from e2e import wait_until  # noqa: E402
from tmuxdrive import Terminal  # noqa: E402

c = Checker()
install_main_menu()
term = Terminal("spine-test")
WORK = term.workdir
PAUSE = "-- Press Any Key To Continue --"
CLEARED = "-" * 27  # what clearing writes in line mode
ENV = {"LANG": "C", "ASAN_OPTIONS": "detect_leaks=0"}
# How long a program that waits for a key is given to end (it must not).
STAYS_WAIT = 0.5


def start(name, command, width=100, height=30, env=None):
    e = dict(ENV)
    e.update(env or {})
    return term.start(name, command, width=width, height=height, env=e)


def full_screen(screen, width):
    """Drawn full screen: a rule as wide as the terminal less one column,
    and never the line-mode clearing."""
    lines = screen.split("\n")
    return "-" * (width - 1) in lines and CLEARED not in lines


def line_mode(screen):
    return CLEARED in screen.split("\n") and "-" * 78 in screen.split("\n")


VNTPRT = f"{BIN}/vntprt -C -NS"

try:
    # Full screen and line mode by the terminal's size.
    s = start("full", VNTPRT)
    c.check("full screen", full_screen(s.wait_for("Choice:"), 100), s.screen())
    s = start("edge", VNTPRT, width=80, height=23)
    c.check("80x23: full screen", full_screen(s.wait_for("Choice:"), 80), s.screen())
    s = start("small", VNTPRT, width=79, height=30)
    c.check("79 columns: line mode", line_mode(s.wait_for("Choice:")), s.screen())
    s = start("short", VNTPRT, width=100, height=22)
    c.check("22 lines: line mode", line_mode(s.wait_for("Choice:")), s.screen())
    s = start("redir", VNTPRT + f" > {WORK}/redir.out")
    # The menu is in the file once the program asks for the choice.
    c.check("output redirected: the prompt written", wait_until(
        lambda: "Choice:" in (open(f"{WORK}/redir.out").read()
                              if os.path.exists(f"{WORK}/redir.out") else "")), s.screen())
    s.line("e")
    c.equal("output redirected: status", s.status(), 0)
    with open(f"{WORK}/redir.out") as f:
        c.check("output redirected: line mode", line_mode(f.read()), s.screen())
    s = start("forced", f"{BIN}/mkvntque -NS -d lp1")
    c.check("mkvntque -d: line mode on a terminal", line_mode(s.wait_until(line_mode)),
            s.screen())
    # DISPLAY selects X unless "-C" is given.
    s = start("x", f"{BIN}/vntprt -NS", env={"DISPLAY": ":99"})
    c.check("DISPLAY: the X front end", "Can't open display: :99" in s.wait_for("display"),
            s.screen())
    s = start("xc", VNTPRT, env={"DISPLAY": ":99"})
    c.check("-C with DISPLAY: full screen", full_screen(s.wait_for("Choice:"), 100), s.screen())

    # A message on standard error during start-up (the catalog warning)
    # makes the full-screen start wait for a key first.
    s = start("pause", VNTPRT, env={"LANG": "de"})
    screen = s.wait_for(PAUSE)
    c.check("start-up pause", PAUSE in screen and "Cannot open message catalog" in screen, screen)
    c.equal("pause waits", s.status(STAYS_WAIT), None)
    s.keys("x")
    c.check("key ends the pause", full_screen(s.wait_for("Choice:"), 100), s.screen())
    s = start("pause-line", VNTPRT, width=79, height=30, env={"LANG": "de"})
    c.check("pause before the size check", PAUSE in s.wait_for(PAUSE), s.screen())
    s.keys("x")
    c.check("small terminal after the pause: line mode", line_mode(s.wait_for("Choice:")),
            s.screen())

    # Signals end the waiting command through the exit routine.
    s = start("term", VNTPRT, env={"LANG": "de"})
    s.wait_for(PAUSE)
    os.kill(s.pid(), signal.SIGTERM)
    c.equal("SIGTERM status", s.status(), 15)
    c.check("SIGTERM text", "vntprt has exited due to a signal 15 being received." in
            s.screen(), s.screen())
    s = start("int", f"{BIN}/mkvntdev -C -NS", env={"LANG": "de"})
    s.wait_for(PAUSE)
    os.kill(s.pid(), signal.SIGINT)
    c.equal("SIGINT status", s.status(), 2)
    c.check("SIGINT without text", "exited due to a signal" not in s.screen(), s.screen())
    s = start("hup", f"{BIN}/mkbootp -C -NS", env={"LANG": "de"})
    s.wait_for(PAUSE)
    os.kill(s.pid(), signal.SIGHUP)
    c.equal("SIGHUP status", s.status(), 1)
    c.check("SIGHUP text", "mkbootp has exited due to a signal 1 being received." in
            s.screen(), s.screen())
finally:
    term.close()

c.report()
