#!/usr/bin/env python3
"""lsvntprt's lists with printer and host names in many scripts, under
C.UTF-8 and under an ISO 8859-1 locale (made with localedef): the printer
records (-L) write each name whole in the locale's characters, a byte that
may not stand "\\xNN" and a backslash of the name "\\\\", so that no two
printers show alike; the fixed-width lists (-l, -s, -d) count their columns
in cells, so that the columns after the host name stand in the same cells on
every line, and a host name cut to its column ends in ">"."""
from printers import CONNECTED, REG_STATUS, Checker, Standin, command
from cells import cell_slice, cells, make_latin1_locale  # noqa: E402
from script_names import (LATIN1_ROWS, LATIN1_TWINS, UTF8_ROWS, UTF8_TWINS,  # noqa: E402
                          address, fixture, name_hosts_of)

c = Checker()
LATIN1 = make_latin1_locale()


def host_shown(row):
    return row.host


def host_field(row, width, line, what):
    """Checks the host name's field of a fixed-width list line."""
    field = cell_slice(line, 0, width)
    shown = host_shown(row)
    if cells(shown) <= width:
        c.equal(f"{what}: {row.raw!r}", field, shown + " " * (width - cells(shown)))
    else:
        head = field[:-1].rstrip(" ")
        c.check(f"{what}: {row.raw!r} cut and marked", field.endswith(">") and
                shown.startswith(head) and cells(field) == width, field)


def lines_of(result, charset, what):
    try:
        return result.out.encode("latin-1").decode(charset).splitlines()
    except UnicodeDecodeError as e:
        c.check(f"{what}: output in the locale's character set", False, e)
        return []


def run(what, rows, twins, locale, charset, block):
    env = {"LC_CTYPE": locale}
    name_hosts_of(rows, block)
    by_address = {address(i, block): row for i, row in enumerate(rows)}
    with Standin(fixture(rows, REG_STATUS, block)):
        # -L: "address:port:read:write:name", the name whole.
        r = command("lsvntprt", "-a", "-L", env=env)
        c.equal(f"{what} -L: status", (r.rc, r.err), (0, CONNECTED.format("lsvntprt")))
        names = {}
        for line in lines_of(r, charset, what + " -L"):
            names[line.split(":", 1)[0]] = line.rsplit(":", 1)[-1]
        for at, row in by_address.items():
            c.equal(f"{what} -L: {row.raw!r}", names.get(at), row.shown)
        for a, b in twins:
            c.check(f"{what} -L: {rows[a].raw!r} and {rows[b].raw!r} apart",
                    names.get(address(a, block)) != names.get(address(b, block)), "")

        # -d: the host name in 35 cells, the address from cell 40.
        r = command("lsvntprt", "-a", "-d", env=env)
        c.equal(f"{what} -d: status", r.rc, 0)
        body = lines_of(r, charset, what + " -d")[2:]
        c.equal(f"{what} -d: a line per printer", len(body), len(rows))
        for line in body:
            at = cell_slice(line, 40, 60)
            row = by_address.get(at)
            c.check(f"{what} -d: address in cell 40 of {line!r}", row is not None, line)
            if row is not None:
                if row.cut35:
                    c.equal(f"{what} -d: {row.raw!r}", cell_slice(line, 0, 35), row.cut35)
                else:
                    host_field(row, 35, line, what + " -d")
                c.equal(f"{what} -d: five blanks", cell_slice(line, 35, 40), "     ")

        # -l: host 16 cells, address 15 from cell 18, port in cell 36, type
        # from 40, status from 56.
        r = command("lsvntprt", "-a", "-l", env=env)
        c.equal(f"{what} -l: status", r.rc, 0)
        body = lines_of(r, charset, what + " -l")[2:]
        c.equal(f"{what} -l: a line per printer", len(body), len(rows))
        for line in body:
            at = cell_slice(line, 18, 33).rstrip()
            row = by_address.get(at)
            c.check(f"{what} -l: address in cell 18 of {line!r}", row is not None, line)
            if row is not None:
                host_field(row, 16, line, what + " -l")
            c.equal(f"{what} -l: port, status of {line!r}",
                    (cell_slice(line, 33, 40), cell_slice(line, 56, 61)),
                    ("   1   ", "Ready"))

        # -s: host 16 cells, the port in cell 20, the status from cell 24;
        # the printers in the order of their names' bytes.
        r = command("lsvntprt", "-a", "-s", env=env)
        c.equal(f"{what} -s: status", r.rc, 0)
        body = lines_of(r, charset, what + " -s")[2:]
        c.equal(f"{what} -s: a line per printer", len(body), len(rows))
        for row, line in zip(sorted(rows, key=lambda x: x.raw), body):
            host_field(row, 16, line, what + " -s")
            c.equal(f"{what} -s: port and status of {line!r}",
                    (cell_slice(line, 16, 24), cell_slice(line, 24, 29)), ("    1   ", "Ready"))

run("C.UTF-8", UTF8_ROWS, UTF8_TWINS, "C.UTF-8", "utf-8", 3)
run("ISO-8859-1", LATIN1_ROWS, LATIN1_TWINS, LATIN1, "latin-1", 4)

c.report()
