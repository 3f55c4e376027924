#!/usr/bin/env python3
"""Printer lists under a name server that answers at once, late or never,
in the sandbox, each against its anchor of the same round: the same list
with "hosts: files" (every name from /etc/hosts, which holds none of them):
  - lsvntprt -s at 3, 10 and 1,000 printers (BENCH_PRINTERS, comma-
    separated) and the full manager's drawn list at 1,000 (BENCH_X_PRINTERS;
    empty: none), with the hosts line "files dns" (BENCH_HOSTS, the sources
    between "hosts:" and the name server: "files nosuchmodule dns" measures
    the lookups on threads that any other module brings) and the resolver
    stand-in (tests/standins/resolverd.py) answering every address at once,
    after 0.1, 0.5 and 1 s, and never; the seconds of each, their ratio to
    the anchor and, for lsvntprt, how many rows show a name;
  - BENCH_REPEAT rounds (default 3) of the runs in turn, so that a machine
    loaded by others weighs on all of them alike; the figures are the
    medians of the rounds, with [least..most] of the ratios.
A name is waited for two seconds from when it was asked for; the resolver's
own time-out for an unanswered query is longer. Prints figures; never
fails."""
import json
import os
import statistics
import subprocess
import sys
import time

SRC = os.environ["CORVANE_SRC"]
sys.path.insert(0, os.path.join(SRC, "bench/xprinters"))
STANDIN = os.path.join(SRC, "tests/standins/corvaned.py")
RESOLVER = os.path.join(SRC, "tests/standins/resolverd.py")
SIZES = [int(n) for n in os.environ.get("BENCH_PRINTERS", "3,10,1000").split(",") if n]
X_SIZES = [int(n) for n in os.environ.get("BENCH_X_PRINTERS", "1000").split(",") if n]
REPEAT = int(os.environ.get("BENCH_REPEAT", "3"))
ENV = dict(os.environ, LANG="C", ASAN_OPTIONS="detect_leaks=0")
ENV.pop("DISPLAY", None)
HOSTS = "hosts: " + os.environ.get("BENCH_HOSTS", "files dns")
# case: (hosts line of nsswitch.conf, answers of the name server or None)
CASES = [("files", "hosts: files", None),
         ("answers at once", HOSTS, ["*=dns.example"]),
         ("answers after 0.1 s", HOSTS, ["*=dns.example@0.1"]),
         ("answers after 0.5 s", HOSTS, ["*=dns.example@0.5"]),
         ("answers after 1 s", HOSTS, ["*=dns.example@1"]),
         ("never answers", HOSTS, [])]


def name_service(hosts, answers):
    """The hosts line; the name server when the case has one (its process)."""
    with open("/etc/nsswitch.conf") as f:
        lines = [line for line in f if not line.startswith("hosts:")]
    with open("/etc/nsswitch.conf", "w") as f:
        f.writelines(lines + [hosts + "\n"])
    if os.path.lexists("/etc/resolv.conf"):
        os.unlink("/etc/resolv.conf")
    with open("/etc/resolv.conf", "w") as f:
        f.write("nameserver 127.0.0.53\n")
    if answers is None:
        return None
    p = subprocess.Popen([sys.executable, RESOLVER] + answers, stdout=subprocess.PIPE, text=True)
    p.stdout.readline()
    return p


class Standin:
    def __init__(self, n):
        with open("/tmp/bench_lookups.json", "w") as f:
            json.dump({"printers": [], "tag_definitions": []}, f)
        self.p = subprocess.Popen([sys.executable, STANDIN, "--fixture", "/tmp/bench_lookups.json",
                                   "--generate-printers", str(n)], stdout=subprocess.PIPE, text=True)
        self.p.stdout.readline()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.p.terminate()
        self.p.wait()


def listing(n):
    """Seconds of lsvntprt -s, and its rows: all and those with a name."""
    with Standin(n):
        start = time.monotonic()
        r = subprocess.run(["/usr/corvane/bin/lsvntprt", "-S", "127.0.0.1", "-s"],
                           capture_output=True, text=True, env=ENV, timeout=3600)
        took = time.monotonic() - start
    rows = [line for line in r.stdout.splitlines()[2:] if line.strip()]
    return took, len(rows), len([x for x in rows if not x[:1].isdigit()])


def drawn(n):
    """Seconds to the full manager's drawn list (None: not drawn)."""
    import bench_xprinters
    with Standin(n), bench_xprinters.XServer() as x:
        m = bench_xprinters.Manager(x, n)
        m.app.stop()
    return m.drawn


def measure(label, n, run):
    """Rounds of the cases; prints a line per case."""
    rounds = []
    for _ in range(max(REPEAT, 1)):
        got = {}
        for name, hosts, answers in CASES:
            server = name_service(hosts, answers)
            try:
                got[name] = run(n)
            finally:
                if server:
                    server.terminate()
                    server.wait()
        rounds.append(got)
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
    print("name server cases with \"%s\"" % HOSTS, flush=True)
    for n in SIZES:
        measure("lsvntprt", n, listing)
    for n in X_SIZES:
        measure("manager", n, drawn)


if __name__ == "__main__":
    main()
