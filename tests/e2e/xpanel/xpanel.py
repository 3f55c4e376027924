"""Shared pieces of the operator-panel window's end-to-end tests: the
stand-in's fixture of panel printers, the stand-in itself, the test driver
xpanel_probe (built, not installed) with its command FIFO, and the window
grabs compared pixel by pixel."""
import json
import os
import signal
import subprocess
import sys
import time

SRC = os.environ["CORVANE_SRC"]
sys.path.insert(0, os.path.join(SRC, "tests/lib"))
from e2e import BIN, Checker, bound, json_lines, wait_until  # noqa: E402,F401
from xharness import TOOL_LIMIT, XError, XServer  # noqa: E402,F401

PROBE = os.path.join(os.environ["CORVANE_BUILD"], "tests/e2e/xpanel/xpanel_probe")
STANDIN = os.path.join(SRC, "tests/standins/corvaned.py")

# The laser type's oppanel.def: screen attribute values 1 normal, 2 normal
# and blinking, 3 underlined; light values 0 off, 1 on, 2 blinking (Ready
# and Data green, Attention orange).
STEADY = "01" * 32
# Line 1 ("PAPER OUT") blinks, "Tray 2" on line 2 is underlined.
BLINKING = "02" * 9 + "01" * 7 + "01" * 5 + "03" * 6 + "01" * 5


# lz1's address as requests carry it: kind 1, 10.1.0.9, port "1".
LZ1 = "010a01000931"


def panel(text, screen, leds, lock=3):
    return {"format": 0, "rows": 2, "cols": 16, "text": text, "attributes": screen + leds,
            "lock": lock}


FIXTURE = {
    "version": "Corvane Server 4.8.1 (stand-in)\nstand-in build 1",
    "printers": [{
        "address": "1:10.1.0.9:1", "name": "lz1", "desc": "Panel printer",
        "community": "public", "community_write": "private",
        "model": 8, "adapter": 4, "features": 1023, "general": None,
        # Each registration's first report waits for the test (release_report):
        # the window shows "Please Wait..." (or, opened again, what the last
        # registration left) until then.
        "hold_each": ["2/4"],
        "panel": panel("READY           Tray 1 Letter   ", STEADY, "010000"),
        # The blinking report comes twice, so that it stays a while.
        "panels": [panel("PAPER OUT       Load Tray 2     ", BLINKING, "000101")] * 2 +
                  [panel("READY           Tray 1 Letter   ", STEADY, "020000")],
        "statuses": [{"kind": 1, "event": 0, "code": 0}],
    }, {
        # A printer in error (its status severity is not 0).
        "address": "1:10.1.0.11:1", "name": "lzerr", "desc": "Jammed printer",
        "community": "public", "community_write": "private",
        "model": 8, "adapter": 4, "features": 1023, "general": None,
        "panel": panel("PAPER JAM       Open cover      ", STEADY, "000002"),
        "statuses": [{"kind": 5, "event": 0, "code": 43}],
    }, {
        # Its type has no operator panel.
        "address": "1:10.1.0.10:1", "name": "nopanel", "desc": "No panel",
        "community": "public", "community_write": "private",
        "model": 999, "adapter": 4, "features": 1023, "general": None,
        "statuses": [{"kind": 1, "event": 0, "code": 0}],
    }],
    "print_servers": [],
    "tag_definitions": [],
}


def start_standin(fixture=FIXTURE):
    """The stand-in with the panel printers; (process, log path). Its
    reports come when a test lets them: each registration's first report
    of lz1 through release_report, the reports after the first through
    next_report."""
    with open("/tmp/panels.json", "w") as f:
        json.dump(fixture, f)
    log = "/tmp/corvaned.log"
    server = subprocess.Popen([sys.executable, STANDIN, "--fixture", "/tmp/panels.json",
                               "--log", log, "--update-on-signal"],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if not server.stdout.readline().startswith(b"corvaned: ready"):
        raise RuntimeError("stand-in did not start")
    return server, log


def next_report(server, count=1):
    """The stand-in sends every registration its next report, count times."""
    for _ in range(count):
        server.send_signal(signal.SIGUSR1)
        server.stdout.readline()


def release_report(server, log, registrations):
    """Lets the stand-in answer lz1's panel registration number
    registrations (counted from 1) with its first report, once that
    registration has reached it. (A step also moves on every registration
    made before, as next_report does.)"""
    if not wait_until(lambda: len([r for r in requests(log, 2, 4) if r.startswith(LZ1)])
                      >= registrations):
        raise RuntimeError(f"no panel registration {registrations} at the stand-in")
    next_report(server)


def requests(log, command, sub):
    """The data (hex) of every request command/sub the stand-in received."""
    out = []
    for d in json_lines(log):
        if d.get("command") == command and d.get("sub") == sub and not d["flags"] & 0x67:
            out.append(d["data"])
    return out


class Probe:
    """xpanel_probe under the X server, driven through its command FIFO."""

    def __init__(self, x, *flags, env=None):
        self.fifo = "/tmp/xpanel.fifo"
        if not os.path.exists(self.fifo):
            os.mkfifo(self.fifo)
        self.app = x.start([PROBE, *flags, self.fifo], env)
        self.count = 0
        self.wait_line("ready", 60)
        self.pipe = open(self.fifo, "w")

    def wait_line(self, line, timeout=60):
        end = time.monotonic() + bound(timeout)
        while time.monotonic() < end:
            if line in self.app.out.splitlines():
                return
            if not self.app.running():
                break
            time.sleep(0.05)
        raise RuntimeError(f"no {line!r} from the probe: {self.app!r}")

    def __call__(self, command):
        """The answer lines of one command."""
        before = len(self.app.out.splitlines())
        self.pipe.write(command + "\n")
        self.pipe.flush()
        self.count += 1
        self.wait_line(f"ok {self.count}")
        lines = self.app.out.splitlines()[before:]
        return [x for x in lines if not x.startswith("ok ")]

    def answer(self, command):
        """The one line of a command that answers with a "key: value" line."""
        lines = [x for x in self(command) if ": " in x]
        return lines[-1].split(": ", 1)[1] if lines else ""

    def wait_answer(self, command, test, timeout=60):
        """Repeats command until test(answer) holds; the last answer (only a
        hung program meets the bound: it is stretched, see bound())."""
        end = time.monotonic() + bound(timeout)
        while True:
            got = self.answer(command)
            if test(got) or time.monotonic() > end:
                return got
            time.sleep(0.1)


def grab(x, win):
    """(width, height, rgb bytes) of the window."""
    shot = x.rgb(win)
    if shot is None:
        raise XError(f"window {win} is not viewable")
    return shot


def crop(shot, box):
    """The rgb bytes of box (x, y, width, height) of a grab."""
    w, _, pixels = shot
    x0, y0, bw, bh = box
    return b"".join(pixels[((y0 + y) * w + x0) * 3:((y0 + y) * w + x0 + bw) * 3]
                    for y in range(bh))


def diff_box(a, b):
    """The bounding box (x0, y0, x1, y1) of the pixels that differ; None."""
    w, h, pa = a
    _, _, pb = b
    box = None
    for y in range(h):
        row = y * w * 3
        if pa[row:row + w * 3] == pb[row:row + w * 3]:
            continue
        for xx in range(w):
            i = row + xx * 3
            if pa[i:i + 3] != pb[i:i + 3]:
                box = (xx, y, xx, y) if box is None else (
                    min(box[0], xx), min(box[1], y), max(box[2], xx), max(box[3], y))
    return box


def blink_steps(x, win, wanted=2, timeout=60):
    """The boxes that changed between successive grabs of win, once wanted
    changes were seen (or after timeout). The pauses between grabs are
    uneven, so that grabs slowed down by a loaded machine cannot keep step
    with the blink and see the same phase every time."""
    pauses = (0.4, 0.15, 0.65, 0.3, 0.5)
    last = grab(x, win)
    changed = []
    end = time.monotonic() + timeout
    grabs = 0
    while len(changed) < wanted and time.monotonic() < end:
        time.sleep(pauses[grabs % len(pauses)])
        grabs += 1
        shot = grab(x, win)
        box = diff_box(last, shot)
        if box:
            changed.append(box)
        last = shot
    return changed
