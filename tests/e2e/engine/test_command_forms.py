#!/usr/bin/env python3
"""The device, queue and BOOTP commands run from their flags alone over the
installed definition databases: the install walk fills the forms page by page
and reaches the action, and every field check of the forms refuses a bad
value with its message and status 255."""
import os
import sys

sys.path.insert(0, os.path.join(os.environ.get("CORVANE_SRC", ""), "tests/lib"))
from e2e import BIN, ETC, SRC, Checker, run  # noqa: E402

DEVICES = "/var/spool/corvane/vir_devices"
QUEUES = "/var/spool/corvane/vir_queues"
ENV = {"LANG": "C", "LC_MESSAGES": None, "LC_ALL": None, "DISPLAY": None,
       "ASAN_OPTIONS": "detect_leaks=0"}

c = Checker()


def cmd(name, *args):
    return run([f"{BIN}/{name}", "-NS"] + list(args), env=ENV)


def lines(path):
    try:
        with open(path) as f:
            return f.read().splitlines()
    except OSError:
        return []


if not c.check("default main menu installed", os.path.exists(f"{ETC}/ldd.b")):
    c.report()

# A real spooler answers the queue-name checks (its printcap has "hostlp").
SPOOLER = os.path.join(SRC, "tests/lib/spooler.sh")
c.result("spooler started", run([SPOOLER, "start", "lprng"], timeout=60), rc=0)

# ---- command forms that reach their action ----------------------------------------
r = cmd("mkvntdev", "-c", "-d", "lp1", "-ser", "-p", "/dev/ttyS0")
c.result("mkvntdev serial", r, rc=0)
c.check("mkvntdev serial message", "Device lp1 was installed successfully.\n" in r.err, r)
c.check("serial device file", {"device_name=lp1", "transport_type=serial",
                               "serial_device=/dev/ttyS0"} <= set(lines(f"{DEVICES}/lp1")),
        lines(f"{DEVICES}/lp1"))

r = cmd("mkvntdev", "-c", "-d", "lp2", "-par", "-p", "/dev/lp0")
c.result("mkvntdev parallel", r, rc=0)
c.check("parallel device file", "parallel_device=/dev/lp0" in lines(f"{DEVICES}/lp2"),
        lines(f"{DEVICES}/lp2"))

# "other" leads to a page of its own, whose path must be a character device.
r = cmd("mkvntdev", "-c", "-d", "lp3", "-ser", "-p", "other", "-a", "/dev/null")
c.result("mkvntdev other serial device", r, rc=0)
c.check("other serial device file", "other_serial_device=/dev/null" in lines(f"{DEVICES}/lp3"),
        lines(f"{DEVICES}/lp3"))

r = cmd("mkvntque", "-c", "-q", "q1", "-d", "lp1", "-p", "hlaser.b", "-s", "pcl",
        "-o", "pcl_copies=5", "pcl_lines_per_page=66")
c.result("mkvntque", r, rc=0)
c.check("mkvntque message", r.err.endswith("Queue q1 was installed successfully.\n")
        and "lpc" not in r.err, r)
queue = lines(f"{QUEUES}/q1/.q1")
c.check("queue file values", {"queue_name=q1", "device_name=lp1", "pdd=hlaser.b",
                              "ds_list=pcl", "pcl_copies=5", "pcl_lines_per_page=66"}
        <= set(queue), queue)

open("/etc/bootptab", "a").close()
r = cmd("mkbootp", "-c", "-a", "00a0c9123456", "-g", "10.0.0.1", "-m", "255.255.255.0",
        "-h", "10.0.0.5", "-t", "ethernet")
c.result("mkbootp", r, rc=0)
entry = [line for line in lines("/etc/bootptab") if "00a0c9123456" in line]
c.check("bootptab entry", len(entry) == 1 and "10.0.0.5" in entry[0], lines("/etc/bootptab"))

# A table edited by hand whose last line goes on (a backslash, no line end):
# the entry added starts a line of its own, not part of the one before.
with open("/etc/bootptab", "a") as f:
    f.write("site-ps:ht=ethernet:\\")
r = cmd("mkbootp", "-c", "-a", "00a0c9123457", "-g", "10.0.0.1", "-m", "255.255.255.0",
        "-h", "10.0.0.6", "-t", "ethernet")
c.result("mkbootp after a continued line", r, rc=0)
table = lines("/etc/bootptab")
at = [i for i, line in enumerate(table) if line.startswith("10.0.0.6:")]
c.check("entry after a continued line stands alone",
        len(at) == 1 and not table[at[0] - 1].rstrip().endswith("\\"), table)

r = cmd("rmvntdev", "-d", "lp2")
c.result("rmvntdev", r, rc=0)
c.check("device removed", not os.path.exists(f"{DEVICES}/lp2"), r)

# ---- field checks: message on standard error, status 255, nothing made ------------
LONG = "d" * 33
cases = [
    ("too long", "mkvntdev", ["-c", "-d", LONG, "-ser", "-p", "/dev/ttyS0"],
     f"The string {LONG} is too long for the tag device_name.\n", f"{DEVICES}/{LONG}"),
    ("bad character", "mkvntdev", ["-c", "-d", "lp.4", "-ser", "-p", "/dev/ttyS0"],
     "The character . in the string lp.4 is not valid for the tag device_name.\n",
     f"{DEVICES}/lp.4"),
    ("not a choice", "mkvntdev", ["-c", "-d", "lp5", "-ser", "-p", "/dev/ttyS9"],
     "The item /dev/ttyS9 is not a valid choice for tag serial_device.\n", f"{DEVICES}/lp5"),
    ("device in use", "mkvntdev", ["-c", "-d", "lp1", "-par", "-p", "/dev/lp1"],
     "ERROR: Device lp1 already exists.\n", None),
    ("not a device file", "mkvntdev", ["-c", "-d", "lp6", "-ser", "-p", "other", "-a", "/etc/hosts"],
     "ERROR: The file /etc/hosts is not a device file.\n", f"{DEVICES}/lp6"),
    ("bad number", "mkvntque", ["-c", "-q", "q2", "-d", "lp1", "-p", "hlaser.b", "-s", "pcl",
                                "-o", "pcl_copies=5x"],
     "The character x in the number 5x is not valid for the tag pcl_copies.\n", f"{QUEUES}/q2"),
    ("out of range", "mkvntque", ["-c", "-q", "q3", "-d", "lp1", "-p", "hlaser.b", "-s", "pcl",
                                  "-o", "pcl_copies=1000"],
     "The number 1000 is out of the range 1 to 999 for the tag pcl_copies.\n", f"{QUEUES}/q3"),
    ("unknown printer definition", "mkvntque", ["-c", "-q", "q4", "-d", "lp1", "-p", "nosuch.b",
                                                "-s", "pcl"],
     "The item nosuch.b is not a valid choice for tag pdd.\n", f"{QUEUES}/q4"),
    ("alias list ends in a comma", "mkvntque", ["-c", "-q", "q5", "-a", "a5,", "-d", "lp1",
                                                "-p", "hlaser.b", "-s", "pcl"],
     "ERROR: The list of aliases can not have a ',' (comma) at the end.\n", f"{QUEUES}/q5"),
    ("queue in use", "mkvntque", ["-c", "-q", "q1", "-d", "lp1", "-p", "hlaser.b", "-s", "pcl"],
     "ERROR: Queue q1 already exists.\n", None),
    ("alias names a queue", "mkvntque", ["-c", "-q", "q10", "-a", "a10,hostlp", "-d", "lp1",
                                         "-p", "hlaser.b", "-s", "pcl"],
     "ERROR: Queue hostlp already exists.\n", f"{QUEUES}/q10"),
    ("alias twice", "mkvntque", ["-c", "-q", "q11", "-a", "a11,b11,a11", "-d", "lp1",
                                 "-p", "hlaser.b", "-s", "pcl"],
     "ERROR: Alias a11 already exists.\n", f"{QUEUES}/q11"),
    ("short hardware address", "mkbootp", ["-c", "-a", "00a0c912345", "-g", "10.0.0.1", "-m",
                                           "255.255.255.0", "-h", "10.0.0.6", "-t", "ethernet"],
     "ERROR: Invalid hardware address: 00a0c912345\n", None),
    ("bad gateway", "mkbootp", ["-c", "-a", "00a0c9654321", "-g", "10.0.0.300", "-m",
                                "255.255.255.0", "-h", "10.0.0.7", "-t", "ethernet"],
     "ERROR: Invalid IP address: 10.0.0.300\n", None),
    ("not a network type", "mkbootp", ["-c", "-a", "00a0c9654321", "-g", "10.0.0.1", "-m",
                                       "255.255.255.0", "-h", "10.0.0.7", "-t", "fddi"],
     "The item fddi is not a valid choice for tag bootp_nettype.\n", None),
]
for name, command, args, message, made in cases:
    r = cmd(command, *args)
    c.result(name, r, rc=255)
    c.check(f"{name} message", r.err.endswith(message), r)
    if made:
        c.check(f"{name} nothing made", not os.path.exists(made), made)
c.check("no BOOTP entry from refused forms",
        not any("ha=00a0c9654321:" in line or "ha=00a0c912345:" in line
                for line in lines("/etc/bootptab")), lines("/etc/bootptab"))

# Forms that run out of values before their install step stop with message 330.
r = cmd("mkvntdev", "-c", "-d", "lp7", "-ser", "-p", "other")
c.result("forms out of values", r, rc=255)
c.check("forms out of values message", r.err.endswith(
    "ERROR: mkvntdev: not enough flags or tag=value pairs present,\n"
    " or the device is down. Unable to complete operation.\n"), r)
c.check("forms out of values nothing made", not os.path.exists(f"{DEVICES}/lp7"))

# Only names ending in ".b" are printer definitions.
PDD = f"{ETC}/pdd/bin"
for name in ("a.b", "a.bak", "x.b.old"):
    with open(f"{PDD}/hlaser.b", "rb") as src, open(f"{PDD}/{name}", "wb") as dst:
        dst.write(src.read())
r = cmd("mkvntque", "-c", "-q", "q7", "-d", "lp1", "-p", "x.b.old", "-s", "pcl")
c.result("x.b.old is no printer definition", r, rc=255)
c.check("x.b.old message", r.err.endswith(
    "The item x.b.old is not a valid choice for tag pdd.\n"), r)
r = cmd("mkvntque", "-c", "-q", "q8", "-d", "lp1", "-p", "a.b", "-s", "pcl")
c.result("a.b is a printer definition", r, rc=0)
c.check("a.b queue made", "pdd=a.b" in lines(f"{QUEUES}/q8/.q8"), r)

# Without the device definition database the device forms cannot go on.
DDD = f"{ETC}/ddd/bin/redhat5.b"
os.rename(DDD, DDD + ".away")
r = cmd("mkvntdev", "-c", "-d", "lp8", "-ser", "-p", "/dev/ttyS0")
os.rename(DDD + ".away", DDD)
c.result("missing device definitions", r, rc=255)
c.check("missing device definitions message", (
    f"The device definition database,\n{DDD},\nis either missing or corrupt.\n"
    "Please check with your system administrator\n") in r.err, r)
c.check("missing device definitions nothing made", not os.path.exists(f"{DEVICES}/lp8"))

c.report()
