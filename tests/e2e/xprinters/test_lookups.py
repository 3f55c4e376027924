#!/usr/bin/env python3
"""The full manager's rows when the site's name server answers late or
never ("hosts: files dns", printers.NameServer): the main window shows and
its list is drawn, every printer in a row under the name that came within
the site's wait (two seconds at each of two attempts) of being asked for
(from /etc/hosts, from the name server at once or after a short delay),
and under its address where none came or it came later (after 5 s); a list of 200 printers whose names all come after
half a second has every row named. The printers have no names of their
own, so that their rows show their host names. The waits for the rows only
bound a hung program (the X start-up on a loaded machine takes what it
takes): a name that came past its bound would show, whenever the rows
come."""
from xprinters import Checker, XServer, printers, rows_traced, start_corvane, wait_for

c = Checker()
# More unanswered addresses than the threads' lookups used to make at once,
# listed before the others, which are still asked in time.
NEVER = ["10.7.0.%d" % n for n in range(4, 16)]
# address, the name shown in the row's label column
SHOWN = [(a, a) for a in NEVER]
SHOWN += [("10.7.0.1", "filed.lab"), ("10.7.0.2", "prompt.dns"), ("10.7.0.3", "late.dns"),
          ("10.7.0.16", "10.7.0.16")]
ANSWERS = ["10.7.0.2=prompt.dns", "10.7.0.3=late.dns@0.3", "10.7.0.16=past.dns@5"]
# 200 printers, each named after half a second.
LONG = [("10.8.0.%d" % i, "h10-8-0-%d.d" % i) for i in range(1, 201)]


def fixture(shown):
    return {"printers": [printers.printer("1:%s:1" % a, "", 4) for a, _ in shown],
            "print_servers": [], "tag_definitions": []}


def made(app):
    return [r for r in rows_traced(app) if r[0] == "made"]


with open("/etc/hosts", "a") as f:
    f.write("10.7.0.1 filed.lab\n")
for label, shown, answers in [("late or never", SHOWN, ANSWERS),
                              ("200 printers after 0.5 s", LONG, ["*=d@0.5"])]:
    with printers.Standin(fixture(shown), name=label.split()[0]), \
            printers.NameServer(*answers), XServer() as x:
        app, win = start_corvane(x)
        wait_for(lambda: len(made(app)) >= len(shown), timeout=45)
        labels = sorted(r[3][:21].rstrip() for r in made(app))
        c.equal(label + ": a row for every printer, named as far as the names came", labels,
                sorted(name for _, name in shown))
        x.key(win, "ctrl+c")
        c.equal(label + ": Ctrl+C", app.wait(), 0)

c.report()
