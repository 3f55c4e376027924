#!/usr/bin/env python3
"""A print server that floods the intervention-required channel while a job
runs: a condition (Toner Low) again as soon as it was acknowledged, or
malformed bytes. netsend and netpty, tracing, keep a bounded share of the
notices and trace lines in the log, write a bounded number on the user's
terminal and mail a bounded number; the end of the job tells how many more
came and shows the last. Every condition the stand-in sent is accounted
for."""
import os
import re
import subprocess
import threading

from pplib import (BIN, ManagementServer, PrintServer, Tmux, add_user, add_utmp,
                   install_recording_mailer, printer_entry, sent_mails)
from e2e import Checker, wait_until

FLOOD = {"toner": 3000, "garbage": 300000}   # conditions, malformed bytes
SENDS = 10                    # notices of a job written or mailed before the bound
LOG_LIMIT = 256 << 10         # what a log may grow to
CONDITION = "Printer condition:             Toner Low"
MORE_IN_LOG = re.compile(r"\n(\d+) more notices and trace lines arrived and are not shown\.\n")
MORE_SENT = re.compile(r"\n(\d+) more notices of this job were not sent before this one\.\n")
SENT = "/tmp/sent"
c = Checker()

# A recording mailer: each mail a file, its argument vector and then the text.
install_recording_mailer(SENT)

qv = ManagementServer([printer_entry("1:127.0.0.1:1")])
panes = {}
for user in ("ann", "bob"):
    add_user(user)
    panes[user] = Tmux(user, user=user)
    add_utmp(user, panes[user].tty[len("/dev/"):])

cases = [
    # name, flood kind, stand-in ports (data, raw, IR), command line, user
    ("netsend, a condition", "toner", (9400, 9100, 9200),
     [f"{BIN}/netsend", "-d", "-u", "ann", "-S", "127.0.0.1", "-w", "iu", "-m", "iu", "-l",
      "/tmp/netsend-toner.log", "127.0.0.1"], "ann"),
    ("netpty, a condition", "toner", (9410, 9110, 9210),
     [f"{BIN}/netpty", "-x", "-p", "1", "-p", "l9410", "-p", "i9210", "-u", "bob", "-w", "iu", "-m",
      "iu", "-l", "/tmp/netpty-toner.log", "127.0.0.1"], "bob"),
    ("netsend, malformed bytes", "garbage", (9420, 9120, 9220),
     [f"{BIN}/netsend", "-d", "-u", "ann", "-S", "127.0.0.1", "-p", "l9420", "-p", "i9220", "-l",
      "/tmp/netsend-garbage.log", "127.0.0.1"], None),
]
results = {}


def all_read(port):
    """True when no byte waits in either socket of the connection."""
    out = subprocess.run(["ss", "-tnH", "state", "established", f"( sport = :{port} or dport = :{port} )"],
                         capture_output=True, text=True).stdout.split("\n")
    queues = [line.split()[0:2] for line in out if line.strip()]
    return bool(queues) and all(q == ["0", "0"] for q in queues)


def flooded_job(name, kind, ports, argv, user):
    data, raw, ir = ports
    ps = PrintServer("--ir-flood", str(FLOOD[kind]), "--ir-flood-kind", kind, "--data-port", str(data),
                     "--raw-port", str(raw), "--ir-ports", str(ir))
    p = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL, env=dict(os.environ, LANG="C"))
    p.stdin.write(b"a job while the print server floods its channel\n")
    p.stdin.flush()
    flooded = ps.wait_for(lambda: ps.events("ir-flood-end"), timeout=300)
    flooded = flooded and ps.wait_for(lambda: all_read(ir), timeout=300)
    p.stdin.close()
    rc = p.wait(timeout=120)
    end = ps.events("ir-flood-end")
    log = argv[argv.index("-l") + 1]
    results[name] = (flooded, rc, end[0] if end else {}, open(log, encoding="latin-1").read())
    ps.stop()


threads = [threading.Thread(target=flooded_job, args=case) for case in cases]
for t in threads:
    t.start()
for t in threads:
    t.join()


def mails_to(user):
    """The user's mails, once as many came as the bound lets through (the
    mailers run on their own)."""
    wait_until(lambda: len([m for m in sent_mails(SENT) if m[1] == user]) >= SENDS + 1)
    return [text for _, to, text in sent_mails(SENT) if to == user]


for name, kind, _, argv, user in cases:
    flooded, rc, end, log = results[name]
    print(f"{name}: {end}; log {len(log)} bytes")
    c.equal(f"{name}: status", rc, 0)
    c.equal(f"{name}: the print server flooded its channel", end.get("sent"), FLOOD[kind])
    c.check(f"{name}: the log stays small", len(log) < LOG_LIMIT, len(log))
    more = MORE_IN_LOG.search(log)
    c.check(f"{name}: the log tells how many more came", more is not None, log[-500:])
    # Each condition is a notice and, traced, a trace line; each malformed
    # byte a trace line: those in the log and those counted add up to what
    # the stand-in sent (a few other trace lines of the job among them).
    if kind == "garbage":
        shown, items = log.count("IR message of length 1 dropped\n"), FLOOD[kind]
    else:
        shown, items = log.count(CONDITION) + log.count("IR message code 44\n"), 2 * FLOOD[kind]
    counted = int(more.group(1)) if more else 0
    c.check(f"{name}: everything accounted for in the log", 0 <= shown + counted - items <= 20,
            (shown, counted, items))
    if kind == "garbage":
        continue
    c.check(f"{name}: the last condition shown at the end",
            more is not None and log[more.end():].count(CONDITION) == 1, log[-500:])
    screen = panes[user].screen(history=2000)
    c.equal(f"{name}: notices written on the terminal", screen.count("<EOT>"), SENDS + 1)
    told = MORE_SENT.findall(screen)
    c.equal(f"{name}: the terminal told how many more came", [int(n) for n in told],
            [end.get("sent", 0) - SENDS - 1])
    mails = mails_to(user)
    c.equal(f"{name}: notices mailed", len(mails), SENDS + 1)
    c.equal(f"{name}: one mail tells how many more came",
            [int(n) for m in mails for n in MORE_SENT.findall(m)], [end.get("sent", 0) - SENDS - 1])
qv.stop()
for pane in panes.values():
    pane.kill()
c.report()
