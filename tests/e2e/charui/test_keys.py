#!/usr/bin/env python3
"""Keys that mean nothing on the character pages, pauses, and the end of
input, through the installed main program: piped input that ends in the
middle of a task ends with a failure status and makes nothing; the keys
that send escape sequences (arrows, Home, End, Page, function keys) are
refused whole on a menu and on the "Create a queue" form, a lone Escape
too; Ctrl-Z then fg gives the page back in raw mode; keys typed while the
window is too small are dropped."""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.environ.get("CORVANE_SRC", ""), "tests", "lib"))
from e2e import BIN, Checker, run  # noqa: E402
from tmuxdrive import Terminal  # noqa: E402

c = Checker()
ENV = {"LANG": "C", "ASAN_OPTIONS": "detect_leaks=0"}
LINE_ENV = dict(ENV, DISPLAY=None)
VNTPRT = f"{BIN}/vntprt -C -NS"
DEVICES = "/var/spool/corvane/vir_devices"
HERE = os.path.dirname(os.path.abspath(__file__))


def device_made(name):
    return os.path.exists(f"{DEVICES}/{name}") or os.path.exists(f"/dev/.{name}")


def prompt_line(screen):
    return next((line.rstrip() for line in screen.split("\n") if line.startswith("Choice:")),
                None)


# ---- piped input that ends ------------------------------------------------------------
# (name, command, input, status, device that must not exist or must exist)
PIPED = [
    ("input ends on the transport page", VNTPRT, "1\nlp9\n", 255, ("lp9", False)),
    ("input ends on the device name", VNTPRT, "1\n", 255, None),
    ("input ends in a typed name", VNTPRT, "1\nlp9", 255, ("lp9", False)),
    ("input ends one answer before the device", VNTPRT, "1\nlp9\n2\n1\n", 255, ("lp9", False)),
    ("input ends at an error not answered", VNTPRT, "9\n", 255, None),
    ("the command form: input ends on its form", f"{BIN}/mkvntdev -C -NS", "lp7\n2\n", 255,
     ("lp7", False)),
    ("Exit after the queue status", VNTPRT, "9\ne\n", 0, None),
    ("nothing typed on the main menu", VNTPRT, "", 0, None),
    ("input ends on a listing", VNTPRT, "7\n", 0, None),
    ("input ends after the device was made", VNTPRT, "1\nlp8\n2\n1\n1\n", 0, ("lp8", True)),
    ("an arrow and F1 refused, then Exit", VNTPRT, "\033[A\n\033OP\n\033[15~\ne\n", 0, None),
]
for name, command, text, status, device in PIPED:
    r = run(command.split(), env=LINE_ENV, stdin=text.encode())
    c.equal(f"{name}: status", r.rc, status) or print(r.out[-600:])
    if device is not None:
        c.equal(f"{name}: device {device[0]} made", device_made(device[0]), device[1])
r = run(VNTPRT.split(), env=LINE_ENV, stdin=b"\033[A\n\033[1~\ne\n")
c.check("piped arrow and Home: the main menu stays",
        r.out.count("[ Main Menu ]") == 3 and "Enter the device name" not in r.out, r.out)

# ---- in tmux, against the real spooler (the queue form checks the name with it) ---------
r = subprocess.run([os.path.join(HERE, "..", "..", "lib", "spooler.sh"), "start", "lprng"],
                   capture_output=True, text=True)
if not c.equal("spooler started", r.returncode, 0):
    print(r.stdout, r.stderr)
    c.report()

term = Terminal("charui-keys")
SEQUENCE_KEYS = ["Up", "Down", "Left", "Right", "Home", "End", "PPage", "NPage", "F1", "F5",
                 "C-Up"]


def refused(s, page, key, marker):
    """The key rings the bell and Enter after it leaves the page as it was:
    typing the marker then shows it alone in the entry."""
    s.bell()
    s.keys(key)
    c.check(f"{page}: {key} rings the bell", s.bell(seconds=60))
    s.keys("Enter")
    s.type(marker)
    screen = s.wait_for(f"Choice: {marker}")
    c.check(f"{page}: {key} then Enter leaves the page", f"[ {page} ]" in screen and
            prompt_line(screen) == f"Choice: {marker}", screen)
    s.keys("BSpace")
    s.wait_until(lambda x: prompt_line(x) == "Choice:")


try:
    # ---- keys of escape sequences on a menu and on a form ----------------------------------
    s = term.start("keys", VNTPRT, env=ENV)
    s.wait_for("Choice:")
    for key in SEQUENCE_KEYS + ["Escape"]:
        refused(s, "Main Menu", key, "7")
    s.line("5")
    s.wait_for("Enter the queue name:")
    s.line("q1")
    s.wait_for("[ Create a queue ]")
    for key in SEQUENCE_KEYS:
        refused(s, "Create a queue", key, "1")
    c.check("no queue made", not os.path.exists("/var/spool/corvane/vir_queues/q1"))
    s.line("c")
    s.wait_for("[ Main Menu ]")
    s.line("e")
    c.equal("keys: Exit", s.status(), 0)

    # ---- Ctrl-Z, then fg, in a shell with job control ---------------------------------------
    # The shell (dash) leaves the terminal's modes to its jobs.
    s = term.start("stop", "sh -i", env=dict(ENV, PS1="$ "))
    s.wait_for("$")
    s.line(VNTPRT)
    s.wait_for("[ Main Menu ]")
    s.keys("C-z")
    s.wait_for("Stopped")
    settings = s.terminal_settings().split()
    c.check("stopped: the terminal in its own settings", "icanon" in settings and
            "echo" in settings, " ".join(settings))
    s.line("fg")
    screen = s.wait_for("[ Main Menu ]", gone="Stopped")
    c.equal("resumed: the page drawn again", prompt_line(screen), "Choice:")
    # Raw again: a refused key is not echoed, Backspace takes back a digit.
    s.bell()
    s.type("x")
    c.check("resumed: x refused with the bell", s.bell(seconds=60))
    s.type("5")
    s.wait_for("Choice: 5")
    c.equal("resumed: x not echoed", prompt_line(s.screen()), "Choice: 5")
    s.line("")
    s.wait_for("Enter the queue name:")
    # On a field: the entry survives the pause and Backspace still edits it.
    s.type("q1")
    s.wait_for("name: q1")
    s.keys("C-z")
    s.wait_for("Stopped")
    s.line("fg")
    s.wait_for("Enter the queue name: q1", gone="Stopped")
    s.keys("BSpace", "BSpace")
    screen = s.wait_until(lambda x: any(line.rstrip() == "Enter the queue name:"
                                        for line in x.split("\n")))
    c.check("resumed field: Backspace removes the entry",
            any(line.rstrip() == "Enter the queue name:" for line in screen.split("\n")), screen)
    s.line("c")
    s.wait_for("[ Main Menu ]")
    s.line("e")
    s.wait_until(lambda x: x.rstrip().endswith("\n$"))
    s.line("echo status=$?")
    screen = s.wait_until(lambda x: re.search(r"^status=\d+", x, re.M) is not None)
    c.check("after Ctrl-Z and fg, e Enter exits with status 0",
            re.search(r"^status=0$", screen, re.M) is not None, screen)

    # ---- keys typed while the window is too small -------------------------------------------
    s = term.start("size", VNTPRT, env=ENV)
    s.wait_for("Choice:")
    s.resize(70, 24)
    s.wait_for("Screen Size Error")
    s.type("12x")
    s.wait_for("12x")
    s.enter()
    s.type("34")
    s.wait_for("34")
    s.resize(80, 24)
    screen = s.wait_for("[ Main Menu ]")
    c.equal("grown back: the entry is empty", prompt_line(screen), "Choice:")
    s.type("7")
    screen = s.wait_for("Choice: 7")
    c.equal("grown back: what was typed is dropped", prompt_line(screen), "Choice: 7")
    s.keys("BSpace")
    s.line("e")
    c.equal("size: Exit", s.status(), 0)
finally:
    term.close()

c.report()
