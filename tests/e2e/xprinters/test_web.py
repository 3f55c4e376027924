#!/usr/bin/env python3
"""View > Printer's Web Page against the stand-in: a printer whose print
server runs no web server (type below 7) cannot be chosen (message 2786 at
once when it is the current printer, OK without effect); a printer of type
7 or later opens its home page by address in the browser of
~/.corvane/.browser; OK with nothing chosen says so; each selection dialog's
Help shows its topic of corvane.help."""
import os

from xprinters import (FULL, Checker, XServer, fixture, printers, row_texts, rows_traced,
                       start_corvane, start_server, wait_for)
from e2e import recorded_args, recording_stub  # noqa: E402 (path set by xprinters)

c = Checker()
fix = fixture()
# delta on a print server with a web server.
fix["printers"].append(printers.printer("1:10.2.0.4:1", "delta", 9, features=FULL, model=8))
server = start_server(fix, "--update-interval", "120")

BROWSER = "/tmp/browser-stub"
# How long a browser that must not start is given to show up (seconds).
NO_BROWSER_WAIT = 2
HOME = os.path.expanduser("~root")
recording_stub(BROWSER)
os.makedirs(f"{HOME}/.corvane", mode=0o700, exist_ok=True)
with open(f"{HOME}/.corvane/.browser", "w") as f:
    f.write(BROWSER + "\n")


def chooser(x, app, win):
    """Opens View > Printer's Web Page; its dialog window."""
    x.choose_menu(win, 2, 6)
    return x.wait_window(instance="printerSelection_popup", app=app)


with XServer() as x:
    app, win = start_corvane(x)
    wait_for(lambda: len({n for _, n, _, _ in rows_traced(app)}) >= 4)
    rows = row_texts(x, win)

    # No current printer, so nothing chosen: OK says so. The buttons are
    # gadgets: Return is OK, Escape Cancel, F1 Help.
    d = chooser(x, app, win)
    c.equal("title", x.wm_name(d), "Select Printer to Launch the Browser")
    x.key(d, "Return")
    c.check("nothing chosen: 2783", "No Printer Select for Browser" in
            x.wait_message(win, "No Printer Select"))
    c.equal("nothing chosen: no browser", recorded_args(timeout=NO_BROWSER_WAIT), None)
    x.wait_gone(d)

    # alpha (type 4) current: refused at once, OK does nothing.
    x.click(rows[0].window, 5, 5)
    d = chooser(x, app, win)
    c.check("type 4: no HTTP server, at once",
            "There is no HTTP server running on this printer." in x.wait_message(win, "HTTP"))
    x.screenshot(d, "web-chooser")
    x.key(d, "Return")
    c.equal("type 4: OK does nothing", recorded_args(timeout=NO_BROWSER_WAIT), None)
    c.check("type 4: the dialog stays", x.is_viewable(d))
    x.key(d, "Escape")
    x.wait_gone(d)

    # delta (type 9) current: OK opens its address (rows are sorted by name).
    x.click(rows[2].window, 5, 5)
    d = chooser(x, app, win)
    x.key(d, "Return")
    c.equal("type 9: the browser opens the address", recorded_args(), [BROWSER, "http://10.2.0.4/"])
    c.check("Launching message", "Launching Web browser, please wait." in app.out)
    x.wait_gone(d)

    # Help of the Remove Printer dialog: its topic in the help window.
    x.choose_menu(win, 1, 4)
    d = x.wait_window(instance="printerSelection_popup", app=app)
    x.key(d, "F1")
    help_win = x.wait_window(instance="Corvane_Help", app=app)
    x.screenshot(help_win, "selection-help")
    text = x.text_of(help_win, "*.Corvane_Help.pane.scrollSW.scroll")
    c.check("Help: Remove_Printer_Help", "Remove the chosen printers" in text, text)
    c.check("Help: the dialog stays", x.is_viewable(d))
    x.key(win, "ctrl+c")
    c.equal("Ctrl+C", app.wait(), 0)

server.stop()
c.report()
