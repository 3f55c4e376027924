#!/usr/bin/env python3
"""The printer dialogues of the full manager on a character terminal against
the server stand-in: Add printer (host and port) for a privileged user,
Refresh and Remove through their selection lists, Cancel of a dialogue,
the keys an ordinary user gets, the row of an empty server, a printer of a
type without panel (no number), and one run with the settings a user gets
by default."""
import time

from printlist import (BIN, REG_OPPANEL, REG_STATUS, Checker, Standin, Terminal,
                       list_line, name_hosts, printer, requests_since, start, wait_request)
from e2e import wait_until

c = Checker()
name_hosts()
term = Terminal("printlist-dialogues")
PANEL_PRINTER = REG_STATUS | REG_OPPANEL

FIXTURE = {
    "printers": [printer("1:10.2.0.1:1", "alpha", 4, features=PANEL_PRINTER),
                 printer("1:10.2.0.6:1", "zeta", 4, features=PANEL_PRINTER, model=0)],
    "print_servers": [{"address": "10.2.0.5", "type": 4, "model": 8, "features": PANEL_PRINTER,
                       "desc": "Eps laser"}],
}


def list_lines(screen):
    """The printer lines of the list page (the message area left out)."""
    return [x for x in screen.split("\n")[5:] if x[1:5].strip().endswith(")") or
            x.startswith("      ") and x.strip()]


def message_area(screen):
    """The three lines above the page's keys: the newest messages."""
    got = [x.rstrip() for x in screen.split("\n")]
    bottom = next((i for i, x in enumerate(got) if x.startswith("-" * 10) and i > 4), 0)
    return got[max(bottom - 3, 0):bottom]


with Standin(FIXTURE) as server:
    s = start(term, "root")
    screen = s.wait_for("zeta")
    c.check("privileged keys", "[a] Add printer, [v] Remove Printer, [h] Refresh Printer" in screen,
            screen)

    # Add printer: the form asks for the host first (its field is empty),
    # then Accept adds host and port through the server.
    mark = len(server.requests())
    s.line("a")
    s.wait_for("Enter the printer host name or IP address:")
    s.line("eps.lab")
    screen = s.wait_for("[ Add printer ]")
    c.check("form with the host", "eps.lab" in screen and "Port number" in screen, screen)
    s.line("a")
    got = wait_request(server, mark, (1, 3))
    c.check("add request", got and b"eps.lab" in got[0][2], repr(got))
    screen = s.wait_until(lambda x: "Was Added Successfully" in x and "eps.lab  " in x)
    c.equal("the answer under the list", message_area(screen)[-1],
            "Printer eps.lab Port 1 Was Added Successfully.")
    c.check("no page that waits for a key", "Press Return" not in screen, screen)
    c.check("the added printer is listed",
            list_line(" ", 3, ("eps.lab", "1", "Eps laser", "Ready")).rstrip() in screen, screen)

    # Refresh: the selection list of every printer; its number refreshes it.
    mark = len(server.requests())
    s.line("h")
    screen = s.wait_for("Select Printer To Refresh.")
    c.check("refresh list", "1) Port 1     Printer: alpha" in screen, screen)
    c.check("dialogue keys", "[c] Cancel" in screen and "Add printer" not in screen, screen)
    s.line("1")
    c.check("refresh request", wait_request(server, mark, (1, 10)) != [])
    s.wait_for("zeta")

    # Cancel leaves the remove list without sending anything.
    mark = len(server.requests())
    s.line("v")
    screen = s.wait_for("Select Printer To Remove.")
    s.line("c")
    screen = s.wait_for("[a] Add printer")
    c.equal("Cancel sends nothing", requests_since(server, mark, {(1, 4), (3, 6)}), [])

    # Remove eps.lab (third in the server's list): its status registration
    # ends, then the printer is removed.
    s.line("v")
    screen = s.wait_for("Select Printer To Remove.")
    c.check("remove list", "3) Port 1     Printer: eps.lab" in screen, screen)
    s.line("3")
    c.check("status unregistered", wait_request(server, mark, (3, 6)) != [])
    c.check("remove request", wait_request(server, mark, (1, 4)) != [])
    screen = s.wait_until(lambda x: "zeta" in x and "Was Removed Successfully" in x and
                          not any("eps.lab" in line for line in list_lines(x)))
    c.check("removed printer gone, the list drawn again with the answer under it",
            not any("eps.lab" in line for line in list_lines(screen)) and
            "Corvane Printer Manager" in screen, screen)
    # The refresh's answer comes with the printer's next status report,
    # which may arrive before or after the removal's: it is left out here.
    answers = [m for m in message_area(screen) if "Was Refreshed" not in m]
    c.equal("the answers under the list, the newest last", answers[-2:], [
        "Printer eps.lab Port 1 Was Added Successfully.",
        "Printer eps.lab Port 1 Was Removed Successfully."])

    # A printer whose type has no panel (the generic type) is listed
    # without number: typing 2 rings the bell, and no message comes.
    screen = s.wait_for("zeta")
    c.check("no number for a type without panel",
            list_line(" ", 0, ("zeta", "1", "Laser zeta", "Ready")).rstrip() in screen, screen)
    s.bell()
    s.line("2")
    c.check("its number rings the bell", wait_until(s.bell))
    s.keys("BSpace")
    screen = s.wait_until(lambda x: x.rstrip().endswith("Choice:"))
    c.check("no message, the list kept", "zeta" in screen and "Press Return" not in screen,
            screen)
    s.line("e")
    c.equal("root exit", s.status(seconds=30), 0)

    # An ordinary user may refresh, but neither add nor remove printers.
    s = start(term, "user", user="65534")
    screen = s.wait_for("zeta")
    c.check("user keys", "[h] Refresh Printer" in screen and "Add printer" not in screen
            and "Remove Printer" not in screen, screen)
    s.bell()
    s.line("a")
    c.check("Add printer refused", wait_until(s.bell))
    s.keys("BSpace")
    s.line("e")
    c.equal("user exit", s.status(seconds=30), 0)

# A server without printers: the remove list is one row saying so. corvane
# runs as a user starts it: no options, the default server host and time
# settings.
with Standin({"printers": []}) as server:
    s = start(term, "empty", command=f"{BIN}/corvane", env={"QV_CLIENT_TIME_SCALE": None})
    screen = s.wait_for("Choice:")
    c.check("empty list", "[a] Add printer" in screen and ")" not in screen.split("---")[-2],
            screen)
    s.line("v")
    screen = s.wait_for("There are no printers associated with the server.")
    s.line("c")
    screen = s.wait_for("[v] Remove Printer")
    s.line("e")
    c.equal("default settings exit", s.status(seconds=30), 0)
    c.equal("default run's requests", server.pairs()[:3], [(6, 1), (6, 6), (1, 1)])

# More printers than a screen holds: the list pages with Forward and
# Backward, and Redraw keeps the page.
with Standin({"printers": []}, "--generate-printers", "30", "--update-interval", "600") as server:
    s = start(term, "paging")
    # The list quiet (a server report redraws the list from its start).
    end = time.time() + 60
    screen = s.screen()
    while time.time() < end:
        if "[f] Forward" in screen and s.settled(screen, quiet=2.0, seconds=3.0) == screen:
            break
        screen = s.screen()
    first = lines = screen.split("\n")
    c.check("first page ends above the bottom area", lines[18].strip() != "" and
            "[f] Forward" in lines[19], screen)
    s.line("f")
    screen = s.wait_for("[b] Backward")
    c.check("second page", "[b] Backward" in screen and screen.split("\n")[5] != first[5],
            screen)
    second = screen.split("\n")[5]
    s.line("r")
    screen = s.wait_for("[b] Backward")
    c.equal("Redraw keeps the page", screen.split("\n")[5], second)
    s.line("b")
    screen = s.wait_until(lambda x: "[b] Backward" not in x and "[f] Forward" in x)
    c.equal("back on the first page", screen.split("\n")[5], first[5])
    s.line("e")
    c.equal("paging exit", s.status(seconds=30), 0)

term.close()
c.report()
