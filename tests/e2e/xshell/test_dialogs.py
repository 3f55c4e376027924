#!/usr/bin/env python3
"""Message dialogs under Xvfb: a question's OK takes the forward step and its
Cancel the backward step, a confirmation's "Exit " ends the program with 0;
an error opens "ErrorD" (in the full manager one at a time, the next kept
until OK, in the commands one each) and its information goes to the message
window; every dialog's title and window-manager hints."""
from xshell import (BIN, MAIN, PROBE, Checker, XServer, check_dialog, install_dialog_menu,
                    wait_page)

c = Checker()
install_dialog_menu()
FIELD = {"XmText": 1}


def count(x, instance):
    return len(x.windows(instance=instance))


with XServer() as x:
    # A question (kind 4): Cancel goes back to the page, OK goes forward.
    app = x.start([f"{BIN}/mkvntdev", "-NS"])
    win = x.wait_window(name=MAIN, app=app)
    wait_page(x, win, FIELD)
    x.key(win, "ctrl+a")
    q = x.wait_window(instance="Question_popup", app=app)
    check_dialog(c, x, "question", q)
    x.screenshot(q, "question")
    x.key(q, "Escape")
    c.check("question: Cancel closes it", x.wait_gone(q))
    c.equal("question: Cancel goes back", wait_page(x, win, FIELD), FIELD)
    c.check("question: program goes on", app.running())
    x.key(win, "ctrl+a")
    q = x.wait_window(instance="Question_popup", app=app)
    x.key(q, "Return")
    c.check("question: OK closes it", x.wait_gone(q))
    c.equal("question: OK goes forward (a page of one field)", wait_page(x, win, FIELD), FIELD)
    c.equal("question: nothing reported", x.message_text(win), "")
    x.key(win, "ctrl+c")
    c.equal("question: Ctrl+C", app.wait(), 0)

    # An error and an information: installing the queue fails.
    app = x.start([f"{BIN}/mkvntque", "-NS"])
    win = x.wait_window(name=MAIN, app=app)
    wait_page(x, win, FIELD)
    x.key(win, "ctrl+a")
    e = x.wait_window(instance="ErrorD_popup", app=app)
    check_dialog(c, x, "error", e)
    x.screenshot(None, "error")
    x.key(e, "Return")
    c.check("error: OK closes it", x.wait_gone(e))
    c.check("error: information in the message window",
            "Queue  was not installed successfully.\n" in
            x.wait_message(win, "was not installed"), repr(app))
    c.check("error: program goes on", app.running())
    x.key(win, "ctrl+c")
    c.equal("error: Ctrl+C", app.wait(), 0)

    # A confirmation (kind 3): OK and "Exit "; Exit ends with 0.
    app = x.start([PROBE, "mkvntque", "confirm=Really?"])
    q = x.wait_window(instance="Question_popup", app=app)
    check_dialog(c, x, "confirmation", q)
    x.screenshot(q, "confirmation")
    x.key(q, "Escape")
    c.equal("confirmation: Exit", app.wait(), 0)
    app = x.start([PROBE, "mkvntque", "confirm=Really?"])
    q = x.wait_window(instance="Question_popup", app=app)
    x.key(q, "Return")
    c.check("confirmation: OK closes it", x.wait_gone(q))
    c.check("confirmation: OK goes on", app.running())
    app.stop()

    # Errors one after the other: the full manager keeps the second until
    # the first is closed; a command shows both at once.
    # (command, dialogs at first, after one OK, after two)
    for cmd, counts in (("corvane", (1, 1, 0)), ("mkvntque", (2, 1, 0))):
        app = x.start([PROBE, cmd, "error=first", "error=second"])
        win = x.wait_window(name="Corvane" if cmd == "corvane" else MAIN, app=app)
        x.wait_window(instance="ErrorD_popup", app=app)
        x.wait_for(lambda: "actions done" in app.out)
        x.sync(win)  # every dialog the errors open is up by now
        seen = [count(x, "ErrorD_popup")]
        for _ in range(2):
            dialog = x.windows(instance="ErrorD_popup")[-1]
            x.key(dialog, "Return")
            x.wait_gone(dialog)
            x.sync(win)  # and the next one kept till now
            seen.append(count(x, "ErrorD_popup"))
        c.equal(f"{cmd}: error dialogs", tuple(seen), counts)
        app.stop()


c.report()
