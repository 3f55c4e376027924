"""Shared pieces of the X shell's end-to-end tests: the harness, the test
driver xshell_probe (built, not installed), a small main menu database whose
pages lead to a question and to an error, and the texts the tests expect."""
import os
import sys
import time

SRC = os.environ["CORVANE_SRC"]
sys.path.insert(0, os.path.join(SRC, "tests/lib"))
sys.path.insert(0, os.path.join(SRC, "tests/e2e/spine"))
from e2e import BIN, ETC, Checker  # noqa: E402,F401
from xharness import XServer  # noqa: E402,F401
import spine  # noqa: E402

PROBE = os.path.join(os.environ["CORVANE_BUILD"], "tests/e2e/xshell/xshell_probe")
CURSOR = os.path.join(os.environ["CORVANE_BUILD"], "tests/e2e/xshell/xshell_cursor")
RESOURCE_FILE = f"{ETC}/catalogs/C/Corvane"
MAIN = "Vntprt"
COMMAND_CASCADES = ["File", "Edit", "MBHelp"]
MAIN_CASCADES = ["File", "Edit", "View", "Change", "Reset", "Manage", "MBHelp"]
ACTION_BUTTONS = ["SetEntries", "Accept", "Done", "NEXT", "PREV", "Cancel"]
# _MOTIF_WM_HINTS of the modal dialogs: functions move and resize (6);
# decorations border, resize handles and title bar (14).
DIALOG_FUNCTIONS, DIALOG_DECORATIONS = 6, 14


def page_widgets(x, win):
    """{class: count} of the text fields and buttons of the page on view."""
    counts = {}
    for w in x.widgets(win):
        if ".workArea." in w.path and w.cls in ("XmText", "XmPushButton"):
            counts[w.cls] = counts.get(w.cls, 0) + 1
    return counts


def wait_page(x, win, want, timeout=60):
    """Waits until the page on view holds the widgets want ({class: count});
    what it holds."""
    deadline = time.time() + timeout
    got = {}
    while time.time() < deadline:
        got = page_widgets(x, win)
        if got == want:
            break
        time.sleep(0.2)
    return got


def install_dialog_menu():
    """mkvntdev's first page goes on to the print-server type lookup, which
    asks whether to use an unknown print server (a question; its OK leads to
    the page "network_options"); mkvntque's first page goes on to installing
    the queue, which fails without a device (an error and an information)."""
    db = (spine.string_block("device_name", next_name="process_ip()") +
          spine.string_block("network_options") + spine.string_block("adpt_or_pri_tag") +
          spine.string_block("mkvntprtTopNode", next_name="install_queue()") +
          spine.list_block("vntprtTopNode", [("devices", "", "mkvirdev()")]))
    spine.install_main_menu(db)


def cascades(x, win):
    """The names of the menu bar's cascades, in order."""
    return [w.path.rsplit(".", 1)[1] for w in x.widgets(win)
            if w.path.endswith(tuple("menuBar." + c for c in MAIN_CASCADES))]


def menu_trace(out):
    """{(kind, name, id): "sensitive" | "insensitive"} from the "-debug" lines
    "menu item NAME ID: STATE" and "menu cascade NAME 0: STATE"; a later line
    of the same row wins (a menu built later rewrites an earlier one)."""
    rows = {}
    for line in out.splitlines():
        parts = line.split(" ")
        if len(parts) == 5 and parts[0] == "menu" and parts[3].endswith(":"):
            rows[(parts[1], parts[2], int(parts[3][:-1]))] = parts[4]
    return rows


def check_dialog(c, x, name, dialog, title=" ", modal=True):
    """Title and class of a dialog; the modal ones offer the window manager
    only move and resize."""
    c.equal(f"{name}: title", x.wm_name(dialog), title)
    c.equal(f"{name}: class", x.wm_class(dialog)[1], "Corvane")
    if modal:
        hints = x.motif_hints(dialog)
        c.equal(f"{name}: hints", hints and hints[1:3], (DIALOG_FUNCTIONS, DIALOG_DECORATIONS))
