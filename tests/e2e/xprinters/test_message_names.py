#!/usr/bin/env python3
"""Printer names inside the X manager's messages, per locale (C, C.UTF-8
and ISO 8859-1, made with localedef): the message window's firmware warning
of every printer whose print server needs new firmware carries the name as
every message writes it (runtime/terminal_text.h's written-out form, the
same on terminals). A name with a line feed writes no line of its own in
the window, a name typed as the written-out form shows apart from the one
holding the byte, and blanks that are none show apart from blanks."""
from xprinters import Checker, XServer, start_corvane, start_server, wait_for
from message_names import CHARSETS, FAKE, LATIN1, UTF8, fixture, make_locale, rows_of, \
    warning_line

c = Checker()
make_locale(LATIN1)


def warnings_in(text):
    return sorted(line for line in text.split(b"\n") if line.startswith(b"ERROR: Adapter "))


def as_selected(shown, locale):
    """A shown name as the window's STRING selection gives it (ISO 8859-1)."""
    return shown.decode(CHARSETS[locale]).encode("latin-1")


with XServer() as x:
    for block, locale in enumerate(("C", UTF8, LATIN1), start=5):
        rows = rows_of(locale)
        server = start_server(fixture(rows, block), "--update-interval", "120")
        app, win = start_corvane(x, env={"LANG": "C", "LC_CTYPE": locale})
        got = [b""]

        def settled():
            got[0] = x.message_text(win).encode("latin-1")
            return len(warnings_in(got[0])) >= len(rows)
        wait_for(settled)
        want = sorted(as_selected(warning_line(row.shown[locale]), locale) for row in rows)
        c.equal(f"{locale}: the message window, the names as shown", warnings_in(got[0]), want)
        c.check(f"{locale}: no line of a name's own",
                not any(line.startswith(FAKE) for line in got[0].split(b"\n")), got[0])
        x.key(win, "ctrl+c")
        c.equal(f"{locale}: Ctrl+C", app.wait(), 0)
        server.stop()

c.report()
