#!/usr/bin/env python3
"""A real spooler (argument: lprng or bsd) and jobs whose connection to the
print server drops: the site's filter script runs netsend, or netpty in
filter mode, for the queue's jobs. A job whose first connection the print
server resets (or closes with bytes unread) ends with status 1: the spooler
keeps it and sends it again, and the second try reaches the print server
whole; a job that printed whole the first time is not sent again."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "printpath"))
from pplib import PrintServer, job_file, port_header  # noqa: E402
from spooler_common import KIND  # noqa: E402
from e2e import BIN, Checker, read_text, wait_until  # noqa: E402

SPOOLER = os.path.join(os.environ["CORVANE_SRC"], "tests", "lib", "spooler.sh")
HEADER = port_header(1, 0x01, " ", " ", "", "", b"\xff" * 6 + b"\x00")
LOST = "Connection to printer was lost."
c = Checker()

# The site's filter script: queues named ns* go through netsend, fp* through
# netpty in filter mode, each to the print server of its own ports (given
# by the queue's number).
with open(f"{BIN}/halvern_filter.sh", "w") as f:
    f.write("#!/bin/sh\n"
            "# The site's filter script: the queue's job to its print server.\n"
            "queue=$(basename \"$PWD\")\n"
            "n=${queue#??}\n"
            "ports=\"-p l$((9500 + n)) -p i$((9700 + n))\"\n"
            "case $queue in\n"
            f"ns*) exec {BIN}/netsend -u ann -S 127.0.0.1 -n \"$queue\" $ports -l /tmp/$queue.log 127.0.0.1 ;;\n"
            f"*) exec {BIN}/netpty -p 1 $ports -l /tmp/$queue.log 127.0.0.1 ;;\n"
            "esac\n")
os.chmod(f"{BIN}/halvern_filter.sh", 0o755)

SMALL = os.urandom(300000)
HUGE = os.urandom(8 << 20)
cases = [
    # queue, stand-in options, job, retried
    ("ns1", ["--drop-after-bytes", "30025"], SMALL, True),
    ("ns2", [], SMALL, False),
    ("fp3", ["--close-unread-after-bytes", "300000", "--pause-before-close", "0.5"], HUGE, True),
    ("fp4", ["--drop-after-bytes", "30025"], SMALL, True),
    ("fp5", [], SMALL, False),
]
printcap = "".join(f"{q}:lp=/dev/null:sd=/var/spool/lpd/{q}:sh:mx#0:if={BIN}/halvern_filter\n"
                   for q, *_ in cases)
r = subprocess.run(["bash", SPOOLER, "start", KIND, "--printcap"], input=printcap.encode(),
                   capture_output=True)
if not c.equal("spooler started", r.returncode, 0):
    print(r.stdout, r.stderr)
    c.report()


def stand_in(queue, options):
    n = int(queue[2:])
    return PrintServer("--data-port", str(9500 + n), "--ir-ports", str(9700 + n), "--no-raw", *options)


def queue_empty(queue):
    return subprocess.run(["bash", SPOOLER, "wait", queue, "1"], capture_output=True).returncode == 0


def printed(ps, queue):
    """The job as the print server took it, each try: the data of each NPA
    job that ended, or of each raw connection after its port header."""
    if queue.startswith("ns"):
        return [open(e["file"], "rb").read() for e in ps.packets("eoj")]
    return [ps.conn_bytes(e["conn"])[len(HEADER):] for e in ps.events("raw-end")]


servers = {q: stand_in(q, opts) for q, opts, _, _ in cases}
for q, _, data, _ in cases:
    subprocess.run(["lpr", f"-P{q}", job_file(f"{q}.job", data)], check=True)
for q, _, data, retried in cases:
    ps = servers[q]
    done = wait_until(lambda: queue_empty(q) and printed(ps, q), 120)
    c.check(f"{q}: the queue printed the job", done,
            subprocess.run(["lpq", f"-P{q}"], capture_output=True, text=True).stdout)
    log = read_text(f"/tmp/{q}.log") or ""
    whole = [d for d in printed(ps, q) if d == data]
    c.equal(f"{q}: taken whole once", len(whole), 1)
    # Gone from the queue once taken whole: a job printed whole is not sent
    # again.
    c.equal(f"{q}: connections (tries)", len(ps.events("data-conn")), 2 if retried else 1)
    c.equal(f"{q}: the lost connection told", log.count(LOST), 1 if retried else 0)
for ps in servers.values():
    ps.stop()
c.report()
