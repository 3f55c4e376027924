#!/usr/bin/env python3
"""The message window and the other dialogs under Xvfb: information of
several lines in order; the working, "Contacting" and shared error dialogs
with their titles; the font cache, icon windows (a double click on one brings
its window back) and starting programs; the
X and Xt error handlers (reports in the message window only with "-debug",
a toolkit error ends the program through the exit routine)."""

from xshell import MAIN, PROBE, Checker, XServer, check_dialog

c = Checker()

with XServer() as x:
    # Information of several lines, in order, and the working, "Contacting"
    # and shared error dialogs.
    app = x.start([PROBE, "mkvntque", "info=one\\n", "info=two\\nthree\\n", "working"])
    win = x.wait_window(name=MAIN, app=app)
    w = x.wait_window(instance="WorkingD_popup", app=app)
    check_dialog(c, x, "working", w, modal=False)
    x.screenshot(w, "working")
    app.stop()
    app = x.start([PROBE, "mkvntque", "info=one\\n", "info=two\\nthree\\n"])
    win = x.wait_window(name=MAIN, app=app)
    c.equal("information", x.wait_message(win, "three"), "one\ntwo\nthree\n")
    app.stop()
    app = x.start([PROBE, "mkvntque", "contacting"])
    w = x.wait_window(instance="working_popup", app=app)
    check_dialog(c, x, "contacting", w, title="Contacting", modal=False)
    x.screenshot(w, "contacting")
    app.stop()
    app = x.start([PROBE, "mkvntque", "shared=Something failed"])
    w = x.wait_window(instance="errorDialog_popup", app=app)
    check_dialog(c, x, "shared error", w, title="ERROR", modal=False)
    x.key(w, "Return")
    c.check("shared error: OK closes it", x.wait_gone(w))
    app.stop()

    # X and toolkit errors: reported in the message window with "-debug"
    # only; a toolkit error ends the program through the exit routine.
    XERR = "X Window System ERROR: BadWindow (invalid Window parameter)\n"
    XTWARN = "Xt WARNING: probe warning\n"
    for debug in (True, False):
        app = x.start([PROBE, "mkvntque"] + (["-debug"] if debug else []) +
                      ["xtwarning", "xerror", "info=end\\n"])
        win = x.wait_window(name=MAIN, app=app)
        if debug:
            got = x.wait_message(win, XERR)
        else:
            x.wait_message(win, "end")
            # The X server's error came back and was handled by now.
            x.sync(win)
            got = x.message_text(win)
        c.check(f"error handlers, debug {debug}: reports",
                XTWARN in got and XERR in got if debug else
                "ERROR" not in got and "WARNING" not in got, repr(got))
        c.check(f"error handlers, debug {debug}: program goes on", app.running())
        app.stop()
    # The font cache, icon windows and starting programs.
    app = x.start([PROBE, "corvane", "font=fixed", "font=no-such-font", "icon-window",
                   "start=/bin/true", "start=/no/such/program"])
    x.wait_window(name="Corvane", app=app)
    x.wait_for(lambda: "actions done" in app.out)
    c.equal("font cache, icon windows, programs", app.out,
            "font cached\nfont none\nicon window kept\nicon picture window kept\n"
            "start ok\nstart No such file or directory\nactions done\n")
    app.stop()

    # An icon window's double click brings its window back (here unmapped,
    # as a window manager leaves an iconified window); one click does not.
    app = x.start([PROBE, "corvane", "icon-shell"])
    shell = x.wait_window(name="IconShell", app=app)
    icon = x.icon_window(shell)
    x.tool("xdotool", "windowunmap", "--sync", str(shell))
    x.show_icon(icon, "icon-shell", owner=shell)
    x.click(icon, 25, 24)
    x.sync(shell)
    c.check("icon window: one click leaves the window iconified", not x.is_viewable(shell))
    # (past the multi-click time after that click: not a triple click)
    x.click(icon, 25, 24, repeat=2, apart=True)
    c.check("icon window: a double click brings the window back",
            x.wait_for(lambda: x.is_viewable(shell)))
    app.stop()

    app = x.start([PROBE, "mkvntque", "xterror"])
    c.equal("toolkit error: status", app.wait(), 255)
    c.equal("toolkit error: text", app.err, "Xt ERROR: probe error\n")


c.report()
