#!/usr/bin/env python3
"""netdevinstall on a terminal (tmux on a private socket): with a small
LINES the output stops at the centred standout "---Press any key to
continue---" prompt and goes on after a key; a refused character (a blank in a name, a
fourth letter of a yes) rings the bell and is not stored; the erase key
takes back a character; with the default settings a whole installation runs
from typed answers; an interrupt, a hang-up and SIGTERM at a prompt restore
the terminal's settings and abort."""
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.environ.get("CORVANE_SRC", ""), "tests/lib"))
from e2e import BIN, Checker  # noqa: E402

TMUX = ["tmux", "-L", "netdevinstall-test", "-f", "/dev/null"]
WORK = "/tmp/netdevinstall-term"
PAUSE = "---Press any key to continue---"
NAME_Q = "What do you want to name this printer ?"  # tmux drops trailing blanks
os.makedirs(WORK, exist_ok=True)
c = Checker()


def start(name, env, args=""):
    """Runs netdevinstall in a new detached session; its pid, exit status and
    the terminal settings after it land in files."""
    for f in ("pid", "status", "stty"):
        if os.path.exists(f"{WORK}/{name}.{f}"):
            os.remove(f"{WORK}/{name}.{f}")
    inner = (f"echo $$ > {WORK}/{name}.pid; exec env ASAN_OPTIONS=detect_leaks=0 TERM=xterm "
             f"{env} {BIN}/netdevinstall {args}")
    outer = (f"sh -c '{inner}'; echo $? > {WORK}/{name}.status; stty -a > {WORK}/{name}.stty; "
             "sleep 60")
    subprocess.run(TMUX + ["new-session", "-d", "-s", name, "-x", "80", "-y", "24", outer],
                   check=True)


def screen(name, escapes=False):
    return subprocess.run(TMUX + ["capture-pane", "-p", "-t", name] + (["-e"] if escapes else []),
                          capture_output=True, text=True).stdout


def wait_for(name, text, seconds=60.0):
    end = time.time() + seconds
    while time.time() < end:
        s = screen(name)
        if text in s:
            return s
        time.sleep(0.05)
    return screen(name)


def keys(name, *k):
    subprocess.run(TMUX + ["send-keys", "-t", name] + list(k), check=True)


def bell(name):
    """The window's bell flag: set when the program rang the bell (the
    session is detached, so tmux keeps the flag)."""
    return subprocess.run(TMUX + ["display", "-p", "-t", name, "#{window_bell_flag}"],
                          capture_output=True, text=True).stdout.strip() == "1"


def wait_bell(name, seconds=60.0):
    end = time.time() + seconds
    while time.time() < end and not bell(name):
        time.sleep(0.05)
    return bell(name)


def read_file(path, seconds=60.0):
    end = time.time() + seconds
    while time.time() < end:
        if os.path.exists(path) and open(path).read().strip():
            return open(path).read()
        time.sleep(0.05)
    return ""


def sane(stty):
    words = stty.split()
    return "icanon" in words and "echo" in words


with open("/etc/rc.local", "w") as f:
    f.write("#!/bin/sh\n")
os.chmod("/etc/rc.local", 0o755)

try:
    # ---- paging with a small LINES, the bell, the erase key ---------------------------
    # COLUMNS=81: the prompt is centred in a 32-column field, (81 - 32) / 2 blanks.
    start("page", "LINES=6 COLUMNS=81")
    s = wait_for("page", PAUSE)
    c.check("stops at the pause prompt", PAUSE in s and "able to print" not in s, s)
    c.check("pause after five lines", s.splitlines()[4] == "printing through the standard print "
            "sub_system, but is", s)
    c.equal("pause prompt centred", s.splitlines()[5], " " * 24 + PAUSE)
    c.check("pause prompt in standout", f"\x1b[7m{PAUSE}" in screen("page", escapes=True),
            screen("page", escapes=True))
    keys("page", "q")
    s = wait_for("page", NAME_Q)
    c.check("goes on after a key", "able to print" in s and NAME_Q in s and PAUSE not in s, s)
    c.check("no bell yet", not bell("page"))
    keys("page", "o", "f", "f", "x", "BSpace", "Space")
    c.check("a blank rings the bell", wait_bell("page"))
    s = wait_for("page", NAME_Q + " off")
    c.check("erase and refused blank", (NAME_Q + " off\n") in s + "\n" and "offx" not in s, s)

    # SIGTERM at a prompt: the terminal's settings come back.
    pid = int(read_file(f"{WORK}/page.pid"))
    os.kill(pid, signal.SIGTERM)
    c.equal("SIGTERM status", read_file(f"{WORK}/page.status").strip(), "255")
    c.check("SIGTERM aborts", "Aborting device install." in wait_for("page", "Aborting"),
            screen("page"))
    c.check("SIGTERM restores the terminal", sane(read_file(f"{WORK}/page.stty")),
            read_file(f"{WORK}/page.stty"))

    # ---- interrupt and hang-up at a prompt ----------------------------------------------
    for name, send in [("intr", lambda p: keys("intr", "C-c")),
                       ("hup", lambda p: os.kill(p, signal.SIGHUP))]:
        start(name, "", "-n p -h h")
        wait_for(name, "Use 9 for the Serial")
        send(int(read_file(f"{WORK}/{name}.pid")))
        c.equal(f"{name} status", read_file(f"{WORK}/{name}.status").strip(), "255")
        c.check(f"{name} aborts", "Aborting device install." in wait_for(name, "Aborting"),
                screen(name))
        c.check(f"{name} restores the terminal", sane(read_file(f"{WORK}/{name}.stty")),
                read_file(f"{WORK}/{name}.stty"))

    # ---- a whole installation with the default settings ----------------------------------
    start("whole", "")
    wait_for("whole", NAME_Q)
    for answer, next_prompt in [("office", "hostname or IP address ?"),
                                ("printhost", "Use 9 for the Serial) ?"),
                                ("", "Example: ttyc will create /dev/ttyc"),
                                ("lpt", "Do you want to make this modification ? [No]")]:
        keys("whole", *(list(answer) + ["Enter"]))
        wait_for("whole", next_prompt)
    c.check("no bell before the answer", not bell("whole"))
    keys("whole", "y", "e", "s", "s")
    c.check("a fourth letter rings the bell", wait_bell("whole"))
    keys("whole", "Enter")
    s = wait_for("whole", "done ...")
    c.equal("whole status", read_file(f"{WORK}/whole.status").strip(), "0")
    c.check("whole screen", "port = 1" in s and "[No] yes\ndone ..." in s and PAUSE not in s, s)
    c.check("whole restores the terminal", sane(read_file(f"{WORK}/whole.stty")))
    c.equal("whole rc.corvane", open("/etc/rc.corvane").read().splitlines()[-1],
            "/usr/corvane/bin/netpty -d lpt -n office -p 1 -wia printhost && echo \"  office\"")
finally:
    subprocess.run(TMUX + ["kill-server"], capture_output=True)

c.report()
