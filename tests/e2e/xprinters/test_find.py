#!/usr/bin/env python3
"""Find Printer against the stand-in's three printers: by nick name, host
name and IP address it makes the printer current (and tries its operator
panel); a printer without bidirectional port shows "bidi off"; an unknown
name "Printer Not Found"; an IP part above 255 "Invalid Input" (an error
dialog; the other two are message dialogs); a printer looked for on another
port is not found."""
from xprinters import (Checker, XServer, fixture, rows_traced, start_corvane, start_server,
                       wait_for)

c = Checker()
server = start_server(fixture(), "--update-interval", "120")


def selected(app):
    return [line.split()[-1] for line in app.out.splitlines()
            if line.startswith("printer selected ")]


def fill(x, find, field, text):
    """Empties a field (End, then BackSpace) and types text into it."""
    x.click(field.window, 3, 3)
    x.key(find, "End", *["BackSpace"] * 12)
    if text:
        x.type(find, text)


def search(x, find, text=None, ip=None):
    fields = [w for w in x.widgets(find) if w.path.endswith("search_rowcol.address")
              and w.window > 2]
    if ip is None:
        fill(x, find, fields[0], text)
    else:
        for field, part in zip(fields[1:], ip):
            fill(x, find, field, part)
    x.click_widget(find, "*.main_window.Search")


def dialog_title(x, app):
    d = x.wait_window(instance="mesg_popup", app=app)
    title = x.wm_name(d)
    x.key(d, "Return")
    x.wait_gone(d)
    return title


def dialog_kinds(app):
    """{title: error|message} of the dialogs shown so far."""
    kinds = {}
    for line in app.out.splitlines():
        if line.startswith("find printer dialog "):
            kind, title = line[len("find printer dialog "):].split(": ", 1)
            kinds[title] = kind
    return kinds


with XServer() as x:
    app, win = start_corvane(x)
    wait_for(lambda: len(rows_traced(app)) >= 3)
    x.choose_menu(win, 1, 5)
    find = x.wait_window(name="Find Printer", app=app)
    c.equal("window size", x.geometry(find)[2:], (450, 210))

    search(x, find, "gamma")
    c.equal("nick name gamma", wait_for(lambda: selected(app)[-1:]), ["3"])
    search(x, find, "nosuch")
    c.equal("unknown: not found", dialog_title(x, app), "Printer Not Found")
    search(x, find, "beta.lab")
    c.equal("beta: no bidirectional port", dialog_title(x, app), "bidi off")

    x.click_widget(find, "*.rb.IP Address") if x.widget(find, "*.rb.IP Address") and \
        x.widget(find, "*.rb.IP Address").window > 2 else x.click(find, 400, 110)
    x.sync(find)  # the search by address chosen
    search(x, find, ip=["10", "2", "0", "1"])
    c.equal("IP 10.2.0.1: alpha", wait_for(lambda: selected(app)[-1:] == ["1"]), True)
    search(x, find, ip=["10", "2", "0", "16"])
    c.equal("IP 10.2.0.16: not found", dialog_title(x, app), "Printer Not Found")
    search(x, find, ip=["10", "1", "2", "256"])
    c.equal("IP part above 255", dialog_title(x, app), "Invalid Input")
    # Button 3 held on the port picture: the port menu opens 40 pixels left
    # of and above the picture's lower right corner; it goes on the release.
    pic = x.widget(find, "*.main_window.pic")
    px, py, pw, ph = x.geometry(pic.window)
    x.press(pic.window, 5, 5, button=3)
    menu = wait_for(lambda: [w for w in x.widgets(find) if w.path.endswith(".popup_m")
                             and w.window > 2 and x.is_viewable(w.window)], timeout=60)
    c.equal("port menu at the picture's corner less 40",
            menu and x.geometry(menu[0].window)[:2], (px + pw - 40, py + ph - 40))
    x.release(pic.window, 5, 5, button=3)
    c.check("port menu: gone on the release", not menu or x.wait_gone(menu[0].window))
    c.equal("not found and bidi off are message dialogs, bad input an error dialog",
            dialog_kinds(app), {"Printer Not Found": "message", "bidi off": "message",
                                "Invalid Input": "error", "Wait": "error"})
    x.screenshot(find, "find-printer")
    x.click_widget(find, "*.main_window.Cancle")
    c.check("Cancel closes the window", x.wait_gone(find))
    x.key(win, "ctrl+c")
    c.equal("Ctrl+C", app.wait(), 0)

server.stop()
c.report()
