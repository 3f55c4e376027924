"""Shared pieces of the node-page tests: finding a page's text fields,
markers and choice buttons by their place on the screen, typing into a
field, reading it back (as the PRIMARY selection), choosing a row, waiting
for a page, and the files the commands write."""
import os
import re
import subprocess
import sys
import time

SRC = os.environ["CORVANE_SRC"]
sys.path.insert(0, os.path.join(SRC, "tests/lib"))
from e2e import BIN, ETC, Checker, bound, run  # noqa: E402,F401
from xharness import SELECTION_TOOL, TOOL_LIMIT, XServer  # noqa: E402,F401

MAIN = "Vntprt"
SPOOL = "/var/spool/corvane"
DEVICES = f"{SPOOL}/vir_devices"
QUEUES = f"{SPOOL}/vir_queues"
PRINTCAP = "/etc/printcap"
# The command forms run without a display.
LINE_ENV = {"LANG": "C", "LC_MESSAGES": None, "LC_ALL": None, "DISPLAY": None,
            "ASAN_OPTIONS": "detect_leaks=0"}


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read().decode("latin-1")
    except OSError:
        return None


def unstamped(printcap):
    """The printcap text without the date of its queue entries."""
    return re.sub(r"# Added on\t   : .*\n", "# Added on\n", printcap or "")


def start_spooler(c):
    r = run([os.path.join(SRC, "tests/lib/spooler.sh"), "start", "lprng"], timeout=60)
    return c.result("spooler started", r, rc=0)


def window_state(x, window):
    """(viewable, (x, y, width, height)) of a window, from one xwininfo."""
    out = x.tool("xwininfo", "-id", str(window), check=False)
    get = lambda key: int(re.search(key + r":\s+(-?\d+)", out).group(1))  # noqa: E731
    if "Width" not in out:
        return False, None
    return "IsViewable" in out, (get("Absolute upper-left X"), get("Absolute upper-left Y"),
                                 get("Width"), get("Height"))


def page_items(x, win, cls):
    """The shown widgets of class cls on the page, top to bottom, left to
    right, each with its geometry: [(widget, (x, y, w, h))]."""
    found = []
    for w in x.widgets(win):
        if ".workArea." in w.path and w.cls == cls and w.window > 2:
            viewable, place = window_state(x, w.window)
            if viewable:
                found.append((w, place))
    found.sort(key=lambda item: (item[1][1], item[1][0]))
    return found


def fields(x, win):
    return [w for w, _ in page_items(x, win, "XmText")]


def markers(x, win):
    """The markers "X" of the page's fields (labels in the fields' rows)."""
    return [w for w, _ in page_items(x, win, "XmLabel") if w.path.endswith("workArea..")]


def choice_rows(x, win):
    """The rows of a choice page: [(first button of the row)], top down."""
    rows = {}
    for w, (bx, by, _, _) in page_items(x, win, "XmPushButton"):
        rows.setdefault(by, []).append((bx, w))
    return [min(row)[1] for _, row in sorted(rows.items())]


def wait_page(x, win, fields_wanted=None, rows_wanted=None, timeout=60):
    """Waits until the page shows that many text fields (or choice rows);
    their widgets."""
    deadline = time.time() + bound(timeout)
    got = []
    while time.time() < deadline:
        got = fields(x, win) if fields_wanted is not None else choice_rows(x, win)
        if len(got) == (fields_wanted if fields_wanted is not None else rows_wanted):
            return got
        time.sleep(0.2)
    raise AssertionError(f"page never showed {fields_wanted} fields / {rows_wanted} rows: "
                         f"{len(got)}")


def click(x, widget):
    _, _, w, h = x.geometry(widget.window)
    x.click(widget.window, w // 2, h // 2)


def set_field(x, field, text):
    """Clicks into the field, selects all its text and types text over it
    (Motif's pending delete replaces the selection); returns once the
    program has taken the keys."""
    click(x, field)
    x.tool("xdotool", "key", "--clearmodifiers", "ctrl+slash")
    if text:
        x.tool("xdotool", "type", "--delay", "30", text)
    else:
        x.tool("xdotool", "key", "--clearmodifiers", "BackSpace")
    x.sync(field.window)


def leave_field(x, win=None):
    """Moves the keyboard focus on (the field is stored and checked); with
    win (the main window), returns once the program has done so."""
    x.tool("xdotool", "key", "--clearmodifiers", "Tab")
    if win is not None:
        x.sync(win)


def field_text(x, field):
    """The text of a field, read as the PRIMARY selection after Motif's
    select-all; "" for an empty field."""
    click(x, field)
    x.tool("xdotool", "key", "--clearmodifiers", "ctrl+slash")
    x.sync(field.window)  # the program owns the selection now
    p = subprocess.run([SELECTION_TOOL], env=x.env(), capture_output=True, timeout=TOOL_LIMIT)
    x.tool("xdotool", "key", "--clearmodifiers", "ctrl+backslash")
    return p.stdout.decode("latin-1") if p.returncode == 0 else ""


def is_red(x, widget):
    """Whether the widget shows anything in the error colour (red)."""
    return "#FF0000" in (x.grab(widget.window, "txt") or b"").decode().upper()


def red_rows(x, widget):
    """The first and last screen rows on which the widget shows the error
    colour (red), or None."""
    out = (x.grab(widget.window, "txt") or b"").decode()
    rows = [int(m.group(1)) for m in re.finditer(r"^\d+,(\d+):.*#FF0000", out, re.M | re.I)]
    if not rows:
        return None
    _, (_, top, _, _) = window_state(x, widget.window)
    return top + min(rows), top + max(rows)


def focus_ring(x, widget):
    """Whether the widget draws the keyboard-focus highlight: a black line
    across most of its window."""
    # As a binary pixmap: a text dump takes the grab many times as long on
    # a busy machine.
    shot = x.rgb(widget.window)
    if shot is None:
        return False
    width, height, body = shot
    lines = (body[at:at + 3 * width] for at in range(0, len(body), 3 * width))
    return any(sum(line[i:i + 3] == b"\0\0\0" for i in range(0, len(line), 3)) >= 0.6 * width
               for line in lines)


def row_values(x, win):
    """The value widgets of a field form's rows (option menus, text fields,
    "..." buttons), top down."""
    found = [item for cls in ("XmRowColumn", "XmText", "XmPushButton")
             for item in page_items(x, win, cls)
             if cls != "XmRowColumn" or item[0].path.endswith("workArea.optionMenu")]
    return [w for w, _ in sorted(found, key=lambda item: item[1][1])]


def work_area(x, win):
    """The X window of the page on view (its work area), or None."""
    for w in x.widgets(win):
        if w.path.endswith(".workArea") and w.window > 2:
            return w.window
    return None


def wait_new_page(x, win, old, timeout=60):
    """Waits until the work area is another than old (a new page)."""
    deadline = time.time() + bound(timeout)
    while time.time() < deadline:
        now = work_area(x, win)
        if now is not None and now != old:
            return now
        time.sleep(0.2)
    raise AssertionError("no new page")


def accept(x, win, leaves=False):
    """Clicks Accept; with leaves, waits for the next page. (Without, the
    caller waits for what Accept leads to: a program busy with what it
    started, a lookup behind "Contacting", answers nothing meanwhile.)"""
    old = work_area(x, win)
    x.click_widget(win, "*.actionBar.Accept")
    if leaves:
        wait_new_page(x, win, old)


def choose(x, win, row, rows_wanted=None, leaves=True):
    """Clicks the first button of choice row `row` (0 the top one); with
    leaves, waits for the next page."""
    old = work_area(x, win)
    rows = wait_page(x, win, rows_wanted=rows_wanted) if rows_wanted else choice_rows(x, win)
    click(x, rows[row])
    if leaves:
        wait_new_page(x, win, old)


def form_rows(app):
    """The rows of the field forms a program started with "-debug" has
    shown, as "LABEL: VALUE" (its "form row" trace lines)."""
    return [line[len("form row "):] for line in app.out.splitlines()
            if line.startswith("form row ")]


def device_lines(name):
    """The device file's lines with the device's own name taken out."""
    text = read(f"{DEVICES}/{name}")
    return None if text is None else text.replace(f"device_name={name}\n", "")


def device_command_form(c, name, *flags):
    r = run([f"{BIN}/mkvntdev", "-NS", "-c", "-d", name] + list(flags), env=LINE_ENV,
            timeout=120)
    c.result(f"mkvntdev -c {name}", r, rc=0)
    return device_lines(name)


def device_form(x, name):
    """mkvntdev started, its device-name page answered with name: (program,
    main window) on the transports' page."""
    app = x.start([f"{BIN}/mkvntdev", "-NS"])
    win = x.wait_window(name=MAIN, app=app)
    field, = wait_page(x, win, fields_wanted=1)
    set_field(x, field, name)
    x.tool("xdotool", "key", "Return")  # Return stores and checks the field
    accept(x, win, leaves=True)
    wait_page(x, win, rows_wanted=4)
    return app, win


def option_menus(x, win):
    return [w for w in x.widgets(win) if w.path.endswith("workArea.optionMenu")
            and w.cls == "XmRowColumn"]
