#!/usr/bin/env python3
"""The printer rows' popup menus of the full manager as users choose from
them: posted with the right button over a row (its text, its panel
button or its port picture), an item is chosen with the keys after a click or by dragging to
it and releasing; whichever printer was current before,
the item acts on the printer of the row it was posted from. Graphics >
Printer Operator Panel opens that printer's panel window, which shows the
panel's reports; choosing it again raises the window and leaves it
registered, and closing the window unregisters the panel once."""
import os
import sys

sys.path.insert(0, os.path.join(os.environ["CORVANE_SRC"], "tests/e2e/xpanel"))
from xprinters import (Checker, XError, XServer, fixture, panel_buttons,  # noqa: E402
                       picture_forms, row_texts, rows_traced, start_corvane, start_server,
                       wait_for)
from xpanel import STEADY, panel  # noqa: E402

READY = "READY           Tray 1 Letter   "
HOSTS = {0: bytes([10, 2, 0, 1]), 1: bytes([10, 2, 0, 2]), 2: bytes([10, 2, 0, 3])}
# The popup's cascades from the top, and the place of an item in its submenu.
EDIT, GRAPHICS = 0, 3
REFRESH, OPERATOR_PANEL = 0, 1

c = Checker()
fix = fixture()
fix["printers"][0]["panel"] = panel(READY, STEADY, "010000")
server = start_server(fix, "--update-interval", "1")


def refreshes(row):
    """Refresh requests the stand-in took for the printer of that row."""
    return [d for cmd, sub, d in server.requests() if (cmd, sub) == (1, 10) and HOSTS[row] in d]


def registrations():
    pairs = server.pairs()
    return pairs.count((2, 4)), pairs.count((2, 5))


def screens(app):
    prefix = "panel screen 0 of 1: "
    return [line[len(prefix):] for line in app.out.splitlines() if line.startswith(prefix)]


def posted(x, win):
    """The posted row popup: {"pane": window, item name: its submenu's
    window}, or None. The rows' popups share their widget names; the
    editres tree lists each popup's submenus right after its pane."""
    found, current, pulldown = [], None, None
    for w in x.widgets(win):
        if w.cls == "XmRowColumn" and w.path.endswith("workArea.popup_menuPopup.menuPopup"):
            current = {"pane": w.window}
            found.append(current)
        elif w.cls == "XmRowColumn" and w.path.endswith("popup_menuPopup.popup_pulldown.pulldown"):
            pulldown = w.window
        elif current and pulldown and ".popup_pulldown.pulldown." in w.path:
            current[w.path.rsplit(".", 1)[1]] = pulldown
    shown = [p for p in found if x.is_viewable(p["pane"])]
    return shown[0] if shown else None


def submenu_shown(x, win, item):
    menu = posted(x, win)
    return menu is not None and x.is_viewable(menu[item])


class Layout:
    """Where the pane's cascades and a submenu's items lie on the screen,
    learnt from the place of the Edit submenu, which opens beside its
    cascade; every item of these menus is one height."""

    def __init__(self, x, menu):
        px, py, self.width, _ = x.geometry(menu["pane"])
        sx, sy, _, sh = x.geometry(menu["ViewRefresh"])
        self.step = (sh - 4) // 4  # four items inside the shadows
        self.first = sy - py

    def cascade(self, x, menu, index):
        px, py, _, _ = x.geometry(menu["pane"])
        return (px + self.width // 2, py + self.first + index * self.step + self.step // 2 - 2)

    def item(self, x, menu, name, index):
        """The middle of an item, in its submenu's window."""
        _, _, sw, _ = x.geometry(menu[name])
        return (sw // 2, 2 + index * self.step + self.step // 2)


def post_target(x, win, row, where):
    """The window and the point in it where the right button goes: the
    text's left end, the panel button's middle, or the port picture, a
    window-less label at the right end of the row's picture form."""
    widgets = {"text": row_texts, "panel": panel_buttons, "port": picture_forms}[where](x, win)
    w = widgets[row].window
    _, _, width, height = x.geometry(w)
    return w, {"text": (5, height // 2), "panel": (width // 2, height // 2),
               "port": (width - 3, height // 2)}[where]


def choose_by_keys(x, win, layout, row, where, cascade, name, index):
    w, (px, py) = post_target(x, win, row, where)
    if not x.post_menu(w, px, py, lambda: posted(x, win)):
        return None
    # Edit has the focus first; Down walks the cascades, Right opens one.
    x.menu_keys(win, *["Down"] * cascade + ["Right"])
    if not wait_for(lambda: submenu_shown(x, win, name), 60):
        return None
    if layout is None:
        layout = Layout(x, posted(x, win))
    x.menu_keys(win, *["Down"] * index + ["Return"])
    return layout


def choose_by_drag(x, win, layout, row, where, cascade, name, index):
    w, (px, py) = post_target(x, win, row, where)
    x.press(w, px, py, button=3)
    menu = wait_for(lambda: posted(x, win), 60)
    reached = menu is not None
    if reached:
        x.move_pointer(*layout.cascade(x, menu, cascade), win)
        reached = wait_for(lambda: submenu_shown(x, win, name), 60)
    if reached:
        # Released once the program has armed the item under the pointer.
        x.release(menu[name], *layout.item(x, menu, name, index), button=3)
    else:
        x.buttons(3, "up")
    return layout if reached else None


# Edit > Refresh Printer, each way of choosing, from either widget of a row.
# The keys come first: the Edit submenu they open shows where the items lie.
# The press that builds a row's popup is handled apart from the later ones:
# both ways are tried on a row's first press and on a later one.
REFRESH_CASES = [
    ("keys from gamma's text", choose_by_keys, 2, "text"),
    ("drag from beta's panel button", choose_by_drag, 1, "panel"),
    ("drag from alpha's text", choose_by_drag, 0, "text"),
    ("keys from beta's text", choose_by_keys, 1, "text"),
    ("drag from gamma's panel button", choose_by_drag, 2, "panel"),
    ("keys from alpha's text again", choose_by_keys, 0, "text"),
    ("drag from alpha's port picture", choose_by_drag, 0, "port"),
    ("keys from beta's port picture", choose_by_keys, 1, "port"),
    ("drag from gamma's port picture", choose_by_drag, 2, "port"),
]

with XServer() as x:
    app, win = start_corvane(x)
    c.check("rows", wait_for(lambda: len(rows_traced(app)) >= 3), rows_traced(app))
    layout = None
    for name, choose, row, where in REFRESH_CASES:
        with c.case(name):
            if layout is None and choose is not choose_by_keys:
                c.check(f"{name}: the items' places known", False)
                continue
            # Another printer is current before the popup is posted.
            other = row_texts(x, win)[(row + 1) % 3].window
            x.click(other, 5, 5)
            before = len(refreshes(row))
            got = choose(x, win, layout, row, where, EDIT, "ViewRefresh", REFRESH)
            layout = layout or got
            if not c.check(f"{name}: the menu posts and the item is reached", got):
                x.screenshot(None, "popup-" + name.replace(" ", "-").replace("'", ""))
                x.tool("xdotool", "key", "Escape", "Escape")
                continue
            if not c.check(f"{name}: that row's printer refreshed",
                           wait_for(lambda: len(refreshes(row)) == before + 1, 60),
                           len(refreshes(row))):
                x.screenshot(None, "popup-" + name.replace(" ", "-").replace("'", ""))
            if not c.check(f"{name}: the menu goes",
                           wait_for(lambda: posted(x, win) is None, 60)):
                # Unposted by the keys, so the next case starts as a user's would.
                x.tool("xdotool", "key", "Escape", "Escape")
    c.equal("no other printer refreshed", [len(refreshes(r)) for r in range(3)], [3, 3, 3])

    # Graphics > Printer Operator Panel on alpha, by the keys: alpha-1 opens
    # and shows the panel's reports.
    opened = layout and choose_by_keys(x, win, layout, 0, "text", GRAPHICS,
                                       "ViewPrinterOppanel", OPERATOR_PANEL)
    pw = None
    if c.check("panel item: reached", opened):
        try:
            pw = x.wait_window(name="^alpha-1$", app=app, timeout=60)
        except XError:
            x.screenshot(None, "popup-panel-item")
        c.check("panel item: the window opens", pw)
    if pw:
        # Without a window manager it opens over the rows: moved off them.
        x.tool("xdotool", "windowmove", "--sync", str(pw), "800", "600")
        c.check("panel item: the reports shown",
                wait_for(lambda: READY in screens(app), 60), screens(app))
        c.check("panel item: registered once", wait_for(lambda: registrations() == (1, 0), 60),
                registrations())

        # Chosen again (by dragging): the window is raised and stays open.
        # Beta refreshed afterwards marks when the choice has been handled.
        c.check("panel item again: reached",
                choose_by_drag(x, win, layout, 0, "text", GRAPHICS, "ViewPrinterOppanel",
                               OPERATOR_PANEL))
        before = len(refreshes(1))
        choose_by_keys(x, win, layout, 1, "text", EDIT, "ViewRefresh", REFRESH)
        c.check("panel item again: beta refreshed after it",
                wait_for(lambda: len(refreshes(1)) > before, 60))
        c.check("panel item again: the window stays", x.is_viewable(pw))
        c.equal("panel item again: one window", len(x.windows(name="^alpha-1$")), 1)
        c.equal("panel item again: still registered", registrations(), (1, 0))

        # Closed by the window manager: unregistered once.
        c.check("close: asked", x.wm_close(pw))
        c.check("close: the window goes", x.wait_gone(pw))
        c.check("close: unregistered", wait_for(lambda: registrations() == (1, 1), 60),
                registrations())
        # Beta refreshed once more: no second unregistration came before it.
        before = len(refreshes(1))
        choose_by_keys(x, win, layout, 1, "text", EDIT, "ViewRefresh", REFRESH)
        c.check("close: beta refreshed after it", wait_for(lambda: len(refreshes(1)) > before, 60))
        c.equal("close: unregistered once", registrations(), (1, 1))
    x.key(win, "ctrl+c")
    c.equal("Ctrl+C", app.wait(), 0)

server.stop()
c.report()
