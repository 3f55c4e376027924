#!/usr/bin/env python3
"""The character pages of the installed main program in tmux (full screen)
and through pipes (line mode), without a spooler: the main menu page and its
paging, the help screen and its fallbacks, redraw, refused keys, window-size
changes, an error page over a field, Exit, SIGTERM while a page waits, and
the end of piped input."""
import os
import shutil
import signal
import subprocess
import sys

sys.path.insert(0, os.path.join(os.environ.get("CORVANE_SRC", ""), "tests", "lib"))
from e2e import BIN, ETC, Checker, run  # noqa: E402
from tmuxdrive import Terminal  # noqa: E402

c = Checker()
ENV = {"LANG": "C", "ASAN_OPTIONS": "detect_leaks=0"}
VNTPRT = f"{BIN}/vntprt -C -NS"
# How long a window still too small is given to bring the menu back (it
# must not).
NO_REDRAW_WAIT = 0.5
HELP = f"{ETC}/catalogs/C/corvane.help"
W = 79  # the page width on an 80-column terminal
RULE = "-" * W
term = Terminal("charui-screen")


def start(name, command=VNTPRT, width=80, height=24, env=None):
    e = dict(ENV)
    e.update(env or {})
    s = term.start(name, command, width=width, height=height, env=e)
    s.wait_for("Choice:")
    return s


def expect_lines(name, screen, expected):
    """expected: (line index, text) pairs; lines compare without their
    trailing blanks."""
    lines = screen.split("\n")
    for i, text in expected:
        got = lines[i].rstrip() if i < len(lines) else None
        c.equal(f"{name}: line {i}", got, text)


def prompt_line(screen):
    return next((line for line in screen.split("\n") if line.startswith("Choice:")), None)


def restored(settings):
    words = settings.split()
    return "icanon" in words and "echo" in words and "opost" in words


MAIN_MENU = [
    (0, " " * 28 + "Corvane Printer Manager"),
    (1, " " * 33 + "Version 4.8.1"),
    (2, ""),
    (3, "-" * 32 + " [ Main Menu ] " + "-" * 32),
    (5, ""),
    (6, "  1) Create a device" + " " * 25 + "Build a print device for a networ"),
    (7, "  2) Change a device"),
    (10, ""),
    (11, "  5) Create a queue"),
    (18, " 11) Update the microcode of print servers."),
    (19, RULE),
    (20, " Numbered item, [r] Redraw Screen, [?] Help, [e] Exit"),
    (21, "Choice:"),
]

try:
    # ---- the main menu page at 80x24 -------------------------------------------
    s = start("menu")
    expect_lines("main menu", s.screen(), MAIN_MENU)

    # A key that is no action and no digit rings the bell and is not echoed;
    # so does a number that selects nothing.
    s.bell()
    s.type("x")
    c.check("refused key rings the bell", s.bell(seconds=60))
    c.equal("refused key not echoed", prompt_line(s.screen()), "Choice:")
    s.line("12")
    c.check("unknown number rings the bell", s.bell(seconds=60))
    c.equal("unknown number stays in the entry", prompt_line(s.screen()), "Choice: 12")
    s.keys("BSpace", "BSpace")
    screen = s.wait_until(lambda t: prompt_line(t) == "Choice:")
    expect_lines("after an unknown number", screen, MAIN_MENU)

    # Redraw: what was written over the page goes.
    s.scribble("\033[8;10HGARBAGE")
    s.wait_for("GARBAGE")
    s.line("r")
    screen = s.wait_for("Choice:", gone="GARBAGE")
    c.check("redraw clears what was written over the page", "GARBAGE" not in screen, screen)
    expect_lines("redrawn", screen, MAIN_MENU)

    # Help and back.
    s.line("?")
    screen = s.wait_for("[o] OK")
    expect_lines("help screen", screen, [
        (2, " " * 10 + "Copyright (C) Vantrel 1996, 2001.  All rights reserved."),
        (3, RULE),
        (4, "Main Menu"),
    ])
    c.check("help screen legend", "[o] OK, [r] Redraw Screen, [e] Exit" in screen, screen)
    c.check("help text", "Choose a task: create, change, list or remove" in screen, screen)
    s.line("o")
    expect_lines("back from help", s.wait_for("Main Menu ]"), MAIN_MENU)

    # The window made too small: message 397 until it is large enough again.
    s.resize(70, 24)
    screen = s.wait_for("Screen Size Error")
    c.check("narrow window: message 397",
            "Screen Size Error, the screen must be 80X24 or larger" in screen, screen)
    s.resize(80, 22)
    screen = s.wait_for("Main Menu ]", seconds=NO_REDRAW_WAIT)
    c.check("short window: still message 397",
            "Screen Size Error" in screen and "Main Menu ]" not in screen, screen)
    s.resize(80, 24)
    screen = s.wait_for("Main Menu ]")
    expect_lines("grown again: redrawn", screen, MAIN_MENU)
    s.line("7")
    screen = s.wait_for("No queues")
    c.check("keys work after the size wait",
            "     No queues have been created on this system." in screen, screen)
    c.check("text page offers Cancel", "[c] Cancel, [r] Redraw Screen, [?] Help, [e] Exit"
            in screen, screen)
    s.line("c")
    expect_lines("Cancel goes back", s.wait_for("Main Menu ]"), MAIN_MENU)

    # Exit: status 0 and the terminal as it was.
    s.line("e")
    c.equal("Exit status", s.status(), 0)
    c.check("terminal restored after Exit", restored(s.terminal_settings()),
            s.terminal_settings())

    # ---- paging at 80x23 -----------------------------------------------------------
    s = start("paging", height=23)
    screen = s.screen()
    lines = screen.split("\n")
    c.check("13 rows fit: the paging line offers Forward only",
            "- [f] Forward" in lines[18] and "Backward" not in lines[18], screen)
    c.equal("paging line width", len(lines[18].rstrip()), W)
    c.equal("last row of the first screen", lines[17].rstrip(), " 10) Add a BOOTP entry" + " " * 23
            + "Configure the print server throug")
    s.line("f")
    screen = s.wait_for("Backward")
    lines = screen.split("\n")
    c.equal("Forward: the last row comes again first", lines[5].rstrip(),
            " 10) Add a BOOTP entry" + " " * 23 + "Configure the print server throug")
    c.equal("Forward: numbers of the whole menu", lines[6].rstrip(),
            " 11) Update the microcode of print servers.")
    c.check("second screen: Backward only", "[b] Backward -" in lines[18] and
            "Forward" not in lines[18], screen)
    s.line("b")
    screen = s.wait_for("Forward")
    c.equal("Backward: the first screen again", screen.split("\n")[6].rstrip(),
            "  1) Create a device" + " " * 25 + "Build a print device for a networ")

    # Grown while paged: the page is laid out again for the new height.
    s.resize(80, 30)
    screen = s.wait_for("Choice:", gone="Forward")
    c.check("grown: everything fits", " 11) Update the microcode" in screen and
            "Forward" not in screen, screen)
    s.line("e")
    c.equal("paging: Exit", s.status(), 0)

    # ---- an error page over a field ---------------------------------------------
    # Without a spooler, asking it about a queue name fails: its output, then
    # an error page; after OK the field's answer stands and the form follows
    # (whose own check of the field asks the spooler once more).
    s = start("error")
    s.line("5")
    s.wait_for("Enter the queue name:")
    s.line("q1")
    s.wait_for("Press Return")
    s.keys("x")
    screen = s.wait_for("[o] OK")
    c.check("error page", 'The system command "/usr/sbin/lpc status q1" failed' in screen and
            "[o] OK, [r] Redraw Screen, [e] Exit" in screen, screen)
    c.check("error page: no Help, no Numbered item", "Help" not in screen and
            "Numbered" not in screen, screen)
    s.line("r")
    screen = s.wait_for("[o] OK")
    c.check("error page redrawn", "lpc status q1" in screen, screen)
    for _ in range(3):
        s.line("o")
        screen = s.wait_until(lambda x: "Press Return" in x or "Create a queue ]" in x)
        if "Create a queue ]" in screen:
            break
        s.keys("x")
        s.wait_for("[o] OK")
    c.check("after OK: the form with the name", "  1) Queue name" in screen and " q1" in screen,
            screen)
    c.check("the form offers Accept and Cancel",
            " Numbered item, [a] Accept, [c] Cancel, [r] Redraw Screen, [?] Help," in screen,
            screen)
    # Cancel on the form goes back to the main menu.
    s.line("c")
    expect_lines("Cancel on the form", s.wait_for("Main Menu ]"), MAIN_MENU)

    # ---- the BOOTP form: fields that fail their check come first ------------------
    s = term.start("bootp", f"{BIN}/mkbootp -C -NS", env=ENV)
    s.wait_for("Enter the host name of the Halvern print server.:")
    s.line("localhost")
    s.wait_for("Hardware address:")
    s.line("0800deadbeef")
    s.wait_for("Gateway address:")
    s.line("10.0.0.1")
    screen = s.wait_for("[ Add a BOOTP entry ]")
    c.check("BOOTP form", "255.255.255.0" in screen and "0800deadbeef" in screen and
            "Ethernet connection" in screen, screen)
    s.line("a")
    c.equal("mkbootp status", s.status(), 0)
    with open("/etc/bootptab") as f:
        table = f.read()
    c.check("BOOTP entry written", "\nlocalhost:ht=ethernet:ha=0800deadbeef:" in table, table)

    # ---- SIGTERM while a page waits for a key ----------------------------------
    s = start("term")
    os.kill(s.pid(), signal.SIGTERM)
    c.equal("SIGTERM status", s.status(), 15)
    c.check("SIGTERM text", "vntprt has exited due to a signal 15 being received." in s.screen(),
            s.screen())
    c.check("SIGTERM: terminal restored", restored(s.terminal_settings()),
            s.terminal_settings())

    # ---- window changes reload the terminal description -----------------------
    # Each reload frees the one it replaces: the sanitizer build's leak
    # check (on here) fails the exit status otherwise.
    s = start("reload", env={"ASAN_OPTIONS": "detect_leaks=1"})
    for width, height, text in ((70, 24, "Screen Size Error"), (80, 24, "Main Menu ]"),
                                (100, 30, "Main Menu ]"), (80, 24, "Main Menu ]")):
        s.resize(width, height)
        s.wait_for(text)
    s.line("e")
    c.equal("reloads: Exit status (no leak)", s.status(), 0)

    # ---- help fallbacks ---------------------------------------------------------------
    # Another language without help files reads the C catalog's.
    s = term.start("lang", VNTPRT, env={"LANG": "de", "ASAN_OPTIONS": "detect_leaks=0"})
    s.wait_for("Press Any Key")
    s.keys("x")
    s.wait_for("Choice:")
    s.line("?")
    c.check("help in another language falls back to C",
            "Choose a task" in s.wait_for("[o] OK"), s.screen())
    s.line("e")
    c.equal("help screen: Exit", s.status(), 0)

    # Without the help file: "No Help available." with the topic and file.
    shutil.move(HELP, HELP + ".away")
    try:
        # Control characters of a help file reach the screen made visible.
        with open(HELP, "w") as f:
            f.write("))Begin: vntprtTopNode_help_NS\nEvil \033[2J\033[31mred\a\ttab\n"
                    "))End: vntprtTopNode_help_NS\n")
        s = start("evil")
        s.bell()
        s.line("?")
        screen = s.wait_for("[o] OK")
        c.check("control characters made visible",
                "Evil \\x1b[2J\\x1b[31mred\\x07     tab" in screen, screen)
        c.check("no bell from the help text", not s.bell())
        s.line("e")
        os.remove(HELP)
        s = start("nohelp")
        s.line("?")
        screen = s.wait_for("[o] OK")
        for text in ("No Help available.", "Help Topic ID: vntprtTopNode_help_NS",
                     f"Help File: {HELP}"):
            c.check(f"missing help: {text}", text in screen, screen)
        s.line("o")
        expect_lines("back from the missing help", s.wait_for("Main Menu ]"), MAIN_MENU)
        s.line("e")
    finally:
        shutil.move(HELP + ".away", HELP)
finally:
    term.close()

# ---- line mode through pipes ---------------------------------------------------------
E = dict(ENV, DISPLAY=None)
r = run([f"{BIN}/vntprt", "-C", "-NS"], env=E, stdin=b"e\n")
c.result("piped e", r, rc=0, err="")
c.equal("piped e: the page once", r.out.count("[ Main Menu ]"), 1)
c.check("piped e: line-mode page", r.out.startswith("\n" + "-" * 27 + "\n\n") and
        ("-" * 78 + "\n") in r.out and "\r" not in r.out, r.out)
c.check("piped e: rows and prompt", "  1) Create a device" in r.out and
        r.out.endswith(" Numbered item, [r] Redraw Screen, [?] Help, [e] Exit \nChoice: e\n\n"),
        r.out)
r = run([f"{BIN}/vntprt", "-C", "-NS"], env=E, stdin=b"")
c.result("end of input", r, rc=0, err="")
c.check("end of input: the page and its prompt", r.out.endswith("Choice: \n"), r.out)
r = run([f"{BIN}/vntprt", "-C", "-NS"], env=E, stdin=b"?\no\n7\n")
c.result("piped help and a page, then the end", r, rc=0, err="")
c.check("piped help", "Choose a task" in r.out and "[o] OK, [r] Redraw Screen, [e] Exit" in r.out,
        r.out)
c.check("piped text page", r.out.rstrip().endswith("Choice:") and
        "No queues have been created on this system." in r.out, r.out)
# A read error on standard input (a directory) ends the program with -1.
fd = os.open("/", os.O_RDONLY)
try:
    p = subprocess.run([f"{BIN}/vntprt", "-C", "-NS"], stdin=fd, capture_output=True,
                       env={k: v for k, v in dict(os.environ, **ENV).items() if k != "DISPLAY"})
finally:
    os.close(fd)
c.equal("read error on standard input: status -1", p.returncode, 255)

c.report()
