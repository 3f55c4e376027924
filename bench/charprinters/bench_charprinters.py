#!/usr/bin/env python3
"""The full manager's printer list on a character terminal, in the sandbox:
the seconds from the start of `corvane -C` (in tmux, 80 x 24) to its first
list page (the printers' lines and the prompt on the screen, no key
pressed) against the seconds `lsvntprt -s` takes to list the same printers
with their status, as a ratio, at each size of BENCH_PRINTERS (comma-
separated, default 1000,10000,40000: 40,000 is past the 32,768 printers
whose status the manager watches); beside it the seconds to the settled
first page (no printer on it still awaiting its first report) and how many
of its lines are marked in error or say "Down" (the generated printers are
all ready). The stand-in's generated printers put every
13th on a print server that needs new firmware: both programs meet one
warning per 13 printers. Each size runs BENCH_REPEAT rounds (default 3) of
the two in turn; the figures are the medians. Prints figures; never
fails."""
import json
import os
import statistics
import subprocess
import sys
import time

SRC = os.environ["CORVANE_SRC"]
sys.path.insert(0, os.path.join(SRC, "tests/lib"))
from tmuxdrive import Terminal  # noqa: E402

STANDIN = os.path.join(SRC, "tests/standins/corvaned.py")
SIZES = [int(n) for n in os.environ.get("BENCH_PRINTERS", "1000,10000,40000").split(",")]
REPEAT = int(os.environ.get("BENCH_REPEAT", "3"))
BIN = "/usr/corvane/bin"
ENV = {"LANG": "C", "LC_ALL": None, "LC_MESSAGES": None, "DISPLAY": None,
       "ASAN_OPTIONS": "detect_leaks=0"}
LIMIT = 1800


class Standin:
    """The server stand-in with n generated printers."""

    def __init__(self, n):
        with open("/tmp/bench_charprinters.json", "w") as f:
            json.dump({"printers": [], "tag_definitions": []}, f)
        self.p = subprocess.Popen([sys.executable, STANDIN, "--fixture",
                                   "/tmp/bench_charprinters.json", "--generate-printers",
                                   str(n)], stdout=subprocess.PIPE, text=True)
        self.p.stdout.readline()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.p.terminate()
        self.p.wait()


def lister(n):
    """The seconds lsvntprt -s takes, and the warnings it printed."""
    env = dict(os.environ)
    for k, v in ENV.items():
        if v is None:
            env.pop(k, None)
        else:
            env[k] = v
    with Standin(n):
        start = time.monotonic()
        r = subprocess.run([f"{BIN}/lsvntprt", "-s", "-S", "127.0.0.1"], capture_output=True,
                           text=True, env=env, timeout=LIMIT)
        took = time.monotonic() - start
    if r.returncode != 0:
        print("printers=%d: lsvntprt -s ended with %d" % (n, r.returncode))
        return None, 0
    return took, r.stderr.count("firmware needs updating")


def printer_lines(screen):
    return [line for line in screen.split("\n") if " generated " in line]


def first_page(term, n, round_):
    """The seconds from the start of corvane -C to its first list page, the
    pages that waited for a key before it, the seconds to the settled first
    page and its lines in error or "Down"."""
    with Standin(n):
        start = time.monotonic()
        s = term.start("r%d-%d" % (n, round_), f"{BIN}/corvane -S 127.0.0.1 -C", width=80,
                       height=24, env=ENV)
        took = None
        while time.monotonic() - start < LIMIT:
            screen = s.screen()
            if "Press Return" in screen:
                break
            if "Choice:" in screen and "gen" in screen:
                took = time.monotonic() - start
                break
            time.sleep(0.01)
        waiting = "Press Return" in s.screen()
        settled, wrong = None, None
        while took is not None and not waiting and time.monotonic() - start < LIMIT:
            lines = printer_lines(s.screen())
            if lines and all("Retrieving" not in line for line in lines):
                settled = time.monotonic() - start
                wrong = sum(1 for line in lines if line.startswith("E") or "Down" in line)
                break
            time.sleep(0.05)
        s.keys("C-c")
        s.status(seconds=60)
        return took, waiting, settled, wrong


def main():
    term = Terminal("bench-charprinters")
    try:
        for n in SIZES:
            ratios, listed, paged = [], [], []
            for r in range(REPEAT):
                bare, warnings = lister(n)
                page, waiting, settled, wrong = first_page(term, n, r)
                if waiting:
                    print("printers=%d: a page waits for a key before the list" % n)
                if bare is None or page is None:
                    print("printers=%d: lsvntprt -s %s, first list page %s" % (n, bare, page))
                    continue
                listed.append(bare)
                paged.append(page)
                ratios.append(page / bare)
                print("printers=%d lsvntprt -s=%.3f s (%d warnings) first list page=%.3f s"
                      " ratio=%.2f; settled first page %s, its lines in error or Down: %s"
                      % (n, bare, warnings, page, page / bare,
                         "none" if settled is None else "%.3f s" % settled, wrong))
            if ratios:
                print("printers=%d: first list page / lsvntprt -s, median of %d: %.2f"
                      " (%.3f s against %.3f s)"
                      % (n, len(ratios), statistics.median(ratios), statistics.median(paged),
                         statistics.median(listed)))
    finally:
        term.close()


if __name__ == "__main__":
    sys.stdout.reconfigure(line_buffering=True)
    main()
