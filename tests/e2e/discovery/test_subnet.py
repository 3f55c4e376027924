#!/usr/bin/env python3
"""lanscout with its default settings over a /24 network where 10 addresses
have SNMP agents and the rest stay silent (a relay takes their requests and
never answers, no ICMP either): every agent is found, every address is
probed once, each silent one with every retry, and the run ends with status
0 after one round of the default time-outs and retries: every silent
address is probed at once (a /24 fits in the probes in flight)."""
import os
import sys

sys.path.insert(0, os.path.join(os.environ["CORVANE_SRC"], "tests/lib"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e import BIN, Checker, run  # noqa: E402
import snmpfix as sf  # noqa: E402
from udprelay import Route, UdpRelay  # noqa: E402

LANSCOUT = f"{BIN}/lanscout"
WORK = "/tmp/subnet"
os.makedirs(WORK, exist_ok=True)
c = Checker()

NET = "127.0.80"
XEROX = "Xerox DocuPrint network printer"
KYOCERA = "KYOCERA Printer I/F Ethernet"
# (address octet, agent kind, type text, model)
devices = [(3, "xerox", "Xerox INA", XEROX), (40, "xerox", "Xerox INA", XEROX),
           (41, "kyocera", "Kyocera INA", KYOCERA), (99, "jetdirect", "JetDirect", "HP printer"),
           (128, "halvern", "Halvern", "Printer 128"), (129, "halvern", "Halvern", "Printer 129"),
           (200, "kyocera", "Kyocera INA", KYOCERA), (230, "jetdirect", "JetDirect", "HP printer"),
           (253, "xerox", "Xerox INA", XEROX), (254, "halvern", "Halvern", "Printer 254")]


def agent(octet, kind, model):
    address = [f"{NET}.{octet}"]
    if kind == "xerox":
        return sf.Agent(address, XEROX)
    if kind == "kyocera":
        return sf.Agent(address, KYOCERA)
    if kind == "jetdirect":
        return sf.jetdirect(address, f"MFG:HP;MODEL:{model};")
    return sf.halvern_adapter(address, 1, sf.ID_HALVERN, model)


snmp = sf.SnmpFixture(f"{WORK}/snmp", [agent(o, k, m) for o, k, _, m in devices]).start()
silent = [f"{NET}.{i}" for i in range(1, 255) if i not in {o for o, _, _, _ in devices}]
relay = UdpRelay({address: Route(drop="all") for address in silent}).start()


def line(octet, typ, model, write):
    a = f"{NET}.{octet}"
    return sf.record_line(a, 1, "vamble", write, typ, a, model)


trace = f"{WORK}/trace"
db = f"{WORK}/db"
r = run([LANSCOUT, "-I", "-d", "8", "-f", trace, "-n", f"{NET}.0", db], env={"LANG": "C"},
        timeout=120)
c.result("status", r, 0, None, "")
c.equal("standard output", sorted(r.out.splitlines(True)),
        sorted(line(o, t, m, "********") for o, _, t, m in devices))
c.equal("database file", open(db).read(), "".join(line(o, t, m, "vamble") for o, _, t, m in devices))
sends = [x.split() for x in open(trace) if x.startswith("Send to ")]
sent = [x[2].rstrip(",") for x in sends]
c.equal("every address probed once", sent, [f"{NET}.{i}" for i in range(1, 255)])
# One wave: when the last probe starts, every silent host's is in flight.
c.check("one wave", max(int(x[-1]) for x in sends) >= len(silent) - 1,
        "at most %d in flight" % max(int(x[-1]) for x in sends))
bound = [x for x in open(trace) if x.startswith("Max_connections = ")]
c.equal("bound", bound, ["Max_connections = 256\n"])
c.check("relay caught up", relay.caught_up())
c.equal("silent hosts: every retry",
        {x: relay.requests(x) for x in silent if relay.requests(x) != 5}, {})

relay.stop()
snmp.stop()
c.report()
