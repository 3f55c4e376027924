#!/usr/bin/env python3
"""Print queues under X against a real LPRng, answered with xdotool:
mkvntque's form refuses a character that is not allowed (message 517), marks
a queue name the spooler knows until it is fixed, puts the typed "12a4" into
a number field as "124", replaces a number below its minimum by the
minimum, takes Tab from row to row on the options page, opens the banner
sub-page through its "..." button, and installs the queue exactly as the
command form does."""
from xpages import (BIN, LINE_ENV, MAIN, PRINTCAP, QUEUES, Checker, XServer, accept, choose,
                    click, field_text, fields, focus_ring, is_red, leave_field, markers,
                    page_items, read, row_values, run, set_field, start_spooler, unstamped,
                    wait_new_page, wait_page, work_area)

c = Checker()
start_spooler(c)
r = run([f"{BIN}/mkvntdev", "-NS", "-c", "-d", "lp1", "-ser", "-p", "/dev/ttyS0"], env=LINE_ENV)
c.result("device for the queues", r, rc=0)
before = read(PRINTCAP)


def marked(x, win):
    """Which fields of the page show their marker."""
    return [is_red(x, m) for m in markers(x, win)]


def page_buttons(x, win):
    return [w for w, _ in page_items(x, win, "XmPushButton")]


with XServer() as x:
    app = x.start([f"{BIN}/mkvntque", "-NS"])
    win = x.wait_window(name=MAIN, app=app)
    # Tall enough for the whole options page.
    x.tool("xdotool", "windowsize", "--sync", str(win), "765", "1000")
    queue, aliases, description = wait_page(x, win, fields_wanted=3)
    c.equal("form: the empty queue name is marked",
            x.wait_value(lambda: marked(x, win), [True, False, False]), [True, False, False])

    # A name the spooler knows: its message and the marker stay.
    set_field(x, queue, "hostlp")
    leave_field(x)
    c.check("queue in use: message", "ERROR: Queue hostlp already exists.\n" in
            x.wait_message(win, "already exists"))
    c.equal("queue in use: marked", x.wait_value(lambda: marked(x, win), [True, False, False]),
            [True, False, False])
    x.screenshot(win, "form-marked")
    accept(x, win)
    x.sync(win)  # Accept's click handled: the next page would show by now
    c.equal("queue in use: Accept does nothing", len(fields(x, win)), 3)

    # A character the field does not allow stays out, with message 517;
    # the fixed name removes the marker.
    set_field(x, queue, "q!1")
    c.equal("refused character: field", field_text(x, queue), "q1")
    c.check("refused character: message", 'ERROR: "!" is not a valid character.\n' in
            x.wait_message(win, '"!" is not'))
    leave_field(x)
    c.equal("fixed name: no marker", x.wait_value(lambda: marked(x, win), [False] * 3),
            [False] * 3)
    set_field(x, aliases, "a1")
    set_field(x, description, "Office laser")
    leave_field(x)
    x.screenshot(win, "form-page")
    accept(x, win, leaves=True)

    choose(x, win, 0, rows_wanted=1)                 # device lp1
    rows = wait_page(x, win, rows_wanted=3)          # the printer definitions
    x.screenshot(win, "menu-page")
    choose(x, win, 1)                                # Halvern laser printer
    choose(x, win, 1, rows_wanted=3)                 # PCL 5e
    copies, lines = wait_page(x, win, fields_wanted=2)

    # Tab goes from row to row: from the copies field to each option menu
    # below it, the lines field and the banner page's "..." button.
    values = row_values(x, win)
    click(x, copies)
    after = values[values.index(copies) + 1:]
    c.check("tab order: the rows after the copies", len(after) == 7, values)
    for n, want in enumerate(after):
        x.tool("xdotool", "key", "--clearmodifiers", "Tab")
        ringed = x.wait_value(lambda: [values.index(w) for w in values if focus_ring(x, w)],
                              [values.index(want)])
        c.equal(f"tab order: Tab {n + 1} from the copies", ringed, [values.index(want)])

    # "12a4" typed into the copies field leaves "124" and reports "a".
    set_field(x, copies, "12a4")
    c.equal("number field: 12a4 typed", field_text(x, copies), "124")
    c.check("number field: message", 'ERROR: "a" is not a valid character.\n' in
            x.wait_message(win, '"a" is not'))
    # Below the minimum: the minimum, with its message.
    set_field(x, copies, "0")
    leave_field(x)
    c.equal("below the minimum: the field", field_text(x, copies), "1")
    c.check("below the minimum: message",
            "The number is too small.\nUsing the smallest possible value instead: 1\n" in
            x.wait_message(win, "too small"))
    set_field(x, copies, "2")
    leave_field(x)

    # The banner sub-page through its "..." button, and back.
    opener, = page_buttons(x, win)
    old = work_area(x, win)
    click(x, opener)
    wait_new_page(x, win, old)
    banner, = wait_page(x, win, fields_wanted=1)
    c.equal("banner page: its file", field_text(x, banner), "pcl_default")
    accept(x, win, leaves=True)
    copies, lines = wait_page(x, win, fields_wanted=2)
    c.equal("options page again: the copies kept", field_text(x, copies), "2")
    accept(x, win)
    c.equal("mkvntque: status", app.wait(30), 0)
    interactive_printcap = unstamped(read(PRINTCAP))
    interactive_file = read(f"{QUEUES}/q1/.q1")
    c.check("interactive queue: printcap entry", "q1|a1:\\\n" in interactive_printcap and
            "# Printer Description: Office laser\n" in interactive_printcap, interactive_printcap)
    c.check("interactive queue: the copies", "pcl_copies=2\n" in (interactive_file or ""),
            interactive_file)

    # The command form with the same answers installs the same queue.
    r = run([f"{BIN}/rmvntque", "-q", "q1"], env=LINE_ENV)
    c.result("rmvntque -q", r, rc=0)
    c.equal("removed", read(PRINTCAP), before)
    r = run([f"{BIN}/mkvntque", "-c", "-q", "q1", "-a", "a1", "-b", "Office laser", "-d", "lp1",
             "-p", "hlaser.b", "-s", "pcl", "-o", "pcl_copies=2"], env=LINE_ENV)
    c.result("mkvntque -c", r, rc=0)
    c.equal("same printcap entry", unstamped(read(PRINTCAP)), interactive_printcap)
    c.equal("same queue file", read(f"{QUEUES}/q1/.q1"), interactive_file)

c.report()
