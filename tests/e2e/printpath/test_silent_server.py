#!/usr/bin/env python3
"""netsend whose Corvane server is silent, at the default time-outs: a
server host that does not answer at all (its address routed to nowhere
inside the sandbox: datagrams leave and nothing answers, not even a
refusal), and a server that answers the registration and then not the
printer-entry request, or not the request to add the printer it did not
know. Each time the job prints whole without tracking, netsend gives the
notice that no end-of-job notification will come and ends with 0, within a
few seconds of the same job with a live server. The server comes from the
server host file, as a spooler's back-end finds it."""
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
PRINTER = "017f00000131"      # the printer's address: 127.0.0.1, port 1
c = Checker()

subprocess.run(["ip", "route", "add", f"{SILENT}/32", "dev", "lo"], check=True)
os.makedirs(os.path.dirname(SERVER_FILE), exist_ok=True)
data = bytes(range(256)) * 40
job = job_file("silent.job", data)


def packets_out():
    """Datagrams the loopback carried (the silent host's among them)."""
    with open("/proc/net/snmp") as f:
        rows = [line.split() for line in f if line.startswith("Udp:")]
    return int(dict(zip(rows[0], rows[1]))["OutDatagrams"])


known = [printer_entry("1:127.0.0.1:1")]
cases = [
    # name, server host, printers the server lists, its knobs, tracked,
    # requests that reached it (command/sub-command: count)
    ("live server", "127.0.0.1", known, [], True, {"6/1": 1, "1/2": 1, "7/1": 1, "6/2": 1}),
    ("silent server host", SILENT, known, [], False, None),
    ("no answer to the printer entry", "127.0.0.1", known, ["--no-reply-for", "1/2"], False,
     {"6/1": 1, "1/2": 1, "1/3": 0, "7/1": 0}),
    ("no answer to adding the printer", "127.0.0.1", [], ["--no-reply-for", "1/3"], False,
     {"6/1": 1, "1/2": 1, "1/3": 1, "7/1": 0}),
]
walls = {}
for name, server, printers, knobs, tracked, requests in cases:
    with open(SERVER_FILE, "w") as f:
        f.write(f"qv_server_host={server}\n")
    qv = ManagementServer(printers, options=knobs)
    ps = PrintServer()
    sent_before = packets_out()
    start = time.monotonic()
    # -r: notices on standard error too (the job gives the printer nothing
    # to echo on standard output).
    r = run([NS, "-u", "ann", "-r", "-f", job, "127.0.0.1"], env=ENV, timeout=400)
    walls[name] = time.monotonic() - start
    c.result(name, r, rc=0, out="")
    got = ps.conn_bytes(1)
    c.check(f"{name}: the job arrives whole", npa_data(data) in got and len(ps.packets("eoj")) == 1,
            len(got))
    c.equal(f"{name}: notice of an untracked job", all(t in r.err for t in UNTRACKED), not tracked)
    if requests is None:
        c.check(f"{name}: its datagrams went out unanswered", packets_out() > sent_before)
    else:
        for pair, count in requests.items():
            command, sub = map(int, pair.split("/"))
            got = qv.requests(command, sub)
            if pair == "1/2" or pair == "1/3":
                got = [d for d in got if d.hex().startswith(PRINTER)]
            c.equal(f"{name}: {pair} requests that reached the server", len(got), count)
    qv.stop()
    ps.stop()

live = walls["live server"]
print("job with a live server %.1f s; " % live +
      ", ".join(f"{name} {wall:.1f} s" for name, wall in walls.items() if name != "live server"))
for name, wall in walls.items():
    c.check(f"{name}: at most {LATER_LIMIT} s more than with a live server", wall - live <= LATER_LIMIT,
            (live, wall))
c.report()
