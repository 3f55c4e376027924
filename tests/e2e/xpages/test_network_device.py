#!/usr/bin/env python3
"""A network print device under X: mkvntdev's host page, the print-server
type lookup against a real snmpd agent (lanscout in machine mode, behind the
"Contacting" dialog), the network options page; the device file is the one
the command form writes. A host where no print server answers keeps the
"Contacting" dialog up for the whole lookup, then asks about the unknown
server; Yes makes the device, and lsvntdev lists it after the same lookup."""
import os
import sys
import time

from xpages import (BIN, MAIN, SRC, Checker, XServer, accept, choose, device_command_form,
                    device_form, device_lines, fields, leave_field, option_menus, set_field,
                    start_spooler, wait_new_page, wait_page, work_area)

sys.path.insert(0, os.path.join(SRC, "tests/e2e/discovery"))
import snmpfix as sf  # noqa: E402
from udprelay import Route, UdpRelay  # noqa: E402

WORK = "/tmp/xpages"
SINGLE = "127.0.20.1"  # a Halvern print server of one port
NOBODY = "127.0.20.9"  # no agent: silent (a loopback refusal would end the lookup at once)
c = Checker()
start_spooler(c)
nobody = UdpRelay({NOBODY: Route(drop="all")}).start()
snmp = sf.SnmpFixture(f"{WORK}/snmp", [sf.halvern_adapter([SINGLE], 1, sf.ID_HALVERN,
                                                          "Halvern printer model 1")]).start()

with XServer() as x:
    # ---- network: host page, type lookup, network options -----------------------------------
    app, win = device_form(x, "net1")
    choose(x, win, 2)                      # Network connection
    host, read_community, write_community = wait_page(x, win, fields_wanted=3)
    set_field(x, host, SINGLE)
    # Accept waits (insensitive) while the empty host is marked; leaving
    # the field stores and checks it.
    leave_field(x)
    accept(x, win)
    # The lookup runs lanscout; then the network options page of three
    # fields and two option menus.
    c.check("network options: option menus", x.wait_for(lambda: len(option_menus(x, win)) == 2))
    c.equal("network options: fields", len(fields(x, win)), 3)
    x.screenshot(win, "network-options")
    accept(x, win)
    c.equal("network: status", app.wait(30), 0)
    c.equal("network: device file as the command form writes it", device_lines("net1"),
            device_command_form(c, "c3", "-net", "-h", SINGLE))

    # ---- nobody answers: "Contacting" for the lookup's default time-outs -----------------------
    app, win = device_form(x, "net2")
    choose(x, win, 2)
    host, _, _ = wait_page(x, win, fields_wanted=3)
    set_field(x, host, NOBODY)
    leave_field(x)
    accept(x, win)
    contacting = x.wait_window(name="^Contacting$", app=app)
    x.screenshot(contacting, "contacting")
    start = time.time()
    # (The program waits for the lookup: no widget tree to ask for now.)
    c.check("nobody: Contacting while the lookup runs", x.is_viewable(contacting))
    question = x.wait_window(instance="Question_popup", app=app, timeout=60)
    c.check("nobody: Contacting gone before the question", not x.windows(name="^Contacting$"))
    c.check("nobody: Contacting up for the time-outs (3 s, 4 retries)", time.time() - start > 10,
            time.time() - start)
    c.check("nobody: the unknown-server question", x.is_viewable(question))
    # Yes goes on with the network options page.
    x.key(question, "Return")
    c.check("nobody: network options", x.wait_for(lambda: len(option_menus(x, win)) == 2))
    accept(x, win)
    c.equal("nobody: status", app.wait(30), 0)
    c.check("nobody: the device", f"network_host={NOBODY}\n" in (device_lines("net2") or ""),
            device_lines("net2"))

    # ---- listing that device: "Contacting" again, then its page -----------------------------
    app = x.start([f"{BIN}/lsvntdev", "-NS"])
    win = x.wait_window(name=MAIN, app=app)
    old = work_area(x, win)
    choose(x, win, 2, rows_wanted=3, leaves=False)   # c3, net1, net2
    contacting = x.wait_window(name="^Contacting$", app=app)
    c.check("list nobody: Contacting while the lookup runs", x.is_viewable(contacting))
    c.check("list nobody: Contacting closes", x.wait_gone(contacting, timeout=60))
    wait_new_page(x, win, old)
    c.check("list nobody: the program goes on with the device's page", app.running()
            and fields(x, win) == [] and option_menus(x, win) == [], repr(app))
    x.screenshot(win, "list-nobody")
    x.key(win, "ctrl+c")
    c.equal("list nobody: Exit", app.wait(), 0)

snmp.stop()
sf.cleanup(WORK)
c.report()
