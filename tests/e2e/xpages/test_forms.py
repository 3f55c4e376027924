#!/usr/bin/env python3
"""Field forms under X: mkbootp's form keeps Accept without effect while any
of its invalid fields is marked and writes the BOOTP entry the command form
writes once all are valid; a form of more than 100 items shows the working
dialog while it is built, without waiting, and one of 100 does not; the
marks of invalid fields stop holding Accept when their page goes."""
import os
import re

from xpages import (BIN, LINE_ENV, MAIN, Checker, XServer, accept, fields, is_red, leave_field,
                    markers, read, red_rows, run, set_field, wait_page, window_state)

PROBE = os.path.join(os.environ["CORVANE_BUILD"], "tests/e2e/xshell/xshell_probe")
BOOTPTAB = "/etc/bootptab"
c = Checker()
open(BOOTPTAB, "a").close()


def entries(address):
    return [line for line in (read(BOOTPTAB) or "").splitlines() if address in line]


with XServer() as x:
    # ---- mkbootp: three invalid fields, Accept waits for all of them ------------------
    app = x.start([f"{BIN}/mkbootp", "-NS"])
    win = x.wait_window(name=MAIN, app=app)
    host, hardware, gateway, subnet = wait_page(x, win, fields_wanted=4)

    def marked():
        return [is_red(x, m) for m in markers(x, win)]
    c.equal("bootp: empty fields marked", x.wait_value(marked, [True, True, True, False]),
            [True, True, True, False])
    # The "X" stands on its field's text line, also beside a field with a
    # scroll bar (the host name).
    for n, (marker, field) in enumerate(zip(markers(x, win), [host, hardware, gateway])):
        top, bottom = red_rows(x, marker)
        _, (_, y, _, height) = window_state(x, field.window)
        c.check(f"bootp: marker {n} on its field's line", abs((top + bottom) - (2 * y + height))
                <= 4, (top, bottom, y, height))
    # (field, text, markers after it)
    steps = [(host, "10.0.0.5", [False, True, True, False]),
             (hardware, "00a0c9123456", [False, False, True, False])]
    for field, text, want in steps:
        set_field(x, field, text)
        leave_field(x)
        c.equal(f"bootp: markers after {text}", x.wait_value(marked, want), want)
    accept(x, win)
    x.sync(win)  # Accept's click handled: the form would be gone by now
    c.check("bootp: Accept without effect while the gateway is marked",
            app.running() and len(fields(x, win)) == 4)
    set_field(x, gateway, "10.0.0.300")
    leave_field(x)
    c.check("bootp: bad gateway message", "ERROR: Invalid IP address: 10.0.0.300\n" in
            x.wait_message(win, "Invalid IP"))
    set_field(x, gateway, "10.0.0.1")
    leave_field(x)
    c.equal("bootp: all valid", x.wait_value(marked, [False] * 4), [False] * 4)
    x.screenshot(win, "bootp-form")
    accept(x, win)
    c.equal("bootp: status", app.wait(20), 0)
    interactive = entries("00a0c9123456")
    c.equal("bootp: one entry", len(interactive), 1)
    r = run([f"{BIN}/mkbootp", "-NS", "-c", "-a", "00a0c9654321", "-g", "10.0.0.1", "-m",
             "255.255.255.0", "-h", "10.0.0.6", "-t", "ethernet"], env=LINE_ENV)
    c.result("mkbootp -c", r, rc=0)
    command = entries("00a0c9654321")
    c.equal("bootp: the same entry as the command form's",
            [line.replace("00a0c9123456", "00a0c9654321").replace("10.0.0.5", "10.0.0.6")
             for line in interactive], command)

    # ---- large forms: the working dialog, no waiting ------------------------------------
    # (items, working dialog) ; the times of the two show that nothing waits
    # for the dialog (a wait of 2 s would part them).
    took = {}
    for count, shown in ((100, False), (101, True)):
        app = x.start([PROBE, "mkvntque", "-debug", f"form={count}"])
        win = x.wait_window(name=MAIN, app=app)
        x.wait_for(lambda: "actions done" in app.out)
        said = f"form page of {count} items: working dialog" in app.out
        c.equal(f"{count} items: working dialog", said, shown)
        built = re.search(r"form built in (\d+) ms", app.out)
        took[count] = int(built.group(1)) if built else None
        c.equal(f"{count} items: no working dialog left", x.windows(instance="WorkingD_popup"),
                [])
        if count == 101:
            x.screenshot(win, "large-form")
        app.stop()
    c.check("101 items built without waiting", None not in took.values() and
            took[101] < took[100] + 1500, took)

    # ---- marks end with their page ------------------------------------------------------
    # Two empty required fields keep the engine busy; a new page releases
    # them; the same page shown again marks them (and holds Accept) anew.
    app = x.start([PROBE, "mkvntque", "form=2:valid_not_null()", "engine-busy", "form=1",
                   "engine-busy", "form=2:valid_not_null()", "reshow", "engine-busy"])
    x.wait_window(name=MAIN, app=app)
    x.wait_for(lambda: "actions done" in app.out)
    c.equal("marks: busy counts", re.findall(r"busy depth (\d+)", app.out), ["2", "0", "2"])
    app.stop()

c.report()
