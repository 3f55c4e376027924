#!/usr/bin/env python3
"""The mailers of a netpty device daemon, read from the process table and
the log: of a job's ten notices by mail only eight mailers run at once and
the other mails wait; a mailer that never ends is ended once its time is up
(the daemon's clock is moved on past it) and the log says so, and the
waiting mails then get their turn; mailers that end are collected at once,
with nothing else to wake the daemon, so that no ended mailer is left
behind; the notice of the daemon's own end is mailed as it ends. The
mailer stand-ins record each start; one kind never ends, the other waits
at a gate the test holds and then ends."""
import os
import signal
import subprocess

from pplib import BIN, MailGate, PrintServer, device_ready
from e2e import Checker, wait_until

HUNG = "/tmp/hung-mailers"
GATE = "/tmp/mailgate"
SHIFT = "/tmp/clockshift"
AT_ONCE = 8
NOTICES = 10  # the notices of one job that go out
CODES = [16, 45, 47, 43, 18, 17, 44, 21, 33, 112]
assert len(CODES) == NOTICES
c = Checker()


def install_mailer(body):
    """A mailer stand-in in place of /usr/lib/sendmail: it records its
    start (its arguments in a file named by its process number), then runs
    body."""
    os.makedirs(HUNG, exist_ok=True)
    for name in os.listdir(HUNG):
        os.unlink(os.path.join(HUNG, name))
    if os.path.lexists("/usr/lib/sendmail"):
        os.unlink("/usr/lib/sendmail")
    with open("/usr/lib/sendmail", "w") as f:
        f.write(f"#!/bin/sh\nprintf '%s\\n' \"$@\" > {HUNG}/$$\n{body}\n")
    os.chmod("/usr/lib/sendmail", 0o755)


def children(pid):
    """The states of the process's children (Z: ended, not collected)."""
    out = []
    for p in os.listdir("/proc"):
        if not p.isdigit():
            continue
        try:
            stat = open(f"/proc/{p}/stat").read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(stat[1]) == pid:
            out.append(stat[0])
    return out


def log_text(path):
    return open(path, encoding="latin-1").read() if os.path.exists(path) else ""


def shift_clock(seconds):
    with open(SHIFT, "w") as f:
        f.write(str(seconds))


def start_daemon(device, log, ports):
    """A device daemon in the foreground (-x) mailing its notices to ann,
    with a clock the test can move on."""
    shift_clock(0)
    env = dict(os.environ, LANG="C", CLOCKSHIFT_FILE=SHIFT,
               LD_PRELOAD=os.path.join(os.environ["CORVANE_BUILD"], "tests/e2e/printpath/clockshift.so"),
               ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0")
    ps = PrintServer("--data-port", str(ports[0]), "--ir-ports", str(ports[1]))
    daemon = subprocess.Popen([f"{BIN}/netpty", "-x", "-l", log, "-d", device, "-p", "1", "-p", f"l{ports[0]}",
                               "-p", f"i{ports[1]}", "-u", "ann", "-m", "iu", "127.0.0.1"],
                              env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # A job's first data brings up the data connection, and with it the
    # daemon listens on the IR channel; the writer stays for the job.
    writer = None
    if ps.wait_for(lambda: device_ready(f"/dev/{device}"), timeout=60):
        writer = os.open(f"/dev/{device}", os.O_WRONLY | os.O_NOCTTY)
        os.write(writer, b"a job\n")
    ok = writer is not None and ps.wait_for(lambda: ps.events("ir-conn") and ps.conn_bytes(1), timeout=60)
    return ps, daemon, writer, ok


def conditions(ps, codes):
    """Sends the conditions and waits until each was acknowledged: the
    daemon goes on while its mailers hang."""
    before = len(ps.events("ir-ack"))
    for code in codes:
        ps.control(cmd="ir", code=code)
    return ps.wait_for(lambda: len(ps.events("ir-ack")) >= before + len(codes))


def stop(name, ps, daemon, writer, log, up):
    """Ends the daemon. The notice of its end is mailed too, and that mailer
    outlives the daemon: it has recorded its start before the next part
    clears the records and puts its own mailer in place."""
    if writer is not None:
        os.close(writer)
    daemon.send_signal(signal.SIGTERM)
    daemon.wait(timeout=60)
    mails = log_text(log).count("Mail to ann")
    wait_until(lambda: len(os.listdir(HUNG)) >= mails)
    if up:
        c.equal(f"{name}: the daemon's end mailed as well (mails, mailers started)",
                (mails, len(os.listdir(HUNG))), (NOTICES + 1, NOTICES + 1))
    ps.stop()


# --- Mailers that never end.
install_mailer("exec sleep infinity")
LOG = "/tmp/bounds-hung.log"
ps, daemon, writer, ok = start_daemon("lphung", LOG, (9440, 9240))
if c.check("hung: the daemon's IR channel is up", ok) and \
        c.check("hung: every condition acknowledged while mailers hang", conditions(ps, CODES)) and \
        c.check("hung: a mail for each notice",
                wait_until(lambda: log_text(LOG).count("Mail to ann") >= NOTICES), log_text(LOG)):
    wait_until(lambda: len(os.listdir(HUNG)) >= AT_ONCE)
    c.equal("hung: mailers running at once", (len(os.listdir(HUNG)), len(children(daemon.pid))),
            (AT_ONCE, AT_ONCE))
    # Their time runs out once the daemon's clock has moved on; a condition
    # of code 0 (acknowledged, no notice) wakes the daemon to look.
    shift_clock(3600)
    conditions(ps, [0])
    ended = wait_until(lambda: log_text(LOG).count("Mailer for ann ended") >= AT_ONCE
                       and len(os.listdir(HUNG)) >= NOTICES and len(children(daemon.pid)) == NOTICES - AT_ONCE)
    c.check("hung: the first ended, told in the log, the waiting ones started", ended,
            (log_text(LOG).count("Mailer for ann ended"), len(os.listdir(HUNG)), children(daemon.pid)))
    shift_clock(7200)
    conditions(ps, [0])
    gone = wait_until(lambda: children(daemon.pid) == [])
    c.check("hung: every mailer ended and collected", gone, children(daemon.pid))
    c.equal("hung: mailers ended, in the log", log_text(LOG).count("Mailer for ann ended"), NOTICES)
    c.equal("hung: mailers started in all", len(os.listdir(HUNG)), NOTICES)
stop("hung", ps, daemon, writer, LOG, ok)

# --- Mailers held at a gate, then let go: the daemon collects each as it
# ends, with no notice or data after them to wake it.
gate = MailGate(GATE)
gate.hold()
install_mailer(f"flock -s {GATE} true")
LOG = "/tmp/bounds-gate.log"
ps, daemon, writer, ok = start_daemon("lpgate", LOG, (9450, 9250))
if c.check("gate: the daemon's IR channel is up", ok) and \
        c.check("gate: every condition acknowledged while mailers wait", conditions(ps, CODES)):
    wait_until(lambda: len(os.listdir(HUNG)) >= AT_ONCE)
    c.equal("gate: mailers running at once", (len(os.listdir(HUNG)), len(children(daemon.pid))),
            (AT_ONCE, AT_ONCE))
    gate.release()
    gone = wait_until(lambda: len(os.listdir(HUNG)) >= NOTICES and children(daemon.pid) == [])
    c.check("gate: every mailer ran and was collected", gone, (len(os.listdir(HUNG)), children(daemon.pid)))
    c.equal("gate: none ended by the daemon", log_text(LOG).count("ended:"), 0)
stop("gate", ps, daemon, writer, LOG, ok)
c.report()
