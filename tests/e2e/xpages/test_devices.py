#!/usr/bin/env python3
"""Print devices under X, answered page by page with xdotool: mkvntdev for a
serial and a parallel device writes the device file the command form
writes; lsvntdev shows a device through its list page; rmvntdev removes one
through its list page and the removal question (whose Cancel keeps it);
Help on vntprt's Main Menu shows the X page's own text."""
import os

from xpages import (BIN, DEVICES, MAIN, Checker, XServer, accept, choose, device_command_form,
                    device_form, device_lines, fields, form_rows, option_menus, start_spooler,
                    wait_page)

c = Checker()
start_spooler(c)


with XServer() as x:
    # ---- serial: transport, port, the serial options page ------------------------------
    app, win = device_form(x, "lp1")
    x.screenshot(win, "transport-list")
    choose(x, win, 0)                      # Serial connection
    choose(x, win, 0, rows_wanted=4)       # /dev/ttyS0
    c.check("serial options: four option menus",
            x.wait_for(lambda: len(option_menus(x, win)) == 4), len(option_menus(x, win)))
    x.screenshot(win, "serial-options")
    accept(x, win)
    c.equal("serial: status", app.wait(20), 0)
    c.check("serial: message", "Device lp1 was installed successfully.\n" in app.err, repr(app))
    c.equal("serial: device file as the command form writes it", device_lines("lp1"),
            device_command_form(c, "c1", "-ser", "-p", "/dev/ttyS0"))

    # ---- parallel: port, then the BPP question as a list --------------------------------
    app, win = device_form(x, "lp2")
    choose(x, win, 1)                      # Parallel connection
    choose(x, win, 0, rows_wanted=4)       # /dev/lp0
    choose(x, win, 0, rows_wanted=2, leaves=False)  # not a BPP device ("No")
    c.equal("parallel: status", app.wait(20), 0)
    c.equal("parallel: device file as the command form writes it", device_lines("lp2"),
            device_command_form(c, "c2", "-par", "-p", "/dev/lp0", "-o", "bpp_device=no"))

    # ---- lsvntdev: the list, then one device's page: its name and settings ------------------
    app = x.start([f"{BIN}/lsvntdev", "-NS", "-debug"])
    win = x.wait_window(name=MAIN, app=app)
    rows = wait_page(x, win, rows_wanted=4)
    x.screenshot(win, "lsvntdev-list")
    choose(x, win, 3)                      # lp2 (after c1, c2, lp1)
    c.equal("lsvntdev: lp2's page", form_rows(app),
            ["Device: lp2", "Transport options: Parallel connection",
             "Available parallel devices: First parallel port", "BPP device: No"])
    c.equal("lsvntdev: the device page has no fields", fields(x, win), [])
    x.screenshot(win, "lsvntdev-device")
    x.key(win, "ctrl+c")
    c.equal("lsvntdev: Exit", app.wait(), 0)

    # ---- rmvntdev: Cancel on the question keeps the device, OK removes it ---------------
    app = x.start([f"{BIN}/rmvntdev", "-NS"])
    win = x.wait_window(name=MAIN, app=app)
    wait_page(x, win, rows_wanted=4)
    choose(x, win, 3, leaves=False)        # lp2
    q = x.wait_window(instance="Question_popup", app=app)
    x.key(q, "Escape")
    c.check("rmvntdev: Cancel closes the question", x.wait_gone(q))
    wait_page(x, win, rows_wanted=4)
    c.check("rmvntdev: Cancel keeps the device", os.path.exists(f"{DEVICES}/lp2"))
    choose(x, win, 3, leaves=False)
    q = x.wait_window(instance="Question_popup", app=app)
    x.screenshot(q, "rmvntdev-question")
    x.key(q, "Return")
    # The removal unwinds to the list, which no longer holds the device.
    wait_page(x, win, rows_wanted=3)
    c.check("rmvntdev: message", "Device lp2 was removed successfully." in
            x.wait_message(win, "removed"), repr(app))
    c.check("rmvntdev: device gone", not os.path.exists(f"{DEVICES}/lp2"))
    c.check("rmvntdev: the others stay", os.path.exists(f"{DEVICES}/lp1"))
    x.key(win, "ctrl+c")
    c.equal("rmvntdev: Exit", app.wait(), 0)

    # ---- Help on vntprt's Main Menu: the X page's own text, without numbers ------------
    app = x.start([f"{BIN}/vntprt", "-NS"])
    win = x.wait_window(name=MAIN, app=app)
    wait_page(x, win, rows_wanted=11)
    x.choose_menu(win, 2, 1)               # Help > Help
    help_win = x.wait_window(instance="Corvane_Help", app=app)
    text = x.text_of(help_win, "*.Corvane_Help.pane.scrollSW.scroll")
    c.check("main menu help: the X page's text", text.startswith("Main Menu\n") and
            "Entries shown greyed" in text and "without a number" not in text, text)
    app.stop()

c.report()
