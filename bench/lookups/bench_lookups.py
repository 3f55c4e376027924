#!/usr/bin/env python3
"""Printer lists under a name server that answers at once, late or never,
in the sandbox, each against its anchor of the same round: the same list
with "hosts: files" (every name from /etc/hosts, which holds none of them):
  - lsvntprt -s at 3, 10, 1,000 and 10,000 printers (BENCH_PRINTERS,
    comma-separated) and the full manager's drawn list at 1,000
    (BENCH_X_PRINTERS; empty: none), with the hosts line "files dns"
    (BENCH_HOSTS, the sources between "hosts:" and the name server: "files
    nosuchmodule dns" measures the lookups on threads that any other module
    brings) and
    - the resolver stand-in (tests/standins/resolverd.py) answering every
      address at once, after 0.1, 0.5 and 1 s, and never;
    - dnsmasq (tests/e2e/printers/printers.py's Dnsmasq, whose socket drops
      what a burst brings beyond 256 queries) holding the list's names in a
      hosts file, answering at once and after 0.1 s (behind resolverd.py's
      path of that delay); and making the names of the addresses instead,
      at once and after 0.1 s: dnsmasq looks a reverse query up among all
      its hosts-file names in turn, so that with 10,000 of them it answers
      a few thousand a second;
    the seconds of each, their ratio to the anchor and, for lsvntprt, how
    many rows show a name;
  - BENCH_REPEAT rounds (default 3) of the runs in turn, so that a machine
    loaded by others weighs on all of them alike; the figures are the
    medians of the rounds, with [least..most] of the ratios and of the
    named rows.
A name is waited for two seconds from when it was asked for. Prints
figures; never fails."""
import contextlib
import ipaddress
import os
import statistics
import subprocess
import sys
import time

SRC = os.environ["CORVANE_SRC"]
sys.path.insert(0, os.path.join(SRC, "bench/xprinters"))
sys.path.insert(0, os.path.join(SRC, "tests/e2e/printers"))
import bench_xprinters  # noqa: E402
from printers import Dnsmasq, NameServer, point_resolver  # noqa: E402

RESOLVER = os.path.join(SRC, "tests/standins/resolverd.py")
SIZES = [int(n) for n in os.environ.get("BENCH_PRINTERS", "3,10,1000,10000").split(",") if n]
X_SIZES = [int(n) for n in os.environ.get("BENCH_X_PRINTERS", "1000").split(",") if n]
REPEAT = int(os.environ.get("BENCH_REPEAT", "3"))
ENV = dict(os.environ, LANG="C", ASAN_OPTIONS="detect_leaks=0")
ENV.pop("DISPLAY", None)
HOSTS = os.environ.get("BENCH_HOSTS", "files dns")


@contextlib.contextmanager
def resolver(answers):
    """The resolver stand-in with its answers, while in the block."""
    p = subprocess.Popen([sys.executable, RESOLVER] + answers, stdout=subprocess.PIPE, text=True)
    p.stdout.readline()
    try:
        yield p
    finally:
        p.terminate()
        p.wait()


def addresses(n):
    """The addresses of the stand-in's n generated printers."""
    first = int(ipaddress.IPv4Address("10.0.0.0"))
    return [str(ipaddress.IPv4Address(first + i)) for i in range(n)]


def dnsmasq_file(delay):
    return lambda n: Dnsmasq(names={a: Dnsmasq.name_of(a) for a in addresses(n)}, delay=delay,
                             hosts=HOSTS)


def dnsmasq_made(delay):
    return lambda n: Dnsmasq(synth=(addresses(n)[0], addresses(n)[-1]), delay=delay, hosts=HOSTS)


# case: (hosts line of nsswitch.conf, the name server for n printers or None)
CASES = [("files", "files", None),
         ("answers at once", HOSTS, lambda n: resolver(["*=dns.example"])),
         ("answers after 0.1 s", HOSTS, lambda n: resolver(["*=dns.example@0.1"])),
         ("answers after 0.5 s", HOSTS, lambda n: resolver(["*=dns.example@0.5"])),
         ("answers after 1 s", HOSTS, lambda n: resolver(["*=dns.example@1"])),
         ("never answers", HOSTS, lambda n: resolver([])),
         ("dnsmasq file, at once", HOSTS, dnsmasq_file(0)),
         ("dnsmasq file, 0.1 s", HOSTS, dnsmasq_file(0.1)),
         ("dnsmasq made, at once", HOSTS, dnsmasq_made(0)),
         ("dnsmasq made, 0.1 s", HOSTS, dnsmasq_made(0.1))]


def listing(n):
    """Seconds of lsvntprt -s, and its rows: all and those with a name."""
    with bench_xprinters.Standin(n):
        start = time.monotonic()
        r = subprocess.run(["/usr/corvane/bin/lsvntprt", "-S", "127.0.0.1", "-s"],
                           capture_output=True, text=True, env=ENV, timeout=3600)
        took = time.monotonic() - start
    rows = [line for line in r.stdout.splitlines()[2:] if line.strip()]
    return took, len(rows), len([x for x in rows if not x[:1].isdigit()])


def drawn(n):
    """Seconds to the full manager's drawn list (None: not drawn)."""
    with bench_xprinters.Standin(n), bench_xprinters.XServer() as x:
        m = bench_xprinters.Manager(x, n, "C")
        m.app.stop()
    return m.drawn


def run_case(hosts, server, n, run):
    """One run of a case: its hosts line, its name server, the measure."""
    NameServer.set_hosts(hosts)
    point_resolver()
    if server is None:
        return run(n)
    with server(n):
        return run(n)


def measure(label, n, run):
    """Rounds of the cases; prints a line per case."""
    rounds = []
    for _ in range(max(REPEAT, 1)):
        rounds.append({name: run_case(hosts, server, n, run) for name, hosts, server in CASES})
    anchor = statistics.median(seconds(r["files"]) for r in rounds)
    for name, _, _ in CASES:
        values = [seconds(r[name]) for r in rounds]
        line = "%-9s %5d printers, %-22s %7.3f s" % (label, n, name + ":", statistics.median(values))
        if name != "files":
            ratios = [seconds(r[name]) / seconds(r["files"]) for r in rounds if seconds(r["files"])]
            line += ", %.2f x files [%.2f..%.2f], %+.3f s" % (
                statistics.median(ratios), min(ratios), max(ratios),
                statistics.median(values) - anchor)
        if isinstance(rounds[-1][name], tuple):
            named = [r[name][2] for r in rounds]
            line += "; rows=%d named=%d [%d..%d]" % (rounds[-1][name][1], statistics.median(named),
                                                    min(named), max(named))
        print(line, flush=True)


def seconds(result):
    value = result[0] if isinstance(result, tuple) else result
    return value if value is not None else float("nan")


def main():
    print("name server cases with \"hosts: %s\"" % HOSTS, flush=True)
    for n in SIZES:
        measure("lsvntprt", n, listing)
    for n in X_SIZES:
        measure("manager", n, drawn)


if __name__ == "__main__":
    main()
