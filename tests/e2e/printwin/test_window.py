#!/usr/bin/env python3
"""The graphical printer window under Xvfb against the server stand-in, opened
by tests/e2e/printwin/printwin_driver for one printer: its title and window
manager hints, the board with the button bar, the tabs and the printer picture
laid out from the laser type's fullgui.def; the picture following the status
reports (a tray's paper-out piece, the open cover, back to the plain printer);
the tabs switching; the button bar's actions (settings program, quick set-up,
reset, lock, close); a print server's three tabs and lock indicator; a model
without toner levels with three tabs; the titles of the printer window and
the extended status window naming a printer whose name and model hold what
a window writes out."""
import os
import signal
import subprocess
import sys
import time

SRC = os.environ["CORVANE_SRC"]
sys.path.insert(0, os.path.join(SRC, "tests/lib"))
from e2e import BIN, Checker, json_lines  # noqa: E402
from xharness import XServer  # noqa: E402

DRIVER = os.path.join(os.environ["CORVANE_BUILD"], "tests/e2e/printwin/printwin_driver")
FIXTURE = os.path.join(SRC, "tests/e2e/printwin/printwin.json")
LOG = "/tmp/corvaned.log"
RECORD = "/tmp/started.txt"
LASER = "10.3.0.8:1"
# _MOTIF_WM_HINTS: functions move, minimize, close (44); decorations border,
# title, menu, minimize (58).
WINDOW_FUNCTIONS, WINDOW_DECORATIONS = 44, 58

c = Checker()


def install_stub(name):
    """A recording stub of a program the release does not build: it appends
    its argument vector (one line, arguments separated by blanks)."""
    path = f"{BIN}/{name}"
    with open(path, "w") as f:
        f.write(f'#!/bin/sh\necho "$0 $*" >> {RECORD}\n')
    os.chmod(path, 0o755)


def recorded(timeout=60):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if os.path.exists(RECORD) and open(RECORD).read().strip():
            return open(RECORD).read().splitlines()
        time.sleep(0.2)
    return []


def requests(command, sub):
    """Datagrams of that request pair the stand-in logged so far."""
    n = 0
    for entry in json_lines(LOG):
        if entry.get("command") == command and entry.get("sub") == sub:
            n += 1
    return n


def wait_for(predicate, timeout=60):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if predicate():
            return True
        time.sleep(0.2)
    return False


def started(program, timeout=60):
    """The argument vector of a running process of that program, or None."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                argv = open(f"/proc/{pid}/cmdline", "rb").read().split(b"\0")[:-1]
            except OSError:
                continue
            if argv and argv[0].decode().endswith("/" + program):
                subprocess.run(["kill", pid])
                return [a.decode() for a in argv]
        time.sleep(0.1)
    return None


def pieces_lines(app):
    return [line.split()[1:] for line in app.out.splitlines() if line.startswith("pieces")]


def names(x, win, pattern):
    return [w.path.rsplit(".", 1)[1] for w in x.find_widgets(win, pattern)]


# The reports after the first wait for the test's steps: each state of the
# laser's picture stays until it has been looked at, however slow the machine.
server = subprocess.Popen([sys.executable, os.path.join(SRC, "tests/standins/corvaned.py"),
                           "--fixture", FIXTURE, "--log", LOG, "--update-on-signal"],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
c.check("stand-in ready", server.stdout.readline().startswith(b"corvaned: ready"))


def step():
    """Lets every registration of the stand-in send its next report."""
    server.send_signal(signal.SIGUSR1)
    c.check("stand-in's next step", server.stdout.readline().startswith(b"corvaned: step"))
install_stub("qv_qs")
install_stub("qv_res")

with XServer() as x:
    # ---- the laser printer: window, board, picture following its status ----
    app = x.start([DRIVER, LASER])
    win = x.wait_window(name="laser1:1 -- Laser in the hall", app=app)
    c.check("window open", win is not None)
    c.equal("class", x.wm_class(win)[1], "Corvane")
    # Motif adds maximize (16) to the functions the shell asks for.
    hints = x.motif_hints(win) or (0, 0, 0)
    c.equal("hints: functions", hints[1] & ~16, WINDOW_FUNCTIONS)
    c.equal("hints: decorations", hints[2], WINDOW_DECORATIONS)
    board = x.widget(win, "*.fullGUIBoard")
    c.check("board", board is not None)
    c.equal("board size", board and x.geometry(board.window)[2:], (760, 470))
    c.equal("button bar", len(x.find_widgets(win, "*.fullGUIBoard.BUTTON_BAR.ButtonBar")), 9)
    c.equal("tabs (toner levels reported)", len(x.find_widgets(win, "*.fullGUIBoard.pic")), 4)
    c.equal("pages", len(x.find_widgets(win, "*.fullGUIBoard.Form")), 4)
    c.check("first page shown", x.widget_mapped(win, "*.fullGUIBoard.Form"))
    c.equal("status list", len(x.find_widgets(win, "*.fullGUIBoard.Form.*ext list")), 1)
    plain = ["BASE_PRINTER", "T1F0C250", "T2F0C500", "O1C250"]
    c.check("picture pieces", set(plain) <= set(names(x, win, "*.Tiled_PIX_board.*")))
    c.check("logo and model label",
            x.widget(win, "*.Printer_board.LOGO") is not None
            and x.widget(win, "*.fullGUIBoard.Laser in the hall") is not None)
    x.screenshot(win, "printer-window")

    # ready, the tray's paper-out block, the open cover, then ready again
    tray = "EA5L1IIT1C1#250"
    step()
    step()
    c.check("paper-out piece added",
            wait_for(lambda: any(tray in p for p in pieces_lines(app))))
    c.check("paper-out piece drawn", wait_for(lambda: tray in names(x, win, "*.Tiled_PIX_board.*")))
    x.screenshot(win, "printer-window-paper-out")
    step()
    c.check("cover piece added",
            wait_for(lambda: any("R46" in p and tray not in p for p in pieces_lines(app))))
    step()
    c.check("plain again", wait_for(lambda: pieces_lines(app)[-1] == plain))
    c.check("pieces gone from the board",
            wait_for(lambda: tray not in names(x, win, "*.Tiled_PIX_board.*")
                     and "R46" not in names(x, win, "*.Tiled_PIX_board.*")))

    # ---- tabs ----
    tabs = x.find_widgets(win, "*.fullGUIBoard.pic")
    pages = x.find_widgets(win, "*.fullGUIBoard.Form")
    x.click(tabs[2].window, 30, 25)
    c.check("Status tab shows its page", wait_for(lambda: x.is_viewable(pages[2].window)))
    c.check("Oppanel page hidden", not x.is_viewable(pages[0].window))
    x.click(tabs[2].window, 30, 25)
    x.sync(win)  # the click handled
    c.check("the shown tab keeps its page", x.is_viewable(pages[2].window))
    x.click(tabs[3].window, 30, 25)
    c.check("Toner tab", wait_for(lambda: x.is_viewable(pages[3].window))
            and not x.is_viewable(pages[2].window))

    # ---- button bar ----
    buttons = x.find_widgets(win, "*.fullGUIBoard.BUTTON_BAR.ButtonBar")
    x.click(buttons[2].window, 20, 20)  # quick_setup()
    got = recorded()
    c.equal("quick setup", got[:1],
            [f"{BIN}/qv_qs -S localhost -display {x.env()['DISPLAY']} -h 10.3.0.8 -p 1"])
    display = x.env()["DISPLAY"]
    x.click(buttons[0].window, 20, 20)  # detailed_settings()
    c.equal("detailed settings (privileged)", started("chvntprt"),
            [f"{BIN}/chvntprt", "-display", display, "-S", "localhost", "-D", "-p",
             "-h", "10.3.0.8:1"])
    before = requests(4, 4)
    x.click(buttons[6].window, 20, 20)  # reset_printer()
    c.check("reset printer reaches the server", wait_for(lambda: requests(4, 4) > before))
    x.click(buttons[4].window, 20, 20)  # lock_oppanel()
    c.check("lock reaches the server", wait_for(lambda: requests(2, 2) > 0))
    x.click(buttons[8].window, 20, 20)  # exit()
    c.check("Close closes the window", x.wait_gone(win))
    c.check("driver goes on", app.running())
    main = x.wait_window(name="Corvane", app=app)
    text = x.wait_message(main, "successfully locked")
    c.check("reset printer reported", "10.3.0.8:1 Printer successfully reset." in text, text)
    c.check("lock reported", "10.3.0.8:1 Operator panel successfully locked." in text, text)
    app.stop()

    # ---- a print server without a printer model: three tabs, lock indicator ----
    app = x.start([DRIVER, "10.3.0.9:1", "lock=4", "lock=3", "settings-adapter", "tab=2",
                   "reopen"])
    win = x.wait_window(name="psrv1:1 -- Print server without a model", app=app)
    c.check("actions ran", wait_for(lambda: "actions done" in app.out))
    # (Looked at until it settles: the raise may still be on its way.)
    c.equal("opening it again raises the one window",
            wait_for(lambda: len(x.windows(name="psrv1:1 -- Print server without a model")) == 1),
            True)
    c.equal("print server: tabs", len(x.find_widgets(win, "*.pic")), 3)
    c.equal("one lock indicator", len(x.find_widgets(win, "*.fullGUIBoard.Form.TonerHead")), 1)
    pages = x.find_widgets(win, "*.fullGUIBoard.Form")
    c.check("Status tab chosen", len(pages) == 3 and x.is_viewable(pages[2].window)
            and not x.is_viewable(pages[0].window))
    c.equal("print-server settings", started("chvntprt"),
            [f"{BIN}/chvntprt", "-display", display, "-S", "localhost", "-D", "-a",
             "-h", "10.3.0.9:1"])
    app.stop()
    # one record per open window, removed once by either close path, replaced
    # by a rebuild
    app = x.start([DRIVER, "10.3.0.9:1", "views", "close", "views", "reopen", "views", "wm-close",
                   "views", "reopen", "sensitive", "views"])
    c.check("actions ran", wait_for(lambda: "actions done" in app.out))
    views = [line.split()[1] for line in app.out.splitlines() if line.startswith("views")]
    c.equal("print-server window records", views, ["1", "0", "1", "0", "1"])
    app.stop()
    # the extended status window opened before the printer window, then
    # closed by its Exit button: the Status page keeps the lists, nothing
    # keeps the closed window's model label
    app = x.start([DRIVER, LASER, "wm-close", "ext-status", "reopen", "ext-exit", "fill"])
    c.check("actions ran", wait_for(lambda: "actions done" in app.out))
    c.check("extended status closed: model label released",
            "model label released" in app.out, app.out)
    c.check("extended status closed: Status page keeps the lists",
            "status lists kept" in app.out and "filled" in app.out, app.out)
    c.check("driver goes on", app.running())
    app.stop()

    # ---- a model with four toners and no levels: three tabs ----
    # (an unprivileged user: lsvntprt for the settings)
    subprocess.run(["useradd", "-m", "printuser"], check=True)
    app = x.start([DRIVER, "10.3.0.10:1", "settings-adapter"], user="printuser")
    win = x.wait_window(name="dots1:1 -- Dot matrix without levels", app=app)
    c.equal("no levels: tabs", len(x.find_widgets(win, "*.pic")), 3)
    c.equal("settings (unprivileged)", started("lsvntprt"),
            [f"{BIN}/lsvntprt", "-display", display, "-S", "localhost", "-D", "-a",
             "-h", "10.3.0.10:1"])
    app.stop()

    # ---- titles, which have no look of their own: a name holding an
    # escape, the escape's caret form typed and a no-break space, and a
    # model with an escape and a trailing blank; the driver runs under C,
    # whose windows show ISO 8859-1 ----
    app = x.start([DRIVER, "10.3.0.11:1", "wm-close", "ext-status"])
    win = x.wait_window(name="^a.*:1$", app=app)
    c.equal("extended status window title", x.wm_name(win), "a\\x1b^[b\\xa0:1")
    app.stop()
    app = x.start([DRIVER, "10.3.0.11:1"])
    win = x.wait_window(name="^a.*:1 -- ", app=app)
    c.equal("printer window title", x.wm_name(win), "a\\x1b^[b\\xa0:1 -- Dot\\x1bmatrix\\x20")
    app.stop()

server.terminate()
server.wait()
c.report()
