#!/usr/bin/env python3
"""netsend and a print server that refuses the job or does not speak NPA:
the job is not reported as printed. Run alone and as a job of an LPRng queue
through halvern_filter, which then keeps the job; a job the print server
takes arrives byte for byte."""
import glob
import os
import subprocess
import time

from pplib import BIN, ManagementServer, PrintServer, job_file, printer_entry, start_spooler
from e2e import Checker, run

NS = f"{BIN}/netsend"
ENV = {"LANG": "C", "LC_MESSAGES": None}
NO_RESPONSE = "Not receiving response from network print server\n"
REJECTED = "The request was rejected by the printer.\n"
c = Checker()

qv = ManagementServer([printer_entry("1:127.0.0.1:1")])

cases = [
    # name, stand-in options, notice in the log
    ("HTTP error page", ["--start-reply", "http"], NO_RESPONSE),
    ("error flag set", ["--start-reply", "rejected"], REJECTED),
]

# --- netsend alone: a failure status, the notice in the log, no job data.
for name, sopts, notice in cases:
    ps = PrintServer(*sopts)
    log = f"/tmp/{name.replace(' ', '_')}.log"
    res = run([NS, "-u", "ann", "-S", "127.0.0.1", "-n", "office", "-l", log, "127.0.0.1"], env=ENV,
              stdin=b"a job that was never printed\n")
    c.result(name, res, rc=255, out="")
    text = open(log).read() if os.path.exists(log) else ""
    c.check(f"{name}: the log says why", "Message for queue [" in text and notice in text, text)
    c.equal(f"{name}: nothing sent after the start job", [e["kind"] for e in ps.packets()], ["start"])
    ps.stop()

# --- The same through the spooler: the filter script runs netsend, the
# queue keeps the job the print server did not take.
with open(f"{BIN}/halvern_filter.sh", "w") as f:
    f.write("#!/bin/sh\n"
            "# The site's filter script: the queue's jobs go to the print server.\n"
            "queue=$(basename \"$PWD\")\n"
            f"exec {NS} -u ann -S 127.0.0.1 -n \"$queue\" -l /tmp/$queue.log 127.0.0.1\n")
os.chmod(f"{BIN}/halvern_filter.sh", 0o755)
queues = ["refused1", "refused2", "taken"]
start_spooler("".join(f"{q}:lp=/dev/null:sd=/var/spool/lpd/{q}:sh:mx#0:if={BIN}/halvern_filter\n"
                      for q in queues))


def job_state(queue, seconds=60):
    """'done' or 'error' once the spooler finished with the queue's job."""
    end = time.time() + seconds
    while time.time() < end:
        out = subprocess.run(["lpq", f"-P{queue}"], capture_output=True, text=True).stdout
        for line in out.splitlines():
            if line.startswith(("done", "error")):
                return line.split()[0]
        time.sleep(0.2)
    return out


data = os.urandom(5000) + b"\r\nend of job\n"
spool_cases = [(q, sopts, notice, "error") for q, (_, sopts, notice) in zip(queues, cases)]
spool_cases.append(("taken", [], None, "done"))
for queue, sopts, notice, state in spool_cases:
    ps = PrintServer(*sopts)
    job = job_file(f"{queue}.job", data)
    subprocess.run(["lpr", f"-P{queue}", job], check=True)
    c.equal(f"{queue}: spooler's verdict", job_state(queue), state)
    kept = [open(p, "rb").read() for p in glob.glob(f"/var/spool/lpd/{queue}/df*")]
    log = open(f"/tmp/{queue}.log").read() if os.path.exists(f"/tmp/{queue}.log") else ""
    if notice:
        c.check(f"{queue}: job kept", data in kept, [len(k) for k in kept])
        c.check(f"{queue}: the log says why", notice in log, log)
    else:
        eoj = ps.packets("eoj")
        got = open(eoj[0]["file"], "rb").read() if eoj else b""
        c.check(f"{queue}: job arrives byte for byte", got == data, (len(got), len(data)))
    ps.stop()
qv.stop()
c.report()
