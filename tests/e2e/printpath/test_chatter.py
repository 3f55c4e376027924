#!/usr/bin/env python3
"""A printer that keeps sending responses while a job runs: netsend and
netpty keep a bounded amount of it for the end report, which ends with a
line saying how much more arrived, and their memory stays flat."""
import os
import re
import subprocess
import threading
import time

from pplib import BIN, ManagementServer, PrintServer, add_user, mailbox, printer_entry, setup_mail
from e2e import Checker

CHATTER_SECONDS = 30          # one honest run of a printer that talks on and on
CHATTER_RATE = 2 << 20        # bytes a second
KEEP = 4096                   # bytes of response text a report keeps
GROWTH_LIMIT = 2 << 20        # resident memory the programs may gain meanwhile
RSS_LIMIT = 64 << 20
MORE = re.compile(r"\n(\d+) more bytes of printer responses arrived and are not shown\.\n*$")
c = Checker()

# ASan keeps freed memory in quarantine for a while (256 MiB by default):
# that is the checker's memory, not the program's, so it is kept small here.
ENV = dict(os.environ, LANG="C",
           ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":quarantine_size_mb=1")

qv = ManagementServer([printer_entry("1:127.0.0.1:1")])
setup_mail()
add_user("ann")
add_user("bob")


def memory(pid, field):
    for line in open(f"/proc/{pid}/status"):
        if line.startswith(field + ":"):
            return int(line.split()[1]) * 1024
    return 0


programs = [
    # name, stand-in options, command line, mailbox
    ("netsend", [],
     [f"{BIN}/netsend", "-u", "ann", "-S", "127.0.0.1", "-n", "office", "-m", "lu", "127.0.0.1"], "ann"),
    ("netpty", ["--data-port", "9410", "--raw-port", "9110", "--ir-ports", "9210"],
     [f"{BIN}/netpty", "-p", "1", "-p", "l9410", "-p", "i9210", "-u", "bob", "-m", "lu", "127.0.0.1"],
     "bob"),
]
results = {}


def chatty_job(name, sopts, argv, user):
    ps = PrintServer("--chatter", str(CHATTER_SECONDS), "--chatter-rate", str(CHATTER_RATE), *sopts)
    p = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL, env=ENV)
    p.stdin.write(b"a job while the printer talks\n")
    p.stdin.flush()
    started = ps.wait_for(lambda: ps.events("chatter-start"), timeout=20)
    time.sleep(2)
    rss0 = memory(p.pid, "VmRSS")
    ended = ps.wait_for(lambda: ps.events("chatter-end"), timeout=CHATTER_SECONDS + 30)
    time.sleep(1)   # the last responses read
    hwm = memory(p.pid, "VmHWM")
    p.stdin.close()
    rc = p.wait(timeout=60)
    sent = ps.events("chatter-end")[0]["bytes"] if ended else 0
    results[name] = (started and ended, rc, rss0, hwm, sent, mailbox(user, wait=10))
    ps.stop()


threads = [threading.Thread(target=chatty_job, args=case) for case in programs]
for t in threads:
    t.start()
for t in threads:
    t.join()

for name, _, _, _ in programs:
    talked, rc, rss0, hwm, sent, mail = results[name]
    print(f"{name}: {sent} bytes of responses in {CHATTER_SECONDS} s; resident {rss0 >> 10} KiB "
          f"after 2 s, at most {hwm >> 10} KiB")
    c.check(f"{name}: the printer talked for the whole time", talked and sent > CHATTER_RATE * CHATTER_SECONDS // 2,
            sent)
    c.equal(f"{name}: status", rc, 0)
    c.check(f"{name}: memory stays flat", hwm - rss0 < GROWTH_LIMIT and hwm < RSS_LIMIT, (rss0, hwm))
    m = MORE.search(mail)
    c.check(f"{name}: report ends with the line of what was left out", m is not None, mail[-300:])
    c.equal(f"{name}: that line counts the rest", int(m.group(1)) if m else None, sent - KEEP)
    kept = mail[mail.find("Printer responses:\n") + len("Printer responses:\n"):m.start() if m else 0]
    c.check(f"{name}: the report keeps the first {KEEP} bytes",
            kept.startswith('@PJL USTATUS DEVICE CODE=10001 DISPLAY="READY" ONLINE=TRUE  #00000000\n')
            and len(kept) == KEEP, len(kept))
qv.stop()
c.report()
