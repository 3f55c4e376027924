#!/usr/bin/env python3
"""A real spooler (argument: lprng or bsd) printing straight to netpty's
device, three jobs queued at once: LPRng opens the device for each job, BSD
lpd writes all of a queue run through one open. The print server resets the
first connection 50 kB into the first job, which is larger than all netpty,
its connection and the print server can hold, so that the spooler is still
writing it when the cut comes: its next write fails, the spooler sends the
job again, and every job reaches the print server whole, none lost."""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "printpath"))
from pplib import PrintServer, device_ready, job_file, port_header  # noqa: E402
from spooler_common import KIND  # noqa: E402
from e2e import BIN, Checker, bound, read_text, wait_until  # noqa: E402

SPOOLER = os.path.join(os.environ["CORVANE_SRC"], "tests", "lib", "spooler.sh")
HEADER = port_header(1, 0x01, " ", " ", "", "", b"\xff" * 6 + b"\x00")
CUT = re.compile(r"Job 1, begun [^\n]*, was not printed whole")
c = Checker()

r = subprocess.run(["bash", SPOOLER, "start", KIND, "--printcap"],
                   input=b"dc1:lp=/dev/dc1:sd=/var/spool/lpd/dc1:sh:sf:mx#0:\n", capture_output=True)
if not c.equal("spooler started", r.returncode, 0):
    print(r.stdout, r.stderr)
    c.report()

# The first job outgrows what may sit between the spooler and the print
# server (netpty's 2 MiB, the connection's buffers, the print server's
# small one): the spooler cannot have written it all at the cut.
jobs = [b"<first job>" + os.urandom(12 << 20), b"<second job>" + os.urandom(100000),
        b"<third job>" + os.urandom(100000)]
ps = PrintServer("--data-port", "9501", "--ir-ports", "9701", "--no-raw", "--rcvbuf", "16384",
                 "--drop-after-bytes", str(len(HEADER) + 50000))
log = "/tmp/dc1.log"
daemon = subprocess.Popen([f"{BIN}/netpty", "-x", "-l", log, "-d", "dc1", "-p", "1", "-p", "l9501", "-p", "i9701",
                           "127.0.0.1"], env=dict(os.environ, LANG="C"), stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL)
if c.check("device link made", wait_until(lambda: device_ready("/dev/dc1"), 60)):
    # Queued while the queue is held, so that one run takes them all.
    subprocess.run(["lpc", "stop", "dc1"], capture_output=True)
    for i, data in enumerate(jobs):
        subprocess.run(["lpr", "-Pdc1", job_file(f"dc1-{i}", data)], check=True)
    subprocess.run(["lpc", "start", "dc1"], capture_output=True)

    def received():
        return b"".join(ps.conn_bytes(n)[len(HEADER):] for n in range(2, len(ps.events("data-conn")) + 1))

    done = wait_until(lambda: all(j in received() for j in jobs), 180)
    text = read_text(log) or ""
    c.check("every job whole after the cut", done,
            ([[j[:14] in ps.conn_bytes(n) for j in jobs] for n in range(1, 5)], text[-2000:]))
    got = received()
    c.equal("each job whole once", [got.count(j) for j in jobs], [1, 1, 1])
    c.check("the cut named", CUT.search(text), text[-2000:])
    c.check("the first connection a prefix of the first job",
            jobs[0].startswith(ps.conn_bytes(1)[len(HEADER):]), len(ps.conn_bytes(1)))
daemon.terminate()
try:
    daemon.wait(timeout=bound(60))
except subprocess.TimeoutExpired:
    daemon.kill()
ps.stop()
c.report()
