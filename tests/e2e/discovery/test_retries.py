#!/usr/bin/env python3
"""lanscout's SNMP retries and late replies, against snmpd behind a relay
that drops or holds back chosen datagrams: a host that answers only the
second try is found when retries are allowed (and missed without them); a
reply that comes after its request was sent again, or after its probe
timed out, is dropped without harm."""
import os
import sys

sys.path.insert(0, os.path.join(os.environ["CORVANE_SRC"], "tests/lib"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e import BIN, Checker, run  # noqa: E402
import snmpfix as sf  # noqa: E402
from udprelay import Route, UdpRelay  # noqa: E402

LANSCOUT = f"{BIN}/lanscout"
WORK = "/tmp/retries"
os.makedirs(WORK, exist_ok=True)
c = Checker()


def line(address, model, write="vamble"):
    return sf.record_line(address, 1, "vamble", write, "Halvern", address, model)


# (name, options, route knobs, found, requests the relay takes)
# Every case has a front address of its own and a Halvern print server
# behind it, which takes two requests: the adapter and the printer name.
# Replies are counted per front address in the order the agent sends them.
cases = [
    ("second try answered, -t 1,1", ["-t", "1,1"], {"drop": [0]}, True, 3),
    ("second try answered, default settings", [], {"drop": [0]}, True, 3),
    ("second try answered, machine mode", ["-x", "-t", "1,1"], {"drop": [0]}, True, 3),
    ("second try needed, no retries", ["-t", "1,0"], {"drop": [0]}, False, 1),
    # The first reply comes 1.5 s late: the request has gone again and been
    # answered, and the late reply arrives while the printer-name request
    # (whose reply is held 0.8 s) is outstanding on the same session.
    ("late reply while the next request waits", ["-t", "1,2"],
     {"delay": {0: 1.5, 2: 0.8}}, True, 3),
    # Every reply comes 1.2 s late with a 1 s time-out: each request is
    # answered by its first try's reply after it went again.
    ("every reply after a resend", ["-t", "1,2"], {"delay": {i: 1.2 for i in range(8)}}, True, 4),
    # The reply comes after the probe's last time-out.
    ("reply after the probe timed out", ["-t", "1,0"], {"delay": {0: 1.5}}, False, 1),
]

routes, agents = {}, []
for n, (name, opts, knobs, found, requests) in enumerate(cases, start=1):
    front, back = f"127.0.60.{n}", f"127.0.61.{n}"
    routes[front] = Route(back, **knobs)
    agents.append(back)
snmp = sf.SnmpFixture(f"{WORK}/snmp", [
    sf.halvern_adapter(agents, 1, sf.ID_HALVERN, "Relayed printer")]).start()
relay = UdpRelay(routes).start()

for n, (name, opts, knobs, found, requests) in enumerate(cases, start=1):
    front = f"127.0.60.{n}"
    db = f"{WORK}/db{n}"
    r = run([LANSCOUT, "-I", *opts, "-h", front, db], env={"LANG": "C"}, timeout=60)
    machine = "-x" in opts
    want_out = "" if machine or not found else line(front, "Relayed printer", "********")
    want_db = ("1\n" if found else "") if machine else line(front, "Relayed printer") * found
    c.result(name, r, 0, want_out, "")
    c.equal(f"{name}: database file", open(db).read(), want_db)
    # Every request lanscout sent is counted once the relay has caught up.
    c.check(f"{name}: relay caught up", relay.caught_up())
    c.equal(f"{name}: requests", relay.requests(front), requests)

# All cases in one run, next to addresses that refuse the port: each probe's
# fate is its own and the run ends with every printer found.
for n, (_, _, knobs, _, _) in enumerate(cases, start=1):
    route = routes[f"127.0.60.{n}"]
    route.requests = route.replies = 0
args = []
for n in range(1, len(cases) + 1):
    args += ["-h", f"127.0.60.{n}"]
r = run([LANSCOUT, "-I", "-t", "1,2", *args, "-r", "127.0.62.1-127.0.62.40", f"{WORK}/all"],
        env={"LANG": "C"}, timeout=60)
c.result("all in one run", r, 0, None, "")
c.equal("all in one run: found", sorted(r.out.splitlines(True)),
        sorted(line(f"127.0.60.{n}", "Relayed printer", "********")
               for n in range(1, len(cases) + 1)))

relay.stop()
snmp.stop()
c.report()
