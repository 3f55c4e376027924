#!/usr/bin/env python3
"""lanscout over a /24 as an office network has it: a few hosts answer
(snmpd agents, the NPA print-server stand-in), a few stay silent, and the
rest refuse the SNMP port (loopback addresses where nothing listens: the
kernel answers "port unreachable" at once). The answering hosts are found
as before; a refusing host gets one request and no retry, a silent one
every retry; a print server that answers SNMP and refuses the NPA port gets
one NPA request and no record. A refusal reported for another destination
ends nothing: not a silent host's SNMP probe (a forged ICMP error on its
socket), not a print server's NPA command (another print server refusing on
the socket they share). A forged refusal of the probed destination itself
ends that probe as a refusal, with no record."""
import os
import socket
import struct
import subprocess
import sys

sys.path.insert(0, os.path.join(os.environ["CORVANE_SRC"], "tests/lib"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e import BIN, Checker, wait_until  # noqa: E402
import snmpfix as sf  # noqa: E402
from udpcount import UdpCounter  # noqa: E402
from udprelay import Route, UdpRelay  # noqa: E402

LANSCOUT = f"{BIN}/lanscout"
WORK = "/tmp/refusing"
os.makedirs(WORK, exist_ok=True)
c = Checker()

# Every refusal here comes from the one loopback, which the kernel's global
# rate limit of ICMP errors would hold back; on a network each host answers
# for itself. Destination-unreachable errors go unlimited in this sandbox.
with open("/proc/sys/net/ipv4/icmp_ratemask") as f:
    mask = int(f.read())
with open("/proc/sys/net/ipv4/icmp_ratemask", "w") as f:
    f.write(str(mask & ~(1 << 3)))

NET = "127.0.90"
BACK = "127.0.91"       # agents behind the relay, outside the probed network
TIMEOUT, RETRIES = 3, 2
XEROX = "Xerox DocuPrint network printer"
KYOCERA = "KYOCERA Printer I/F Ethernet"


def a(octet):
    return f"{NET}.{octet}"


# Answering over SNMP alone: (octet, agent, type text, model).
snmp_found = [(10, sf.Agent([a(10)], XEROX), "Xerox INA", XEROX),
              (11, sf.Agent([a(11)], KYOCERA), "Kyocera INA", KYOCERA),
              (12, sf.halvern_adapter([a(12)], 1, sf.ID_HALVERN, "Halvern printer"), "Halvern",
               "Halvern printer"),
              (13, sf.jetdirect([a(13)], "MFG:HP;MODEL:HP printer;"), "JetDirect", "HP printer")]
# Print servers of the NPA path: 20 answers; 21 refuses the NPA port (its
# SNMP agent, behind the relay, answers a second late, so that its refusal
# comes while 22 waits); 22 ignores the first NPA request and answers the
# resend five seconds on.
NPA_FOUND = [20, 22]
W71 = {"model": 0x83, "slots": [1], "answers": {"129": [0, "W71 printer"]}}
npa_servers = [dict(W71, address=a(20)), dict(W71, address=a(22), drop_requests=1)]
SILENT = [60, 61, 62, 63, 64]
FORGED_ELSEWHERE, FORGED_HERE = 70, 71
FORGER = a(251)

routes = {a(21): Route(f"{BACK}.21", delay={0: 1.0})}
for o in SILENT + [FORGED_ELSEWHERE, FORGED_HERE]:
    routes[a(o)] = Route(drop="all")
taken = {o for o, _, _, _ in snmp_found} | set(NPA_FOUND) | {21} | {
    int(x.rsplit(".", 1)[1]) for x in routes}
REFUSING = [o for o in range(1, 255) if o not in taken]

snmp = sf.SnmpFixture(f"{WORK}/snmp", [agent for _, agent, _, _ in snmp_found] + [
    sf.halvern_adapter([a(20), f"{BACK}.21", a(22)], 1)]).start()
servers = sf.PrintServers(f"{WORK}/npa", npa_servers).start()
relay = UdpRelay(routes).start()
counter = UdpCounter().start()


def checksum(data):
    if len(data) % 2:
        data += b"\0"
    s = sum(struct.unpack(f"!{len(data) // 2}H", data))
    while s >> 16:
        s = (s & 0xFFFF) + (s >> 16)
    return ~s & 0xFFFF


def ip_header(length, protocol, source, destination):
    h = struct.pack("!BBHHHBBH4s4s", 0x45, 0, length, 0, 0, 64, protocol, 0,
                    socket.inet_aton(source), socket.inet_aton(destination))
    return h[:10] + struct.pack("!H", checksum(h)) + h[12:]


def forge_refusal(sender, client, destination):
    """An ICMP "port unreachable" from sender to client (address, port),
    reporting a UDP datagram from client to destination (address, port)."""
    quoted = ip_header(29, socket.IPPROTO_UDP, client[0], destination[0]) + struct.pack(
        "!HHHH", client[1], destination[1], 9, 0)
    icmp = struct.pack("!BBHI", 3, 3, 0, 0) + quoted
    icmp = icmp[:2] + struct.pack("!H", checksum(icmp)) + icmp[4:]
    with socket.socket(socket.AF_INET, socket.SOCK_RAW, socket.IPPROTO_RAW) as s:
        s.sendto(ip_header(20 + len(icmp), socket.IPPROTO_ICMP, sender, client[0]) + icmp,
                 (client[0], 0))


trace = f"{WORK}/trace"
db = f"{WORK}/db"
proc = subprocess.Popen([LANSCOUT, "-I", "-t", f"{TIMEOUT},{RETRIES}", "-d", "2", "-f", trace,
                         "-n", f"{NET}.0", db], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                        env=dict(os.environ, LANG="C"))
# Once each forged-at host has its first request (its retry is TIMEOUT
# seconds away), its socket gets a refusal: of another destination, and of
# its own.
for octet, destination in [(FORGED_ELSEWHERE, (a(250), 161)), (FORGED_HERE, (a(FORGED_HERE), 161))]:
    clients = wait_until(lambda: relay.clients(a(octet)), timeout=60, step=0.01)
    if c.check(f"request to {a(octet)} seen", clients, "none came"):
        forge_refusal(FORGER, clients[0], destination)
out, err = proc.communicate(timeout=300)

c.equal("status", proc.returncode, 0)
c.equal("standard error", err, b"")
want = [sf.record_line(a(o), 1, "vamble", "********", t, a(o), m) for o, _, t, m in snmp_found]
want += [sf.record_line(a(o), 1, "vamble", "********", "Halvern W71Xx", a(o), "W71 printer")
         for o in NPA_FOUND]
c.equal("answering hosts found", sorted(out.decode().splitlines(True)), sorted(want))

c.check("relay caught up", relay.caught_up())
c.check("counter caught up", counter.caught_up())
c.equal("counter lost nothing", counter.lost(), 0)
c.equal("refusing hosts: one SNMP request each",
        {a(o): counter.count(a(o), 161) for o in REFUSING if counter.count(a(o), 161) != 1}, {})
c.equal("silent hosts: every retry",
        {a(o): relay.requests(a(o)) for o in SILENT}, {a(o): RETRIES + 1 for o in SILENT})
c.equal("refusal of another destination: every retry", relay.requests(a(FORGED_ELSEWHERE)),
        RETRIES + 1)
c.equal("forged refusal of the probed destination: one request", relay.requests(a(FORGED_HERE)), 1)
refused = sorted({line.split()[-1] for line in open(trace)
                  if line.startswith("| SNMP port unreachable on ")})
c.equal("refusals traced", refused, sorted([a(o) for o in REFUSING] + [a(FORGED_HERE)]))

# The NPA port: 21 refused its one request; 22's first request went
# unanswered while 21's refusal came, and its resend was answered.
c.equal("print server refusing the NPA port: SNMP requests", relay.requests(a(21)), 1)
c.equal("print server refusing the NPA port: NPA requests", counter.count(a(21), 9300), 1)
requests = [e for e in servers.entries() if e["kind"] == "request"]
c.equal("NPA requests of the answering print servers",
        {o: sum(1 for e in requests if e["server"] == a(o)) for o in NPA_FOUND}, {20: 3, 22: 4})

counter.stop()
relay.stop()
servers.stop()
snmp.stop()
c.report()
