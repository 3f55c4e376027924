#!/usr/bin/env python3
"""Network print devices whose print server is off or of an unknown type,
through the character pages in tmux: making one shows "Contacting" while
the print-server type is looked up and then asks about the unknown server;
listing and changing one (vntprt -C, lsvntdev, chvntdev) show "Contacting"
while the lookup runs, then the device's page, and the program goes on; a
multi-port device keeps its port when it is changed while its server is
off; a device file that cannot be replayed gives the corrupt-device
message. Nothing answers SNMP at 127.0.0.1; lanscout runs with its default
time-outs."""
import os
import re
import stat
import sys

sys.path.insert(0, os.path.join(os.environ["CORVANE_SRC"], "tests/lib"))
sys.path.insert(0, os.path.join(os.environ["CORVANE_SRC"], "tests/e2e/discovery"))
from e2e import BIN, Checker, read_text, run  # noqa: E402
from tmuxdrive import Terminal  # noqa: E402
import snmpfix as sf  # noqa: E402

WORK = "/tmp/netdev"
DEVICES = "/var/spool/corvane/vir_devices"
ENV = {"LANG": "C", "LC_MESSAGES": None, "LC_ALL": None, "ASAN_OPTIONS": "detect_leaks=0"}
LINE_ENV = dict(ENV, DISPLAY=None)
CONTACTING = "Contacting the print server, please wait..."
# One lookup of a host where nothing answers: the SNMP time-outs with their
# retries, and more on a loaded machine.
LOOKUP = 120

OFF = "127.0.0.1"          # nothing answers: a printer switched off
OTHER = "127.0.20.5"       # another maker's print server (an unknown type)
MULTI = "127.0.20.2"       # a Halvern print server of three ports, switched off later

c = Checker()
term = Terminal("charui-netdev")


def start(name, command):
    s = term.start(name, f"{BIN}/{command}", env=ENV)
    s.wait_for("Choice:")
    return s


def number_of(screen, device):
    """The number the device list shows for the device."""
    m = re.search(r"(\d+)\) " + re.escape(device) + r"\s*$", screen, re.M)
    return m.group(1) if m else "99"


def make_device(s, name, host, slow):
    """Makes a network device for host through the pages of vntprt -C,
    answering Yes to the unknown-server question; back on the main menu."""
    s.line("1")
    s.wait_for("Enter the device name:")
    s.line(name)
    s.wait_for("[ Transport options ]")
    s.line("3")
    s.wait_for("Enter the printer host name or IP address:")
    s.line(host)
    s.wait_for("[ Network host ]")
    s.line("a")
    if slow:
        screen = s.wait_for(CONTACTING)
        c.check(f"make {name}: Contacting under the host page while the lookup runs",
                "[ Network host ]" in screen and CONTACTING in screen, screen)
    screen = s.wait_for("Are you sure you want to use this print server?", seconds=LOOKUP)
    c.check(f"make {name}: the unknown-server question", "is an unknown print server type."
            in screen and "[y] Yes, [n] No" in screen and CONTACTING not in screen, screen)
    s.line("y")
    s.wait_for("[ Network options ]")
    s.line("a")
    s.wait_for(f"Device {name} was installed successfully.")
    s.keys("x")
    s.wait_for("[ Main Menu ]")


snmp = sf.SnmpFixture(f"{WORK}/snmp", [sf.Agent([OTHER], "DVC Lumaset printer"),
                                        sf.halvern_adapter([MULTI], 3)]).start()
npa = sf.PrintServers(f"{WORK}/npa", [{"address": MULTI, "model": None, "slots": [1, 1, 0],
                                       "answers": {"129": [0, "Printer on LPT1"],
                                                   "130": [0, "Printer on LPT2"],
                                                   "145": [0, "serial"]}}]).start()

# ---- making devices: the off one and the unknown type through the pages ------------------
s = start("make", "vntprt -C -NS")
make_device(s, "net1", OFF, slow=True)
make_device(s, "net3", OTHER, slow=False)
s.line("e")
c.equal("make: vntprt ends with status 0", s.status(), 0)
for name, host in (("net1", OFF), ("net3", OTHER)):
    text = read_text(f"{DEVICES}/{name}")
    c.check(f"make {name}: device file", f"network_host={host}\n" in (text or ""), text)
r = run([f"{BIN}/mkvntdev", "-NS", "-c", "-d", "net2", "-net", "-h", MULTI, "-p", "2"],
        env=LINE_ENV, timeout=LOOKUP)
c.result("make net2 on port 2 of the multi-port server", r, rc=0)
# A device file no replay can follow (no user path writes one), with the
# node and boot entry a device has.
with open(f"{DEVICES}/bad", "w") as f:
    f.write("device_name=bad\ntransport_type=carrier_pigeon\n")
null = os.stat("/dev/null").st_rdev
os.mknod("/dev/.bad", 0o666 | stat.S_IFCHR, null)
os.makedirs("/etc/tmpfiles.d", exist_ok=True)
with open("/etc/tmpfiles.d/corvane-bad.conf", "w") as f:
    f.write("# Node of the Corvane print device bad, made again at every boot.\n"
            f"c /dev/.bad 0666 root root - {os.major(null)}:{os.minor(null)}\n")
npa.stop()
snmp.stop()
snmp = sf.SnmpFixture(f"{WORK}/snmp2", [sf.Agent([OTHER], "DVC Lumaset printer")]).start()
saved = {name: read_text(f"{DEVICES}/{name}") for name in ("net1", "net2", "net3")}

# ---- listing and changing ---------------------------------------------------------------
# (case, command, main-menu key or None, device, slow lookup, page title, rows on the page,
#  then (answer, what the screen shows next) in turn; ANY_KEY answers "Press Return")
ANY_KEY = "x"
LIST = "[ Choose a Device to View ]"
CHANGE = "[ Choose a Device to Change ]"
cases = [
    ("vntprt list, server off", "vntprt -C -NS", "3", "net1", True,
     "[ Information for device net1 ]", ["Printer host name or IP address             127.0.0.1"],
     [("c", LIST)]),
    ("vntprt change, server off", "vntprt -C -NS", "2", "net1", True,
     "[ Change the net1 Device ]", ["1) Network options"],
     [("d", "Device net1 was changed successfully."), (ANY_KEY, CHANGE)]),
    ("lsvntdev, unknown server type", "lsvntdev -NS", None, "net3", False,
     "[ Information for device net3 ]", ["Printer host name or IP address             127.0.20.5"],
     [("c", LIST)]),
    ("chvntdev, multi-port server off", "chvntdev -NS", None, "net2", True,
     "[ Change the net2 Device ]", ["1) Network options"],
     [("d", "Device net2 was changed successfully."), (ANY_KEY, CHANGE)]),
    ("lsvntdev, corrupt device", "lsvntdev -NS", None, "bad", False,
     "The item carrier_pigeon is not a valid choice for tag transport_type.", [],
     [(ANY_KEY, "Device bad is corrupt."), ("o", LIST)]),
]
for n, (case, command, key, device, slow, title, rows, steps) in enumerate(cases):
    s = start(f"case{n}", command)
    if key is not None:
        s.line(key)
    screen = s.wait_for("[ Choose a Device to ")
    s.line(number_of(screen, device))
    if slow:
        screen = s.wait_for(CONTACTING)
        c.check(f"{case}: Contacting while the lookup runs", CONTACTING in screen, screen)
    screen = s.wait_for(title, seconds=LOOKUP)
    c.check(f"{case}: the page", title in screen and all(row in screen for row in rows)
            and CONTACTING not in screen, screen)
    for answer, shown in steps:
        c.equal(f"{case}: the program goes on", s.status(seconds=0), None)
        if answer == ANY_KEY:
            s.keys(answer)
        else:
            s.line(answer)
        screen = s.wait_for(shown)
        c.check(f"{case}: after '{answer}'", shown in screen, screen)
    s.line("e")
    c.equal(f"{case}: Exit ends with status 0", s.status(), 0)

for name in ("net1", "net2", "net3"):
    c.equal(f"{name}: the device file is kept whole", read_text(f"{DEVICES}/{name}"), saved[name])
c.check("net2 keeps its port", "veltor_ports=2\n" in (saved["net2"] or ""), saved["net2"])

# ---- the command forms --------------------------------------------------------------------
# Listing replays the device without asking; making one cannot ask and fails.
r = run([f"{BIN}/lsvntdev", "-NS", "-c", "-d", "net2"], env=LINE_ENV, timeout=LOOKUP)
c.result("lsvntdev -c, multi-port server off", r, rc=0, err="")
c.check("lsvntdev -c: the device with its port", "Information for device net2" in r.out and
        "Halvern JQe port 2" in r.out and CONTACTING not in r.out, r)
r = run([f"{BIN}/mkvntdev", "-NS", "-c", "-d", "net4", "-net", "-h", OTHER], env=LINE_ENV,
        timeout=LOOKUP)
c.result("mkvntdev -c, unknown server type", r, rc=255,
         err=f"{OTHER} is an unknown print server type.\n"
         "Are you sure you want to use this print server?\n")

term.close()
snmp.stop()
sf.cleanup(WORK)
c.report()
