#!/usr/bin/env python3
"""lanscout's command line, search list walk and database file: usage and
address errors with their messages and statuses, the order addresses are
probed in, runs that cannot probe, the missing compiled MIB file, and the
replacement of the database file."""
import os
import pwd
import resource
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.environ["CORVANE_SRC"], "tests/lib"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e import BIN, Checker, run  # noqa: E402
from udprelay import quiet_route  # noqa: E402

LANSCOUT = f"{BIN}/lanscout"
WORK = "/tmp/cmdline"
os.makedirs(WORK, exist_ok=True)
DB = f"{WORK}/db"
C = {"LANG": "C", "LC_MESSAGES": None}
c = Checker()

USAGE = ("usage: lanscout -- Searches the network for printers or adds discovered\n"
         "\t\t   printers to the Corvane Server.\n\n"
         "       DISCOVER Mode: (You must specify at least one -i -h or -n argument)\n"
         "       lanscout [-i] [-h host] [-c read,write] [-n network] [-r range] database\n\n"
         "       UPDATE Mode:\n"
         "       lanscout -a [-S server] database\n\n")

# (name, args, status, stdout, stderr or None)
cases = [
    ("host without database", ["-h", "127.0.0.1"], 255, USAGE, ""),
    ("database without mode", [DB], 255, USAGE, ""),
    ("update option after discovery option", ["-h", "127.0.0.1", "-a", DB], 255, USAGE, ""),
    ("discovery option after update option", ["-a", "-c", "x", DB], 255, USAGE, ""),
    ("-S after -t", ["-t", "1", "-S", "server", DB], 255, USAGE, ""),
    ("two databases", ["-x", DB, DB + "2"], 255, USAGE, ""),
    ("unknown option", ["-q", DB], 255, USAGE, None),
    ("unresolvable host", ["-h", "no-such-host.invalid", DB], 255,
     "Invalid Hostname or IP address: no-such-host.invalid\n", ""),
    ("network not dotted", ["-n", "10.1.x.0", DB], 255, "Invalid IP address: 10.1.x.0\n", ""),
    ("network given by name", ["-n", "localhost", DB], 255, "Invalid IP address: localhost\n", ""),
    ("range without hyphen", ["-r", "10.0.0.1", DB], 255,
     "Invalid IP address in range: 10.0.0.1\n", ""),
    ("range with bad end", ["-r", "10.0.0.1-10.0.0.256", DB], 255,
     "Invalid IP address in range: 10.0.0.1-10.0.0.256\n", ""),
    ("range backwards", ["-r", "10.0.0.9-10.0.0.1", DB], 255, "Invalid range: 10.0.0.9-10.0.0.1\n",
     ""),
    ("range backwards in the first octet", ["-r", "11.0.0.1-10.255.255.255", DB], 255,
     "Invalid range: 11.0.0.1-10.255.255.255\n", ""),
    ("same host twice", ["-h", "10.0.0.5", "-h", "10.0.0.5", DB], 255,
     "Host 10.0.0.5 conflicts with one or more arguments.\n", ""),
    ("host inside a later network", ["-h", "10.1.1.5", "-n", "10.1.0.0", DB], 255,
     "Network 10.1.0.0 conflicts with one or more arguments.\n", ""),
    ("network then host inside it", ["-n", "10.1.0.0", "-h", "10.1.200.3", DB], 255,
     "Host 10.1.200.3 conflicts with one or more arguments.\n", ""),
    ("ranges touching in one address", ["-r", "10.0.0.1-10.0.0.5", "-r", "10.0.0.5-10.0.0.9", DB],
     255, "Range 10.0.0.5-10.0.0.9 conflicts with one or more arguments.\n", ""),
    ("errors in command-line order", ["-n", "bad", "-h", "no-such-host.invalid", DB], 255,
     "Invalid IP address: bad\n", ""),
    ("empty search list", ["-i", DB], 0, "", ""),
    ("machine mode, empty search list", ["-x", DB], 0, "", ""),
]
for name, args, rc, out, err in cases:
    if os.path.exists(DB):
        os.unlink(DB)
    c.result(name, run([LANSCOUT] + args, env=C), rc, out, err)
c.equal("empty search list leaves an empty file", open(DB).read(), "")

# Adjacent ranges and a one-address range are accepted; the walk follows the
# sorted search list (trace bit 0x8 names each probe as it starts).
trace = f"{WORK}/walk.trace"
r = run([LANSCOUT, "-I", "-t", "1,0", "-d", "8", "-f", trace,
         "-r", "127.0.26.0-127.0.26.3", "-n", "127.0.25.0", "-r", "127.0.23.255-127.0.24.3",
         "-h", "127.0.22.9", "-h", "127.0.22.3", "-r", "127.0.20.250-127.0.21.2",
         "-r", "127.0.27.1-127.0.27.1", "-r", "127.0.27.2-127.0.27.3", DB], env=C, timeout=60)
c.result("walk", r, 0, "", "")
sent = [line.split()[2].rstrip(",") for line in open(trace) if line.startswith("Send to ")]
want = (["127.0.20.%d" % i for i in range(250, 255)] + ["127.0.21.1", "127.0.21.2"] +
        ["127.0.22.3", "127.0.22.9", "127.0.23.255"] +
        ["127.0.25.%d" % i for i in range(1, 255)] + ["127.0.26.%d" % i for i in range(4)] +
        ["127.0.27.1", "127.0.27.2", "127.0.27.3"])
c.equal("walk order", sent, want)
max_lines = [line for line in open(trace) if line.startswith("Max_connections = ")]
c.equal("default bound", max_lines, ["Max_connections = 256\n"])

for ceiling, want in [("10", "256"), ("11", "7"), ("100", "96")]:
    r = run([LANSCOUT, "-o", ceiling, "-d", "8", "-f", trace, "-i", DB], env=C)
    lines = [line for line in open(trace) if line.startswith("Max_connections = ")]
    c.equal(f"-o {ceiling}", lines, [f"Max_connections = {want}\n"])

# Silent hosts: 10.98.0.0/16, where nothing answers (no ICMP either).
quiet_route("10.98.0.0/16")

# More probes in flight than select() could watch: descriptors above 1024,
# held by probes of silent hosts.
r = run([LANSCOUT, "-I", "-t", "1,0", "-o", "1200", "-n", "10.98.30.0", "-r",
         "10.98.31.1-10.98.35.254", DB], env=C, timeout=120)
c.result("bound above FD_SETSIZE", r, 0, "", "")

# The write community given with "-c" does not stay in the process list:
# looked at once the probe is under way (the trace names it).
import time  # noqa: E402
started = f"{WORK}/started.trace"
proc = subprocess.Popen([LANSCOUT, "-I", "-t", "2,0", "-d", "8", "-f", started,
                         "-c", "public,cmdsecret", "-h", "10.98.40.1", DB], stdout=subprocess.DEVNULL)
deadline = time.time() + 60
while time.time() < deadline and not (os.path.exists(started) and
                                      "Send to " in open(started).read()):
    time.sleep(0.05)
with open(f"/proc/{proc.pid}/cmdline", "rb") as f:
    cmdline = f.read()
os.unlink(started)
proc.wait(timeout=30)
c.check("write community blanked in the process list", b"cmdsecret" not in cmdline and
        b"public," in cmdline, cmdline)

# A run that cannot probe ends with a message and leaves the old file.
with open(DB, "w") as f:
    f.write("old content\n")


def few_descriptors():
    resource.setrlimit(resource.RLIMIT_NOFILE, (8, 8))


p = subprocess.run([LANSCOUT, "-I", "-h", "127.0.0.1", DB], preexec_fn=few_descriptors,
                   capture_output=True, env=dict(os.environ, LANG="C"), timeout=30)
c.equal("no descriptors: status", p.returncode, 255)
c.check("no descriptors: message", b"no probe can run" in p.stderr, p.stderr)
c.equal("no descriptors: old file kept", open(DB).read(), "old content\n")

c.equal("no stray files", sorted(os.listdir(WORK)), ["db", "walk.trace"])

# An address that cannot be sent to is done without an answer (more in
# test_unroutable.py): the run ends normally.
r = run([LANSCOUT, "-I", "-h", "255.255.255.255", DB], env=C, timeout=30)
c.result("unsendable address", r, 0, "", "")
c.equal("unsendable address: file", open(DB).read(), "")

# The database file is replaced, never written through: a link at its name
# is replaced, its target untouched; an existing file keeps owner and mode
# (less the others' access: it holds the write community).
target = f"{WORK}/target"
with open(target, "w") as f:
    f.write("target\n")
os.unlink(DB)
os.symlink(target, DB)
r = run([LANSCOUT, "-i", DB], env=C)
c.result("link at the database name", r, 0, "", "")
c.check("link replaced", not os.path.islink(DB) and open(DB).read() == "", os.path.islink(DB))
c.equal("link target untouched", open(target).read(), "target\n")
nobody = pwd.getpwnam("nobody")
os.chown(DB, nobody.pw_uid, nobody.pw_gid)
os.chmod(DB, 0o640)
r = run([LANSCOUT, "-i", DB], env=C)
st = os.stat(DB)
c.equal("owner kept", (st.st_uid, st.st_gid), (nobody.pw_uid, nobody.pw_gid))
c.equal("mode kept", st.st_mode & 0o7777, 0o640)

# A directory the user cannot write: message 786 before the MIB is read.
locked = f"{WORK}/locked"
os.makedirs(locked, exist_ok=True)
os.chmod(locked, 0o755)
os.chmod(WORK, 0o755)
r = run([LANSCOUT, "-i", f"{locked}/db"], env=C, user="65534")
c.result("unwritable directory", r, 255, f"Could not open {locked}/db for writing.\n", "")

# Without the compiled MIB file: status 2; a new database file is created
# empty, an existing one keeps its content.
shutil.move("/etc/corvaned.cmib", f"{WORK}/cmib")
os.unlink(DB)
r = run([LANSCOUT, "-i", DB], env=C)
c.result("no compiled MIB", r, 2, "", "Couldn't find /etc/corvaned.cmib file\n")
c.equal("no compiled MIB: new file empty", open(DB).read(), "")
with open(DB, "w") as f:
    f.write("old content\n")
r = run([LANSCOUT, "-x", "-h", "127.0.0.1", DB], env=C)
c.result("no compiled MIB, machine mode", r, 2, "", "Couldn't find /etc/corvaned.cmib file\n")
c.equal("no compiled MIB: old file kept", open(DB).read(), "old content\n")
r = run([LANSCOUT, "-i", f"{locked}/db"], env=C, user="65534")
c.result("unwritable directory before the MIB", r, 255,
         f"Could not open {locked}/db for writing.\n", "")
# A damaged compiled MIB file counts as missing.
with open(f"{WORK}/cmib", "rb") as f:
    data = f.read()
with open("/etc/corvaned.cmib", "wb") as f:
    f.write(data[:len(data) // 2])
r = run([LANSCOUT, "-i", DB], env=C)
c.result("damaged compiled MIB", r, 2, "", "Couldn't find /etc/corvaned.cmib file\n")
shutil.move(f"{WORK}/cmib", "/etc/corvaned.cmib")

c.report()
