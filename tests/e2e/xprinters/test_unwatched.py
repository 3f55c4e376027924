#!/usr/bin/env python3
"""A list longer than the status registrations the program may keep
(40,000 printers, 32,768 sessions): the list is drawn once the watched
printers have reported; a printer past the sessions has no status to show
(an empty status, the normal colour), never "Down" nor an error; every
watched printer shows what the server reports; the rows in sight are in
label order whatever is watched; View Printers narrows the list to three
printers and widens it back to every printer at once, drawn at once: the
registrations still being ended hold no printer back for good, every row
is drawn again and as many printers as before are watched again within
the bound the README gives (the ends answered, or timed out), and the
message window says how many stay unwatched."""
import os
import subprocess
import sys
import time

from xprinters import (BIN, Checker, XServer, bound, click_anew, in_sight, row_texts,
                       rows_from_top, rows_traced, status_line, wait_for, wait_until)

STANDIN = os.path.join(os.environ["CORVANE_SRC"], "tests/standins/corvaned.py")
PRINTERS, KEPT_SESSIONS = 40000, 32768
READY = "Ready"
STATUS_COLUMN = 53  # of a row's line

c = Checker()


def last_rows(app):
    """{printer number: (error|normal, its status text)} as last traced."""
    rows = {}
    for _, number, colour, line in rows_traced(app):
        rows[number] = (colour, line[STATUS_COLUMN:].strip())
    return rows


def rows_since(app, start):
    """last_rows, of the rows traced from the start-th trace line on."""
    rows = {}
    for _, number, colour, line in rows_traced(app)[start:]:
        rows[number] = (colour, line[STATUS_COLUMN:].strip())
    return rows


def statuses(rows):
    counts = {}
    for colour, status in rows.values():
        counts[(colour, status)] = counts.get((colour, status), 0) + 1
    return counts


with open("/tmp/unwatched.json", "w") as f:
    f.write('{"printers": [], "print_servers": [], "tag_definitions": []}')
server = subprocess.Popen([sys.executable, STANDIN, "--fixture", "/tmp/unwatched.json",
                           "--generate-printers", str(PRINTERS), "--update-interval", "3600"],
                          stdout=subprocess.PIPE, text=True)
server.stdout.readline()
with XServer() as x:
    # Trace level 1: the rows and the status line without the protocol.
    app = x.start([f"{BIN}/corvane", "-S", "127.0.0.1", "-debug:1"])
    win = x.wait_window(name="Corvane", instance="shellWindow", app=app, timeout=60)
    drawn = c.check("the list drawn", wait_for(lambda: in_sight(app), timeout=300),
                    status_line(app))
    if drawn:
        c.check("the status line counts every printer", wait_for(
            lambda: status_line(app).get("totalLabel", "").split()[-1:] == [str(PRINTERS)]),
            status_line(app))
        # Every watched printer has reported (none retrieving any more).
        rows = wait_for(lambda: (lambda rows: len(rows) == PRINTERS and all(
            s != "Retrieving..." for _, s in rows.values()) and rows)(last_rows(app)),
            timeout=300) or last_rows(app)
        c.equal("a row for every printer", len(rows), PRINTERS)
        c.equal("watched printers show their status, the others none",
                statuses(rows), {("normal", READY): KEPT_SESSIONS,
                                 ("normal", ""): PRINTERS - KEPT_SESSIONS})
        first, last, of = in_sight(app)
        top = rows_from_top(app, last - first + 1) or []
        labels = [line.split()[0] for _, line in top]
        c.check("the rows in sight in label order", labels and labels == sorted(labels),
                labels)
        c.check("none of the rows in sight is an error or Down",
                top and all(rows[number][0] == "normal" and "Down" not in line
                            for number, line in top), top)
        # View Printers from the first printer (current, so first in the
        # dialog's list, chosen): two more chosen, then every printer.
        whole = last - first + 1
        click_anew(x, row_texts(x, win)[0].window, 5, 5)
        for keys, want in [(("shift+Down", "shift+Down"), (1, 3, 3)),
                           (("ctrl+slash",), (1, whole, PRINTERS))]:
            x.choose_menu(win, 2, 2)
            d = x.wait_window(instance="printerSelection_popup", app=app)
            items = [w for w in x.widgets(d) if w.path.endswith(".ItemsList")][0]
            click_anew(x, items.window, 20, 8)
            before = len(rows_traced(app))
            x.key(d, *keys, "Return")
            # (a program that ended is not waited for)
            wait_for(lambda: in_sight(app) == want or not app.running(), timeout=300)
            c.equal(f"View Printers, {' '.join(keys)}: the rows in sight",
                    in_sight(app), want)
            c.check(f"View Printers, {' '.join(keys)}: the program runs", app.running(),
                    app.proc.poll())
        # Widened right after narrowing: every row drawn again, and as many
        # printers watched again as the sessions allow, as the ends of the
        # narrowing are answered (3 minutes at most); those past them show
        # no status. (A look reads every row traced since: once a second.)
        def rewatched(rows):
            counts = statuses(rows)
            return len(rows) == PRINTERS and counts.get(("normal", READY), 0) >= KEPT_SESSIONS
        c.check("widened: every printer drawn again, as many watched as before",
                wait_until(lambda: rewatched(rows_since(app, before)), bound(400), 1),
                statuses(rows_since(app, before)))
        c.check("widened: the message says how many stay unwatched",
                wait_for(lambda: "printers on view are not watched" in x.message_text(win),
                         timeout=bound(60)), x.message_text(win)[-300:])
    # The exit: the client's unregistration ends the registrations.
    exit_started = time.monotonic()
    x.key(win, "ctrl+c")
    c.equal("Ctrl+C", app.wait(bound(300)), 0)
    print(f"the exit took {time.monotonic() - exit_started:.1f} s")
server.terminate()
server.wait()
c.report()
