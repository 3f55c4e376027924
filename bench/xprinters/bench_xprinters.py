#!/usr/bin/env python3
"""The full manager's printer list under Xvfb, in the sandbox:
  - the seconds from the start of corvane to its drawn list (the row
    container mapped: the rows are drawn once every printer has loaded)
    against the bare load of the same printers by loadbench (list, entries,
    status reports, no window), as a ratio, at 1,000, 5,000 and 10,000
    printers (the seconds to the main window shown apart), and the
    manager's memory (resident set) with its list drawn (BENCH_PRINTERS: the
    sizes, comma-separated; BENCH_REPEAT: runs per size, the median counts);
    each round loads the list bare once and draws it with every character
    type of BENCH_LOCALE (comma-separated, "C,C.UTF-8" by default: single
    8-bit fonts, and font sets with the drawing of names in every script),
    whatever locale the caller has (Python started under the C locale would
    hand its coerced LC_CTYPE on), so that each ratio has its bare load
    from the same round; the median of each with [min..max];
  - under a stream of reports (with the last character type; 1,000
    printers each changing status once a second, about 1,000 reports a
    second), the seconds from a click on the menu bar's File to its mapped
    menu, median and worst of 10;
  - the seconds the drawn window takes to open Find Printer from its menu;
  - with the list drawn, at each size (BENCH_RESPONSE_PRINTERS, 1,000,
    5,000 and 10,000 by default), the seconds from a status report to the
    drawn row of the first printer in sight (every printer changing with
    it, median of BENCH_RESPONSE_ROUNDS), from that change of every printer
    at once to every row drawn with it (per printer, as a ratio to the
    first size's: flat when the cost per printer is; with the datagrams
    each side's socket dropped), and from View Printers with every
    printer chosen to every row drawn again, each beside its figure at the
    first size as a ratio;
  - at BENCH_REWATCH_PRINTERS (20,000 and 40,000), the seconds from View
    Printers widening a list narrowed to three a moment before back to
    every printer, to every printer watched again (up to the 32,768
    registrations kept);
  - what the X server spends on the font sets of the resource file's face
    under C.UTF-8: its processor time, and the seconds, of XCreateFontSet of
    the first font set (the fonts the server has at the face's size) and of
    the scaled one (every character set, the Korean and Chinese fonts scaled
    from other sizes), and the requests each sends to the server, each in a
    fresh server, BENCH_FONT_ROUNDS alternating rounds.
Prints figures; never fails."""
import json
import os
import re
import statistics
import subprocess
import sys
import time

SRC = os.environ["CORVANE_SRC"]
BUILD = os.environ["CORVANE_BUILD"]
sys.path.insert(0, os.path.join(SRC, "tests/lib"))
sys.path.insert(0, os.path.join(SRC, "tests/e2e/xprinters"))
from xharness import XServer  # noqa: E402
from xprinters import (click_anew, in_sight, list_clip, list_drawn, menu_shell,  # noqa: E402
                       printers, row_texts, rows_traced)

STANDIN = os.path.join(SRC, "tests/standins/corvaned.py")
LOADBENCH = os.path.join(BUILD, "bench/printers/loadbench")
FONTSET_PROBE = os.path.join(BUILD, "bench/xprinters/fontset_probe")
RESOURCES = "/usr/corvane/etc/catalogs/C/Corvane"
FONT_ROUNDS = int(os.environ.get("BENCH_FONT_ROUNDS", "5"))
SIZES = [int(n) for n in os.environ.get("BENCH_PRINTERS", "1000,5000,10000").split(",")]
REPEAT = int(os.environ.get("BENCH_REPEAT", "3"))
STREAM_PRINTERS = 1000
RESPONSE_SIZES = [int(n) for n in
                  os.environ.get("BENCH_RESPONSE_PRINTERS", "1000,5000,10000").split(",")]
RESPONSE_ROUNDS = int(os.environ.get("BENCH_RESPONSE_ROUNDS", "3"))
REWATCH_SIZES = [int(n) for n in
                 os.environ.get("BENCH_REWATCH_PRINTERS", "20000,40000").split(",") if n]
KEPT_SESSIONS = 32768
LOCALES = [name for name in os.environ.get("BENCH_LOCALE", "C,C.UTF-8").split(",") if name]
ENV = dict(os.environ, LANG="C", LC_CTYPE="C", ASAN_OPTIONS="detect_leaks=0")
ENV.pop("DISPLAY", None)


class Standin:
    """The server stand-in with n generated printers (and knobs), after the
    fixture's printers."""

    def __init__(self, n, *knobs, fixture=()):
        with open("/tmp/bench_xprinters.json", "w") as f:
            json.dump({"printers": list(fixture), "tag_definitions": []}, f)
        self.p = subprocess.Popen([sys.executable, STANDIN, "--fixture",
                                   "/tmp/bench_xprinters.json", "--generate-printers", str(n)]
                                  + list(knobs), stdout=subprocess.PIPE, text=True)
        self.p.stdout.readline()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.p.terminate()
        self.p.wait()


def bare_load(n):
    """The seconds loadbench takes to have every printer's status."""
    with Standin(n):
        out = subprocess.run([LOADBENCH], capture_output=True, text=True, env=ENV,
                             timeout=1800).stdout.strip()
    for word in out.split():
        if word.startswith("statuses="):
            return float(word.split("=")[1])
    print("bare load failed: %r" % out)
    return None


def memory(pid):
    """The resident set and its peak of a process, in MB."""
    fields = {}
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            name, _, value = line.partition(":")
            if name in ("VmRSS", "VmHWM"):
                fields[name] = int(value.split()[0]) / 1024.0
    return fields.get("VmRSS"), fields.get("VmHWM")


class Manager:
    """corvane started against the stand-in: its main window, the widgets
    the figures need (found while the widget tree is small), the seconds
    to its drawn list of n printers (None when it was not drawn) and its
    memory then."""

    def __init__(self, x, n, locale):
        start = time.monotonic()
        self.app = x.start(["/usr/corvane/bin/corvane", "-S", "127.0.0.1"],
                           env={"LC_CTYPE": locale})
        self.win = x.wait_window(name="Corvane", instance="shellWindow", app=self.app,
                                 timeout=120)
        self.window = time.monotonic() - start
        widgets = x.widgets(self.win)
        clip, self.shell = list_clip(x, self.win, widgets), menu_shell(x, self.win, widgets)
        self.bar = [w.window for w in widgets if w.path.endswith("formPane.menuBar")][0]
        self.drawn, self.memory = None, (None, None)
        while time.monotonic() - start < 1800 and self.app.running():
            if list_drawn(x, clip):
                self.drawn = time.monotonic() - start
                self.memory = memory(self.app.proc.pid)
                break


def drawn_list(n, locale, find=False):
    """The seconds to the main window and to the drawn list of n printers
    under the character type, the memory then; Find Printer's opening when
    asked."""
    with Standin(n), XServer() as x:
        m = Manager(x, n, locale)
        if m.drawn is not None and find:
            t = time.monotonic()
            x.choose_menu(m.win, 1, 5)
            x.wait_window(name="Find Printer", app=m.app, timeout=120)
            print("Find Printer opened after %.3f seconds (%d printers, %s)"
                  % (time.monotonic() - t, n, locale))
        m.app.stop()
        return m.window, m.drawn, m.memory


def menu_clicks():
    """Seconds from a click on File to its mapped menu, ten times, while
    every printer changes status once a second."""
    with Standin(STREAM_PRINTERS, "--stream", "--update-interval", "1"), XServer() as x:
        m = Manager(x, STREAM_PRINTERS, LOCALES[-1])
        if m.drawn is None:
            print("menus under a stream: the list was not drawn")
            return []
        ox, oy, _, height = x.geometry(m.bar)
        time.sleep(3)  # the reports run at their full rate
        times = []
        for _ in range(10):
            x.tool("xdotool", "mousemove", "--sync", str(ox + 15), str(oy + height // 2))
            t = time.monotonic()
            x.tool("xdotool", "click", "1")
            while not x.is_viewable(m.shell) and time.monotonic() - t < 60:
                pass
            times.append(time.monotonic() - t)
            x.tool("xdotool", "key", "Escape", "Escape")
            deadline = time.monotonic() + 60
            while x.is_viewable(m.shell) and time.monotonic() < deadline:
                time.sleep(0.02)
            time.sleep(0.5)
        m.app.stop()
        return times


class Traces:
    """The program's standard output as it grows, read from where the last
    read ended (a whole read of a long list's traces takes long)."""

    def __init__(self, app):
        self.fd, self.at, self.text = app._out.fileno(), 0, ""

    def more(self):
        chunk = os.pread(self.fd, 1 << 20, self.at)
        self.at += len(chunk)
        self.text = (self.text + chunk.decode("latin-1"))[-(1 << 16):]
        return chunk.decode("latin-1")

    def quiet(self, seconds=1.0, limit=300):
        """Waits until no trace came for the seconds (the reports' rows all
        drawn)."""
        start = last = time.monotonic()
        while time.monotonic() - start < limit and time.monotonic() - last < seconds:
            if self.more():
                last = time.monotonic()
            time.sleep(0.02)

    def until(self, found, limit=120, start=None):
        """Seconds (from start, now by default) until found(new text)
        holds, None past the limit."""
        start = time.monotonic() if start is None else start
        while time.monotonic() - start < limit:
            if found(self.more()):
                return time.monotonic() - start
            time.sleep(0.005)
        return None


def responses(n):
    """(seconds from a status report to the first row's drawing, median of
    the rounds; seconds from View Printers with every printer chosen to
    every row drawn), n printers, every one changing at each report."""
    first = printers.printer("1:10.2.0.6:1", "aaa", 4, statuses=[
        {"kind": 1, "code": 0}, {"kind": 1, "code": 16}])
    with Standin(n - 1, "--stream", "--update-on-signal", fixture=[first]) as server, \
            XServer() as x:
        app = x.start(["/usr/corvane/bin/corvane", "-S", "127.0.0.1", "-debug:1"])
        win = x.wait_window(name="Corvane", instance="shellWindow", app=app, timeout=120)
        traces = Traces(app)
        made = re.compile(r"^printer row made (\d+): \w+\|aaa ", re.M)
        number, start = None, time.monotonic()
        while number is None and time.monotonic() - start < 1800 and app.running():
            found = made.search(traces.more())
            number = found.group(1) if found else None
            time.sleep(0.05)
        while not in_sight(app) and time.monotonic() - start < 1800 and app.running():
            time.sleep(0.5)
        if number is None or not in_sight(app):
            print("printers=%d: the list was not drawn" % n)
            return None, None
        reports, everyRow = [], []
        for _ in range(RESPONSE_ROUNDS):
            traces.quiet()
            start = time.monotonic()
            server.p.send_signal(10)
            server.p.stdout.readline()  # "corvaned: step N": the reports are out
            row = "printer row updated %s: " % number
            seen = {"first": None, "rows": 0}

            def first_and_all(text):
                if seen["first"] is None and row in text:
                    seen["first"] = time.monotonic() - start
                seen["rows"] += text.count("printer row updated ")
                return seen["first"] is not None and seen["rows"] >= n
            every = traces.until(first_and_all, start=start)
            reports.append(seen["first"])
            everyRow.append(every)
        ALL_CHANGING[n] = (statistics.median(everyRow) if None not in everyRow else None)
        DROPPED[n] = socket_drops()
        click_anew(x, row_texts(x, win)[0].window, 5, 5)
        x.choose_menu(win, 2, 2)
        d = x.wait_window(instance="printerSelection_popup", app=app)
        items = [w for w in x.widgets(d) if w.path.endswith(".ItemsList")][0]
        click_anew(x, items.window, 20, 8)
        traces.quiet()
        counted = [0]

        def every_row(text):
            counted[0] += text.count("printer row updated ")
            return counted[0] >= n

        # From before the keys: the program draws while xdotool still runs.
        start = time.monotonic()
        x.key(d, "ctrl+slash", "Return")
        view = traces.until(every_row, start=start)
        app.stop()
        drawn = [r for r in reports if r is not None]
        return (statistics.median(drawn) if len(drawn) == len(reports) else None), view


# Seconds from a status change of every printer at once to every row drawn
# with it, by size (median of the rounds); the datagrams that the server's
# socket and the manager's dropped for want of room, by size.
ALL_CHANGING = {}
DROPPED = {}


def socket_drops():
    """(the server's socket, the manager's): the datagrams each dropped for
    want of room so far, from the sandbox's /proc/net/udp (local address,
    remote address, ..., drops; the server's port 9199 is 23EF)."""
    server = manager = 0
    with open("/proc/net/udp") as f:
        for line in f.read().splitlines()[1:]:
            fields = line.split()
            if fields[1].endswith(":23EF"):
                server += int(fields[-1])
            elif fields[2].endswith(":23EF"):
                manager += int(fields[-1])
    return server, manager


def response_figures():
    """The response figures at each size, beside the first size's."""
    base = None
    for n in RESPONSE_SIZES:
        report, view = responses(n)
        every = ALL_CHANGING.get(n)
        first_every = ALL_CHANGING.get(RESPONSE_SIZES[0])
        if every is None or not first_every:
            print("printers=%d: every printer changing at once: not every row was drawn" % n)
        else:
            print("printers=%d: every printer changing at once to every row drawn %.3f s"
                  " (%.2fx the %d printers' figure; per printer %.2fx; datagrams dropped"
                  " in the rounds: %d by the server's socket, %d by the manager's)"
                  % ((n, every, every / first_every, RESPONSE_SIZES[0],
                      (every / n) / (first_every / RESPONSE_SIZES[0])) + DROPPED[n]))
        if base is None:
            base = (report, view)

        def shown(value, first):
            if value is None:
                return "none"
            if first:
                return "%.3f s (%.2fx the %d printers' figure)" % (value, value / first,
                                                                   RESPONSE_SIZES[0])
            return "%.3f s" % value
        print("printers=%d: status report to its drawn row %s; View Printers (every printer)"
              " to every row drawn %s" % (n, shown(report, base[0]), shown(view, base[1])))


def view_printers(x, win, app, keys):
    """View Printers from the first row in sight: the dialog's keys, then
    Return; the number of rows traced before the Return."""
    click_anew(x, row_texts(x, win)[0].window, 5, 5)
    x.choose_menu(win, 2, 2)
    d = x.wait_window(instance="printerSelection_popup", app=app)
    items = [w for w in x.widgets(d) if w.path.endswith(".ItemsList")][0]
    click_anew(x, items.window, 20, 8)
    before = len(rows_traced(app))
    x.key(d, *keys, "Return")
    return before


def rewatch(n):
    """Seconds from View Printers widening a list narrowed to three a
    moment before back to every printer, to every row drawn again with as
    many printers watched as before (n, or the registrations kept); None
    past 15 minutes."""
    watched = min(n, KEPT_SESSIONS)
    with Standin(n, "--update-interval", "3600") as _, XServer() as x:
        app = x.start(["/usr/corvane/bin/corvane", "-S", "127.0.0.1", "-debug:1"])
        win = x.wait_window(name="Corvane", instance="shellWindow", app=app, timeout=120)
        start = time.monotonic()
        while time.monotonic() - start < 1800 and app.running():
            last = {number: line for _, number, _, line in rows_traced(app)}
            if in_sight(app) and sum(1 for line in last.values()
                                     if line[53:].strip() == "Ready") >= watched:
                break
            time.sleep(1)
        view_printers(x, win, app, ("shift+Down", "shift+Down"))
        while in_sight(app) is None or in_sight(app)[2] != 3:
            time.sleep(0.1)
        before = view_printers(x, win, app, ("ctrl+slash",))
        start = time.monotonic()
        while time.monotonic() - start < 900 and app.running():
            rows = {}
            for _, number, _, line in rows_traced(app)[before:]:
                rows[number] = line
            if len(rows) == n and sum(1 for line in rows.values()
                                      if line[53:].strip() == "Ready") == watched:
                seconds = time.monotonic() - start
                break
            time.sleep(0.5)
        else:
            seconds = None
        app.stop()
        return seconds


def rewatch_figures():
    for n in REWATCH_SIZES:
        seconds = rewatch(n)
        print("printers=%d: View Printers narrowed to 3 and widened back at once: %s"
              % (n, "every printer watched again after %.1f s" % seconds if seconds is not None
                 else "not every printer watched again within 15 minutes"))


def font_sets():
    """The probe's figures for the face of the resource file's general
    font list."""
    face = None
    with open(RESOURCES) as f:
        for line in f:
            if line.startswith("Corvane*fontList:"):
                face = line.split(":", 1)[1].strip()
    if face is None or not os.path.exists(FONTSET_PROBE):
        print("font sets: no general font list in %s or no %s" % (RESOURCES, FONTSET_PROBE))
        return
    figures = {"first": [], "scaled": []}
    for _ in range(FONT_ROUNDS):
        for level in figures:
            with XServer() as x:
                out = subprocess.run([FONTSET_PROBE, face, level],
                                     env=x.env({"LC_ALL": "C.UTF-8",
                                                "XPID": str(x.xvfb.pid)}),
                                     capture_output=True, text=True, timeout=600).stdout
            values = dict(word.split("=", 1) for word in out.split() if "=" in word)
            if "server" not in values:
                print("font sets: the probe printed %r" % out.strip())
                return
            figures[level].append(values)
    print("font sets of %s under C.UTF-8, %d rounds (median [min..max]):" % (face, FONT_ROUNDS))
    for level, rounds in figures.items():
        server = [float(v["server"]) for v in rounds]
        seconds = [float(v["seconds"]) for v in rounds]
        print("  %s: X server's processor time %s s, XCreateFontSet %s s (%s requests),"
              " character sets without a font %s"
              % (level, spread3(server), spread3(seconds), rounds[0].get("requests", "?"),
                 rounds[0]["missing"]))


def spread3(values):
    return "%.3f [%.3f..%.3f]" % (statistics.median(values), min(values), max(values))


def spread(values):
    return "%.2f [%.2f..%.2f]" % (statistics.median(values), min(values), max(values))


def main():
    print("the manager's character types: %s (BENCH_LOCALE)" % ", ".join(LOCALES))
    response_figures()
    rewatch_figures()
    font_sets()
    for n in SIZES:
        ratios = {locale: [] for locale in LOCALES}
        starts = {locale: [] for locale in LOCALES}
        rss = {locale: [] for locale in LOCALES}
        for round_ in range(REPEAT):
            bare = bare_load(n)
            # Every other round the other way round: neither character type
            # always runs on the machine as the bare load left it.
            order = LOCALES if round_ % 2 == 0 else LOCALES[::-1]
            for locale in order:
                window, drawn, (resident, peak) = drawn_list(
                    n, locale, find=n == SIZES[0] and round_ == 0)
                if resident is not None:
                    rss[locale].append(resident)
                    print("printers=%d %s: manager's memory with the list drawn: RSS=%.1f MB"
                          " (peak %.1f MB)" % (n, locale, resident, peak))
                if bare is None or drawn is None:
                    print("printers=%d %s: bare load %s, drawn list %s" % (n, locale, bare, drawn))
                    continue
                ratios[locale].append(drawn / bare)
                starts[locale].append(window / bare)
                # The start-up before the main window (the toolkit, the
                # splash while connecting) does not grow with the list:
                # shown apart.
                print("printers=%d %s: bare load=%.3f s drawn list=%.3f s ratio=%.2f"
                      " (main window after %.3f s; from it to the drawn list %.2f x the"
                      " bare load)" % (n, locale, bare, drawn, drawn / bare, window,
                                       (drawn - window) / bare))
        for locale in LOCALES:
            if ratios[locale]:
                print("printers=%d %s: drawn list / bare load, median of %d: %s;"
                      " main window / bare load: %s"
                      % (n, locale, len(ratios[locale]), spread(ratios[locale]),
                         spread(starts[locale])))
            if rss[locale]:
                print("printers=%d %s: manager's memory, median of %d: %.1f MB"
                      % (n, locale, len(rss[locale]), statistics.median(rss[locale])))
    times = menu_clicks()
    if times:
        print("menu under %d reports/s (%s): click to mapped menu median=%.3f s worst=%.3f s (%s)"
              % (STREAM_PRINTERS, LOCALES[-1], statistics.median(times), max(times),
                 " ".join("%.3f" % t for t in times)))


if __name__ == "__main__":
    sys.stdout.reconfigure(line_buffering=True)
    main()
