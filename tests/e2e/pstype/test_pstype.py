#!/usr/bin/env python3
"""mkvntdev makes network devices from its flags alone: the print-server type
lookup runs lanscout in machine mode on the printer's host (real snmpd agents
and the NPA print-server stand-in), and the type chooses the next page: the
network options for a single-port server, the port choice for a multi-port
one. A host where no print server answers ends the command with the
unknown-server question's text and status 255, and makes nothing."""
import glob
import os
import sys

sys.path.insert(0, os.path.join(os.environ["CORVANE_SRC"], "tests/lib"))
sys.path.insert(0, os.path.join(os.environ["CORVANE_SRC"], "tests/e2e/discovery"))
from e2e import BIN, SRC, Checker, run  # noqa: E402
import snmpfix as sf  # noqa: E402

WORK = "/tmp/pstype"
DEVICES = "/var/spool/corvane/vir_devices"
ENV = {"LANG": "C", "LC_MESSAGES": None, "LC_ALL": None, "DISPLAY": None,
       "ASAN_OPTIONS": "detect_leaks=0"}
c = Checker()

SINGLE = "127.0.20.1"      # Halvern, one port (type 1), found by SNMP alone
MULTI = "127.0.20.2"       # Halvern JQe/Tolm, three ports (type 4), NPA
JQE = "127.0.20.3"         # Halvern JQe (type 3), NPA: port choice without its last port
NOBODY = "127.0.20.9"      # no agent

agents = [sf.halvern_adapter([SINGLE], 1, sf.ID_HALVERN, "Halvern printer model 1"),
          sf.halvern_adapter([MULTI], 3),
          sf.halvern_adapter([JQE], 1)]
servers = [{"address": MULTI, "model": None, "slots": [1, 1, 0],
            "answers": {"129": [0, "Printer on LPT1"], "130": [0, "Printer on LPT2"],
                        "145": [0, "serial"]}},
           {"address": JQE, "model": None, "slots": [2],
            "answers": {"16": [0, "JQe printer"]}}]
snmp = sf.SnmpFixture(f"{WORK}/snmp", agents).start()
npa = sf.PrintServers(f"{WORK}/npa", servers).start()
c.result("spooler started", run([os.path.join(SRC, "tests/lib/spooler.sh"), "start", "lprng"],
                                timeout=60), rc=0)


def mkvntdev(*args):
    return run([f"{BIN}/mkvntdev", "-NS", "-c"] + list(args), env=ENV, timeout=120)


def lines(path):
    try:
        with open(path) as f:
            return set(f.read().splitlines())
    except OSError:
        return set()


def leftovers():
    return glob.glob("/tmp/vntpst*")


# (name, device, flags, status, device-file lines wanted, stderr text wanted)
cases = [
    ("single-port server", "net1", ["-net", "-h", SINGLE], 0,
     {"device_name=net1", "transport_type=network", f"network_host={SINGLE}"},
     "Device net1 was installed successfully.\n"),
    ("multi-port server, port 2", "net2", ["-net", "-h", MULTI, "-p", "2"], 0,
     {"device_name=net2", "transport_type=network", f"network_host={MULTI}",
      "veltor_ports=2"},
     "Device net2 was installed successfully.\n"),
    ("multi-port server, serial port", "net3", ["-net", "-h", MULTI, "-p", "9"], 0,
     {"veltor_ports=9"}, "Device net3 was installed successfully.\n"),
    ("JQe server: no serial port offered", "net4", ["-net", "-h", JQE, "-p", "9"], 255,
     None, None),
    ("JQe server, port 1", "net5", ["-net", "-h", JQE, "-p", "1"], 0,
     {"veltor_ports=1", f"network_host={JQE}"}, "Device net5 was installed successfully.\n"),
    ("multi-port server without a port", "net6", ["-net", "-h", MULTI], 255, None,
     "not enough flags"),
    ("no print server at the host", "net7", ["-net", "-h", NOBODY], 255, None,
     f"{NOBODY} is an unknown print server type.\n"
     "Are you sure you want to use this print server?\n"),
]

for name, device, flags, status, want_lines, want_err in cases:
    r = mkvntdev("-d", device, *flags)
    c.result(name, r, rc=status, out="")
    path = f"{DEVICES}/{device}"
    if want_lines is None:
        c.check(f"{name}: no device made", not os.path.exists(path), lines(path))
    else:
        c.check(f"{name}: device file", want_lines <= lines(path), lines(path))
    if want_err is not None:
        c.check(f"{name}: message", want_err in r.err, r)
    c.check(f"{name}: no community on stderr", "vamble" not in r.err, r)
    c.check(f"{name}: temporary files removed", leftovers() == [], leftovers())

# The communities of the form reach lanscout only in its environment, never
# on its command line. A recording wrapper stands in front of lanscout.
os.rename(f"{BIN}/lanscout", f"{BIN}/lanscout.real")
with open(f"{BIN}/lanscout", "w") as f:
    f.write("#!/bin/sh\n"
            f"printf '%s\\n' \"$*\" \"$LANSCOUT_WRITE_COMMUNITY\" \"$LANSCOUT_READ_COMMUNITY\" >> {WORK}/lanscout.calls\n"
            f"exec {BIN}/lanscout.real \"$@\"\n")
os.chmod(f"{BIN}/lanscout", 0o755)
r = mkvntdev("-d", "net8", "-net", "-h", SINGLE, "-o", "write_net_host_comm=secretw")
c.result("own write community", r, rc=0)
calls = open(f"{WORK}/lanscout.calls").read().splitlines()
c.check("own write community: argument vector", len(calls) == 3 and calls[0].startswith(
    f"-x -h {SINGLE} /tmp/vntpst") and "secretw" not in calls[0], calls)
c.check("own write community: environment", calls[1:] == ["secretw", "vamble"], calls)
c.check("own write community: not in the output", "secretw" not in r.err + r.out, r)
c.check("own write community: not in the device file", "secretw" not in "".join(
    lines(f"{DEVICES}/net8")), lines(f"{DEVICES}/net8"))
os.unlink(f"{WORK}/lanscout.calls")
r = mkvntdev("-d", "net10", "-net", "-h", SINGLE, "-o", "read_net_host_comm=other")
c.result("read community the agent refuses", r, rc=255)
calls = open(f"{WORK}/lanscout.calls").read().splitlines()
c.check("read community only in the environment", len(calls) == 3 and calls[0].startswith(
    f"-x -h {SINGLE} ") and calls[1:] == ["vamble", "other"], calls)
os.rename(f"{BIN}/lanscout.real", f"{BIN}/lanscout")

# lanscout missing: the lookup reports it and the type is unknown.
os.rename(f"{BIN}/lanscout", f"{BIN}/lanscout.away")
r = mkvntdev("-d", "net9", "-net", "-h", SINGLE)
os.rename(f"{BIN}/lanscout.away", f"{BIN}/lanscout")
c.result("lanscout not installed", r, rc=255)
c.check("lanscout not installed: messages", "Cann't exec lanscout\n" in r.err
        and "is an unknown print server type" in r.err, r)
c.check("lanscout not installed: no device", not os.path.exists(f"{DEVICES}/net9"), r)

npa.stop()
snmp.stop()
sf.cleanup(WORK)
c.report()
