#!/usr/bin/env python3
"""The full manager's printer list under Xvfb, in the sandbox: the seconds
from the start of corvane to its drawn list of 1,000 printers (their rows'
windows made) against the bare load of the same printers by loadbench
(list, entries, status reports, no window), as a ratio; then the seconds the
drawn window takes to open Find Printer from its menu. Prints figures;
never fails."""
import json
import os
import subprocess
import sys
import time

SRC = os.environ["CORVANE_SRC"]
BUILD = os.environ["CORVANE_BUILD"]
sys.path.insert(0, os.path.join(SRC, "tests/lib"))
from xharness import XServer  # noqa: E402

STANDIN = os.path.join(SRC, "tests/standins/corvaned.py")
LOADBENCH = os.path.join(BUILD, "bench/printers/loadbench")
N = int(os.environ.get("BENCH_PRINTERS", "1000"))
ENV = dict(os.environ, LANG="C", ASAN_OPTIONS="detect_leaks=0")
ENV.pop("DISPLAY", None)


def standin():
    with open("/tmp/bench_xprinters.json", "w") as f:
        json.dump({"printers": [], "tag_definitions": []}, f)
    p = subprocess.Popen([sys.executable, STANDIN, "--fixture", "/tmp/bench_xprinters.json",
                          "--generate-printers", str(N)], stdout=subprocess.PIPE, text=True)
    p.stdout.readline()
    return p


def windows(x):
    """The number of windows on the X server."""
    return len(x.tool("xwininfo", "-root", "-tree").splitlines())


def main():
    s = standin()
    try:
        bare = subprocess.run([LOADBENCH], capture_output=True, text=True, env=ENV,
                              timeout=1800).stdout.strip()
    finally:
        s.terminate()
        s.wait()
    print("bare load: %s" % bare)
    bare_seconds = None
    for word in bare.split():
        if word.startswith("statuses="):
            bare_seconds = float(word.split("=")[1])

    s = standin()
    try:
        with XServer() as x:
            start = time.monotonic()
            app = x.start(["/usr/corvane/bin/corvane", "-S", "127.0.0.1"])
            win = x.wait_window(name="Corvane", instance="shellWindow", app=app, timeout=120)
            # The rows' windows are made together when the list is first
            # mapped: the X server's window count tells (the program is not
            # asked, so its drawing is not slowed).
            base = windows(x)
            drawn = None
            while time.monotonic() - start < 1800 and app.running():
                if windows(x) > base + 3 * N:
                    drawn = time.monotonic() - start
                    break
                time.sleep(0.2)
            if drawn is None:
                print("list not drawn: %r" % app)
                return
            print("drawn list: printers=%d seconds=%.3f" % (N, drawn))
            if bare_seconds:
                print("ratio drawn/bare load: %.2f" % (drawn / bare_seconds))
            t = time.monotonic()
            x.choose_menu(win, 1, 5)
            x.wait_window(name="Find Printer", app=app, timeout=120)
            print("Find Printer opened after %.3f seconds" % (time.monotonic() - t))
            x.key(win, "ctrl+c")
            app.wait(60)
    finally:
        s.terminate()
        s.wait()


if __name__ == "__main__":
    sys.stdout.reconfigure(line_buffering=True)
    main()
