#!/usr/bin/env python3
"""lanscout over a silent /24 (a relay takes every request and never
answers, no ICMP either), at the default SNMP time-out and retries and at
"-t 1,4": the whole wave starts at once (every address's first request
within a moment of the first), every address gets every retry, and the run
ends after one round of time-outs (a silent probe's life), not a round plus
the time to start the wave."""
import os
import sys
import time
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.join(os.environ["CORVANE_SRC"], "tests/lib"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e import BIN, Checker, run  # noqa: E402
from udprelay import Route, UdpRelay  # noqa: E402

LANSCOUT = f"{BIN}/lanscout"
WORK = "/tmp/wave"
os.makedirs(WORK, exist_ok=True)
c = Checker()

# (name, options, time-out seconds, retries, network): both runs at once.
RUNS = [("defaults", [], 3, 4, "127.0.93"), ("-t 1,4", ["-t", "1,4"], 1, 4, "127.0.94")]
# Starting 254 probes takes milliseconds; a wave in steps a second apart
# spreads over several seconds.
START_SPREAD = 2.0
# A run ends within its round of time-outs, give or take what a loaded
# machine adds.
SLACK_RATIO, SLACK_SECONDS = 1.2, 2.0

routes = {f"{net}.{i}": Route(drop="all") for _, _, _, _, net in RUNS for i in range(1, 255)}
relay = UdpRelay(routes).start()


def launch(case):
    name, opts, _, _, net = case
    db = f"{WORK}/{net}.db"
    start = time.monotonic()
    r = run([LANSCOUT, "-I", *opts, "-n", f"{net}.0", db], env={"LANG": "C"}, timeout=180)
    return r, time.monotonic() - start, open(db).read() if os.path.exists(db) else None


with ThreadPoolExecutor(len(RUNS)) as pool:
    results = list(pool.map(launch, RUNS))
c.check("relay caught up", relay.caught_up())
for (name, _, secs, retries, net), (r, wall, db) in zip(RUNS, results):
    life = secs * (retries + 1)
    c.result(f"{name}: status", r, 0, "", "")
    c.equal(f"{name}: empty database file", db, "")
    hosts = [f"{net}.{i}" for i in range(1, 255)]
    c.equal(f"{name}: every retry of every address",
            {h: relay.requests(h) for h in hosts if relay.requests(h) != retries + 1}, {})
    firsts = [relay.arrivals(h)[0] for h in hosts if relay.arrivals(h)]
    spread = max(firsts) - min(firsts) if firsts else None
    c.check(f"{name}: the wave starts at once", spread is not None and spread <= START_SPREAD,
            f"first requests {spread:.2f} s apart" if firsts else "no request")
    c.check(f"{name}: ends after one round of time-outs",
            life - 0.2 <= wall <= SLACK_RATIO * life + SLACK_SECONDS,
            f"{wall:.2f} s for a round of {life} s")
relay.stop()
c.report()
