#!/usr/bin/env python3
"""Printers through the server stand-in on loopback, in the sandbox, at each
size of BENCH_PRINTERS (comma-separated, default 1000,5000,10000):
  - the sequential floor of a list with status: qvbench listfloor, the
    list's own requests to the same stand-in one after another (the list,
    then per printer its entry, a status registration and its undoing);
  - lsvntprt listing every printer with its status (-l and -s), as a ratio
    against that floor, and its cost per printer;
  - the full manager's load (loadbench: list, entries, status reports) and
    its cost per printer;
  - for each run the stand-in's busy share: the CPU time of its process
    over the run's wall time. Where it is near 100% the stand-in, not the
    client, sets the pace, and the figure says so.
Each size runs BENCH_REPEAT rounds (default 3) of the four runs in turn,
so that a machine loaded by others weighs on all of them alike; the
figures are the medians of the rounds (ratios: the median of each round's
ratio). At the end, the cost per printer at each size against the
smallest one. Prints figures; never fails."""
import json
import os
import statistics
import subprocess
import sys
import time

SRC = os.environ.get("CORVANE_SRC", os.path.abspath(os.path.join(os.path.dirname(__file__), "../..")))
BUILD = os.environ.get("CORVANE_BUILD", os.path.join(SRC, "build"))
STANDIN = os.path.join(SRC, "tests/standins/corvaned.py")
QVBENCH = os.path.join(BUILD, "bench/client/qvbench")
LOADBENCH = os.path.join(BUILD, "bench/printers/loadbench")
SIZES = [int(n) for n in os.environ.get("BENCH_PRINTERS", "1000,5000,10000").split(",")]
REPEAT = int(os.environ.get("BENCH_REPEAT", "3"))
STATS = "/tmp/bench_printers.stats"
ENV = dict(os.environ, LANG="C", ASAN_OPTIONS="detect_leaks=0")
ENV.pop("DISPLAY", None)
TICKS = os.sysconf("SC_CLK_TCK")
# A stand-in busier than this share of a run is (near) the limit of the
# measure.
STANDIN_LIMIT = 0.85


def cpu_seconds(pid):
    """User and system CPU seconds of a process so far."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


class Standin:
    """The stand-in with n generated printers; its CPU time is read around
    the measured run, and its counts of datagrams when it ends."""

    def __init__(self, n):
        with open("/tmp/bench_printers.json", "w") as f:
            json.dump({"printers": [], "tag_definitions": []}, f)
        if os.path.exists(STATS):
            os.unlink(STATS)
        self.p = subprocess.Popen([sys.executable, STANDIN, "--fixture", "/tmp/bench_printers.json",
                                   "--generate-printers", str(n), "--stats", STATS],
                                  stdout=subprocess.PIPE, text=True)
        self.p.stdout.readline()

    def run(self, argv):
        """Runs the client; its output, wall seconds and the stand-in's busy
        share of them."""
        cpu = cpu_seconds(self.p.pid)
        start = time.monotonic()
        r = subprocess.run(argv, capture_output=True, text=True, env=ENV, timeout=3600)
        took = time.monotonic() - start
        busy = (cpu_seconds(self.p.pid) - cpu) / took if took > 0 else 0.0
        return r, took, busy

    def stop(self):
        self.p.terminate()
        self.p.wait()
        try:
            with open(STATS) as f:
                return json.load(f)
        except (OSError, ValueError):
            return {}


def figures(line):
    return dict(x.split("=") for x in line.split() if "=" in x)


def busy_text(busy):
    text = "stand-in busy %.0f%%" % (100 * busy)
    return text + " (the stand-in is the limit)" if busy >= STANDIN_LIMIT else text


def datagram_text(stats):
    return "datagrams=%s client_resent=%s server_resent=%s" % (
        stats.get("received", "?"), stats.get("retransmitted", "?"), stats.get("resent", "?"))


def one_run(n, argv):
    """One run against a fresh stand-in: its result, wall seconds, the
    stand-in's busy share and its counts."""
    s = Standin(n)
    try:
        r, took, busy = s.run(argv)
    finally:
        stats = s.stop()
    return r, took, busy, stats


def round_of(n):
    """One round of the four runs: (seconds, busy share, text) by run."""
    out = {}
    r, took, busy, stats = one_run(n, [QVBENCH, "listfloor"])
    # The floor's own clock starts after the list; the list's time is small.
    floor = float(figures(r.stdout).get("seconds", took))
    out["floor"] = (floor, busy, datagram_text(stats))
    for form in ("-l", "-s"):
        r, took, busy, stats = one_run(n, ["/usr/corvane/bin/lsvntprt", "-S", "127.0.0.1", form])
        rows = len([x for x in r.stdout.splitlines()[2:] if x.strip()])
        out[form] = (took, busy, "rows=%d status=%d %s" % (rows, r.returncode, datagram_text(stats)))
    r, took, busy, stats = one_run(n, [LOADBENCH])
    load = figures(r.stdout)
    out["manager"] = (float(load.get("statuses", took)), busy,
                      "list=%s entries=%s missing_entries=%s missing_statuses=%s %s"
                      % (load.get("list", "?"), load.get("entries", "?"),
                         load.get("missing_entries", "?"), load.get("missing_statuses", "?"),
                         datagram_text(stats)))
    return out


NAMES = {"floor": "sequential floor", "-l": "lsvntprt -l", "-s": "lsvntprt -s",
         "manager": "manager's load"}


def measure(n):
    """The figures of one size: median seconds and busy share by run."""
    rounds = [round_of(n) for _ in range(max(REPEAT, 1))]
    out = {}
    for what in ("floor", "-l", "-s", "manager"):
        seconds = statistics.median(r[what][0] for r in rounds)
        busy = statistics.median(r[what][1] for r in rounds)
        out[what] = (seconds, busy)
        line = "%6d printers  %-17s %.3f s, %.3f ms per printer" % (n, NAMES[what] + ":", seconds,
                                                                  1000 * seconds / n)
        if what in ("-l", "-s"):
            ratio = statistics.median(r[what][0] / r["floor"][0] for r in rounds if r["floor"][0])
            line += ", ratio to the floor %.2f" % ratio
        print("%s, %s; last round: %s" % (line, busy_text(busy), rounds[-1][what][2]))
    sys.stdout.flush()
    return out


def main():
    results = {n: measure(n) for n in SIZES}
    base = SIZES[0]
    print("cost per printer against %d printers (1.00: flat):" % base)
    for what in ("floor", "-l", "-s", "manager"):
        b = results[base][what][0] / base
        cells = []
        for n in SIZES:
            seconds, busy = results[n][what]
            cells.append("%d: %.3f ms x%.2f%s" % (n, 1000 * seconds / n, (seconds / n) / b if b else 0,
                                                    " (stand-in limit)" if busy >= STANDIN_LIMIT else ""))
        print("  %-8s %s" % (what, ", ".join(cells)))


if __name__ == "__main__":
    main()
