#!/usr/bin/env python3
"""netsend whose Corvane server host is silent (its address routed to
nowhere inside the sandbox: datagrams leave and nothing answers, not even a
refusal), at the default time-outs: the job prints whole without tracking,
netsend gives the notice that no end-of-job notification will come and ends
with 0, within a few seconds of the same job with a live server. The server
comes from the server host file, as a spooler's back-end finds it."""
import os
import subprocess
import time

from pplib import BIN, ManagementServer, PrintServer, job_file, printer_entry, npa_data
from e2e import Checker, run

NS = f"{BIN}/netsend"
SILENT = "192.0.2.10"         # routed into the loopback, where no one takes it
SERVER_FILE = "/usr/corvane/etc/qv_server_hostname"
LATER_LIMIT = 15              # seconds a silent server may add to a job
# The default time-outs: no time scale from the environment.
ENV = {"LANG": "C", "QV_CLIENT_TIME_SCALE": None}
UNTRACKED = ("Unable to connect to Corvane Server\n", "Your file will be printed; but, you will not\n"
             "receive End-of-job notification.\n")
c = Checker()

subprocess.run(["ip", "route", "add", f"{SILENT}/32", "dev", "lo"], check=True)
os.makedirs(os.path.dirname(SERVER_FILE), exist_ok=True)
data = bytes(range(256)) * 40
job = job_file("silent.job", data)
qv = ManagementServer([printer_entry("1:127.0.0.1:1")])


def packets_out():
    """Datagrams the loopback carried (the silent host's among them)."""
    with open("/proc/net/snmp") as f:
        rows = [line.split() for line in f if line.startswith("Udp:")]
    return int(dict(zip(rows[0], rows[1]))["OutDatagrams"])


cases = [
    # name, server host, tracked
    ("live server", "127.0.0.1", True),
    ("silent server host", SILENT, False),
]
walls = {}
for name, server, tracked in cases:
    with open(SERVER_FILE, "w") as f:
        f.write(f"qv_server_host={server}\n")
    ps = PrintServer()
    sent_before = packets_out()
    start = time.monotonic()
    # -r: notices on standard error too (the job gives the printer nothing
    # to echo on standard output).
    r = run([NS, "-u", "ann", "-r", "-f", job, "127.0.0.1"], env=ENV, timeout=400)
    walls[name] = time.monotonic() - start
    c.result(name, r, rc=0, out="")
    got = ps.conn_bytes(1)
    c.check(f"{name}: the job arrives whole", npa_data(data) in got, len(got))
    c.equal(f"{name}: notice of an untracked job", all(t in r.err for t in UNTRACKED), not tracked)
    if not tracked:
        c.check(f"{name}: its datagrams went out unanswered", packets_out() > sent_before)
    ps.stop()
qv.stop()

live, silent = walls["live server"], walls["silent server host"]
print(f"job with a live server {live:.1f} s, with a silent server host {silent:.1f} s")
c.check(f"a silent server host adds at most {LATER_LIMIT} s", silent - live <= LATER_LIMIT, (live, silent))
c.report()
