#!/usr/bin/env python3
"""The full manager run by a user without privilege: the popup menu's
privileged items (remove, rename, communities, resets, locks, quick setup)
are insensitive while the others follow the printer; Add Printer still
works and its community fields show no community in the clear."""
from xprinters import (Checker, XServer, fixture, popup_shown, post_popup, rows_traced,
                       start_corvane, start_server, wait_for)

c = Checker()
server = start_server(fixture(), "--update-interval", "120")

with XServer() as x:
    app, win = start_corvane(x, user="65534", env={"HOME": "/tmp"})
    wait_for(lambda: len(rows_traced(app)) >= 3)
    c.check("popup posted", post_popup(x, win, 0))
    x.screenshot(None, "unprivileged-popup")
    x.key(win, "Escape")
    c.check("popup left", wait_for(lambda: not popup_shown(x, win)))
    items = {}
    for line in app.out.splitlines():
        if line.startswith("popup item ") and " for 1:" in line:
            items[int(line.split()[2])] = line.split()[-1]
    privileged = (13, 16, 18, 32, 34, 36, 38, 51)
    c.equal("privileged items insensitive", {i: items.get(i) for i in privileged},
            {i: "insensitive" for i in privileged})
    c.equal("other items sensitive", {i: items.get(i) for i in (23, 27, 29, 22, 25)},
            {i: "sensitive" for i in (23, 27, 29, 22, 25)})

    x.choose_menu(win, 1, 0)
    d = x.wait_window(instance="printerSelection_popup", app=app)
    x.screenshot(d, "unprivileged-add-printer")
    x.click_widget(d, "*.CommunityForm.TextField")
    x.type(d, "10.2.0.4:1")
    x.key(d, "Return")
    added = wait_for(lambda: [data for cmd, sub, data in server.requests() if (cmd, sub) == (1, 3)])
    c.check("Add Printer: the default communities sent, not the asterisks",
            added and b"vamble" in added[0] and b"******" not in added[0], added)
    x.key(win, "ctrl+c")
    c.equal("Ctrl+C", app.wait(), 0)

server.stop()
c.report()
