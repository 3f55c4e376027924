#!/usr/bin/env python3
"""Probing speed of lanscout: loopback address blocks with a few answering
snmpd agents and the rest silent, at a 1 s SNMP time-out and no retries, and
a /24 at the default settings (3 s time-out, 4 retries). Prints the wall
time as a ratio to the time-out floor, ceil(addresses / bound) x a silent
probe's life (time-out x (retries + 1)), where the bound is the run's
Max_connections. Runs inside the sandbox (tests/sandbox/run); prints figures
and never fails on them."""
import math
import os
import subprocess
import sys
import time

SRC = os.environ.get("CORVANE_SRC", os.path.join(os.path.dirname(__file__), "../.."))
sys.path.insert(0, os.path.join(SRC, "tests/e2e/discovery"))
import snmpfix as sf  # noqa: E402

LANSCOUT = "/usr/corvane/bin/lanscout"
WORK = "/tmp/bench_lanscout"
FAST = (["-t", "1,0"], 1.0)       # options, a silent probe's life in seconds
DEFAULT = ([], 3.0 * 5)


def measure(name, target_args, extra=(), settings=FAST):
    options, life = settings
    trace = f"{WORK}/{name}.trace"
    db = f"{WORK}/{name}.db"
    t0 = time.monotonic()
    p = subprocess.run([LANSCOUT, "-I", *options, "-d", "8", "-f", trace, *extra,
                        *target_args, db], capture_output=True, text=True, timeout=300)
    wall = time.monotonic() - t0
    lines = open(trace).read().splitlines()
    bound = int([l for l in lines if l.startswith("Max_connections = ")][0].split()[-1])
    addresses = sum(1 for l in lines if l.startswith("Send to "))
    found = len(p.stdout.splitlines())
    floor = math.ceil(addresses / bound) * life
    print(f"{name:28s} addresses {addresses:5d}  bound {bound:5d}  found {found:3d}  "
          f"floor {floor:6.2f} s  wall {wall:6.2f} s  ratio {wall / floor:5.2f}"
          f"{'' if p.returncode == 0 else f'  (status {p.returncode})'}")


def main():
    os.makedirs(WORK, exist_ok=True)
    answering = [f"127.0.40.{i}" for i in range(20, 30)] + [f"127.0.50.{i}" for i in range(20, 30)]
    agents = sf.SnmpFixture(f"{WORK}/snmp", [
        sf.Agent(answering, "Xerox DocuPrint network printer")]).start()
    try:
        print("lanscout probing: 1 s SNMP time-out, no retries (figures only; goal: ratio <= 1.2)")
        measure("/24, default ceiling", ["-n", "127.0.40.0"])
        measure("/20, default ceiling", ["-r", "127.0.48.1-127.0.63.254"])
        measure("/20, ceiling 1000", ["-r", "127.0.48.1-127.0.63.254"], ["-o", "1000"])
        print("lanscout probing: default settings, 3 s SNMP time-out, 4 retries")
        measure("/24, default settings", ["-n", "127.0.40.0"], settings=DEFAULT)
    finally:
        agents.stop()


if __name__ == "__main__":
    main()
