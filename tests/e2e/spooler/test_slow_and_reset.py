#!/usr/bin/env python3
"""A real spooler (argument: lprng or bsd) with a slow printer and one that
closes and then resets: the site's filter script runs netsend, or netpty in
filter mode, for the queue's jobs. A print server that reads steadily but
slowly through a small window, the job draining long after its input ended,
prints the job once, whole; one that stops reading near the end of the job,
closes its side while the program still holds some of it (netsend: as the
job's end reaches it) and resets a moment later gets status 1 from the
program, and the spooler's second try reaches it whole."""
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
EOJ = bytes.fromhex("A50006400501001234")   # netsend's end of job (the stand-in's job id)
c = Checker()

# A sender's send buffer as large as a busy host's, in this test's own
# network namespace: the slow printer drains the job long after its input
# ended.
with open("/proc/sys/net/ipv4/tcp_wmem", "w") as f:
    f.write("4096 4194304 4194304")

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

SLOW_JOB = os.urandom(2 << 20)
JOB = os.urandom(300000)
SLOW = ["--rcvbuf", "16384", "--read-rate", "250000"]


# netsend waits for the print server to close before its own shutdown: the
# print server closes as the end of the job reaches it. netpty's filter
# shuts its side down as its input ends (after which TCP drops a reset
# unseen): a small window keeps the job's rest in the filter, and the print
# server closes while it is held.
CLOSE_AT_END = ["--rcvbuf", "262144", "--stop-after-bytes", "250000", "--fin-when", f"tail={EOJ.hex()}",
                "--reset-gap", "1.5"]
CLOSE_WHILE_HELD = ["--rcvbuf", "16384", "--stop-after-bytes", "200000", "--fin-when", "unread=8000",
                    "--reset-gap", "1.5"]


cases = [
    # queue, stand-in options, job, retried
    ("ns1", SLOW, SLOW_JOB, False),
    ("fp2", SLOW, SLOW_JOB, False),
    ("ns3", CLOSE_AT_END, JOB, True),
    ("fp4", CLOSE_WHILE_HELD, JOB, True),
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
    job that ended, or of each plain connection after its port header."""
    if queue.startswith("ns"):
        return [open(e["file"], "rb").read() for e in ps.packets("eoj")]
    return [ps.conn_bytes(e["conn"])[len(HEADER):] for e in ps.events("raw-end")]


servers = {q: stand_in(q, opts) for q, opts, _, _ in cases}
for q, _, data, _ in cases:
    subprocess.run(["lpr", f"-P{q}", job_file(f"{q}.job", data)], check=True)
for q, _, data, retried in cases:
    with c.case(q):
        ps = servers[q]
        done = wait_until(lambda: queue_empty(q) and data in printed(ps, q), 60)
        c.check(f"{q}: the queue printed the job", done,
                subprocess.run(["lpq", f"-P{q}"], capture_output=True, text=True).stdout)
        log = read_text(f"/tmp/{q}.log") or ""
        c.equal(f"{q}: taken whole once", len([d for d in printed(ps, q) if d == data]), 1)
        c.equal(f"{q}: connections (tries)", len(ps.events("data-conn")), 2 if retried else 1)
        c.check(f"{q}: the lost connection told {1 if retried else 0} time(s)",
                log.count(LOST) == (1 if retried else 0), log[-1500:])
for ps in servers.values():
    ps.stop()
c.report()
