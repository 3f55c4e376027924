#!/usr/bin/env python3
"""Print devices under X, answered page by page with xdotool: mkvntdev for a
serial, a parallel and a network device (the print-server type lookup
against real snmpd agents) writes the device file the command form writes;
lsvntdev shows a device through its list page; rmvntdev removes one through
its list page and the removal question (whose Cancel keeps it)."""
import os
import sys
import time

from xpages import (BIN, DEVICES, LINE_ENV, MAIN, SRC, Checker, XServer, accept, choose,
                    fields, leave_field, read, run, set_field, start_spooler, wait_page)

sys.path.insert(0, os.path.join(SRC, "tests/e2e/discovery"))
import snmpfix as sf  # noqa: E402

WORK = "/tmp/xpages"
SINGLE = "127.0.20.1"  # a Halvern print server of one port
c = Checker()
start_spooler(c)
snmp = sf.SnmpFixture(f"{WORK}/snmp", [sf.halvern_adapter([SINGLE], 1, sf.ID_HALVERN,
                                                          "Laser 4039 Plus")]).start()


def device_lines(name):
    """The device file's lines with the device's own name taken out."""
    text = read(f"{DEVICES}/{name}")
    return None if text is None else text.replace(f"device_name={name}\n", "")


def command_form(name, *flags):
    r = run([f"{BIN}/mkvntdev", "-NS", "-c", "-d", name] + list(flags), env=LINE_ENV,
            timeout=120)
    c.result(f"mkvntdev -c {name}", r, rc=0)
    return device_lines(name)


def first_page(x, name):
    """mkvntdev's device-name page answered with name; the transports."""
    app = x.start([f"{BIN}/mkvntdev", "-NS"])
    win = x.wait_window(name=MAIN, app=app)
    field, = wait_page(x, win, fields_wanted=1)
    set_field(x, field, name)
    x.tool("xdotool", "key", "Return")  # Return stores and checks the field
    time.sleep(0.3)
    accept(x, win, leaves=True)
    wait_page(x, win, rows_wanted=4)
    return app, win


def option_menus(x, win):
    return [w for w in x.widgets(win) if w.path.endswith("workArea.optionMenu")
            and w.cls == "XmRowColumn"]


with XServer() as x:
    # ---- serial: transport, port, the serial options page ------------------------------
    app, win = first_page(x, "lp1")
    x.screenshot(win, "transport-list")
    choose(x, win, 0)                      # Serial connection
    choose(x, win, 0, rows_wanted=4)       # /dev/ttyS0
    deadline = time.time() + 10
    while len(option_menus(x, win)) != 4 and time.time() < deadline:
        time.sleep(0.2)
    c.equal("serial options: four option menus", len(option_menus(x, win)), 4)
    x.screenshot(win, "serial-options")
    accept(x, win)
    c.equal("serial: status", app.wait(20), 0)
    c.check("serial: message", "Device lp1 was installed successfully.\n" in app.err, repr(app))
    c.equal("serial: device file as the command form writes it", device_lines("lp1"),
            command_form("c1", "-ser", "-p", "/dev/ttyS0"))

    # ---- parallel: port, then the BPP question as a list --------------------------------
    app, win = first_page(x, "lp2")
    choose(x, win, 1)                      # Parallel connection
    choose(x, win, 0, rows_wanted=4)       # /dev/lp0
    choose(x, win, 0, rows_wanted=2, leaves=False)  # not a BPP device ("No")
    c.equal("parallel: status", app.wait(20), 0)
    c.equal("parallel: device file as the command form writes it", device_lines("lp2"),
            command_form("c2", "-par", "-p", "/dev/lp0", "-o", "bpp_device=no"))

    # ---- network: host page, type lookup, network options -----------------------------------
    app, win = first_page(x, "net1")
    choose(x, win, 2)                      # Network connection
    host, read_community, write_community = wait_page(x, win, fields_wanted=3)
    set_field(x, host, SINGLE)
    # Accept waits (insensitive) while the empty host is marked; leaving
    # the field stores and checks it.
    leave_field(x)
    accept(x, win)
    # The lookup runs lanscout; then the network options page of three
    # fields and two option menus.
    deadline = time.time() + 60
    while len(option_menus(x, win)) != 2 and time.time() < deadline:
        time.sleep(0.3)
    c.equal("network options: fields", len(fields(x, win)), 3)
    x.screenshot(win, "network-options")
    accept(x, win)
    c.equal("network: status", app.wait(30), 0)
    c.equal("network: device file as the command form writes it", device_lines("net1"),
            command_form("c3", "-net", "-h", SINGLE))

    # ---- lsvntdev: the list, then one device's page ----------------------------------------
    app = x.start([f"{BIN}/lsvntdev", "-NS"])
    win = x.wait_window(name=MAIN, app=app)
    rows = wait_page(x, win, rows_wanted=6)
    x.screenshot(win, "lsvntdev-list")
    choose(x, win, 4)                      # lp2 (after c1, c2, c3, lp1)
    time.sleep(1)
    c.equal("lsvntdev: the device page has no fields", fields(x, win), [])
    x.screenshot(win, "lsvntdev-device")
    x.key(win, "ctrl+c")
    c.equal("lsvntdev: Exit", app.wait(), 0)

    # ---- rmvntdev: Cancel on the question keeps the device, OK removes it ---------------
    app = x.start([f"{BIN}/rmvntdev", "-NS"])
    win = x.wait_window(name=MAIN, app=app)
    wait_page(x, win, rows_wanted=6)
    choose(x, win, 4, leaves=False)        # lp2
    q = x.wait_window(instance="Question_popup", app=app)
    x.key(q, "Escape")
    c.check("rmvntdev: Cancel closes the question", x.wait_gone(q))
    wait_page(x, win, rows_wanted=6)
    c.check("rmvntdev: Cancel keeps the device", os.path.exists(f"{DEVICES}/lp2"))
    choose(x, win, 4, leaves=False)
    q = x.wait_window(instance="Question_popup", app=app)
    x.screenshot(q, "rmvntdev-question")
    x.key(q, "Return")
    # The removal unwinds to the list, which no longer holds the device.
    wait_page(x, win, rows_wanted=5)
    c.check("rmvntdev: message", "Device lp2 was removed successfully." in
            x.wait_message(win, "removed"), repr(app))
    c.check("rmvntdev: device gone", not os.path.exists(f"{DEVICES}/lp2"))
    c.check("rmvntdev: the others stay", os.path.exists(f"{DEVICES}/lp1"))
    x.key(win, "ctrl+c")
    c.equal("rmvntdev: Exit", app.wait(), 0)

snmp.stop()
sf.cleanup(WORK)
c.report()
