#!/usr/bin/env python3
"""lanscout identifies every print-server type and third-party printer of its
type table from real SNMP agents (snmpd) and the NPA print-server stand-in,
and writes the standard-output lines, the database file and the machine-mode
result."""
import os
import signal
import subprocess
import sys

sys.path.insert(0, os.path.join(os.environ["CORVANE_SRC"], "tests/lib"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e import BIN, Checker, run  # noqa: E402
import snmpfix as sf  # noqa: E402

LANSCOUT = f"{BIN}/lanscout"
WORK = "/tmp/identify"
c = Checker()

TYPES = ["UNKNOWN", "Halvern", "Halvern JQ", "Halvern JQe", "Halvern JQe/Tolm", "JetDirect",
         "JetDirect 3 port", "Halvern Tolm", "Halvern Vexa 1", "Halvern Vexa", "Halvern Vexa 3",
         "DVC INA", "Tektronix INA", "Xerox INA", "Kyocera INA", "Halvern Q61Xx",
         "Halvern Q64Xx", "Halvern W71Xx", "Halvern W71Xx 3 Port", "Halvern W73Xx",
         "Halvern W73Xx 3 Port", "Internal Ethernet", "Vantrel Q6100 Series", "Vantrel Q9700k"]

# Devices found by SNMP alone: (address, agent, [(port, type, model)]).
snmp_devices = [
    ("127.0.10.1", sf.halvern_adapter(["127.0.10.1"], 1, sf.ID_HALVERN,
                                      "Halvern printer model 1"),
     [(1, 1, "Halvern printer model 1")]),
    ("127.0.10.2", sf.halvern_adapter(["127.0.10.2"], 1, sf.ID_HALVERN_JQ,
                                      "Halvern printer model 2"),
     [(1, 2, "Halvern printer model 2")]),
    ("127.0.10.3", sf.halvern_adapter(["127.0.10.3"], 1, sf.wide_hex("Q9700", b"V\0"),
                                      "Q9700k Color"),
     [(1, 23, "Q9700k Color")]),
    ("127.0.10.4", sf.jetdirect(["127.0.10.4"],
                                "MFG:HP;MODEL:HP printer model 5;CMD:PCL,PJL;"),
     [(1, 5, "HP printer model 5")]),
    ("127.0.10.5", sf.jetdirect(["127.0.10.5"], "MFG:HP;CMD:PCL;"),
     [(1, 5, "Unknown Printer")]),
    ("127.0.10.6", sf.Agent(["127.0.10.6"], "Xerox DocuPrint network printer"),
     [(1, 13, "Xerox DocuPrint network printer")]),
    ("127.0.10.7", sf.Agent(["127.0.10.7"], "KYOCERA Printer I/F Ethernet"),
     [(1, 14, "KYOCERA Printer I/F Ethernet")]),
    ("127.0.10.8", sf.Agent(["127.0.10.8"], "DVC Network Printer Interface"),
     [(1, 11, "DVC Network Printer Interface")]),
    ("127.0.10.9", sf.Agent(["127.0.10.9"], "DVC Lumaset printer"),
     [(1, 11, "DVC Lumaset printer")]),
    ("127.0.10.10", sf.Agent(["127.0.10.10"], "DVC Network Adapter"), []),
    ("127.0.10.11", sf.Agent(["127.0.10.11"], "Tektronix Phaser color printer, Ethernet"),
     [(1, 12, "Tektronix Phaser color printer")]),
    ("127.0.10.12", sf.Agent(["127.0.10.12"], "Tektronix Phaser duplex printer"),
     [(1, 12, "Tektronix Phaser duplex printer")]),
    ("127.0.10.13", sf.Agent(["127.0.10.13"], "Linux file server"), []),
    # Maker's print server whose printer-name object is missing: no record.
    ("127.0.10.14", sf.halvern_adapter(["127.0.10.14"], 1, sf.ID_HALVERN), []),
]

# Print servers identified through NPA: (address, SNMP ports, NPA server,
# [(port, type, text)]). Groups: 0x81/0x82 parallel ports, 0x91 the first
# kind-0 slot, 0x10 kind-2 slots.
P1, P2, K0, K2 = "129", "130", "145", "16"


def npa(address, model, slots, answers, **knobs):
    s = {"address": address, "model": model, "slots": slots, "answers": answers}
    s.update(knobs)
    return s


npa_devices = [
    ("127.0.11.1", 1, npa("127.0.11.1", None, [2], {K2: [0, "JQe printer"]}),
     [(1, 3, "JQe printer")]),
    ("127.0.11.2", 3, npa("127.0.11.2", None, [1, 1, 0],
                          {P1: [0, "Printer on LPT1"], P2: [0, "Printer on LPT2"],
                           K0: [0, "serial"]}),
     [(1, 4, "Printer on LPT1"), (2, 4, "Printer on LPT2")]),
    ("127.0.11.3", 1, npa("127.0.11.3", 0, [2], {K2: [0, "Tolm printer"]}),
     [(1, 7, "Tolm printer")]),
    ("127.0.11.4", 1, npa("127.0.11.4", 0x80, [1], {P1: [0, "Vexa one"]}),
     [(1, 8, "Vexa one")]),
    ("127.0.11.5", 2, npa("127.0.11.5", 0x80, [1, 1],
                          {P1: [0, "Vexa A"], P2: [0, "Vexa B"]}),
     [(1, 9, "Vexa A"), (2, 9, "Vexa B")]),
    ("127.0.11.6", 3, npa("127.0.11.6", 0x81, [1, 1, 0],
                          {P1: [0, "Vexa3 A"], P2: [0, "Vexa3 B"], K0: [0, "x"]}),
     [(1, 10, "Vexa3 A"), (2, 10, "Vexa3 B")]),
    ("127.0.11.7", 1, npa("127.0.11.7", 2, [2], {K2: [0, "Q61 printer"]}),
     [(1, 15, "Q61 printer")]),
    ("127.0.11.8", 1, npa("127.0.11.8", 1, [2], {K2: [0, "Q64 printer"]}),
     [(1, 16, "Q64 printer")]),
    ("127.0.11.9", 1, npa("127.0.11.9", 0x83, [1], {P1: [0, "W71 printer"]}),
     [(1, 17, "W71 printer")]),
    ("127.0.11.10", 3, npa("127.0.11.10", 0x83, [1, 1, 0],
                           {P1: [0, "W71 left"], P2: [0, "W71 right"], K0: [0, "s"]}),
     [(1, 18, "W71 left"), (2, 18, "W71 right")]),
    ("127.0.11.11", 1, npa("127.0.11.11", 0x82, [1], {P1: [0, "W73 printer"]}),
     [(1, 19, "W73 printer")]),
    ("127.0.11.12", 3, npa("127.0.11.12", 0x82, [1, 1],
                           {P1: [0, "W73 left"], P2: [0, "W73 right"]}),
     [(1, 20, "W73 left"), (2, 20, "W73 right")]),
    ("127.0.11.13", 1, npa("127.0.11.13", 0x100, [2], {K2: [0, "Internal Ethernet printer"]}),
     [(1, 21, "Internal Ethernet printer")]),
    ("127.0.11.14", 1, npa("127.0.11.14", 0x120, [2], {K2: [0, "Q6100 printer"]}),
     [(1, 22, "Q6100 printer")]),
    ("127.0.11.15", 1, npa("127.0.11.15", 0x200, [2], {K2: [0, "Odd printer"]}),
     [(1, 0, "Odd printer")]),
    # Transport knobs: a reply in three datagrams sent in the order 2, 0, 1
    # and each twice; the first reply datagram lost (the command is resent).
    ("127.0.11.16", 1, npa("127.0.11.16", 0x83, [1], {P1: [0, "Split reply printer"]},
                           split=3, reorder=[2, 0, 1], duplicate=True),
     [(1, 17, "Split reply printer")]),
    ("127.0.11.17", 1, npa("127.0.11.17", 0x83, [1], {P1: [0, "Lossy printer"]}, drop=[0],
                           packet_id=False),
     [(1, 17, "Lossy printer")]),
    # Port-table slot of an unknown kind: no record.
    ("127.0.11.18", 1, npa("127.0.11.18", 0x83, [3], {}), []),
    # A port whose state is 1 is listed only with -i (group 0x11 never).
    ("127.0.11.19", 3, npa("127.0.11.19", 0x83, [1, 1, 0],
                           {P1: [0, "Ready printer"], P2: [1, "Absent printer"], K0: [0, "s"]}),
     [(1, 18, "Ready printer")]),
    ("127.0.11.20", 1, npa("127.0.11.20", 0x83, [1], {P1: [1, "Group 11 printer"]},
                           reply_group={P1: 0x11}), []),
    # Error replies: a data error with result 4 leaves the model unknown; a
    # command error, or an error on the port table, ends the probe.
    ("127.0.11.21", 1, npa("127.0.11.21", "data-error", [2], {K2: [0, "Data error printer"]}),
     [(1, 3, "Data error printer")]),
    ("127.0.11.22", 1, npa("127.0.11.22", "cmd-error", [2], {K2: [0, "x"]}), []),
    ("127.0.11.23", 1, npa("127.0.11.23", 0x83, [1], {P1: [0, "x"]}, port_table_error=0x84), []),
    # A first reply whose NPA length is wrong is dropped unacknowledged; the
    # command is resent and answered.
    ("127.0.11.24", 1, npa("127.0.11.24", 0x83, [1], {P1: [0, "Late printer"]}, bad_length=True),
     [(1, 17, "Late printer")]),
    # Models from the network on the screen and in the file: a line feed
    # written out, and a model typed as that written-out form shown apart,
    # its backslash doubled.
    ("127.0.11.25", 1, npa("127.0.11.25", 2, [2], {K2: [0, "lp\nZ"]}), [(1, 15, "lp\\x0aZ")]),
    ("127.0.11.26", 1, npa("127.0.11.26", 2, [2], {K2: [0, "lp\\x0aZ"]}),
     [(1, 15, "lp\\\\x0aZ")]),
]

agents = [a for _, a, _ in snmp_devices]
by_ports = {}
for addr, ports, _, _ in npa_devices:
    by_ports.setdefault(ports, []).append(addr)
for ports, addrs in sorted(by_ports.items()):
    agents.append(sf.halvern_adapter(addrs, ports))

snmp = sf.SnmpFixture(f"{WORK}/snmp", agents).start()
servers = sf.PrintServers(f"{WORK}/npa", [s for _, _, s, _ in npa_devices]).start()


def key(address):
    o = [int(x) for x in address.split(".")]
    return (o[3], o[2], o[1], o[0])


def expected_records(devices, keep=False):
    recs = []
    for dev in devices:
        address, found = dev[0], dev[-1]
        for port, typ, model in found:
            recs.append((address, port, typ, model))
    return recs


def out_line(address, port, typ, model, read="vamble", write="********", host=None):
    ttext = model + " Ethernet" if typ == 21 else TYPES[typ]
    return sf.record_line(address, port, read, write, ttext, host or address, model)


def db_text(recs, read="vamble", write="vamble"):
    return "".join(out_line(a, p, t, m, read, write) for a, p, t, m in
                   sorted(recs, key=lambda r: (key(r[0]), r[1])))


all_devices = snmp_devices + npa_devices
args = []
for dev in all_devices:
    args += ["-h", dev[0]]
args += ["-h", "127.0.12.1"]       # nobody there: the port is refused
db = f"{WORK}/printers.db"
r = run([LANSCOUT, "-I", "-t", "1,0"] + args + [db], timeout=60)
recs = expected_records(all_devices)
c.equal("discovery status", r.rc, 0)
c.equal("standard output lines", sorted(r.out.splitlines(True)),
        sorted(out_line(*x) for x in recs))
c.equal("database file", open(db).read(), db_text(recs))
c.equal("database file not world-readable", os.stat(db).st_mode & 0o007, 0)
# Each multi-datagram reply was acknowledged (ack datagrams of 2 bytes).
acks = [e for e in servers.entries() if e["kind"] == "ack" and e["server"] == "127.0.11.16"]
c.check("split reply acknowledged", len(acks) >= 9, f"{len(acks)} acks")
reqs = [e for e in servers.entries() if e["kind"] == "request" and e["server"] == "127.0.11.17"]
c.check("lost reply: command resent", len(reqs) == 4, f"{len(reqs)} requests")
first = [e for e in servers.entries() if e["kind"] == "request" and e["server"] == "127.0.11.1"]
c.equal("NPA requests of a probe",
        [(e["ina_port"], e["command"], e["subcommand"], e["data"]) for e in first],
        [(0x29, 0xE0, 0xD7, "000615"), (0x29, 0xE0, 0xD7, "00060c"),
         (0x29, 0xE0, 0xD7, "0010031002")])

# The same run with the default SNMP time-out and retries (the address where
# nobody is ends at its refusal).
r = run([LANSCOUT, "-I"] + args + [db], timeout=60)
c.equal("default settings: status", r.rc, 0)
c.equal("default settings: standard output lines", sorted(r.out.splitlines(True)),
        sorted(out_line(*x) for x in recs))
c.equal("default settings: database file", open(db).read(), db_text(recs))

# The debug trace: SNMP variables, NPA datagrams, probing and the event
# loop; the write community never appears in it.
trace = f"{WORK}/trace"
r = run([LANSCOUT, "-I", "-t", "1,0", "-c", "vamble,tracesecret", "-d", str(0x1 | 0x2 | 0x8 | 0x200),
         "-f", trace, "-h", "127.0.11.9", "-h", "127.0.10.4", db])
text = open(trace).read()
for want in ["| Get the following SNMP Variables from 127.0.11.9:\n",
             "| .iso.org.dod.internet.private.enterprises.vantrel.adapter.opsys.14.0\n",
             "| Gets the following SNMP Variables from 127.0.10.4:\n",
             "| Got SNMP Variables from: 127.0.10.4\n",
             "| SNMP Error has occured on 127.0.10.4: ERR_NOSUCHNAME\n",
             "| npa_send_data to : 127.0.11.9:9300\n",
             "| INA Header:  len 5  port (')',0x29)\n",
             "| INA Receive Header:  Len(9)",
             "Max_connections = 256\n", "Send to 127.0.10.4, outstanding connections = ",
             "| In qv_select\n", "| Select table: size = 2\n"]:
    c.check(f"trace holds {want.strip()!r}", want in text, "")
c.check("trace without the write community", "tracesecret" not in text, "")
c.equal("traced run's file", open(db).read(),
        db_text([("127.0.11.9", 1, 17, "W71 printer"), ("127.0.10.4", 1, 5, "HP printer model 5")],
                write="tracesecret"))

# "-i": ports in state 1 are listed too, except under group 0x11.
r = run([LANSCOUT, "-I", "-i", "-t", "1,0", "-h", "127.0.11.19", "-h", "127.0.11.20", db])
c.equal("-i lists flagged ports", sorted(r.out.splitlines(True)),
        sorted([out_line("127.0.11.19", 1, 18, "Ready printer"),
                out_line("127.0.11.19", 2, 18, "Absent printer")]))

# Machine mode: the type index of the first record, or an empty file.
for name, host, want in [("JetDirect", "127.0.10.4", "5\n"),
                         ("three ports, two found", "127.0.11.10", "18\n"),
                         ("Xerox", "127.0.10.6", "13\n"),
                         ("Q9700k", "127.0.10.3", "23\n"),
                         ("nothing", "127.0.12.1", ""),
                         ("no record", "127.0.10.13", "")]:
    out = f"{WORK}/type.{host}"
    r = run([LANSCOUT, "-i", "-x", "-c", "vamble,secret", "-t", "1,0", "-h", host, out])
    c.result(f"machine mode {name}", r, 0, "")
    c.equal(f"machine mode {name} file", open(out).read(), want)

# Communities: "-c" without a comma changes only the read community; the
# agent answers only its own community, so a wrong one finds nothing.
r = run([LANSCOUT, "-I", "-c", "vamble", "-t", "1,0", "-h", "127.0.10.6", db],
        env={"LANSCOUT_WRITE_COMMUNITY": "envsecret"})
c.equal("write community from the environment", open(db).read(),
        db_text([("127.0.10.6", 1, 13, "Xerox DocuPrint network printer")],
                write="envsecret"))
c.check("write community not shown", "envsecret" not in r.out, r.out)
r = run([LANSCOUT, "-I", "-c", "other,wsecret", "-t", "1,0", "-h", "127.0.10.6", db])
c.result("wrong read community", r, 0, "")
c.equal("wrong read community file", open(db).read(), "")

# Host names by reverse lookup (the sandbox's own /etc/hosts).
with open("/etc/hosts", "a") as f:
    f.write("127.0.10.7 kyocera-one.example\n")
r = run([LANSCOUT, "-t", "1,0", "-h", "127.0.10.7", db])
c.equal("host name field", r.out,
        out_line("127.0.10.7", 1, 14, "KYOCERA Printer I/F Ethernet", host="kyocera-one.example"))

# Standard output whose reader went away: the run ends by SIGPIPE at its
# first line, leaves the old database as it was and no new file beside it.
pipe_dir = f"{WORK}/pipe"
os.makedirs(pipe_dir, exist_ok=True)
pipe_db = f"{pipe_dir}/db"
with open(pipe_db, "w") as f:
    f.write("old\n")
read_end, write_end = os.pipe()
os.close(read_end)
p = subprocess.run([LANSCOUT, "-I", "-t", "1,0", "-h", "127.0.10.6", pipe_db], stdout=write_end,
                   stderr=subprocess.DEVNULL, timeout=60)
os.close(write_end)
c.equal("reader gone: ends by SIGPIPE", p.returncode, -signal.SIGPIPE)
c.equal("reader gone: no other file left", os.listdir(pipe_dir), ["db"])
c.equal("reader gone: old database kept", open(pipe_db).read(), "old\n")

servers.stop()
snmp.stop()
c.report()
