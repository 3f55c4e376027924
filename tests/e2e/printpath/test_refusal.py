#!/usr/bin/env python3
"""netsend and a print server that refuses the job or does not speak NPA:
the job is not reported as printed. Run alone (status 1, the one the
spoolers try again) and as a job of an LPRng queue through halvern_filter,
which then sends the job again; a job the print server takes arrives byte
for byte, once."""
import os
import subprocess

from pplib import BIN, ManagementServer, PrintServer, job_file, printer_entry, start_spooler, wait_queue
from e2e import Checker, run, wait_until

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
    c.result(name, res, rc=1, out="")
    text = open(log).read() if os.path.exists(log) else ""
    c.check(f"{name}: the log says why", "Message for queue [" in text and notice in text, text)
    c.equal(f"{name}: nothing sent after the start job", [e["kind"] for e in ps.packets()], ["start"])
    ps.stop()

# --- The same through the spooler: the filter script runs netsend, the
# queue sends the job the print server did not take again.
with open(f"{BIN}/halvern_filter.sh", "w") as f:
    f.write("#!/bin/sh\n"
            "# The site's filter script: the queue's jobs go to the print server.\n"
            "queue=$(basename \"$PWD\")\n"
            f"exec {NS} -u ann -S 127.0.0.1 -n \"$queue\" -l /tmp/$queue.log 127.0.0.1\n")
os.chmod(f"{BIN}/halvern_filter.sh", 0o755)
queues = ["refused1", "refused2", "taken"]
start_spooler("".join(f"{q}:lp=/dev/null:sd=/var/spool/lpd/{q}:sh:mx#0:if={BIN}/halvern_filter\n"
                      for q in queues))


def job_done(queue, seconds=60):
    """Whether the spooler finished the queue's job within the time."""
    return wait_until(lambda: any(line.startswith("done") for line in subprocess.run(
        ["lpq", f"-P{queue}"], capture_output=True, text=True).stdout.splitlines()), seconds)


data = os.urandom(5000) + b"\r\nend of job\n"
spool_cases = [(q, sopts, notice) for q, (_, sopts, notice) in zip(queues, cases)]
spool_cases.append(("taken", [], None))
for queue, sopts, notice in spool_cases:
    ps = PrintServer(*sopts)
    job = job_file(f"{queue}.job", data)
    subprocess.run(["lpr", f"-P{queue}", job], check=True)
    if notice:
        c.check(f"{queue}: tried again", ps.wait_for(lambda: len(ps.packets("start")) >= 2, timeout=60),
                subprocess.run(["lpq", f"-P{queue}"], capture_output=True, text=True).stdout)
        log = open(f"/tmp/{queue}.log").read() if os.path.exists(f"/tmp/{queue}.log") else ""
        c.check(f"{queue}: the log says why", notice in log, log)
        # Taken off the queue, so that no later try reaches the next print
        # server.
        subprocess.run(["lprm", f"-P{queue}", "all"], capture_output=True)
        c.check(f"{queue}: taken off", wait_queue(queue))
    else:
        c.check(f"{queue}: printed", job_done(queue))
        eoj = ps.packets("eoj")
        got = [open(e["file"], "rb").read() for e in eoj]
        c.check(f"{queue}: job arrives byte for byte, once", got == [data], [len(g) for g in got])
    ps.stop()
qv.stop()
c.report()
