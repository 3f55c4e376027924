#!/usr/bin/env python3
"""Probing speed of lanscout, inside the sandbox (tests/sandbox/run), on
networks as an office has them: a few snmpd agents answer, a few hosts stay
silent (a relay that never answers; a whole /24 of them too), and the rest
refuse the SNMP port
(loopback addresses where nothing listens: the kernel answers "port
unreachable" at once, here without its global rate limit on such errors,
as separate hosts would answer).

Every round runs each case once, lanscout and nmap's UDP scan of port 161
with the same bound back to back (nmap's time-out held at lanscout's, not
worked out from the round-trip times it sees, and its retries as many), and
prints per case
the median with [min..max] over the rounds (BENCH_RUNS, 5 by default) of:
lanscout's wall time, nmap's, their ratio in the same round, and lanscout
against its time-out floor: ceil(silent hosts / bound) x a silent probe's
life (time-out x (retries + 1)); a network without silent hosts has none.
nmap is used when it is installed (Debian's nmap); without it the
comparison is left out. Prints figures and never fails on them."""
import math
import os
import shutil
import statistics
import subprocess
import sys
import time

SRC = os.environ.get("CORVANE_SRC", os.path.join(os.path.dirname(__file__), "../.."))
sys.path.insert(0, os.path.join(SRC, "tests/e2e/discovery"))
import snmpfix as sf  # noqa: E402
from udprelay import Route, UdpRelay, quiet_route  # noqa: E402

LANSCOUT = "/usr/corvane/bin/lanscout"
NMAP = shutil.which("nmap")
WORK = "/tmp/bench_lanscout"
RUNS = int(os.environ.get("BENCH_RUNS", "5"))
FAST = (1, 0)          # time-out seconds, retries
DEFAULT = (3, 4)

REFUSING_NET = "127.0.40"   # 10 agents, the rest refuse
MIXED_NET = "127.0.50"      # 10 agents, 10 silent, the rest refuse
SILENT_NET = "127.0.60"     # every host silent
QUIET_NET = "10.98"         # routed to a link that drops everything
AGENTS = range(20, 30)
SILENT = range(100, 110)


class Case:
    def __init__(self, name, targets, settings, silent, extra=(), nmap_targets=None):
        self.name, self.targets, self.settings = name, targets, settings
        self.silent, self.extra, self.nmap_targets = silent, list(extra), nmap_targets
        self.lanscout, self.nmap, self.found, self.bound = [], [], set(), None
        self.failures = []

    def floor(self):
        secs, retries = self.settings
        if self.silent == 0 or not self.bound:
            return None
        return math.ceil(self.silent / self.bound) * secs * (retries + 1)


def run_lanscout(case):
    secs, retries = case.settings
    trace, db = f"{WORK}/trace", f"{WORK}/db"
    t0 = time.monotonic()
    p = subprocess.run([LANSCOUT, "-I", "-t", f"{secs},{retries}", "-d", "8", "-f", trace,
                        *case.extra, *case.targets, db], capture_output=True, text=True,
                       timeout=600)
    wall = time.monotonic() - t0
    case.lanscout.append(wall)
    case.found.add(len(p.stdout.splitlines()))
    case.bound = int(next(line for line in open(trace)
                          if line.startswith("Max_connections = ")).split()[-1])
    if p.returncode != 0:
        case.failures.append(f"lanscout status {p.returncode}")


def run_nmap(case):
    secs, retries = case.settings
    t0 = time.monotonic()
    bound = f"{secs * 1000}ms"
    p = subprocess.run([NMAP, "-sU", "-p", "161", "-n", "-Pn", "--max-retries", str(retries),
                        "--initial-rtt-timeout", bound, "--min-rtt-timeout", bound,
                        "--max-rtt-timeout", bound, "-oG", "-", *case.nmap_targets],
                       capture_output=True, text=True, timeout=600)
    case.nmap.append(time.monotonic() - t0)
    if p.returncode != 0:
        case.failures.append(f"nmap status {p.returncode}")


def spread(values):
    if not values:
        return "-"
    return (f"{statistics.median(values):6.2f} [{min(values):.2f}..{max(values):.2f}]")


def report(case):
    print(f"{case.name}  (bound {case.bound}, found {sorted(case.found)})")
    print(f"  lanscout s      {spread(case.lanscout)}")
    if case.nmap:
        print(f"  nmap s          {spread(case.nmap)}")
        print(f"  lanscout/nmap   {spread([a / b for a, b in zip(case.lanscout, case.nmap)])}")
    floor = case.floor()
    if floor is not None:
        print(f"  lanscout/floor  {spread([w / floor for w in case.lanscout])}"
              f"   (floor {floor:.0f} s)")
    for f in sorted(set(case.failures)):
        print(f"  note: {f}")


def main():
    os.makedirs(WORK, exist_ok=True)
    with open("/proc/sys/net/ipv4/icmp_ratemask") as f:
        mask = int(f.read())
    with open("/proc/sys/net/ipv4/icmp_ratemask", "w") as f:
        f.write(str(mask & ~(1 << 3)))
    quiet_route(f"{QUIET_NET}.0.0/16")
    agents = [f"{net}.{i}" for net in (REFUSING_NET, MIXED_NET) for i in AGENTS]
    snmp = sf.SnmpFixture(f"{WORK}/snmp", [sf.Agent(agents, "Xerox DocuPrint network printer")])
    snmp.start()
    silent = [f"{MIXED_NET}.{i}" for i in SILENT] + [f"{SILENT_NET}.{i}" for i in range(1, 255)]
    relay = UdpRelay({a: Route(drop="all") for a in silent}).start()
    quiet20 = f"{QUIET_NET}.48.1-{QUIET_NET}.63.254"
    cases = [
        Case("/24 refusing, 1 s time-out, no retries", ["-n", f"{REFUSING_NET}.0"], FAST, 0,
             nmap_targets=[f"{REFUSING_NET}.1-254"]),
        Case("/24 mixed, 1 s time-out, no retries", ["-n", f"{MIXED_NET}.0"], FAST, len(SILENT),
             nmap_targets=[f"{MIXED_NET}.1-254"]),
        Case("/24 mixed, default settings (3 s, 4 retries)", ["-n", f"{MIXED_NET}.0"], DEFAULT,
             len(SILENT), nmap_targets=[f"{MIXED_NET}.1-254"]),
        Case("/24 silent, default settings (3 s, 4 retries)", ["-n", f"{SILENT_NET}.0"],
             DEFAULT, 254, nmap_targets=[f"{SILENT_NET}.1-254"]),
        Case("/24 silent, default settings, ceiling 240", ["-n", f"{SILENT_NET}.0"], DEFAULT,
             254, ["-o", "240"]),
        Case("/24 silent, 1 s time-out, 4 retries", ["-n", f"{SILENT_NET}.0"], (1, 4), 254,
             nmap_targets=[f"{SILENT_NET}.1-254"]),
        Case("/20 silent, 1 s time-out, no retries", ["-r", quiet20], FAST, 16 * 254),
        Case("/20 silent, ceiling 1000", ["-r", quiet20], FAST, 16 * 254, ["-o", "1000"]),
    ]
    print(f"lanscout probing, {RUNS} rounds"
          + ("" if NMAP else " (nmap is not installed: no comparison)"))
    try:
        for _ in range(RUNS):
            for case in cases:
                run_lanscout(case)
                if NMAP and case.nmap_targets:
                    run_nmap(case)
        for case in cases:
            report(case)
    finally:
        relay.stop()
        snmp.stop()


if __name__ == "__main__":
    main()
