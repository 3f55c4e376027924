#!/usr/bin/env python3
"""The printer and print-server pages against the stand-in: the list of
printers and of print servers (a multi-port server listed once, an empty
server's row), a settings area built from the server's tag values, and its
changes sent back (nothing changed, a change, a change that needs the
print server reset after the question)."""
import struct

from printers import Checker, Standin, driver, name_hosts, printer, tag

c = Checker()
name_hosts()

FIXTURE = {
    "printers": [printer("1:10.2.0.1:1", "alpha", 4,
                         tags={"4/0": [["pname", "Alpha"], ["pcopies", 1]]}),
                 printer("1:10.2.0.1:2", "alpha2", 4),
                 printer("1:10.2.0.2:1", "beta", 1)],
    "print_servers": [{"address": "10.2.0.1",
                       "tags": {"5/0": [["aname", "A"], ["warn", 0], ["about", ""]]}}],
    "tag_definitions": [tag(4, 0, "pname", "Printer name", 3, min=0, max=20),
                        tag(4, 0, "pcopies", "Copies", 6, access=3, min=1, max=9),
                        tag(5, 0, "aname", "Adapter name", 3, min=0, max=20),
                        tag(5, 0, "warn", "Warning", 4, access=4),
                        tag(5, 0, "about", "About", 1, access=1, area=3)],
}


def after(r, function):
    """The lines printed after the next-function ran."""
    out, taking = [], False
    for line in r.out.splitlines():
        if line.startswith("after "):
            taking = line.startswith("after %s:" % function)
            if taking:
                out.append(line[len("after %s:" % function):].strip())
            continue
        if taking and line.startswith("  "):
            out.append(line.strip())
    return out


def numbered(lines):
    """List items without their printer numbers."""
    return [x.rsplit("|", 1)[0] for x in lines]


def run(*steps):
    return driver("run", "chvntprt", "-connect", "adpt_or_pri_tag", *steps)


with Standin(FIXTURE) as s:
    r = run("@make_printer_list()")
    c.equal("printer list", numbered(after(r, "make_printer_list()")), [
        "list adapter_list label=Available printer list",
        "item Port 1     Printer: alpha|Laser alpha", "item Port 2     Printer: alpha2|Laser alpha2",
        "item Port 1     Printer: beta|Laser beta"])
    r = run("@make_adapter_list()")
    c.equal("print-server list: one item per print server", numbered(after(r, "make_adapter_list()")), [
        "list adapter_list label=Available print servers list",
        "item Print Server: alpha.lab|Vantrel Halvern JQe Serial",
        "item Print Server: beta.lab|Halvern"])

    area = ["@make_adapter_list()", "pick=0", "@adapter_area_0()"]
    r = run(*area)
    c.equal("print-server area", after(r, "adapter_area_0()"), [
        "menu area label=alpha.lab tag=0", "item 5 aname A", "item 6 warn 0", "item 16"])
    r = run(*area, "@set_menu()")
    c.check("nothing changed", "[6 NTS] Nothing has changed.\n" in r.err, r)

    def sets():
        return [d for cmd, sub, d in s.requests() if sub == 241]

    before = len(sets())
    r = run(*area, "enter:aname=Front", "@set_menu()")
    c.check("change: done", "[6 ESO] All changes were successful!\n" in r.err, r)
    c.equal("change: the page is left", after(r, "set_menu()")[0:1],
            ["list adapter_list label=Available print servers list"])
    new = sets()[before:]
    c.check("change: one set with the new text", len(new) == 1 and b"\x05Front\x00" in new[0], new)

    # A tag that needs the print server reset: asked first, sent after Yes.
    before = len(sets())
    resets = len([1 for cmd, sub, d in s.requests() if (cmd, sub) == (5, 1)])
    r = run(*area, "enter:warn=7", "@set_menu()")
    c.check("warning question", "[4 RA] WARNING\nIf you continue" in r.err, r)
    c.equal("warning question: nothing sent", len(sets()), before)
    r = run(*area, "enter:warn=7", "@set_menu()", "@reset_current_adapter()")
    new = sets()[before:]
    c.check("after Yes: the change is sent", len(new) == 1 and new[0].endswith(
        struct.pack(">H", 1) + struct.pack(">H", 3) + b"\x07"), new)  # one value: tag 3
    c.equal("after Yes: the print server is reset",
            len([1 for cmd, sub, d in s.requests() if (cmd, sub) == (5, 1)]), resets + 1)
    c.check("after Yes: reset reported", "alpha.lab Print server successfully reset.\n" in r.err, r)

    r = run("@make_printer_list()", "pick=0", "@printer_area_0()", "enter:pcopies=3", "@set_menu()")
    c.equal("printer area", after(r, "printer_area_0()"), [
        "menu area label=alpha.lab tag=0", "item 5 pname Alpha", "item 6 pcopies 1"])
    c.check("reset question", "[4 RA] The print server must be reset" in r.err, r)

with Standin({"printers": [], "tag_definitions": []}, name="empty") as s:
    r = run("@make_printer_list()")
    c.equal("no printers", after(r, "make_printer_list()"),
            ["row printer_host_list There are no printers associated with the server."])
    r = run("@make_adapter_list()")
    c.equal("no print servers", after(r, "make_adapter_list()"),
            ["row printer_host_list There are no print servers associated with the server."])
c.report()
