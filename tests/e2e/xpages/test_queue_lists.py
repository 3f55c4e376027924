#!/usr/bin/env python3
"""Print queues through their list pages under X, against a real LPRng:
lsvntque shows a queue's page; chvntque changes an option on the "..."
sub-page of the change page and applies it with Done; rmvntque removes the
queue after its question; a queue whose printcap entry lost a marker line
is neither removed nor moved to another device with Done, and stays as it
was."""
import contextlib
import os
import re

from xpages import (BIN, LINE_ENV, MAIN, PRINTCAP, QUEUES, Checker, XServer, accept, choose,
                    click, field_text, fields, form_rows, leave_field, page_items, read, run,
                    set_field, start_spooler, wait_new_page, wait_page, work_area)

c = Checker()


@contextlib.contextmanager
def section(x, name, then=None):
    """A case of the test: a failure ends it, not the test; its programs are
    stopped at its end, and then() runs."""
    with c.case(name):
        try:
            yield
        finally:
            for app in x.apps:
                app.stop()
            if then:
                then()


def write(path, text):
    with open(path, "w") as f:
        f.write(text)


def refused(x, app, win, label, edited, kept, program, summary, word):
    """The program's error dialog for the queue edited by hand: while it is
    open, the queue is as it was; OK closes it, the program sums up in its
    message window (summary, once word shows), and Ctrl+C ends it."""
    e = x.wait_window(instance="ErrorD_popup", app=app)
    c.equal(f"{label}: printcap byte for byte", read(PRINTCAP), edited)
    c.equal(f"{label}: queue file kept", read(f"{QUEUES}/q1/.q1"), kept)
    status = run(["/usr/sbin/lpc", "status", "q1"]).out
    c.check(f"{label}: queue enabled",
            re.search(r"^q1@\S+\s+enabled\s+enabled", status, re.M), status)
    x.key(e, "Return")
    c.check(f"{label}: OK closes the error", x.wait_gone(e))
    c.check(f"{label}: {program} sums up", summary in x.wait_message(win, word), repr(app))
    x.key(win, "ctrl+c")
    c.equal(f"{label}: Exit", app.wait(), 0)


start_spooler(c)
before = read(PRINTCAP)
r = run([f"{BIN}/mkvntdev", "-NS", "-c", "-d", "lp1", "-ser", "-p", "/dev/ttyS0"], env=LINE_ENV)
c.result("device for the queue", r, rc=0)
r = run([f"{BIN}/mkvntque", "-c", "-q", "q1", "-d", "lp1", "-p", "hlaser.b", "-s", "pcl",
         "-o", "pcl_copies=2"], env=LINE_ENV)
c.result("queue to list, change and remove", r, rc=0)

with XServer() as x:
    # ---- lsvntque: the list, then the queue's page: its name and settings -------------
    with section(x, "lsvntque"):
        app = x.start([f"{BIN}/lsvntque", "-NS", "-debug"])
        win = x.wait_window(name=MAIN, app=app)
        choose(x, win, 0, rows_wanted=1)
        shown = form_rows(app)
        for row in ("Queue name: q1", "Current Device: lp1",
                    "Current Printer: Halvern laser printer (PostScript Level 2, PCL 5e)",
                    "Data stream: PCL 5e", "Copies: 2"):
            c.check(f"lsvntque: q1's page shows {row!r}", row in shown, shown)
        c.equal("lsvntque: the queue page has no fields", fields(x, win), [])
        x.screenshot(win, "lsvntque-queue")
        x.key(win, "ctrl+c")
        c.equal("lsvntque: Exit", app.wait(), 0)

    # ---- chvntque: the change page, its "..." sub-page, Done ------------------------
    with section(x, "chvntque"):
        app = x.start([f"{BIN}/chvntque", "-NS"])
        win = x.wait_window(name=MAIN, app=app)
        x.tool("xdotool", "windowsize", "--sync", str(win), "765", "1000")
        choose(x, win, 0, rows_wanted=1)
        description, = wait_page(x, win, fields_wanted=1)
        c.check("chvntque: the change page offers Done", x.widget_mapped(win, "*.actionBar.Done"))
        x.screenshot(win, "chvntque-page")
        opener, = [w for w, _ in page_items(x, win, "XmPushButton")]
        old = work_area(x, win)
        click(x, opener)
        wait_new_page(x, win, old)
        copies, lines = wait_page(x, win, fields_wanted=2)
        c.equal("chvntque: the copies shown", field_text(x, copies), "2")
        set_field(x, copies, "5")
        leave_field(x)
        accept(x, win, leaves=True)
        wait_page(x, win, fields_wanted=1)
        x.click_widget(win, "*.actionBar.Done")
        c.check("chvntque: message", "Queue q1 was changed successfully." in
                x.wait_message(win, "changed"))
        x.key(win, "ctrl+c")
        c.equal("chvntque: Exit", app.wait(), 0)
        c.check("chvntque: the copies changed", "pcl_copies=5\n" in read(f"{QUEUES}/q1/.q1"),
                read(f"{QUEUES}/q1/.q1"))

    # ---- rmvntque of an entry edited by hand: refused, the queue as it was ---------------
    with section(x, "edited entry: rmvntque"):
        whole = read(PRINTCAP)
        kept = read(f"{QUEUES}/q1/.q1")
        edited = whole.replace("# >>>>>>>>>>>> End of entry for q1 <<<<<<<<<<<<<\n", "", 1)
        write(PRINTCAP, edited)
        app = x.start([f"{BIN}/rmvntque", "-NS"])
        win = x.wait_window(name=MAIN, app=app)
        choose(x, win, 0, rows_wanted=1, leaves=False)
        q = x.wait_window(instance="Question_popup", app=app)
        x.key(q, "Return")
        refused(x, app, win, "edited entry", edited, kept, "rmvntque",
                "Queue q1 was not removed successfully.", "not removed")

    # Moving it to another device with Done: refused the same way.
    with section(x, "edited entry: chvntque", then=lambda: write(PRINTCAP, whole)):
        r = run([f"{BIN}/mkvntdev", "-NS", "-c", "-d", "lp2", "-ser", "-p", "/dev/ttyS1"],
                env=LINE_ENV)
        c.result("edited entry: a second device", r, rc=0)
        app = x.start([f"{BIN}/chvntque", "-NS"])
        win = x.wait_window(name=MAIN, app=app)
        x.tool("xdotool", "windowsize", "--sync", str(win), "765", "1000")
        choose(x, win, 0, rows_wanted=1)
        wait_page(x, win, fields_wanted=1)
        menu, = [w for w in x.widgets(win) if w.path.endswith("workArea.optionMenu")
                 and w.cls == "XmRowColumn" and w.window > 2]
        _, _, width, height = x.geometry(menu.window)
        x.click(menu.window, width - 10, height // 2)
        # The pulldown of the devices lp1 and lp2: the second entry.
        pulldown = x.wait_for(lambda: next(
            (w for w in x.widgets(win) if w.path.endswith("optionMenu") and w.cls == "XmRowColumn"
             and w.window > 2 and w.window != menu.window and x.is_viewable(w.window)), None))
        if c.check("edited entry: the devices' pulldown", pulldown is not None):
            _, _, width, height = x.geometry(pulldown.window)
            x.click(pulldown.window, width // 2, height * 3 // 4)
        x.click_widget(win, "*.actionBar.Done")
        refused(x, app, win, "edited entry, change", edited, kept, "chvntque",
                "Changing queue q1 was unsuccessful.", "unsuccessful")

    # ---- rmvntque: the list, the question, the removal --------------------------------------
    with section(x, "rmvntque"):
        app = x.start([f"{BIN}/rmvntque", "-NS"])
        win = x.wait_window(name=MAIN, app=app)
        choose(x, win, 0, rows_wanted=1, leaves=False)
        q = x.wait_window(instance="Question_popup", app=app)
        x.key(q, "Return")
        c.check("rmvntque: message", "Queue q1 was removed successfully." in
                x.wait_message(win, "removed"), repr(app))
        x.screenshot(win, "rmvntque-empty")
        x.key(win, "ctrl+c")
        c.equal("rmvntque: Exit", app.wait(), 0)
        c.equal("rmvntque: printcap as before", read(PRINTCAP), before)
        c.check("rmvntque: queue directory gone", not os.path.exists(f"{QUEUES}/q1"))


c.report()
