#!/usr/bin/env python3
"""The full manager's rows when the site's name server answers late or
never ("hosts: files dns", printers.NameServer): the main window shows and
its list is drawn, every printer in a row under the name that came in time
(from /etc/hosts, from the name server at once or after a short delay) and
under its address where none came. The printers have no names of their
own, so that their rows show their host names. Looking them up one after
another would take two minutes (10 s for each unanswered address), more
than the window is waited for here."""
from xprinters import Checker, XServer, printers, rows_traced, start_corvane, wait_for

c = Checker()
# More unanswered addresses than the lookups first made at once, listed
# before the others, which are still asked in time.
NEVER = ["10.7.0.%d" % n for n in range(4, 16)]
# address, the name shown in the row's label column
SHOWN = [(a, a) for a in NEVER]
SHOWN += [("10.7.0.1", "filed.lab"), ("10.7.0.2", "prompt.dns"), ("10.7.0.3", "late.dns")]

fixture = {"printers": [printers.printer("1:%s:1" % a, "", 4) for a, _ in SHOWN],
           "print_servers": [], "tag_definitions": []}
with open("/etc/hosts", "a") as f:
    f.write("10.7.0.1 filed.lab\n")
with printers.Standin(fixture), \
        printers.NameServer("10.7.0.2=prompt.dns", "10.7.0.3=late.dns@0.3"), XServer() as x:
    app, win = start_corvane(x)
    made = wait_for(lambda: len([r for r in rows_traced(app) if r[0] == "made"]) >= len(SHOWN),
                    timeout=45)
    labels = sorted(r[3][:21].rstrip() for r in rows_traced(app) if r[0] == "made")
    c.equal("a row for every printer, named as far as the names came", labels,
            sorted(name for _, name in SHOWN))
    x.key(win, "ctrl+c")
    c.equal("Ctrl+C", app.wait(), 0)

c.report()
