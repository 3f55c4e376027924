"""Shared pieces of the end-to-end tests of the full manager's printer list
under Xvfb: a fixture of three printers on named hosts, the stand-in server,
starting corvane with "-debug" (its traces name every row made, the rows
in sight and every text of the status line), and finding the rows'
widgets."""
import os
import re
import sys

SRC = os.environ["CORVANE_SRC"]
sys.path.insert(0, os.path.join(SRC, "tests/lib"))
sys.path.insert(0, os.path.join(SRC, "tests/e2e/printers"))
sys.path.insert(0, os.path.join(SRC, "tests/e2e/spine"))
from e2e import BIN, Checker, bound, wait_until  # noqa: E402,F401
from xharness import XServer, XError  # noqa: E402,F401
import printers  # noqa: E402
import spine  # noqa: E402

# Feature bits: status and panel registration, reset printer and print
# server, lock panel, buttons and extended information.
FULL = 0x80 | 0x40 | 0x20 | 0x08 | 0x04 | 0x100 | 0x02 | 0x200
READY, FEED_FAILURE, SHORT_PAPER = 0, 16, 15


def fixture(statuses_a=None):
    """alpha (laser, ready, then a feed failure), beta (dot matrix, ready,
    status only), gamma (plotter, short paper)."""
    a = printers.printer("1:10.2.0.1:1", "alpha", 4, features=FULL, model=8,
                         statuses=statuses_a or [{"kind": 1, "code": READY},
                                                 {"kind": 1, "code": FEED_FAILURE}])
    b = printers.printer("1:10.2.0.2:1", "beta", 1, features=0x80 | 0x40, model=3,
                         statuses=[{"kind": 1, "code": READY}])
    c = printers.printer("1:10.2.0.3:1", "gamma", 4, features=FULL, model=5,
                         statuses=[{"kind": 1, "code": SHORT_PAPER}])
    return {"printers": [a, b, c], "print_servers": [], "tag_definitions": []}


def start_server(fix, *knobs):
    printers.name_hosts()
    return printers.Standin(fix, *knobs)


def start_corvane(x, *args, user=None, env=None):
    spine.install_main_menu()
    app = x.start([f"{BIN}/corvane", "-S", "127.0.0.1", "-debug"] + list(args), user=user,
                  env=env)
    # The main window by its instance: the splash shown while the program
    # connects carries the same title.
    win = x.wait_window(name="Corvane", instance="shellWindow", app=app, timeout=30)
    return app, win


ROW = re.compile(r"^printer row (made|updated) (\d+): (error|normal)\|(.*)$")


def rows_traced(app):
    """[(what, number, error|normal, line)] from the program's whole trace
    lines (split at line feeds only: a UTF-8 name's bytes read as Latin-1
    may hold what splitlines() takes for a line end, such as 0x85). The
    lines read before are not read again: a long list traces megabytes."""
    done, rows = getattr(app, "rows_read", (0, []))
    out = app.out
    end = out.rfind("\n") + 1
    if end > done:
        rows = rows + [m.groups() for m in map(ROW.match, out[done:end].split("\n")) if m]
        app.rows_read = (end, rows)
    return list(rows)


SHOWN_AT = re.compile(r"^printer row shown (\d+) at (\d+)$", re.M)


def rows_from_top(app, count):
    """[(printer number, its row's last traced line)] of the list's first
    count rows from the top, as the program last bound each row of its view
    to a printer (a printer that arrives after the list was first built
    takes its row where it comes, not in the order of the labels); None
    while a row has no printer or a printer no line yet."""
    slots = {}
    for number, slot in SHOWN_AT.findall(app.out):
        slots[int(slot)] = number
    lines = {number: line for _, number, _, line in rows_traced(app)}
    order = [slots.get(slot) for slot in range(count)]
    if any(number not in lines for number in order):
        return None
    return [(number, lines[number]) for number in order]


STATUS_LINE = re.compile(r"^status line (\w+): (.*)$", re.M)


def status_line(app):
    """{label: its last text} of the status line."""
    return dict(STATUS_LINE.findall(app.out))


def wait_for(predicate, timeout=60):
    return wait_until(predicate, timeout, 0.2)


def steady(capture, timeout=60):
    """What capture() gives once two grabs in a row agree (the window is
    drawn and nothing changes it), or None."""
    return wait_for(lambda: (lambda a, b: a if a == b and a else None)(capture(), capture()),
                    timeout)


def window_title(x, window, locale="C.UTF-8", codec="utf-8"):
    """WM_NAME as a program of the locale reads it (STRING or
    COMPOUND_TEXT), decoded with the locale's codec."""
    import subprocess
    out = subprocess.run(["xprop", "-id", str(window), "WM_NAME"],
                         env=x.env({"LANG": "C", "LC_CTYPE": locale}),
                         capture_output=True, timeout=bound(60)).stdout.decode(codec)
    value = out.partition("=")[2].strip()
    return value[1:-1] if value.startswith('"') else value


def on_screen(x, found):
    """The widgets whose windows are viewable, from the top of the screen
    (a row of the list not in use keeps its unmapped window)."""
    placed = [(x.viewable_geometry(w.window) if w.window > 2 else None, w) for w in found]
    return [w for _, w in sorted((p for p in placed if p[0]), key=lambda p: p[0][1])]


def click_anew(x, window, px, py, **how):
    """x.click with the pointer first moved away: xdotool's wait for the
    pointer to arrive takes long when it stands there already (a row
    clicked again, or a row now where the one clicked before was)."""
    x.tool("xdotool", "mousemove", "0", "0")
    x.click(window, px, py, **how)


def row_texts(x, win):
    """The rows' text buttons (push buttons directly in a row form) on the
    screen, from the top."""
    return on_screen(x, [w for w in x.widgets(win) if w.cls == "XmPushButton"
                         and w.path.endswith("ClipWindow.workArea.workArea.workArea")])


def panel_buttons(x, win):
    return on_screen(x, [w for w in x.widgets(win) if w.cls == "XmPushButton"
                         and w.path.endswith("workArea.workArea.workArea.workArea")])


def picture_forms(x, win):
    """The rows' picture forms (forms directly in a row form) on the
    screen, from the top."""
    return on_screen(x, [w for w in x.widgets(win) if w.cls == "XmForm"
                         and w.path.endswith("ClipWindow.workArea.workArea.workArea")])


def in_sight(app):
    """(first, last, of) of the list's rows wholly in sight, counted from 1,
    as last traced; None before the list is drawn."""
    found = re.findall(r"^printer rows in sight (\d+) to (\d+) of (\d+)$", app.out, re.M)
    return tuple(int(n) for n in found[-1]) if found else None


def list_clip(x, win, widgets=None):
    """The X window of the printer list's clip window (ask while the widget
    tree is small: the editres tree of thousands of rows is slow); widgets:
    the program's widgets when they were read already."""
    clips = [w for w in widgets or x.widgets(win) if w.cls == "XmClipWindow"
             and w.path.endswith("formPane.ScrolledWindow.ClipWindow")]
    return clips[0].window if clips else None


def children(x, window):
    """The child windows of an X window, in stacking order."""
    out = x.tool("xwininfo", "-children", "-id", str(window), check=False)
    return [int(m, 16) for m in re.findall(r"^\s+(0x[0-9a-f]+)", out, re.M)]


def rows_drawn(x, clip):
    """The number of row windows of the printer list once it is on the
    screen (its row container mapped), else 0: the rows that fill the view,
    however long the list."""
    container = children(x, clip)
    if not container or not x.is_viewable(container[0]):
        return 0
    return len(children(x, container[0]))


def popup_shown(x, win):
    """Whether a row's popup menu is posted."""
    return any(w.cls == "XmRowColumn" and w.path.endswith("workArea.popup_menuPopup.menuPopup")
               and w.window > 2 and x.is_viewable(w.window) for w in x.widgets(win))


def post_popup(x, win, row):
    """Posts the popup menu of the row by a right click; whether it shows."""
    return x.post_menu(row_texts(x, win)[row].window, 5, 5, lambda: popup_shown(x, win))


def list_drawn(x, clip):
    """Whether the printer list is on the screen: its row container is
    mapped once every printer has loaded and has its place in the list."""
    container = children(x, clip)
    return bool(container) and x.is_viewable(container[0])


def menu_shell(x, win, widgets=None):
    """The X window of the menu shell that the menu bar's pulldowns share."""
    shells = [w for w in widgets or x.widgets(win) if w.cls == "XmMenuShell"
              and w.path.endswith("menuBar.popup_pulldown")]
    return shells[0].window if shells else None


def to_end_by_bar(x, win):
    """Ctrl and a click in the list's scroll bar's trough below the slider:
    the slider goes to the end."""
    bar = x.widget(win, "*.formPane.rowScrollBar")
    _, _, width, height = x.geometry(bar.window)
    x.tool("xdotool", "keydown", "ctrl")
    click_anew(x, bar.window, width // 2, height - width - 4)
    x.tool("xdotool", "keyup", "ctrl")


def window_pixels(x, window, width=None):
    """{(column, row): "#RRGGBB"} of an X window as the screen shows it
    (its first width columns), or {} when the window went meanwhile."""
    return _pixels(x.rgb(window, (0, 0, width, 100000) if width else None))


def windows_pixels(x, windows, width=None):
    """[window_pixels(x, window, width) for window in windows], from one
    grab of the part of the screen they cover (a grab starts a program that
    encodes what it took: one for each window costs many on a busy
    machine); [] when one is no longer viewable."""
    places = [x.viewable_geometry(window) for window in windows]
    if not places or None in places:
        return []
    places = [(left, top, min(w, width) if width else w, h) for left, top, w, h in places]
    left, top = min(p[0] for p in places), min(p[1] for p in places)
    right = max(p[0] + p[2] for p in places)
    bottom = max(p[1] + p[3] for p in places)
    screen = _pixels(x.rgb(None, (left, top, right - left, bottom - top)))
    return [{(column, row): screen[wx - left + column, wy - top + row]
             for row in range(h) for column in range(w) if (wx - left + column, wy - top + row)
             in screen} for wx, wy, w, h in places]


def _pixels(shot):
    """{(column, row): "#RRGGBB"} of a grab (x.rgb), {} without one."""
    if shot is None:
        return {}
    columns, rows, body = shot
    body = body.hex().upper()
    colour = ["#" + body[i:i + 6] for i in range(0, len(body), 6)]
    return dict(zip(((column, row) for row in range(rows) for column in range(columns)), colour))


def ink_lines(pixels):
    """The lines of text in a window's pixels: [(top, bottom, left, right)]
    of each band of rows holding pixels other than its most common colour."""
    colours = {}
    for colour in pixels.values():
        colours[colour] = colours.get(colour, 0) + 1
    if not colours:
        return []
    background = max(colours, key=colours.get)
    rows = {}
    for (column, row), colour in pixels.items():
        if colour != background:
            left, right = rows.get(row, (column, column))
            rows[row] = (min(left, column), max(right, column))
    lines = []
    for row in sorted(rows):
        left, right = rows[row]
        if lines and lines[-1][1] == row - 1:
            top, _, l0, r0 = lines[-1]
            lines[-1] = (top, row, min(l0, left), max(r0, right))
        else:
            lines.append((row, row, left, right))
    return lines


def from_top(pixels):
    """The pixels moved up to start at row 0."""
    top = min((py for _, py in pixels), default=0)
    return {(px, py - top): v for (px, py), v in pixels.items()}


def list_items(pixels, frame=4):
    """A list's items, from the top: the pixels of each line of text inside
    the list's frame (a selected item's band is one; an underline a row
    below its text goes with it)."""
    width = 1 + max((px for px, _ in pixels), default=0)
    height = 1 + max((py for _, py in pixels), default=0)
    inside = {(px, py): v for (px, py), v in pixels.items()
              if frame <= px < width - frame and frame <= py < height - frame}
    bands = []
    for top, bottom, _, _ in ink_lines(inside):
        if bands and top - bands[-1][1] <= 2:
            bands[-1] = (bands[-1][0], bottom)
        else:
            bands.append((top, bottom))
    return [{(px, py): v for (px, py), v in inside.items() if top <= py <= bottom}
            for top, bottom in bands]
