#!/usr/bin/env python3
"""Printers through the server stand-in on loopback, in the sandbox, at each
size of BENCH_PRINTERS (comma-separated, default 1000,10000,25000,100000):
  - the sequential floor of a list with status: qvbench listfloor, the
    list's own requests to the same stand-in one after another (the list,
    then per printer its entry, a status registration and its undoing);
    and, for scale, as many plain UDP round trips to a server written the
    same way (one Python process answering each datagram);
  - lsvntprt listing every printer with its status (-l and -s), as a ratio
    against that floor, and its cost per printer;
  - the full manager's load (loadbench: list, entries, status reports) and
    its cost per printer, up to the 32,768 printers whose status it
    watches;
  - for each run the stand-in's busy share: the CPU time of its process
    over the run's wall time, and beside it the share it spent ready but
    waiting for a CPU (a machine loaded by others). Where the two come near
    100% the stand-in, not the client, sets the pace, and the figure says
    so;
  - for each run the client's own CPU time per printer (user and system),
    which a machine loaded by others changes less than the wall time: where
    it stays flat while the wall time grows, the growth is in the waits.
  - lsvntprt -s under a hostile stream, once per size of BENCH_HOSTILE
    (default 10000,100000; empty: none): the stand-in changes every
    registered printer's status every 0.2 s and answers each request three
    times (two stray replies under fresh server numbers), so that the
    client holds many replies under way; the run's wall and CPU time, its
    rows and status, killed after BENCH_HOSTILE_LIMIT seconds (1800);
BENCH_REPEAT rounds (default 3) each run every size in turn, so that a
machine loaded by others weighs on all of them alike; the figures are the
medians of the rounds with [min..max] (ratios: of each round's ratio). At
the end, the cost per printer at each size against BENCH_BASE (default
10000, else the smallest size), as the ratio of the same round's figures.
Prints figures; never fails."""
import json
import os
import resource
import statistics
import subprocess
import sys
import time

SRC = os.environ.get("CORVANE_SRC", os.path.abspath(os.path.join(os.path.dirname(__file__), "../..")))
BUILD = os.environ.get("CORVANE_BUILD", os.path.join(SRC, "build"))
STANDIN = os.path.join(SRC, "tests/standins/corvaned.py")
QVBENCH = os.path.join(BUILD, "bench/client/qvbench")
LOADBENCH = os.path.join(BUILD, "bench/printers/loadbench")
SIZES = [int(n) for n in os.environ.get("BENCH_PRINTERS", "1000,10000,25000,100000").split(",")]
BASE = int(os.environ.get("BENCH_BASE", "10000"))
BASE = BASE if BASE in SIZES else min(SIZES)
# The full manager keeps a status registration per printer, at most this
# many (QV_MOST_KEPT_SESSIONS): a larger load never has every report.
MANAGER_MOST = 32768
REPEAT = int(os.environ.get("BENCH_REPEAT", "3"))
HOSTILE = [int(n) for n in os.environ.get("BENCH_HOSTILE", "10000,100000").split(",") if n]
HOSTILE_LIMIT = float(os.environ.get("BENCH_HOSTILE_LIMIT", "1800"))
HOSTILE_KNOBS = ("--stream", "--update-interval", "0.2", "--replies", "3")
STATS = "/tmp/bench_printers.stats"
ENV = dict(os.environ, LANG="C", ASAN_OPTIONS="detect_leaks=0")
ENV.pop("DISPLAY", None)
TICKS = os.sysconf("SC_CLK_TCK")
# A stand-in busier than this share of a run is (near) the limit of the
# measure.
STANDIN_LIMIT = 0.85


def cpu_seconds(pid):
    """Seconds a process has run so far, and has waited ready for a CPU
    (0 where the kernel does not say)."""
    try:
        with open("/proc/%d/schedstat" % pid) as f:
            run, wait = f.read().split()[:2]
        return int(run) / 1e9, int(wait) / 1e9
    except (OSError, ValueError):
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / TICKS, 0.0


def child_cpu_seconds():
    """User and system seconds of the children that have ended so far."""
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


class Standin:
    """The stand-in with n generated printers; its CPU time is read around
    the measured run, and its counts of datagrams when it ends."""

    def __init__(self, n, knobs=()):
        with open("/tmp/bench_printers.json", "w") as f:
            json.dump({"printers": [], "tag_definitions": []}, f)
        if os.path.exists(STATS):
            os.unlink(STATS)
        self.p = subprocess.Popen([sys.executable, STANDIN, "--fixture", "/tmp/bench_printers.json",
                                   "--generate-printers", str(n), "--stats", STATS, *knobs],
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.p.stdout.readline()

    def run(self, argv, limit=3600):
        """Runs the client; its output, wall seconds, the stand-in's busy
        share of them and the client's CPU seconds (the stand-in, still
        running, is not among the children counted). A client still running
        after limit seconds is killed: its status is then None."""
        run, wait = cpu_seconds(self.p.pid)
        client = child_cpu_seconds()
        start = time.monotonic()
        try:
            r = subprocess.run(argv, capture_output=True, text=True, env=ENV, timeout=limit)
        except subprocess.TimeoutExpired as e:
            r = subprocess.CompletedProcess(argv, None, e.stdout or "", e.stderr or "")
            if isinstance(r.stdout, bytes):
                r.stdout = r.stdout.decode(errors="replace")
        took = time.monotonic() - start
        client = child_cpu_seconds() - client
        run_after, wait_after = cpu_seconds(self.p.pid)
        if took <= 0:
            return r, took, (0.0, 0.0), client
        return r, took, ((run_after - run) / took, (wait_after - wait) / took), client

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
    running, waiting = busy
    text = "stand-in busy %.0f%% (+%.0f%% waiting for a CPU)" % (100 * running, 100 * waiting)
    return text + ", the stand-in is the limit" if limited(busy) else text


def limited(busy):
    return sum(busy) >= STANDIN_LIMIT


def datagram_text(stats):
    return "datagrams=%s client_resent=%s server_resent=%s" % (
        stats.get("received", "?"), stats.get("retransmitted", "?"), stats.get("resent", "?"))


def one_run(n, argv, knobs=(), limit=3600):
    """One run against a fresh stand-in: its result, wall seconds, the
    stand-in's busy share, its counts and the client's CPU seconds."""
    s = Standin(n, knobs)
    try:
        r, took, busy, client = s.run(argv, limit)
    finally:
        stats = s.stop()
    return r, took, busy, stats, client


def round_of(n):
    """One round of the runs at n printers: (seconds, busy share, text,
    client CPU seconds) by run."""
    out = {}
    r, took, busy, stats, client = one_run(n, [QVBENCH, "listfloor"])
    # The floor's own clock starts at the list, after its registration.
    floor = float(figures(r.stdout).get("seconds", took))
    out["floor"] = (floor, busy, datagram_text(stats), client)
    for form in ("-l", "-s"):
        r, took, busy, stats, client = one_run(n, ["/usr/corvane/bin/lsvntprt", "-S", "127.0.0.1",
                                                   form])
        rows = len([x for x in r.stdout.splitlines()[2:] if x.strip()])
        out[form] = (took, busy, "rows=%d status=%d %s" % (rows, r.returncode, datagram_text(stats)),
                     client)
    if n > MANAGER_MOST:
        return out
    r, took, busy, stats, client = one_run(n, [LOADBENCH])
    load = figures(r.stdout)
    out["manager"] = (float(load.get("statuses", took)), busy,
                      "list=%s entries=%s missing_entries=%s missing_statuses=%s %s"
                      % (load.get("list", "?"), load.get("entries", "?"),
                         load.get("missing_entries", "?"), load.get("missing_statuses", "?"),
                         datagram_text(stats)), client)
    return out


NAMES = {"floor": "sequential floor", "-l": "lsvntprt -l", "-s": "lsvntprt -s",
         "manager": "manager's load"}


def echo_server():
    code = ("import socket\n"
            "s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM)\n"
            "s.bind(('127.0.0.1',0))\n"
            "print(s.getsockname()[1],flush=True)\n"
            "r=b'x'*40\n"
            "while True:\n"
            "    d,a=s.recvfrom(65536)\n"
            "    s.sendto(r,a)\n")
    p = subprocess.Popen([sys.executable, "-c", code], stdout=subprocess.PIPE, text=True)
    return p, int(p.stdout.readline())


def plain_floor(n):
    """Seconds of n plain UDP round trips, one after another."""
    echo, port = echo_server()
    try:
        out = subprocess.run([QVBENCH, "plain", str(n), str(port), "23"], capture_output=True,
                             text=True).stdout
    finally:
        echo.kill()
        echo.wait()
    return float(figures(out).get("seconds", 0))


def spread(values, form="%.3f"):
    """The median of values with [min..max]."""
    return (form + " [" + form + ".." + form + "]") % (statistics.median(values), min(values),
                                                      max(values))


def report(n, rounds, plain):
    """The figures of one size over the rounds."""
    print("%6d printers  plain UDP round trips: %.3f s, %.3f ms per printer"
          % (n, plain, 1000 * plain / n))
    for what in ("floor", "-l", "-s", "manager"):
        got = [r for r in rounds if what in r]
        if not got:
            print("%6d printers  %-17s not run (the full manager watches at most %d)"
                  % (n, NAMES[what] + ":", MANAGER_MOST))
            continue
        busy = tuple(statistics.median(r[what][1][k] for r in got) for k in (0, 1))
        line = "%6d printers  %-17s %s s, %s ms per printer" % (
            n, NAMES[what] + ":", spread([r[what][0] for r in got]),
            spread([1000 * r[what][0] / n for r in got]))
        if what in ("-l", "-s"):
            ratios = [r[what][0] / r["floor"][0] for r in got if r["floor"][0]]
            if ratios:
                line += ", ratio to the floor %s" % spread(ratios, "%.2f")
            if plain:
                line += " (to plain round trips %.1f)" % (statistics.median(
                    r[what][0] for r in got) / plain)
        line += ", client CPU %s ms per printer" % spread([1000 * r[what][3] / n for r in got])
        print("%s, %s; last round: %s" % (line, busy_text(busy), got[-1][what][2]))
    sys.stdout.flush()


def hostile(n):
    """lsvntprt -s of n printers under the hostile stream, once."""
    r, took, busy, stats, client = one_run(n, ["/usr/corvane/bin/lsvntprt", "-S", "127.0.0.1",
                                               "-s"], HOSTILE_KNOBS, HOSTILE_LIMIT)
    rows = len([x for x in r.stdout.splitlines()[2:] if x.strip()])
    ended = "status=%d" % r.returncode if r.returncode is not None else \
        "not ended, killed after %.0f s" % HOSTILE_LIMIT
    print("%6d printers  lsvntprt -s, hostile stream: %.1f s, %.3f ms per printer, client CPU "
          "%.1f s (%.3f ms per printer), rows=%d %s, %s; %s"
          % (n, took, 1000 * took / n, client, 1000 * client / n, rows, ended, busy_text(busy),
             datagram_text(stats)))
    sys.stdout.flush()


def main():
    for n in HOSTILE:
        hostile(n)
    plain = {n: plain_floor(n) for n in SIZES}
    rounds = []
    for _ in range(max(REPEAT, 1)):
        rounds.append({n: round_of(n) for n in SIZES})
    for n in SIZES:
        report(n, [r[n] for r in rounds], plain[n])
    print("cost per printer against %d printers in the same round (1.00: flat), median "
          "[min..max], wall time and the client's CPU time:" % BASE)
    for what in ("floor", "-l", "-s", "manager"):
        cells = []
        for n in SIZES:
            pairs = [(r[n][what], r[BASE][what]) for r in rounds if what in r[n] and what in r[BASE]]
            if not pairs:
                continue
            wall = [(a[0] / n) / (b[0] / BASE) for a, b in pairs if b[0]]
            cpu = [(a[3] / n) / (b[3] / BASE) for a, b in pairs if b[3]]
            limit = any(limited(a[1]) for a, _ in pairs)
            cells.append("%d: x%s%s, CPU x%s" % (n, spread(wall, "%.2f"),
                                                 " (stand-in limit)" if limit else "",
                                                 spread(cpu, "%.2f") if cpu else "?"))
        print("  %-8s %s" % (what, "; ".join(cells)))


if __name__ == "__main__":
    main()
