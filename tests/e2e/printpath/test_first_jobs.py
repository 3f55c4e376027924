#!/usr/bin/env python3
"""First jobs to a printer the Corvane server does not list, sent at the
same time: each netsend asks for the printer's entry and is told "Printer
not found" (the stand-in holds those answers until all four asked), each
asks the server to add the printer, one is answered with the new entry and
the others with "Printer already listed": the printer is there, so every
job prints whole, tracked, and ends with 0."""
import os
import subprocess

from pplib import BIN, ManagementServer, PrintServer, job_file
from e2e import Checker, read_text, wait_until

NS = f"{BIN}/netsend"
JOBS = 4
PRINTER = "017f00000131"      # 127.0.0.1, port 1
c = Checker()

qv = ManagementServer([], options=["--hold-for", "1/2"])
ps = PrintServer()
jobs = []
for i in range(JOBS):
    data = os.urandom(3000 + 1019 * i) + b"end of job %d\n" % i
    log = f"/tmp/first-{i}.log"
    p = subprocess.Popen([NS, "-u", "ann", "-S", "127.0.0.1", "-j", f"job{i}", "-l", log,
                          "-f", job_file(f"first{i}.job", data), "127.0.0.1"],
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                         env=dict(os.environ, LANG="C"))
    jobs.append((p, data, log))


def entry_requests():
    return [d for d in qv.requests(1, 2) if d.hex().startswith(PRINTER)]


c.check("every job asked for the printer's entry", wait_until(lambda: len(entry_requests()) >= JOBS,
                                                              timeout=60), len(entry_requests()))
c.check("the answers go", qv.step())
for i, (p, data, log) in enumerate(jobs):
    c.equal(f"job {i}: status", p.wait(timeout=120), 0)
    text = read_text(log) or ""
    c.check(f"job {i}: told that the server adds the printer", "Attempting to add printer" in text, text)
    c.check(f"job {i}: tracked, without a failure", "Failure to add printer" not in text and
            "Unable to connect to Corvane Server" not in text, text)
adds = [d for d in qv.requests(1, 3) if d.hex().startswith(PRINTER)]
c.equal("each job asked to add the printer", len(adds), JOBS)
c.equal("each job registered", len(qv.requests(7, 1)), JOBS)
arrived = sorted(open(e["file"], "rb").read() for e in ps.packets("eoj"))
c.check("every job arrived whole", arrived == sorted(d for _, d, _ in jobs),
        [len(a) for a in arrived])
qv.stop()
ps.stop()
c.report()
