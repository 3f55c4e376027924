#!/usr/bin/env python3
"""Keys that mean nothing on the character pages, through the installed
main program: the keys that send escape sequences (arrows, Home, End, Page,
function keys) are refused whole on a menu and on the "Create a queue"
form, a lone Escape too."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.environ.get("CORVANE_SRC", ""), "tests", "lib"))
from e2e import BIN, Checker, run  # noqa: E402
from tmuxdrive import Terminal  # noqa: E402

c = Checker()
ENV = {"LANG": "C", "ASAN_OPTIONS": "detect_leaks=0"}
LINE_ENV = dict(ENV, DISPLAY=None)
VNTPRT = f"{BIN}/vntprt -C -NS"
HERE = os.path.dirname(os.path.abspath(__file__))


def prompt_line(screen):
    return next((line.rstrip() for line in screen.split("\n") if line.startswith("Choice:")),
                None)


def wait_bell(s, seconds=10.0):
    """True once the program rang the bell (since the flag was last
    cleared); the flag is then cleared. The flag is only read while
    waiting, so that a bell that comes during the wait is not cleared
    unseen."""
    end = time.time() + seconds
    while time.time() < end:
        flag = s.tmux("display-message", "-p", "-t", s.name, "#{window_bell_flag}").stdout
        if flag.strip() == "1":
            s.bell()
            return True
        time.sleep(0.05)
    return False


# ---- piped: the sequences refused in line mode too ---------------------------------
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
    c.check(f"{page}: {key} rings the bell", wait_bell(s))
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

finally:
    term.close()

c.report()
