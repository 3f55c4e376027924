#!/usr/bin/env python3
"""Start-up of the X front end under Xvfb: the command gate before any
window, the main window of the commands and of the full manager (name,
class, size, icon, menu bar, action bar, message window), the resource file over
the built-in resources over -xrm, the message for a missing resource file,
"-nocache" and the character cell, "-d" with "-display", Ctrl+C."""
import os

from xshell import (ACTION_BUTTONS, BIN, COMMAND_CASCADES, MAIN, MAIN_CASCADES, PROBE,
                    RESOURCE_FILE, Checker, XServer, cascades, spine, wait_page)

c = Checker()
spine.install_main_menu()
GATE = "ERROR:  Flag -c not present. \n"
MISSING = "Can't read the resources file /usr/corvane/etc/catalogs/{0}/Corvane\n"
DEFAULT_FILE = open(RESOURCE_FILE).read()


def write_resources(text):
    with open(RESOURCE_FILE, "w") as f:
        f.write(text)


def work_area_pixel(x, win):
    """The colour inside the empty work area (its clip window)."""
    clip = x.widget(win, "*.ScrolledWindow.ClipWindow")
    return x.pixel(clip.window, 20, 20)


with XServer() as x:
    D = x.display

    # The gate decides before the toolkit starts: no window at all.
    app = x.start([f"{BIN}/mkvntque", "-NS", "-q", "lp1"])
    c.equal("gate status", app.wait(), 1)
    c.equal("gate text", app.err, GATE)
    c.equal("gate: no window", x.windows(name=MAIN), [])

    # (command, arguments, what the first page holds)
    FIELD = {"XmText": 1}
    cases = [
        ("mkvntdev", ["-NS", "-display", D, "-d", "dev1"], FIELD),
        ("mkvntque", ["-NS"], FIELD),
        # Three buttons for each of the three entries left without a server.
        ("vntprt", ["-NS"], {"XmPushButton": 3 * 3}),
        ("mkbootp", ["-NS"], FIELD),
    ]
    for cmd, args, page in cases:
        app = x.start([f"{BIN}/{cmd}"] + args)
        win = x.wait_window(name=MAIN, app=app)
        c.equal(f"{cmd}: class", x.wm_class(win), ("shellWindow", "Corvane"))
        c.equal(f"{cmd}: size", x.geometry(win)[2:], (765, 500))
        c.equal(f"{cmd}: cascades", cascades(x, win), COMMAND_CASCADES)
        icon = x.icon_window(win)
        c.check(f"{cmd}: icon window", icon is not None and x.geometry(icon)[2:] == (48, 48))
        buttons = [b for b in ACTION_BUTTONS if x.widget(win, f"*.actionBar.{b}")]
        c.equal(f"{cmd}: action bar", buttons, ACTION_BUTTONS)
        c.equal(f"{cmd}: first page", wait_page(x, win, page), page)
        c.equal(f"{cmd}: message window", x.message_text(win), "")
        if cmd == "mkvntque":
            # The page shows its Accept action; Done, Apply, Cancel and the
            # arrows are hidden.
            mapped = {b: x.widget_mapped(win, f"*.actionBar.{b}") for b in ACTION_BUTTONS}
            c.equal("mkvntque: shown buttons", [b for b in ACTION_BUTTONS if mapped[b]],
                    ["Accept"])
            x.screenshot(win, "mkvntque-main")
        x.key(win, "ctrl+c")
        c.equal(f"{cmd}: Ctrl+C", app.wait(), 0)

    # The full manager's window (its printer list comes later): the probe
    # builds it as corvane does.
    app = x.start([PROBE, "corvane"])
    win = x.wait_window(name="Corvane", app=app)
    c.equal("corvane: class", x.wm_class(win), ("shellWindow", "Corvane"))
    c.equal("corvane: size", x.geometry(win)[2:], (765, 500))
    c.equal("corvane: cascades", cascades(x, win), MAIN_CASCADES)
    c.equal("corvane: no action buttons",
            [b for b in ACTION_BUTTONS if x.widget(win, f"*.actionBar.{b}")], [])
    x.screenshot(win, "corvane-main")
    icon = x.icon_window(win)
    c.check("corvane: icon window", icon is not None and x.geometry(icon)[2:] == (48, 48))
    if icon is not None:
        x.show_icon(icon, "corvane-icon", owner=win)
    x.key(win, "ctrl+c")
    c.equal("corvane: Ctrl+C", app.wait(), 0)

    # "-nocache": the operator-panel cell of the resource file's 6 x 10 font.
    app = x.start([f"{BIN}/mkvntque", "-NS", "-nocache"])
    win = x.wait_window(name=MAIN, app=app)
    x.key(win, "ctrl+c")
    app.wait()
    c.check("-nocache: cell", "Character height: 10\nCharacter width: 6\n" in app.out,
            repr(app))

    # Resources: the file over the built-in table, the built-in table over
    # -xrm (and so over the user's own resources).
    XRM = ["-xrm", "Corvane*shellWindow.width: 600", "-xrm", "Corvane*background: red"]
    OVERRIDE = "Corvane*shellWindow.width: 700\nCorvane*background: white\n"
    # (case, resource file text or None, extra arguments, LANG, width, colour, stderr)
    cases = [
        ("built-in", DEFAULT_FILE, [], "C", 765, "#c0c0c0", ""),
        ("built-in over -xrm", DEFAULT_FILE, XRM, "C", 765, "#c0c0c0", ""),
        ("file over built-in", DEFAULT_FILE + OVERRIDE, [], "C", 700, "#ffffff", ""),
        ("file over -xrm", DEFAULT_FILE + OVERRIDE, XRM, "C", 700, "#ffffff", ""),
        ("no file", None, [], "C", 765, "#c0c0c0", MISSING.format("C")),
        ("language without file", DEFAULT_FILE, [], "de", 765, "#c0c0c0", MISSING.format("de")),
    ]
    for name, text, extra, lang, width, colour, err in cases:
        if text is None:
            os.unlink(RESOURCE_FILE)
        else:
            write_resources(text)
        app = x.start([f"{BIN}/mkvntque", "-NS"] + extra, env={"LANG": lang})
        win = x.wait_window(name=MAIN, app=app)
        c.equal(f"{name}: width", x.geometry(win)[2], width)
        c.equal(f"{name}: background", work_area_pixel(x, win), colour)
        x.key(win, "ctrl+c")
        app.wait()
        c.check(f"{name}: standard error", (err in app.err) if err else
                "resources file" not in app.err, repr(app))
    write_resources(DEFAULT_FILE)

c.report()
