#!/usr/bin/env python3
"""The small windows of the X front end under Xvfb: the help window (a
page's lines, "No Help is Available", Help > Help with the topic from
corvane.help, a second page in the same window), the About box (one OK,
modeless), the splash while the full manager connects, bubble help on
buttons (shown on entry, gone on leaving and on a press, kept on screen at
the right edge, no dangling bubble when its button is destroyed), the
programs the menus start (their exact arguments, recorded by stubs) and the
web browser with its path dialog."""
import os
import signal
import stat
import subprocess
import sys

from xshell import BIN, MAIN, PROBE, SRC, Checker, XServer, check_dialog, spine
from xharness import EDITRES_TOOL as EDITRES  # noqa: E402 (path set by xshell)
from e2e import read_text, recorded_args, recording_stub, wait_until  # noqa: E402

c = Checker()
spine.install_main_menu()
HOME = os.path.expanduser("~root")
SETTING = f"{HOME}/.corvane/.browser"
BROWSER = "/tmp/browser-stub"
# How long a program that must not start is given to show up (seconds).
NO_START_WAIT = 2


def bubbles(x, win, owner=""):
    """The X windows of the bubbles shown (of the button named owner when
    given) by the program of shell win. A
    bubble is an override shell without WM_CLASS, and its label is named by
    its text, blanks and all: the editres lines are read from both ends."""
    found = []
    for line in x.tool(EDITRES, "tree", str(win)).splitlines():
        parts = line.split(" ")
        if (len(parts) >= 4 and parts[1].endswith(f"{owner}.Bubble_Help")
                and parts[-1].isdigit()):
            window = int(parts[-1])
            if window > 2 and x.is_viewable(window):
                found.append(window)
    return found


def buttons_of(x, win):
    """The X windows of the bubble test's buttons (looked up while no bubble
    shows: a bubble's label is named by its text, blanks and all)."""
    return {name: x.widget(win, f"*.row.{name}").window for name in ("first", "second")}


def hover(x, window):
    """Moves the pointer onto window's middle; returns once its program
    has handled the move (bubbles come and go as the pointer enters)."""
    ox, oy, w, h = x.geometry(window)
    x.move_pointer(ox + w // 2, oy + h // 2)
    x.sync(window)


def enter_path(x, dialog, path):
    """Replaces the browser dialog's entry with path and presses OK."""
    entry = [w for w in x.find_widgets(dialog, "*.Form.path") if w.cls == "XmText"][0]
    _, _, w, h = x.geometry(entry.window)
    x.click(entry.window, w // 2, h // 2)
    x.tool("xdotool", "key", "--clearmodifiers", "ctrl+slash")
    x.type(dialog, path)
    x.click_widget(dialog, "*.Form.OK")


def close(x, dialog):
    """Return on a dialog once its program has set it up (its default
    button, its focus); whether it goes."""
    x.sync(dialog)
    x.key(dialog, "Return")
    return x.wait_gone(dialog)


def away(x, win):
    """Moves the pointer off the buttons of win's program; returns once the
    program has handled the move."""
    x.move_pointer(5, 1000)
    x.sync(win)


with XServer() as x:
    D = x.display

    # ---- help window ---------------------------------------------------------
    app = x.start([PROBE, "mkvntque", "help=first line|  second line|", "help=", "help=again"])
    win = x.wait_window(name=MAIN, app=app)
    help_win = x.wait_window(instance="Corvane_Help", app=app)
    check_dialog(c, x, "help window", help_win)
    c.equal("help: one window for three pages", len(x.windows(instance="Corvane_Help")), 1)
    c.equal("help: the last page's text", x.text_of(help_win, "*.Corvane_Help.pane.scrollSW.scroll"),
            "again\n")
    c.check("help: OK", x.widget(win, "*.Corvane_Help.pane.form.OK") is not None)
    app.stop()
    for arg, want in (("help=first line|  second line|", "first line\n  second line\n\n"),
                      ("help=", "No Help is Available")):
        app = x.start([PROBE, "mkvntque", arg])
        win = x.wait_window(name=MAIN, app=app)
        help_win = x.wait_window(instance="Corvane_Help", app=app)
        c.equal(f"help: {arg}", x.text_of(help_win, "*.Corvane_Help.pane.scrollSW.scroll"), want)
        x.screenshot(help_win, "help-" + ("lines" if len(arg) > 5 else "none"))
        x.click_widget(win, "*.Corvane_Help.pane.form.OK")
        c.check(f"help: {arg}: OK closes it", x.wait_gone(help_win))
        app.stop()
    # Help > Help in the full manager: the topic for no page, from corvane.help.
    app = x.start([PROBE, "corvane", "current-help", "help-text"])
    win = x.wait_window(name="Corvane", app=app)
    help_win = x.wait_window(instance="Corvane_Help", app=app)
    x.screenshot(help_win, "help-topic")
    c.check("current help: the topic from corvane.help",
            "help text: The Corvane printer manager\\n\\nThe main window lists" in app.out,
            repr(app))
    x.click_widget(win, "*.Corvane_Help.pane.form.OK")
    c.check("current help: OK closes it", x.wait_gone(help_win))
    x.choose_menu(win, 6, 1)
    help_win = x.wait_window(instance="Corvane_Help", app=app)
    c.check("Help > Help: the help window again", x.is_viewable(help_win))

    app.stop()

    # ---- bubble help ---------------------------------------------------------------------
    app = x.start([PROBE, "mkvntque", "bubbles=100:100", "bubble-down"])
    bwin = x.wait_window(name="Bubbles", app=app)
    b = buttons_of(x, bwin)
    c.equal("bubble: none at first", bubbles(x, bwin), [])
    hover(x, b["first"])
    shown = bubbles(x, bwin)
    c.equal("bubble: shown on entry", len(shown), 1)
    if shown:
        bx, by, _, _ = x.geometry(shown[0])
        fx, fy, _, fh = x.geometry(b["first"])
        c.equal("bubble: under the button's bottom-left corner", (bx, by), (fx, fy + fh))
        x.screenshot(None, "bubble")
    away(x, bwin)
    c.equal("bubble: gone on leaving", bubbles(x, bwin), [])
    hover(x, b["second"])
    c.equal("bubble: the second's", len(bubbles(x, bwin)), 1)
    x.buttons(1, "down", "up")
    x.sync(bwin)
    c.equal("bubble: gone on a press", bubbles(x, bwin), [])
    app.stop()
    # At the right edge the bubble is moved left to fit the screen.
    app = x.start([PROBE, "mkvntque", "bubbles=1150:100"])
    bwin = x.wait_window(name="Bubbles", app=app)
    hover(x, buttons_of(x, bwin)["second"])
    shown = bubbles(x, bwin)
    c.check("bubble at the edge: shown", len(shown) == 1)
    if shown:
        bx, _, bw, _ = x.geometry(shown[0])
        c.equal("bubble at the edge: right edge on the screen's", bx + bw, 1280)
    app.stop()
    # A button destroyed under its bubble takes the bubble with it; the next
    # bubble comes and goes normally.
    app = x.start([PROBE, "mkvntque", "bubbles=100:100", "destroy-first"])
    bwin = x.wait_window(name="Bubbles", app=app)
    c.check("destroyed: armed", wait_until(lambda: "destroy armed" in app.out, timeout=60))
    b = buttons_of(x, bwin)
    hover(x, b["first"])
    c.equal("destroyed: bubble shown", len(bubbles(x, bwin)), 1)
    app.proc.send_signal(signal.SIGUSR1)
    c.check("destroyed: first destroyed",
            wait_until(lambda: "first destroyed" in app.out, timeout=60), repr(app))
    x.sync(bwin)  # what the destruction asked of the X server is done
    # (the second button now lies under the pointer and may show its own)
    c.equal("destroyed: bubble gone with its button", bubbles(x, bwin, ".first"), [])
    away(x, bwin)
    hover(x, b["second"])
    c.equal("destroyed: next bubble shown", len(bubbles(x, bwin)), 1)
    away(x, bwin)
    c.equal("destroyed: next bubble gone", bubbles(x, bwin), [])
    c.check("destroyed: program goes on", app.running(), repr(app))
    app.stop()

    # ---- programs from the menus -----------------------------------------------------
    recording_stub(f"{BIN}/qv_pnp")
    app = x.start([PROBE, "corvane", "dispatch=56"])
    c.equal("Plug & Print", recorded_args(), [f"{BIN}/qv_pnp", "-display", D])
    app.stop()
    os.unlink(f"{BIN}/qv_pnp")
    # A program that cannot be executed is reported; the manager goes on.
    with open(f"{BIN}/qv_res", "w") as f:
        f.write("#!/bin/sh\n")
    app = x.start([PROBE, "corvane", "dispatch=50"])
    x.wait_window(name="Corvane", app=app)
    wait_until(lambda: f"execl failed for program {BIN}/qv_res.\n" in app.out)
    c.check("exec failure reported",
            f"execl failed for program {BIN}/qv_res.\n" in app.out, repr(app))
    c.check("exec failure: program goes on", app.running())
    app.stop()
    os.unlink(f"{BIN}/qv_res")

    # The full manager against the server stand-in: the splash while it
    # connects (the tag definitions held until the splash is taken), then
    # Utilities > Vntprt starts vntprt with the server and the display.
    server = subprocess.Popen([sys.executable, os.path.join(SRC, "tests/standins/corvaned.py"),
                               "--hold-for", "6/6", "--log", "/tmp/splash-server.log"],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    c.check("stand-in ready", server.stdout.readline().startswith(b"corvaned: ready"))
    app = x.start([f"{BIN}/corvane", "-S", "localhost"])
    splash = x.wait_window(instance="^Corvane$", app=app)
    c.equal("splash: the picture's size", x.geometry(splash)[2:], (400, 240))
    # The picture is on the screen before the connection starts: drawn
    # while the program waits for the tag definitions (it handles no X
    # event meanwhile), not just a window of the background colour.
    c.check("splash: connecting", wait_until(
        lambda: '"command": 6, "sub": 6' in (read_text("/tmp/splash-server.log") or "")))
    shot = x.screenshot(splash, "splash")
    colours = x.tool("identify", "-format", "%k", shot).strip()
    c.check("splash: its picture drawn while connecting", colours.isdigit() and int(colours) > 2,
            colours)
    server.send_signal(signal.SIGUSR1)  # the tag definitions go
    win = x.wait_window(name="Corvane", instance="shellWindow", app=app, timeout=30)
    c.check("splash: gone once connected", x.wait_gone(splash))
    # vntprt is also the launcher of every command name: stubbed only now.
    os.rename(f"{BIN}/vntprt", f"{BIN}/vntprt.real")
    recording_stub(f"{BIN}/vntprt")
    x.choose_menu(win, 5, 0)
    c.equal("Utilities > Vntprt", recorded_args(), [f"{BIN}/vntprt", "-S", "localhost", "-display", D])
    os.rename(f"{BIN}/vntprt.real", f"{BIN}/vntprt")
    # About in the full manager: the about text, one OK, modeless.
    x.choose_menu(win, 6, 0)
    about = x.wait_window(instance="aboutDialog_popup", app=app)
    check_dialog(c, x, "About", about, modal=False)
    buttons = [w.path.rsplit(".", 1)[1] for w in x.widgets(win)
               if ".aboutDialog." in w.path and w.cls == "XmPushButtonGadget"]
    c.check("About: has OK", "OK" in buttons, buttons)
    x.screenshot(about, "about")
    x.choose_menu(win, 6, 1)  # Help > Help while About shows: not blocked
    help_win = x.wait_window(instance="Corvane_Help", app=app)
    c.check("About: modeless", x.is_viewable(help_win) and x.is_viewable(about))
    c.check("About: OK closes it", close(x, about))
    x.choose_menu(win, 6, 0)
    about = x.wait_window(instance="aboutDialog_popup", app=app)
    c.check("About: shown again", about is not None)
    x.key(win, "ctrl+c")
    c.equal("full manager: Ctrl+C", app.wait(), 0)
    server.terminate()
    server.wait()

    # ---- web browser ---------------------------------------------------------------------
    recording_stub(BROWSER)
    os.makedirs("/tmp/adir", exist_ok=True)
    if os.path.exists(f"{HOME}/.corvane"):
        subprocess.run(["rm", "-rf", f"{HOME}/.corvane"], check=True)
    app = x.start([PROBE, "corvane", "browser=10.1.0.5"])
    dialog = x.wait_window(instance="^corvane$", app=app)
    x.screenshot(dialog, "browser-path")
    # (entered path, error dialog text)
    for path in ("/tmp/adir", "/tmp/none"):
        enter_path(x, dialog, path)
        err = x.wait_window(instance="msg_popup", app=app)
        c.equal(f"browser path {path}: File Error", x.wm_name(err), "File Error")
        x.screenshot(err, "browser-error-" + os.path.basename(path))
        c.check(f"browser path {path}: OK closes the error", close(x, err))
        c.check(f"browser path {path}: dialog stays", x.is_viewable(dialog))
        c.check(f"browser path {path}: nothing saved", not os.path.exists(SETTING))
    enter_path(x, dialog, BROWSER)
    c.check("browser path saved: dialog closed", x.wait_gone(dialog))
    c.equal("browser started with the address alone", recorded_args(), [BROWSER, "http://10.1.0.5/"])
    c.equal("setting file", read_text(SETTING), BROWSER + "\n")
    c.equal("~/.corvane private", os.path.isdir(f"{HOME}/.corvane")
            and stat.S_IMODE(os.stat(f"{HOME}/.corvane").st_mode), 0o700)
    c.check("Launching message", "Launching Web browser, please wait.\n" in app.out)
    app.stop()
    # A setting with an option after the path: the path alone runs.
    with open(SETTING, "w") as f:
        f.write(BROWSER + " -new-window\n")
    app = x.start([PROBE, "corvane", "vendor=2"])
    got = recorded_args()
    c.check("maker's page: the path alone, one address", got is not None and len(got) == 2
            and got[0] == BROWSER and got[1].startswith("http://"), got)
    app.stop()
    # Ignore: no file, "No Browser Found", nothing started.
    os.unlink(SETTING)
    app = x.start([PROBE, "corvane", "browser=printer1"])
    win = x.wait_window(name="Corvane", app=app)
    dialog = x.wait_window(instance="^corvane$", app=app)
    x.click_widget(dialog, "*.Form.Ignore")
    c.check("Ignore closes the dialog", x.wait_gone(dialog))
    c.check("Ignore: No Browser Found", "No Browser Found" in x.wait_message(win, "No Browser"))
    c.equal("Ignore: nothing started", recorded_args(timeout=NO_START_WAIT), None)
    c.check("Ignore: no file", not os.path.exists(SETTING))
    app.stop()

c.report()
