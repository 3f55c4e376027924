#!/usr/bin/env python3
"""lanscout over addresses it cannot send to: the sandbox's network namespace
has routes for only part of a range (no route, prohibited, unreachable and
blackhole routes for the rest). Every address is tried once, the ones that
cannot be sent to are done without an answer, and the walk reaches the end
of the range, at the default settings and fast ones. A route that goes away
while a probe waits for its retries ends that probe."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.environ["CORVANE_SRC"], "tests/lib"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e import BIN, Checker, run  # noqa: E402
import snmpfix as sf  # noqa: E402
from udprelay import Route, UdpRelay  # noqa: E402

LANSCOUT = f"{BIN}/lanscout"
WORK = "/tmp/unroutable"
os.makedirs(WORK, exist_ok=True)
c = Checker()


def ip(*args):
    subprocess.run(["ip", *args], check=True)


# 10.77.0.1-10.77.0.127 and 10.77.1.192-10.77.1.254 are local (refusing the
# port but for two agents); the rest of 10.77.0.1-10.77.1.254 cannot be sent
# to.
ip("route", "add", "local", "10.77.0.0/25", "dev", "lo")
ip("route", "add", "prohibit", "10.77.1.0/26")       # EACCES
ip("route", "add", "unreachable", "10.77.1.64/26")   # EHOSTUNREACH
ip("route", "add", "blackhole", "10.77.1.128/26")    # EINVAL
ip("route", "add", "local", "10.77.1.192/26", "dev", "lo")
# 10.77.0.128/25 has no route at all: ENETUNREACH.

RANGE = "10.77.0.1-10.77.1.254"
ALL = [f"10.77.0.{i}" for i in range(1, 255)] + [f"10.77.1.{i}" for i in range(1, 255)]
agents = sf.SnmpFixture(f"{WORK}/snmp", [
    sf.Agent(["10.77.0.10"], "Xerox DocuPrint network printer"),
    sf.Agent(["10.77.1.250"], "KYOCERA Printer I/F Ethernet"),
]).start()


def line(address, typ, model):
    return sf.record_line(address, 1, "vamble", "********", typ, address, model)


FOUND = [line("10.77.0.10", "Xerox INA", "Xerox DocuPrint network printer"),
         line("10.77.1.250", "Kyocera INA", "KYOCERA Printer I/F Ethernet")]

# (name, options, time limit in seconds)
for name, opts, limit in [("fast settings", ["-t", "1,0"], 15),
                          ("default settings", [], 40)]:
    trace = f"{WORK}/trace"
    start = time.monotonic()
    r = run([LANSCOUT, "-I", *opts, "-d", "8", "-f", trace, "-r", RANGE, "-h", "255.255.255.255",
             f"{WORK}/db"], env={"LANG": "C"}, timeout=120)
    wall = time.monotonic() - start
    c.result(name, r, 0, None, "")
    c.equal(f"{name}: printers found", sorted(r.out.splitlines(True)), FOUND)
    sent = [x.split()[2].rstrip(",") for x in open(trace) if x.startswith("Send to ")]
    c.equal(f"{name}: every address tried once, in order", sent, ALL + ["255.255.255.255"])
    c.check(f"{name}: time", wall < limit, f"{wall:.1f} s")

# Machine mode on an address without a route: done at once, empty file.
# (The bound leaves a loaded machine room and stays below the 15 s of the
# default time-outs and retries.)
for name, opts in [("fast settings", ["-t", "1,0"]), ("default settings", [])]:
    start = time.monotonic()
    r = run([LANSCOUT, "-x", *opts, "-h", "10.77.0.200", f"{WORK}/type"], env={"LANG": "C"})
    took = time.monotonic() - start
    c.result(f"machine mode, no route, {name}", r, 0, "", "")
    c.equal(f"machine mode, no route, {name}: file", open(f"{WORK}/type").read(), "")
    c.check(f"machine mode, no route, {name}: at once", took < 10, f"{took:.1f} s")

# The route goes away while a probe waits for its retry: the resend cannot
# go out, which ends the probe; the run goes on and ends normally. (A time-out
# of 4 s leaves the test time to take the route away before the resend.)
ip("route", "add", "local", "10.66.0.0/24", "dev", "lo")
relay = UdpRelay({"10.66.0.5": Route(drop="all"), "127.0.66.1": Route(drop="all")}).start()
# (Net-SNMP leaks the record of the request it could not resend.)
supp = os.path.join(os.path.dirname(os.path.abspath(__file__)), "netsnmp-lsan.supp")
started = time.monotonic()
proc = subprocess.Popen([LANSCOUT, "-I", "-t", "4,1", "-h", "10.66.0.5", "-h", "127.0.66.1",
                         f"{WORK}/db"], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                        env=dict(os.environ, LSAN_OPTIONS=f"suppressions={supp}:print_suppressions=0"))
deadline = time.monotonic() + 60
while relay.requests("10.66.0.5") == 0 and time.monotonic() < deadline:
    time.sleep(0.02)
sent = time.monotonic()
ip("route", "del", "local", "10.66.0.0/24", "dev", "lo", "table", "local")
ip("route", "add", "prohibit", "10.66.0.0/24")
out, err = proc.communicate(timeout=60)
ended = time.monotonic()
c.equal("route lost: status", proc.returncode, 0)
c.equal("route lost: output", (out, err), (b"", b""))
c.check("route lost: relay caught up", relay.caught_up())
c.equal("route lost: requests that went out", relay.requests("10.66.0.5"), 1)
c.equal("route lost: the other host's tries", relay.requests("127.0.66.1"), 2)
c.equal("route lost: file", open(f"{WORK}/db").read(), "")
# The other (silent) host keeps the run going for its two tries of 4 s,
# counted from the program's start (the moment the test saw the first
# request can lag on a loaded machine).
c.check("route lost: time", 7.8 < ended - started and ended - sent < 30,
        f"{ended - started:.1f} s from the start, {ended - sent:.1f} s from the first request")
relay.stop()

agents.stop()
c.report()
