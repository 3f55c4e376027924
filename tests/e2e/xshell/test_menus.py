#!/usr/bin/env python3
"""Menus and the dispatcher under Xvfb: the items of the commands' and the
full manager's menus with their sensitivity by privilege and by the
presence of the programs they start (read from the "-debug" trace of the
menu builder, and seen posted), items chosen by keyboard and by mouse (File
> Exit, Edit > Clear, the message window's popup, Help), the
Accept button, ids that no item carries, Restart's question."""
import os

from xshell import (BIN, MAIN, PROBE, Checker, XServer, install_dialog_menu, menu_trace,
                    wait_page)

c = Checker()
install_dialog_menu()
S, I = "sensitive", "insensitive"
STUBS = [f"{BIN}/qv_action", f"{BIN}/qv_pnp", f"{BIN}/qv_nps"]


def set_stubs(present):
    for path in STUBS:
        if present:
            with open(path, "w") as f:
                f.write("#!/bin/sh\n")
            os.chmod(path, 0o755)
        elif os.path.exists(path):
            os.unlink(path)


with XServer() as x:
    # The commands' menus as built (the actions are hidden afterwards).
    app = x.start([f"{BIN}/mkvntque", "-NS", "-debug"])
    win = x.wait_window(name=MAIN, app=app)
    x.key(win, "ctrl+c")
    app.wait()
    want = {("item", "Clear", 6): S, ("item", "Accept", 41): S, ("item", "SetEntries", 42): S,
            ("item", "Cancel", 45): S, ("item", "Return", 43): S, ("item", "Exit", 1): S,
            ("cascade", "File", 0): S, ("cascade", "Edit", 0): S, ("item", "About", 40): S,
            ("item", "HELP", 57): S, ("cascade", "MBHelp", 0): S}
    c.equal("commands' menus", menu_trace(app.out), want)

    # The full manager's menus by privilege and by program files.
    # (user, stub programs present, {row: state})
    ROWS = [("cascade", "Change", 0), ("cascade", "Reset", 0), ("item", "AddPrinter", 12),
            ("item", "ChangePrinterName", 16), ("item", "RemovePrinter", 14),
            ("item", "PrinterSearch", 53), ("item", "Queue", 48), ("item", "PrinterSetup", 52),
            ("item", "QVaction", 55), ("item", "QVpnp", 56), ("item", "QVlanscout", 67),
            ("item", "Restart", 68), ("cascade", "Manage", 0)]
    cases = [
        ("root", None, False, [S, S, S, S, S, S, S, S, I, I, I, S, S]),
        ("root with programs", None, True, [S, S, S, S, S, S, S, S, S, S, S, S, S]),
        ("user with programs", "65534", True, [I, I, S, I, I, S, I, I, I, I, I, S, S]),
    ]
    for name, user, stubs, states in cases:
        set_stubs(stubs)
        app = x.start([PROBE, "corvane", "-debug"], user=user)
        win = x.wait_window(name="Corvane", app=app)
        if user is not None:
            # Change and Reset greyed; Edit posted with its printer items greyed.
            x.key(win, "F10")
            x.tool("xdotool", "key", "Right", "Down")
            x.wait_for(lambda: x.widget_mapped(win, "*.menuBar.popup_pulldown"))
            x.screenshot(None, "corvane-edit-menu-unprivileged")
            x.tool("xdotool", "key", "Escape", "Escape")
        app.stop()
        trace = menu_trace(app.out)
        c.equal(f"{name}: menus", [trace.get(r) for r in ROWS], states)
        c.equal(f"{name}: all rows", len(trace), 38)
    set_stubs(False)

    # Items chosen by keyboard and mouse; ids no item carries; the arrows.
    app = x.start([PROBE, "mkvntque", "info=one\\n", "dispatch=58", "dispatch=2", "dispatch=99",
                   "dispatch=46", "dispatch=47"])
    win = x.wait_window(name=MAIN, app=app)
    c.equal("unused ids", x.wait_message(win, "PREVIOUS"),
            "one\n\nMenuButton: 58.\nMenuButton: 2.\nMenuButton: 99.\nMenuButton NEXT."
            "\nMenuButton PREVIOUS.")
    x.choose_menu(win, 1)  # Edit > Clear Message Window
    c.equal("Edit > Clear", x.wait_value(lambda: x.message_text(win), ""), "")
    x.choose_menu(win, 2, 0)  # Help > About
    about = x.wait_window(instance="aboutDialog_popup", app=app)
    x.choose_menu(win, 2, 1)  # Help > Help
    help_win = x.wait_window(instance="Corvane_Help", app=app)
    c.check("Help menu: About and the help window", x.is_viewable(about))
    x.key(about, "Return")
    x.click_widget(win, "*.Corvane_Help.pane.form.OK")
    c.check("Help menu: both closed", x.wait_gone(about) and x.wait_gone(help_win))
    message = x.widget(win, "*.ErrorWindow")
    _, _, w, h = x.geometry(message.window)
    x.click(message.window, w // 2, h // 2, button=3)  # the popup menu
    c.check("message window: its popup menu",
            x.wait_for(lambda: x.widget_mapped(win, "*.ErrorWindow.popup_menuPopup")))
    x.screenshot(None, "message-window-popup")
    x.click_widget(win, "*.ErrorWindow.popup_menuPopup")  # its one item
    c.equal("popup > Clear", x.wait_value(lambda: x.message_text(win), ""), "")
    x.choose_menu(win, 0)  # File > Exit: the only usable item without a page
    c.equal("File > Exit", app.wait(), 0)

    # The Accept button takes the forward step (here to a question).
    app = x.start([f"{BIN}/mkvntdev", "-NS"])
    win = x.wait_window(name=MAIN, app=app)
    wait_page(x, win, {"XmText": 1})
    x.click_widget(win, "*.actionBar.Accept")
    q = x.wait_window(instance="Question_popup", app=app)
    x.key(q, "Escape")
    x.wait_gone(q)
    app.stop()

    # Restart asks first; Cancel keeps the program running.
    app = x.start([PROBE, "corvane"])
    win = x.wait_window(name="Corvane", app=app)
    x.choose_menu(win, 0, 1)
    q = x.wait_window(instance="Question_popup", app=app)
    x.screenshot(None, "restart-question")
    x.key(q, "Escape")
    c.check("Restart: Cancel closes the question", x.wait_gone(q))
    c.check("Restart: Cancel keeps the program", app.running())
    app.stop()

c.report()
