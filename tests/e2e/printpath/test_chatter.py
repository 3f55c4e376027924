#!/usr/bin/env python3
"""A printer that keeps sending responses while a job runs: netsend and
netpty keep a bounded amount of it for the end report and for the log
("-l"), each ending with a line saying how much more arrived; the log's
header stands on a line of its own, and their memory stays flat."""
import os
import re
import subprocess
import threading

from pplib import BIN, ManagementServer, PrintServer, add_user, mailbox, printer_entry, setup_mail, device_ready
from e2e import Checker

CHATTER_SECONDS = 30          # one honest run of a printer that talks on and on
CHATTER_RATE = 2 << 20        # bytes a second
KEEP = 4096                   # bytes of response text a report keeps
LOG_KEEP = 64 << 10           # bytes of response text a log keeps of a job
LOG_LIMIT = 1 << 20           # what a log may grow to meanwhile
GROWTH_LIMIT = 2 << 20        # resident memory the programs may gain meanwhile
RSS_LIMIT = 64 << 20
MORE = re.compile(r"\n(\d+) more bytes of printer responses arrived and are not shown\.\n*$")
MORE_ANYWHERE = re.compile(r"\n(\d+) more bytes of printer responses arrived and are not shown\.\n")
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


def all_read(port):
    """True when no byte waits in either socket of the data connection."""
    out = subprocess.run(["ss", "-tnH", "state", "established", f"( sport = :{port} or dport = :{port} )"],
                         capture_output=True, text=True).stdout.split("\n")
    queues = [line.split()[0:2] for line in out if line.strip()]
    return bool(queues) and all(q == ["0", "0"] for q in queues)


programs = [
    # name, stand-in options, command line, mailbox, data port
    ("netsend", [],
     [f"{BIN}/netsend", "-u", "ann", "-S", "127.0.0.1", "-n", "office", "-m", "lu", "-l",
      "/tmp/netsend.log", "127.0.0.1"], "ann", 9400),
    ("netpty", ["--data-port", "9410", "--raw-port", "9110", "--ir-ports", "9210"],
     [f"{BIN}/netpty", "-p", "1", "-p", "l9410", "-p", "i9210", "-u", "bob", "-m", "lu", "-l",
      "/tmp/netpty.log", "127.0.0.1"], "bob", 9410),
]
results = {}


def chatty_job(name, sopts, argv, user, port):
    ps = PrintServer("--chatter", str(CHATTER_SECONDS), "--chatter-rate", str(CHATTER_RATE), *sopts)
    p = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL, env=ENV)
    p.stdin.write(b"a job while the printer talks\n")
    p.stdin.flush()
    log = argv[argv.index("-l") + 1]
    started = ps.wait_for(lambda: ps.events("chatter-start"), timeout=60)
    # The first memory figure once the log's share of responses is full:
    # from then on nothing more is kept.
    ps.wait_for(lambda: os.path.exists(log) and os.path.getsize(log) > LOG_KEEP, timeout=60)
    rss0 = memory(p.pid, "VmRSS")
    ended = ps.wait_for(lambda: ps.events("chatter-end"), timeout=CHATTER_SECONDS + 60)
    ps.wait_for(lambda: all_read(port), timeout=60)   # the last responses read
    hwm = memory(p.pid, "VmHWM")
    log_size = os.path.getsize(log)
    p.stdin.close()
    rc = p.wait(timeout=60)
    sent = ps.events("chatter-end")[0]["bytes"] if ended else 0
    results[name] = (started and ended, rc, rss0, hwm, sent, mailbox(user, "are not shown."), log_size,
                     open(log, encoding="latin-1").read())
    ps.stop()


threads = [threading.Thread(target=chatty_job, args=case) for case in programs]
for t in threads:
    t.start()
for t in threads:
    t.join()

for name, _, _, _, _ in programs:
    talked, rc, rss0, hwm, sent, mail, log_size, log = results[name]
    print(f"{name}: {sent} bytes of responses in {CHATTER_SECONDS} s; resident {rss0 >> 10} KiB "
          f"once the log's share was full, at most {hwm >> 10} KiB")
    c.check(f"{name}: the printer talked for the whole time", talked and sent > CHATTER_RATE * CHATTER_SECONDS // 2,
            sent)
    c.equal(f"{name}: status", rc, 0)
    c.check(f"{name}: memory stays flat", hwm - rss0 < GROWTH_LIMIT and hwm < RSS_LIMIT, (rss0, hwm))
    m = MORE.search(mail)
    c.check(f"{name}: report ends with the line of what was left out", m is not None, mail[-300:])
    c.equal(f"{name}: that line counts the rest", int(m.group(1)) if m else None, sent - KEEP)
    # Each line of the responses begins with the mark of outside lines.
    kept = mail[mail.find("Printer responses:\n") + len("Printer responses:\n"):m.start() if m else 0]
    c.check(f"{name}: every line of the report's responses marked",
            all(line.startswith("| ") for line in kept.splitlines()), kept[:300])
    kept = "".join(line[2:] for line in kept.splitlines(keepends=True))
    c.check(f"{name}: the report keeps the first {KEEP} bytes",
            kept.startswith('@PJL USTATUS DEVICE CODE=10001 DISPLAY="READY" ONLINE=TRUE  #00000000\n')
            and len(kept) == KEEP, len(kept))
    c.check(f"{name}: log stays small while the printer talks", log_size < LOG_LIMIT, log_size)
    c.check(f"{name}: log stays small", len(log) < LOG_LIMIT, len(log))
    lines = log.splitlines(keepends=True)
    c.equal(f"{name}: one header, on a line of its own",
            [i for i, line in enumerate(lines) if "Printer responses:" in line],
            [i for i, line in enumerate(lines) if line == "Printer responses:\n"][:1])
    m = MORE.search(log[:log.rfind("--- ")])
    c.check(f"{name}: log ends with the line of what was left out", m is not None, log[-300:])
    c.equal(f"{name}: that line of the log counts the rest", int(m.group(1)) if m else None,
            sent - LOG_KEEP)
    start = log.find("Printer responses:\n") + len("Printer responses:\n")
    # Each line of the responses begins with the log's mark.
    marked = log[start:m.start() if m else 0]
    # The run of responses ends with its line and an empty line.
    c.check(f"{name}: the responses end with an empty line", marked.endswith("\n"), marked[-100:])
    marked = marked[:-1]
    c.check(f"{name}: every line of the responses marked",
            all(line.startswith("| ") for line in marked.splitlines()), marked[:300])
    kept = "".join(line[2:] for line in marked.splitlines(keepends=True))
    c.check(f"{name}: the log keeps the first {LOG_KEEP} bytes",
            kept.startswith('@PJL USTATUS DEVICE CODE=10001 DISPLAY="READY" ONLINE=TRUE  #00000000\n')
            and len(kept) == LOG_KEEP, len(kept))
qv.stop()

# --- A netpty device: each job's responses have their own bound in the log.
# The printer talks past the bound in the first job; what it answers in the
# second is still logged, after the first job's closing line.
DEV_LOG = "/tmp/lp9.log"
ps = PrintServer("--chatter", "3", "--chatter-rate", "200000", "--data-port", "9430",
                 "--raw-port", "9130", "--ir-ports", "9230")
daemon = subprocess.Popen([f"{BIN}/netpty", "-x", "-l", DEV_LOG, "-d", "lp9", "-p", "1", "-p", "l9430",
                           "-p", "i9230", "127.0.0.1"], env=ENV,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def dev_log():
    return open(DEV_LOG, encoding="latin-1").read() if os.path.exists(DEV_LOG) else ""


if c.check("device: link made", ps.wait_for(lambda: device_ready("/dev/lp9"), timeout=60)):
    dev = os.open("/dev/lp9", os.O_WRONLY | os.O_NOCTTY)
    os.write(dev, b"first job\n")
    c.check("device: the printer talked", ps.wait_for(lambda: ps.events("chatter-end"), timeout=60))
    sent = ps.events("chatter-end")[0]["bytes"] if ps.events("chatter-end") else 0
    c.check("device: the daemon read it all", ps.wait_for(lambda: all_read(9430), timeout=60))
    os.close(dev)   # the first job ends
    c.check("device: first job's closing line",
            ps.wait_for(lambda: MORE_ANYWHERE.search(dev_log()), timeout=60), dev_log()[-300:])
    dev = os.open("/dev/lp9", os.O_WRONLY | os.O_NOCTTY)
    os.write(dev, b"second job\n")
    ps.wait_for(lambda: ps.conn_bytes(1).endswith(b"second job\n"), timeout=60)
    ps.control(cmd="respond", text="second job answer\\n")
    c.check("device: second job's answer logged",
            ps.wait_for(lambda: "second job answer" in dev_log(), timeout=60), dev_log()[-300:])
    os.close(dev)
    log = dev_log()
    m = MORE_ANYWHERE.search(log)
    c.equal("device: the first job's rest counted", int(m.group(1)) if m else None, sent - LOG_KEEP)
    c.check("device: counted before the second job", m is not None and m.end() < log.find("second job"))
    c.check("device: log stays small", len(log) < LOG_LIMIT, len(log))
    c.check("device: the answer under a header of its own",
            "\nPrinter responses:\n| second job answer\n" in log, log[-300:])
daemon.terminate()
daemon.wait(timeout=60)
ps.stop()
c.report()
