#!/usr/bin/env python3
"""The full manager's printer list on a terminal (corvane -C in tmux) with
printer names in many scripts, under C.UTF-8 and under an ISO 8859-1 locale
(made with localedef; its terminal is luit, which turns the program's Latin-1
into the UTF-8 tmux reads): the columns are counted in cells, so that port,
model and status stand in the same cells on every line whatever the name's
script (wide characters, marks, emoji); a name is cut between whole
characters and, when cut, ends in ">"; the letters of the locale stand;
names that differ show apart, also those that imitate a written-out form."""
import os

from printlist import REG_OPPANEL, REG_STATUS, Checker, Standin, Terminal, start
from cells import cell_slice, cells, make_latin1_locale  # noqa: E402
from script_names import (LATIN1_ROWS, LATIN1_TWINS, UTF8_ALIKE, UTF8_ROWS,  # noqa: E402
                          UTF8_TWINS, fixture)

c = Checker()
# tmux reads the screen's UTF-8 for a client of a UTF-8 locale.
os.environ["LANG"] = "C.UTF-8"
LATIN1 = make_latin1_locale()
FEATURES = REG_STATUS | REG_OPPANEL


def label_field(row):
    """What the 21 cells of the row's label hold."""
    shown = row.cut21 or row.shown
    return shown + " " * (21 - cells(shown))


def list_lines(screen):
    """The printer lines: "%c%3d) " and the line's text."""
    return [line for line in screen.split("\n") if cell_slice(line, 4, 6) == ") "]


def check_list(what, screen, rows, twins):
    lines = list_lines(screen)
    c.equal(f"{what}: a line per printer", len(lines), len(rows))
    labels = [cell_slice(line, 6, 27) for line in lines]
    for i, row in enumerate(rows):
        c.check(f"{what}: {row.raw!r} as {label_field(row)!r}", label_field(row) in labels,
                screen)
    for line in lines:
        # Six blanks, the port, three blanks, the model's 22 cells, a blank,
        # the status: in the same cells on every line.
        c.equal(f"{what}: columns after {cell_slice(line, 6, 27)!r}",
                (cell_slice(line, 27, 33), cell_slice(line, 33, 34), cell_slice(line, 34, 37),
                 cell_slice(line, 59, 60), cell_slice(line, 60, 65)),
                ("      ", "1", "   ", " ", "Ready"))
        model = cell_slice(line, 37, 59)
        c.check(f"{what}: model {model!r} in its 22 cells", cells(model) <= 22 and
                model.startswith("Laser "), line)
    for a, b in twins:
        c.check(f"{what}: {rows[a].raw!r} and {rows[b].raw!r} apart",
                label_field(rows[a]) != label_field(rows[b]), "")


def run(what, name, rows, twins, env, command=None):
    with Standin(fixture(rows, FEATURES, 3)):
        term = Terminal("scripts")
        s = start(term, name, command=command, env=env, width=100, height=len(rows) + 12)
        screen = s.wait_until(lambda x: len(list_lines(x)) == len(rows) and
                              all("Ready" in line for line in list_lines(x)), seconds=60)
        check_list(what, screen, rows, twins)
        s.keys("e", "Enter")
        c.equal(f"{what}: Exit", s.status(), 0)
        term.close()
        return screen


screen = run("C.UTF-8", "utf8", UTF8_ROWS, UTF8_TWINS, {"LANG": "C.UTF-8"})
a, b = UTF8_ALIKE
c.equal("C.UTF-8: names of 255 bytes both shown cut",
        [cell_slice(line, 6, 27) for line in list_lines(screen)].count(label_field(UTF8_ROWS[a])),
        2)

run("ISO-8859-1", "latin1", LATIN1_ROWS, LATIN1_TWINS, {"LANG": "C", "LC_CTYPE": LATIN1},
    command="luit -encoding ISO-8859-1 -- /usr/corvane/bin/corvane -S 127.0.0.1 -C")

c.report()
