#!/usr/bin/env python3
"""The operator panel of every printer type the product ships in the full
manager on a character terminal: a printer of a type with a panel has a
number, which opens its panel page with the host name, the type's grid and
the stand-in's report in it; a printer of a type without a panel has no
number. No type gives a message."""
import re

from printlist import ALL_PANEL, Checker, Standin, Terminal, name_hosts, start
import printers

c = Checker()
name_hosts()
term = Terminal("printlist-types")
types = printers.shipped_types()
c.check("printers.def lists types", len(types) > 0, types)


def numbered(screen, name):
    """The number the list shows for the named printer, 0 for none."""
    for line in screen.split("\n"):
        m = re.match(r"^[ E]\s*(\d*)\)?\s+%s " % name, line)
        if m:
            return int(m.group(1) or 0)
    return None


with Standin({"printers": printers.type_printers(ALL_PANEL)}) as server:
    s = start(term, "types", width=100, height=30)
    last = "type%03d" % max(t for t, _, _ in types)
    screen = s.wait_for(last, seconds=60)
    for type_id, directory, has_panel in types:
        name = "type%03d" % type_id
        number = numbered(screen, name)
        if not has_panel:
            c.equal(f"{directory}: no number", number, 0)
            continue
        c.check(f"{directory}: a number", number, screen)
        if not number:
            continue
        s.line(str(number))
        # The page drawn whole: the report and the keys below it.
        page = s.wait_until(lambda x: "READY " + name in x and "[1] " in x, seconds=60)
        lines = page.split("\n")
        c.check(f"{directory}: the page whole, the host name as title",
                lines[0].strip() == "Corvane Printer Manager" and
                any("[ 10.2.1." in x for x in lines[:6]), page)
        c.check(f"{directory}: the report in the grid's screen box",
                re.search(r"\|READY %s\s*\|" % name, page), page)
        c.check(f"{directory}: its keys numbered", "[1] " in page, page)
        c.check(f"{directory}: no message", "Press Return" not in page, page)
        s.line("c")
        screen = s.wait_for(last, gone="READY")
    s.line("e")
    c.equal("exit status", s.status(seconds=60), 0)

term.close()
c.report()
