#!/usr/bin/env python3
"""The full manager on a character terminal against the server stand-in:
the printer list (printers in error first and in standout, a printer without
the panel feature without number, control characters made visible), a
status change that redraws it, a printer's operator panel ("Please Wait..."
until the first report, then the screen text, lights and keys), key presses,
lock, unlock and both resets (after their question) reaching the server
and their answers shown, each key typed into an empty entry, Cancel back to
the list, help, Exit with the terminal restored, and the server stopping
while the panel waits."""
import time

from printlist import (ALL_PANEL, PANEL, PANEL_TEXT, READY, REG_OPPANEL, REG_STATUS, SHORT_PAPER,
                       W, Checker,
                       Standin, Terminal, attributed, list_line, name_hosts, printer,
                       requests_since, start, wait_request)
from e2e import wait_until

c = Checker()
name_hosts()
term = Terminal("printlist")
# How long a request that must not come is given to reach the stand-in
# (seconds).
NO_REQUEST_WAIT = 0.5

# alpha is in error; beta (a laser printer) has every panel feature; gamma
# has no panel feature and a name with an escape sequence; delta turns to
# an error after a few status reports.
FIXTURE = {"printers": [
    printer("1:10.2.0.1:1", "alpha", 4, features=REG_STATUS | REG_OPPANEL,
            statuses=[SHORT_PAPER]),
    printer("1:10.2.0.2:1", "beta", 4, features=ALL_PANEL, model=8, panel=PANEL,
            panels=[PANEL], delay={"2/4": 2}),
    printer("1:10.2.0.3:1", "gam\u001b[2Jma", 4, features=REG_STATUS),
    printer("1:10.2.0.4:1", "delta", 4, features=REG_STATUS | REG_OPPANEL,
            statuses=[READY] * 8 + [SHORT_PAPER]),
]}
ALPHA = ("alpha", "1", "Laser alpha", "Short paper")
BETA = ("beta", "1", "Laser beta", "Ready")
# The escape is made visible before the columns are laid out: the row
# stays in line with the others.
GAMMA = ("gam\x1b[2Jma", "1", "Laser gam\x1b[2Jma", "Ready")
DELTA = ("delta", "1", "Laser delta", "Ready")


def lines(screen):
    return [x.rstrip() for x in screen.split("\n")]


def prompt(screen):
    return next((x for x in lines(screen) if x.startswith("Choice:")), None)


with Standin(FIXTURE) as server:
    s = start(term, "list")
    screen = s.wait_for("delta")
    got = lines(screen)
    c.equal("header", got[0:5], [" " * 28 + "Corvane Printer Manager",
                                 " " * 33 + "Version 4.8.1", "", "-" * W, ""])
    c.equal("list lines", got[5:9], [list_line("E", 1, ALPHA).rstrip(),
                                     list_line(" ", 2, BETA).rstrip(),
                                     list_line(" ", 0, GAMMA).rstrip(),
                                     list_line(" ", 4, DELTA).rstrip()])
    c.equal("page bottom", got[19:22], [
        "-" * W,
        " Numbered item, [a] Add printer, [v] Remove Printer, [h] Refresh Printer,",
        " [r] Redraw Screen, [?] Help, [e] Exit"])
    c.equal("prompt", got[22], "Choice:")
    raw = attributed(s).split("\n")
    c.check("the printer in error stands out", "\x1b[7m" in raw[5], repr(raw[5]))
    c.check("the others do not", all("\x1b[7m" not in x for x in raw[6:9]), repr(raw[6:9]))

    # A printer without the panel feature has no number: typing 3 rings
    # the bell and keeps the list.
    s.bell()
    s.line("3")
    c.check("number of no printer rings the bell", wait_until(s.bell))
    # delta's status change may redraw the list meanwhile: the entry is
    # drawn again with it, so the settled screen is what counts.
    screen = s.wait_until(lambda x: "delta" in x and "Choice: 3" in x, seconds=60)
    c.check("list kept", "delta" in screen and "Choice: 3" in screen, screen)
    s.keys("BSpace")

    # delta's status turns to an error: the list is drawn again with delta
    # among the printers in error.
    screen = s.wait_until(lambda x: "E  4) delta" in x, seconds=60)
    got = lines(screen)
    c.equal("status change redraws the list", got[5:9], [
        list_line("E", 1, ALPHA).rstrip(),
        list_line("E", 4, ("delta", "1", "Laser delta", "Short paper")).rstrip(),
        list_line(" ", 2, BETA).rstrip(), list_line(" ", 0, GAMMA).rstrip()])

    # beta's panel: "Please Wait..." until the stand-in's late first report.
    mark = len(server.requests())
    s.line("2")
    screen = s.wait_for("Please Wait...", seconds=30)
    c.check("panel waits for its report", "|Please Wait...  |" in screen, screen)
    c.check("host name in the header", "[ beta.lab ]" in screen, screen)
    c.check("panel registered", wait_request(server, mark, (2, 4)) != [])
    screen = s.wait_until(lambda x: "READY" in x and "[1] " in x, seconds=60)   # the grid drawn whole
    got = lines(screen)
    top = next((i for i, x in enumerate(got) if x.strip().startswith("+---")), 0)
    indent = " " * ((W - 44) // 2)
    c.equal("panel grid", got[top:top + 10] if top else screen, [
        indent + "+" + "-" * 44 + "+",
        indent + "| +----------------+" + " " * 25 + "|",
        indent + "| |" + PANEL_TEXT[:16] + "|   # Ready   # Attention |",
        indent + "| |" + PANEL_TEXT[16:] + "|   _ Data                |",
        indent + "| +----------------+" + " " * 25 + "|",
        indent + "|" + " " * 44 + "|",
        indent + "| [1] Online    [2] Menu      [3] Item       |",
        indent + "|" + " " * 44 + "|",
        indent + "| [4] Value     [5] Select    [6] Cancel Job |",
        indent + "+" + "-" * 44 + "+"])
    legend = " ".join(got[-5:])
    for key in ("[c] Cancel", "[l] Lock Panel", "[u] Unlock Panel", "[a] Reset Print Server",
                "[p] Reset Printer", " Numbered item,"):
        c.check("panel legend: " + key, key in legend, legend)
    c.check("no printer actions on the panel", "Add printer" not in legend, legend)
    raw = attributed(s)
    c.check("blinking light and underlined cells", "\x1b[5m" in raw and "\x1b[4m" in raw,
            repr(raw))

    # Keys, locks and resets reach the stand-in; the answers to the locks
    # and resets stand in the message area under the panel, and the page
    # keeps its keys.
    mark = len(server.requests())
    s.line("3")
    got = wait_request(server, mark, (2, 6))
    c.check("key 3 pressed with its code", got and got[0][2][-2:] == b"\x00\x03", repr(got))

    def answered(mark, request, text):
        """The action's request (sent after mark) reaches the stand-in and
        its answer stands as the last line above the page's keys, with no
        page that waits for a key."""
        c.check(f"{text}: request", wait_request(server, mark, request) != [])
        screen = s.wait_until(lambda x: text in x and "[6] Cancel Job" in x)
        got = lines(screen)
        bottom = next((i for i, x in enumerate(got) if x.startswith("-" * 10) and i > 5), 0)
        c.equal(f"{text}: in the area above the keys", got[bottom - 1], text)
        c.check(f"{text}: no page over the panel", "Press Return" not in screen, screen)
        c.equal(f"{text}: the panel page's prompt", prompt(screen), "Choice:")

    mark = len(server.requests())
    s.line("l")
    answered(mark, (2, 2), "beta.lab:1 Operator panel successfully locked.")
    mark = len(server.requests())
    s.line("u")
    answered(mark, (2, 3), "beta.lab:1 Operator panel successfully unlocked.")
    mark = len(server.requests())
    s.line("a")
    screen = s.wait_for("Reset print server?")
    c.check("reset question names the printer", "beta" in screen, screen)
    c.check("question offers yes and no", "[y] Yes" in screen and "[n] No" in screen, screen)
    s.line("n")
    s.wait_for("READY")
    time.sleep(NO_REQUEST_WAIT)
    c.equal("no reset after No", requests_since(server, mark, {(5, 1)}), [])
    s.line("a")
    s.wait_for("Reset print server?")
    s.line("y")
    answered(mark, (5, 1), "beta.lab Print server successfully reset.")
    s.line("p")
    screen = s.wait_for("Reset printer?")
    c.check("printer question with its port", "Port 1" in screen, screen)
    mark = len(server.requests())
    s.line("y")
    answered(mark, (4, 4), "beta.lab:1 Printer successfully reset.")

    # Redraw, then Cancel: back to the list, the panel unregistered.
    s.line("r")
    s.wait_for("READY")
    s.line("c")
    screen = s.wait_for("delta", gone="READY")
    c.check("Cancel returns to the list", "E  1) alpha" in screen, screen)
    c.check("list keys back", "[a] Add printer" in screen, screen)
    c.check("panel unregistered", wait_request(server, mark, (2, 5)) != [])

    # A larger window: the list is drawn anew for its size.
    s.resize(100, 30)
    screen = s.wait_until(lambda x: len(x.rstrip("\n").split("\n")) >= 29 and
                          x.rstrip("\n").split("\n")[28].startswith("Choice:"))
    got = lines(screen)
    c.equal("list after the window grew", (got[5][:12], got[25], got[28]),
            ("E  1) alpha ", "-" * 99, "Choice:"))
    s.resize(80, 24)
    s.wait_until(lambda x: x.rstrip("\n").split("\n")[-1].startswith("Choice:") and
                 len(x.rstrip("\n").split("\n")) <= 24)

    # Help from the list and OK back to it.
    s.line("?")
    screen = s.wait_for("[o] OK")
    s.line("o")
    screen = s.wait_for("delta", gone="[o] OK")
    c.check("OK on help returns to the list", "E  1) alpha" in screen, screen)

    # The server goes away while a panel is open: a key press times out with
    # message 400 under the panel, and Exit still ends the program with
    # status 0 and the terminal restored.
    s.line("2")
    s.wait_for("READY")
    server.stop()
    s.line("3")
    screen = s.wait_for("The command has timed out.", seconds=30)
    c.check("time-out reported under the panel", "[6] Cancel Job" in screen and
            "Press Return" not in screen, screen)
    s.line("e")
    c.equal("exit status", s.status(seconds=60), 0) or print(s.screen())
    settings = s.terminal_settings().split()
    c.check("terminal restored", "icanon" in settings and "echo" in settings, " ".join(settings))

# A panel that reports once: nothing draws the page again after a key, and
# the entry is empty for the next one, so that 3 then 4 are two keys.
QUIET = {"printers": [printer("1:10.2.0.2:1", "beta", 4, features=ALL_PANEL, model=8,
                              panel=PANEL, panels=[], statuses=[READY])]}
with Standin(QUIET, name="quiet") as server:
    s = start(term, "keys")
    s.wait_for("beta")
    s.line("1")
    s.wait_for("READY")
    for key in ("3", "4"):
        mark = len(server.requests())
        s.type(key)
        screen = s.wait_for("Choice: " + key)
        c.equal(f"key {key} typed into an empty entry", prompt(screen), "Choice: " + key)
        s.enter()
        got = wait_request(server, mark, (2, 6))
        c.check(f"key {key} pressed", got and got[0][2][-2:] == bytes([0, int(key)]), repr(got))
    s.line("e")
    c.equal("quiet panel: exit status", s.status(seconds=60), 0)

term.close()
c.report()
