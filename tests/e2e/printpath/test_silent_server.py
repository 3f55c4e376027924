#!/usr/bin/env python3
"""netsend whose Corvane server is silent, at the default time-outs: a
server host that does not answer at all (its address routed to nowhere
inside the sandbox: datagrams leave and nothing answers, not even a
refusal), and a server that answers the registration and then not the
printer-entry request, not the request to add the printer it did not
know, or not the unregistration at the end of the job. Each time the job
prints whole and netsend ends with the job's status 0 long before the
client library's own time-out of 180 s could have run out: untracked, with
the notice that no end-of-job notification will come, when the server fell
silent before the job; tracked, and its trace telling that the
unregistration was not confirmed, when it fell silent at the end. The
server comes from the server host file, as a spooler's back-end finds
it."""
import os
import subprocess

from pplib import BIN, ManagementServer, PrintServer, job_file, printer_entry, npa_data
from e2e import Checker, run

NS = f"{BIN}/netsend"
SILENT = "192.0.2.10"         # routed into the loopback, where no one takes it
SERVER_FILE = "/usr/corvane/etc/qv_server_hostname"
# Half the client library's time-out: a netsend still running then waits
# for the library, not for its own few seconds.
LIBRARY_WAIT_HALF = 90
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
UNREGISTERED = "Corvane server: unregistered\n"
UNCONFIRMED = "Corvane server: unregistration not confirmed\n"
cases = [
    # name, server host, printers the server lists, its knobs, tracked,
    # requests that reached it (command/sub-command: count), the trace line
    # of the unregistration (None: there is none)
    ("live server", "127.0.0.1", known, [], True, {"6/1": 1, "1/2": 1, "7/1": 1, "6/2": 1}, UNREGISTERED),
    ("silent server host", SILENT, known, [], False, None, None),
    ("no answer to the printer entry", "127.0.0.1", known, ["--no-reply-for", "1/2"], False,
     {"6/1": 1, "1/2": 1, "1/3": 0, "7/1": 0}, None),
    ("no answer to adding the printer", "127.0.0.1", [], ["--no-reply-for", "1/3"], False,
     {"6/1": 1, "1/2": 1, "1/3": 1, "7/1": 0}, None),
    ("no answer to the unregistration", "127.0.0.1", known, ["--no-reply-for", "6/2"], True,
     {"6/1": 1, "1/2": 1, "7/1": 1, "6/2": 1}, UNCONFIRMED),
]
for name, server, printers, knobs, tracked, requests, unregistration in cases:
    with open(SERVER_FILE, "w") as f:
        f.write(f"qv_server_host={server}\n")
    qv = ManagementServer(printers, options=knobs)
    ps = PrintServer()
    sent_before = packets_out()
    # -r: notices on standard error too (the job gives the printer nothing
    # to echo on standard output); -x: the trace there as well.
    try:
        r = run([NS, "-x", "-u", "ann", "-r", "-f", job, "127.0.0.1"], env=ENV, timeout=LIBRARY_WAIT_HALF)
    except subprocess.TimeoutExpired:
        c.check(f"{name}: netsend ended before the library's time-out could run out", False,
                f"still running after {LIBRARY_WAIT_HALF} s")
        qv.stop()
        ps.stop()
        continue
    c.result(name, r, rc=0, out="")
    got = ps.conn_bytes(1)
    c.check(f"{name}: the job arrives whole", npa_data(data) in got and len(ps.packets("eoj")) == 1,
            len(got))
    c.equal(f"{name}: notice of an untracked job", all(t in r.err for t in UNTRACKED), not tracked)
    c.equal(f"{name}: trace of the unregistration",
            [t for t in (UNREGISTERED, UNCONFIRMED) if t in r.err], [unregistration] if unregistration else [])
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
c.report()
