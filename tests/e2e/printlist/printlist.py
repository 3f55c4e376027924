"""Shared pieces of the character printer-list tests: the fixture of the
server stand-in (a printer in error, a selectable printer with a panel, one
without the panel feature), the full manager started in tmux, the screen
with its video attributes, and the requests the stand-in took."""
import os
import sys

sys.path.insert(0, os.path.join(os.environ["CORVANE_SRC"], "tests/e2e/printers"))
sys.path.insert(0, os.path.join(os.environ["CORVANE_SRC"], "tests/lib"))
from printers import BIN, Checker, Standin, name_hosts, printer  # noqa: E402,F401
from tmuxdrive import Terminal  # noqa: E402,F401

# Feature bits: status, panel registration, panel lock, resets.
REG_STATUS, REG_OPPANEL, LOCK_PANEL, RESET_ADAPTER, RESET_PRINTER = 0x80, 0x20, 0x100, 0x8, 0x4
ALL_PANEL = REG_STATUS | REG_OPPANEL | LOCK_PANEL | RESET_ADAPTER | RESET_PRINTER
ENV = {"LANG": "C", "LC_ALL": None, "LC_MESSAGES": None, "ASAN_OPTIONS": "detect_leaks=0",
       "QV_CLIENT_TIME_SCALE": "20"}
W = 79
READY = {"kind": 1, "code": 0}
SHORT_PAPER = {"kind": 1, "code": 15}

# The laser printer's panel (type 8): 32 text bytes, then the attributes of
# the screen's 32 cells and of the lights Ready (on), Data (off) and
# Attention (blinking).
PANEL_TEXT = "READY           TRAY 2 LOW      "
PANEL = {"format": 0, "rows": 2, "cols": 16, "text": PANEL_TEXT,
         "attributes": "01" * 16 + "03" * 3 + "01" * 13 + "01" "00" "02"}


def shown(text):
    """An ASCII text as the terminal writes a name: a backslash "\\\\",
    control characters "\\xNN"."""
    return "".join("\\\\" if ch == "\\" else "\\x%02x" % ord(ch)
                   if ord(ch) < 0x20 or ord(ch) == 0x7F else ch for ch in text)


def line_text(text):
    """The list text of a printer: label, port, model and status, each made
    visible before the columns are laid out; a label longer than its 21
    columns ends in ">"."""
    label, port, model, status = (shown(t) for t in text)
    if len(label) > 21:
        label = label[:20] + ">"
    return "%-21.21s      %c   %-22.22s %s" % (label, port, model, status)


def list_line(marker, number, text):
    body = line_text(text)[:W - 7].ljust(W - 7)
    head = "%c%3d) " % (marker, number) if number else "%c     " % marker
    return head + body


def start(term, name, command=None, env=None, width=80, height=24, user=None):
    e = dict(ENV)
    e.update(env or {})
    cmd = command or f"{BIN}/corvane -S 127.0.0.1 -C"
    if user is not None:
        cmd = f"setpriv --reuid={user} --regid={user} --init-groups -- {cmd}"
    s = term.start(name, cmd, width=width, height=height, env=e)
    s.wait_for("Choice:", seconds=30)
    return s


def attributed(s):
    """The screen with its escape sequences of video attributes."""
    return s.tmux("capture-pane", "-p", "-e", "-t", s.name, check=False).stdout


def requests_since(standin, mark, pairs):
    """The requests of the given (command, sub) pairs taken after the first
    mark requests."""
    return [r for r in standin.requests()[mark:] if (r[0], r[1]) in pairs]


def wait_request(standin, mark, pair, seconds=60.0):
    import time
    end = time.time() + seconds
    while time.time() < end:
        got = requests_since(standin, mark, {pair})
        if got:
            return got
        time.sleep(0.05)
    return []
