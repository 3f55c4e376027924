#!/usr/bin/env python3
"""netsend: the bytes of a job on the wire, the replies, a connection that
ends in the middle of the job, usage errors, signals, and notices on a
terminal, by mail and in the log."""
import os
import random
import signal
import struct
import subprocess
import threading
import time

from pplib import (BIN, ManagementServer, PrintServer, Tmux, add_user, add_utmp, job_file, mailbox,
                   install_recording_mailer, sent_mails,
                   npa_job, port_header, printer_entry, setup_mail)
from e2e import Checker, bound, read_text, run, wait_until

NS = f"{BIN}/netsend"
ENV = {"LANG": "C", "LC_MESSAGES": None}
LOCAL = bytes.fromhex("7f000001") + b"\x23\x8a\x00"
c = Checker()


def slow_job(argv, ps, ready):
    """Runs netsend with a job input that ends only once ready() holds (the
    notices of the running job were handled); returns the status."""
    p = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL, env=dict(os.environ, LANG="C"))
    p.stdin.write(b"hello\n")
    p.stdin.flush()
    ps.wait_for(lambda: ps.packets("name"), timeout=60)
    ps.wait_for(ready, timeout=60)
    p.stdin.close()
    return p.wait(timeout=bound(30))


def screen_showing(pane, *texts):
    """The pane's screen once it shows every text (tmux draws what a program
    wrote to its terminal in its own time); the last screen read when they
    do not come."""
    shown = [""]

    def holds():
        shown[0] = pane.screen()
        return all(t in shown[0] for t in texts)
    wait_until(holds)
    return shown[0]


# The management server knows the printer's ports 1 and 2.
qv = ManagementServer([printer_entry("1:127.0.0.1:1"), printer_entry("1:127.0.0.1:2")])

# --- Bytes on the wire: several print servers on their own ports at once.
rnd = random.Random(7)
data1020 = bytes(rnd.randrange(256) for _ in range(1020))
wire_cases = [
    # name, stand-in options, netsend options, job data, header port, IR port, job id
    ("port 1, reply in two pieces", ["--split-reply", "--no-raw", "--ir-ports", "9200"],
     ["-s", "sub", "-j", "myjob", "-n", "office"], data1020, 1, 9200, 0x1234),
    ("port 2, empty job", ["--data-port", "9401", "--ir-ports", "9202", "--job-id", "0xBEEF", "--no-raw"],
     ["-p", "2", "-p", "l9401", "-n", "office"], b"", 2, 9202, 0xBEEF),
    ("IR port chosen", ["--data-port", "9402", "--ir-ports", "9300", "--job-id", "7", "--no-raw"],
     ["-p", "i9300", "-p", "l9402", "-j", "j"], b"x" * 3000, 1, 9300, 7),
    # More than one read of the job file: the packets as if written one by one.
    ("several reads", ["--data-port", "9403", "--ir-ports", "9203", "--no-raw"],
     ["-p", "l9403", "-p", "i9203"], os.urandom(400001), 1, 9203, 0x1234),
]
results = {}


def wire_case(case):
    name, sopts, nopts, data, _, _, _ = case
    ps = PrintServer(*sopts)
    path = job_file(name.replace(" ", "_").replace(",", ""), data)
    res = run([NS, "-u", "ann", "-S", "127.0.0.1", "-f", path] + nopts + ["127.0.0.1"], env=ENV)
    results[name] = (ps, res)


threads = [threading.Thread(target=wire_case, args=(w,)) for w in wire_cases]
for t in threads:
    t.start()
for t in threads:
    t.join()
for name, sopts, nopts, data, port, ir_port, job_id in wire_cases:
    ps, res = results[name]
    c.result(name, res, rc=0, out="")
    job = nopts[nopts.index("-j") + 1] if "-j" in nopts else " "
    printer = nopts[nopts.index("-n") + 1] if "-n" in nopts else ""
    sub = nopts[nopts.index("-s") + 1] if "-s" in nopts else " "
    want = port_header(port, 0x11, sub, job, "ann", printer, LOCAL)
    want += npa_job(job_id, f"HT:127.0.0.1;UR:ann;JN:{job};QU:{printer};", data)
    c.equal(f"{name}: bytes on the data connection", ps.conn_bytes(1).hex(), want.hex())
    # The stand-in records the channel once its handler took it in, maybe
    # after the job ended.
    ps.wait_for(lambda: ps.events("ir-conn"))
    c.equal(f"{name}: IR channel port", [e["port"] for e in ps.events("ir-conn")], [ir_port])
    c.equal(f"{name}: one data connection", len(ps.events("data-conn")), 1)
    ps.stop()

# --- Usage errors and failures before the job: texts, statuses, no network.
usage = [
    ("no user", ["127.0.0.1"], 255, "You must specify a user.\n"),
    ("no host", ["-u", "ann"], 255, "You must specify the printer hostname or IP address\n"),
    ("two hosts", ["-u", "ann", "a", "b"], 255, "You must specify the printer hostname or IP address\n"),
    ("empty host", ["-u", "ann", ""], 255, "You must specify the printer hostname or IP address\n"),
    ("routing with extra", ["-u", "ann", "-w", "iux", "h"], 255, "Extra characters at end of iux : x\n"),
    ("routing kind", ["-u", "ann", "-m", "zu", "h"], 255, "Unknown notice type: z\n"),
    ("routing addressee", ["-u", "ann", "-m", "il", "h"], 255,
     "You must specify u (user) or a (administrator) after the notice type.\n"),
    ("unknown option", ["-u", "ann", "-q", "h"], 255, ""),
    ("empty user with routing", ["-u", "", "-S", "127.0.0.1", "-w", "iu", "127.0.0.1"], 255,
     "You must specify a user.\n"),
]
for name, args, rc, out in usage:
    c.result(name, run([NS] + args, env=ENV), rc=rc, out=out)
res = run([NS, "-u", "ann", "-f", "/nonexistent/job", "h"], env=ENV)
c.result("missing job file", res, rc=1)
c.check("missing job file names it", "/nonexistent/job: No such file or directory" in res.err, res.err)
# A printer host that does not resolve leaves the job unprinted: the status
# the spooler tries again, where a second try cannot mend the set-up's own
# errors (-1).
res = run([NS, "-u", "ann", "-S", "127.0.0.1", "no-such-printer.invalid"], env=ENV, stdin=b"x")
c.result("printer host that does not resolve", res, rc=1)
res = run([NS, "-u", "ann", "-S", "no-such-server.invalid", "127.0.0.1"], env=ENV, stdin=b"x")
c.result("server host that does not resolve", res, rc=255)
# A server host file that names no server: tests/e2e/spine/test_server_host_file.py.

# --- Notices: an IR condition on the user's terminal, printer responses
# mailed at the end and everything in the log.
add_user("ann")
setup_mail()
pane = Tmux("ann", user="ann")
root_pane = Tmux("rootpane")
add_utmp("ann", pane.tty[len("/dev/"):])
# The job's title comes from its submitter: it must not write a log line.
os.environ.update({"printer": "office", "user": "ann", "title": "report\x1b[2J\nuser       :root",
                   "request_id": "41"})
ps = PrintServer("--ir-on-start", "44", "--respond-on-start", "paper low\\r\\x1b[31m\\n.\\nafter a dot line\\n")
res = slow_job([NS, "-u", "ann", "-S", "127.0.0.1", "-n", "office", "-w", "iu", "-m", "lu", "-l",
                "/tmp/ns.log", "127.0.0.1"], ps, lambda: os.path.exists("/tmp/ns.log") and "paper low" in open("/tmp/ns.log").read())
c.equal("notices: job", res, 0)
notice = ["Printer condition:             Toner Low", "Printer intervention required: 127.0.0.1",
          "<EOT>", "Message from queue: office ["]
screen = screen_showing(pane, *notice)
c.check("IR notice on the user's terminal", all(t in screen for t in notice), screen)
# The acknowledgement goes out before the notice is written; the stand-in
# records it once it read it, which may come after the screen shows it.
ps.wait_for(lambda: ps.events("ir-ack"))
c.equal("IR acknowledged", [e["hex"] for e in ps.events("ir-ack")], ["042cff02"])
mail = mailbox("ann", "after a dot line")
c.check("end report mailed", "subject: Message from queue: office [" in mail
        and "Printer responses:" in mail and "| paper low\\x0d\\x1b[31m" in mail, mail)
c.check("a response line of one dot does not end the mail", "after a dot line" in mail, mail)
c.check("mail has no raw control characters", "\x1b" not in mail and "\r" not in mail, repr(mail))
log = open("/tmp/ns.log", encoding="latin-1").read()
for want in ["printer    :office\n", "user       :ann\n",
             "title      :report\\x1b[2J\\x0auser       :root\n", "request_id :41\n",
             "\nPrinter condition:             Toner Low\n", "\n| paper low\\x0d\\x1b[31m\n"]:
    c.check(f"log holds {want!r}", want in log, log)
c.check("the title writes no line of its own", "\nuser       :root" not in log, log)
c.check("log framed by time lines", log.startswith("--- ") and log.rstrip().endswith("---"), log)
c.check("log has no raw control characters", "\x1b" not in log and "\r" not in log, repr(log))
ps.stop()
for k in ("printer", "user", "title", "request_id"):
    del os.environ[k]

# A login record naming a terminal the user does not own is not written on:
# the notice is mailed instead.
os.unlink("/run/utmp")
add_utmp("ann", root_pane.tty[len("/dev/"):])
if os.path.exists("/var/mail/ann"):
    os.unlink("/var/mail/ann")
ps = PrintServer("--ir-on-start", "16")
res = slow_job([NS, "-u", "ann", "-S", "127.0.0.1", "-w", "iu", "127.0.0.1"], ps,
               lambda: ps.events("ir-ack"))
c.equal("foreign terminal: job", res, 0)
c.check("foreign terminal not written", "Paper Jam" not in root_pane.screen(), root_pane.screen())
mail = mailbox("ann", "Paper Jam")
c.check("notice mailed instead", "Paper Jam" in mail, mail)
ps.stop()
pane.kill()
root_pane.kill()

# --- The printer closes the data connection in the middle of the job: the
# job is lost (the NPA job cannot go on over another connection), netsend
# ends with the status the spooler tries again after the notice, and sends
# nothing more, wherever its writes stood when the close came.
TCP_WMEM = "/proc/sys/net/ipv4/tcp_wmem"   # this test's own network namespace
close_cases = [
    # name, stand-in options, job through a pipe, netsend's send buffer at
    # most 64 KiB (its writes of a batch of packets are then partial)
    ("closed", ["--close-after-bytes", "200000"], False, False),
    # The printer stops reading in the middle of a packet and closes while
    # netsend is left in the middle of a write.
    ("closed in a partial write",
     ["--close-after-bytes", "300001", "--pause-before-close", "0.5"], False, True),
    ("closed, the job from a pipe",
     ["--close-after-bytes", "150007", "--pause-before-close", "0.5"], True, True),
]
for name, sopts, piped, small_buffer in close_cases:
    data = os.urandom(16 << 20)
    wmem = open(TCP_WMEM).read()
    if small_buffer:
        with open(TCP_WMEM, "w") as f:
            f.write("4096 16384 65536")
    ps = PrintServer(*sopts)
    log = f"/tmp/{name.replace(' ', '_').replace(',', '')}.log"
    if piped:
        res = run([NS, "-u", "ann", "-S", "127.0.0.1", "-l", log, "127.0.0.1"], env=ENV, stdin=data,
                  timeout=bound(60))
    else:
        res = run([NS, "-u", "ann", "-S", "127.0.0.1", "-l", log, "-f", job_file("big", data), "127.0.0.1"],
                  env=ENV, timeout=bound(60))
    with open(TCP_WMEM, "w") as f:
        f.write(wmem)
    c.result(f"{name}: status", res, rc=1)
    c.check(f"{name}: the lost connection told", "Connection to printer was lost." in (read_text(log) or ""),
            read_text(log))
    c.equal(f"{name}: one data connection", len(ps.events("data-conn")), 1)
    c.equal(f"{name}: no job ended", ps.packets("eoj"), [])
    ps.stop()

# --- A connection reset by the printer: a notice (to the administrator
# from then on, here the console, and the log) and a failure status.
ps = PrintServer()
p = subprocess.Popen([NS, "-u", "ann", "-S", "127.0.0.1", "-l", "/tmp/reset.log", "127.0.0.1"],
                     stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                     env=dict(os.environ, LANG="C"))
p.stdin.write(b"part one\n")
p.stdin.flush()
ps.wait_for(lambda: b"part one" in ps.conn_bytes(1), timeout=60)
ps.control(cmd="reset")
c.equal("reset: failure status", p.wait(timeout=bound(30)), 1)
log = open("/tmp/reset.log").read()
c.check("reset: notice of the lost connection", "Printer condition:             Connection to printer was lost."
        in log, log)
ps.stop()

# --- The data port refuses at first: netsend tries again until it is there.
# The print server comes up once a refusal is in netsend's trace.
REFUSED_LOG = "/tmp/refused.log"
holder = subprocess.Popen([NS, "-d", "-l", REFUSED_LOG, "-u", "ann", "-S", "127.0.0.1", "127.0.0.1"],
                          stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
holder.stdin.write(b"late\n")
holder.stdin.close()
c.check("refused at first: a refusal came first", wait_until(
    lambda: "port 9400: Connection refused" in (read_text(REFUSED_LOG) or ""), timeout=60),
    read_text(REFUSED_LOG))
ps = PrintServer()
c.equal("refused at first: status", holder.wait(timeout=bound(60)), 0)
c.equal("refused at first: job printed", len(ps.packets("eoj")), 1)
ps.stop()

# --- A signal ends the job with the status the spooler tries again.
ps = PrintServer("--no-start-reply")
p = subprocess.Popen([NS, "-u", "ann", "-S", "127.0.0.1", "127.0.0.1"], stdin=subprocess.PIPE,
                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
ps.wait_for(lambda: ps.packets("start"), timeout=60)
p.send_signal(signal.SIGTERM)
c.equal("signal: failure status", p.wait(timeout=bound(60)), 1)
ps.stop()

# --- Job tracking: the job is registered under the print server's job id.
jobs = qv.requests(7, 1)
want = (bytes.fromhex("017f00000131") + bytes.fromhex("1234") + b"\x03ann\0" + b"\x05myjob\0"
        + b"\x06office\0")
c.check("job registered with address, job id, user, job and printer", want in jobs, [j.hex() for j in jobs])
c.check("printer entry asked for", bytes.fromhex("017f00000131") in qv.requests(1, 2))
c.equal("known printer not added", qv.requests(1, 3), [])
c.check("client registered and unregistered", len(qv.requests(6, 1)) >= 5 and len(qv.requests(6, 2)) >= 5,
        (len(qv.requests(6, 1)), len(qv.requests(6, 2))))
qv.stop()

# A printer the server does not know is added with the default communities
# and the job prints; the user is told. One without general information
# (not an NPA printer) stops before the data port; a failed add too.
add_user("bob")
qv = ManagementServer([printer_entry("1:127.0.0.2:1", general=False)],
                      [{"address": "127.0.0.3", "reachable": False}])
ps = PrintServer()
res = run([NS, "-u", "bob", "-S", "127.0.0.1", "-m", "iu", "127.0.0.1"], env=ENV, stdin=b"job\n")
c.result("unknown printer: job prints", res, rc=0)
c.equal("unknown printer: one job", len(ps.packets("eoj")), 1)
adds = qv.requests(1, 3)
c.equal("unknown printer: added with the default communities",
        [a.hex() for a in adds], [(bytes.fromhex("017f00000131") + b"\x09127.0.0.1\0" + b"\x06vamble\0"
                                   + b"\x06vamble\0").hex()])
mail = mailbox("bob", "The Corvane server is attempting")
c.check("unknown printer: user told", "Attempting to add printer" in mail and
        "Received error from Corvane server: Printer not found" in mail and
        "The Corvane server is attempting to add this" in mail, mail)
ps.stop()
ps = PrintServer("--ir-ports", "9200")
res = run([NS, "-u", "bob", "-S", "127.0.0.1", "-l", "/tmp/nogen.log", "127.0.0.2"], env=ENV, stdin=b"x")
c.result("printer without general information", res, rc=255)
log = open("/tmp/nogen.log").read()
c.check("not an NPA printer: notice", "Print Error" in log and "Printer is not using NPA protocol" in log, log)
c.equal("not an NPA printer: data port never opened", ps.events("data-conn"), [])
res = run([NS, "-u", "bob", "-S", "127.0.0.1", "-l", "/tmp/addfail.log", "127.0.0.3"], env=ENV, stdin=b"x")
c.result("add refused by the server", res, rc=255)
log = open("/tmp/addfail.log").read()
c.check("add refused: notice", "Failure to add printer" in log and
        "The Corvane server could not add this printer to its list." in log, log)
c.equal("add refused: data port never opened", ps.events("data-conn"), [])
ps.stop()
qv.stop()

# --- What a printer or the server writes cannot pass for the log's own
# lines: a response that holds a whole second job entry is marked line by
# line in the log; a server error whose text has line feeds stays on the
# notice's line that tells it, in the log and on standard error ("-r").
FORGED = "--- Mon Jan  1 00:00:00 2024 ---"


def own_lines(log):
    """The lines of a log that are not marked (nor empty): "time" for a time line."""
    return ["time" if line.startswith("--- ") and line.endswith(" ---") else line
            for line in log if line and not line.startswith("| ")]


qv = ManagementServer([printer_entry("1:127.0.0.1:1")])
ps = PrintServer("--respond-on-start",
                 f"done\\n{FORGED}\\nprinter    :payroll\\nuser       :root\\n")
res = slow_job([NS, "-u", "ann", "-S", "127.0.0.1", "-l", "/tmp/forged.log", "127.0.0.1"], ps,
               lambda: "user       :root" in (read_text("/tmp/forged.log") or ""))
c.equal("forged entry: job", res, 0)
log = open("/tmp/forged.log", encoding="latin-1").read().split("\n")
c.equal("forged entry: the log's own lines only unmarked", own_lines(log),
        ["time", "Printer responses:", "time"])
c.check("forged entry: the response's lines marked",
        "| " + FORGED in log and "| printer    :payroll" in log and "| user       :root" in log, log)
ps.stop()
qv.stop()
text = "Disk full\n" + FORGED + "\nuser       :root"
error = (struct.pack(">H", 5) + bytes([len(text)]) + text.encode() + b"\0").hex()
qv = ManagementServer([printer_entry("1:127.0.0.1:1")],
                      replies={"1/2": {"error": True, "data": error}})
ps = PrintServer()
res = run([NS, "-u", "ann", "-S", "127.0.0.1", "-r", "-l", "/tmp/server_error.log", "127.0.0.1"],
          env=ENV, stdin=b"x")
c.result("server error text: the job fails", res, rc=255)
c.check("server error text: one line on standard error",
        "Received error from Corvane server: Disk full\\x0a" + FORGED + "\\x0auser       :root" in res.err
        and "\n" + FORGED not in res.err, res.err)
log = open("/tmp/server_error.log", encoding="latin-1").read().split("\n")
c.equal("server error text: the server's text on the notice's own line", own_lines(log),
        ["time", "Printer responses:", "Print Error",
         "Received error from Corvane server: Disk full\\x0a" + FORGED + "\\x0auser       :root", "time"])
ps.stop()
qv.stop()

# The server's version text has a line of its own after its first: the
# trace of the registration keeps it on the trace's line.
qv = ManagementServer([printer_entry("1:127.0.0.1:1")], version="Corvane 9\n" + FORGED)
ps = PrintServer()
res = run([NS, "-x", "-u", "ann", "-S", "127.0.0.1", "127.0.0.1"], env=ENV, stdin=b"x")
c.result("server version: the job", res, rc=0)
lines = res.err.split("\n")
c.check("server version: one trace line",
        "Corvane server 127.0.0.1: Corvane 9\\x0a" + FORGED in lines and FORGED not in lines, lines)
ps.stop()
qv.stop()

# --- No management server on the host (the default server, 127.0.0.1): the
# registration is refused at once, the user is told, and the job prints
# without tracking, in the fixed waits of 2 s and 5 s and little more.
ps = PrintServer()
start = time.monotonic()
res = run([NS, "-u", "bob", "-r", "127.0.0.1"], env=ENV, stdin=b"job\n")
took = time.monotonic() - start
c.result("no server: job prints", res, rc=0)
c.check("no server: printed without tracking",
        "Unable to connect to Corvane Server\n" in res.err and
        "Your file will be printed; but, you will not\nreceive End-of-job notification.\n" in res.err,
        res.err)
# The server is named by the address netsend resolved it to: its own
# text, not marked as the print server's.
c.check("no server: the server's address unmarked", "Server\n127.0.0.1\n\n" in res.err, res.err)
c.equal("no server: one job", len(ps.packets("eoj")), 1)
# The bound leaves a loaded machine room and is still far below the
# registration's time-out.
c.check("no server: no wait for the server", took < 7 + 30, took)
ps.stop()

# --- Where a notice for "login@host" goes: this machine's node name is the
# login's terminal, or mail when the login has no terminal line; another
# host (also through "-c") is mail. A recording mailer stands in for the
# real one.
SENT = "/tmp/sent"
install_recording_mailer(SENT)
node = os.uname().nodename
pane = Tmux("ann2", user="ann")
os.unlink("/run/utmp")
add_utmp("ann", pane.tty[len("/dev/"):])
address_cases = [
    # name, netsend's user options, IR code, condition, mailed to (None: the terminal)
    ("this host, logged in", ["-u", f"ann@{node}"], 44, "Toner Low", None),
    ("this host, no terminal line", ["-u", f"dan@{node}"], 16, "Paper Jam", f"dan@{node}"),
    ("another host", ["-u", "ann@elsewhere.example"], 45, "Cover Open", "ann@elsewhere.example"),
    ("mail host", ["-u", "ann@here", "-c", "mail.example"], 18, "Output Full", "ann@mail.example"),
]
address_status = {}


def address_case(i, case):
    name, uopts, code, _, _ = case
    ps = PrintServer("--data-port", str(9410 + i), "--ir-ports", str(9210 + i), "--no-raw",
                     "--ir-on-start", str(code))
    address_status[name] = slow_job([NS, "-p", f"l{9410 + i}", "-p", f"i{9210 + i}", "-w", "iu"] + uopts
                                    + ["127.0.0.1"], ps, lambda: ps.events("ir-ack"))
    ps.stop()


threads = [threading.Thread(target=address_case, args=(i, a)) for i, a in enumerate(address_cases)]
for t in threads:
    t.start()
for t in threads:
    t.join()
# The mailers run on their own: the mails are waited for.
wanted = [(to, condition) for _, _, _, condition, to in address_cases if to is not None]
wait_until(lambda: all(any(to == t and condition in text for _, t, text in sent_mails(SENT))
                       for to, condition in wanted))
sent, options = {}, set()
for option, to, text in sent_mails(SENT):
    options.add(option)
    sent.setdefault(to, []).append(text)
c.equal("mailer told not to end at a dot line", options, {"-i"})
screen = screen_showing(pane, *["Printer condition:             " + condition
                                for _, _, _, condition, to in address_cases if to is None])
for name, _, _, condition, mailed_to in address_cases:
    c.equal(f"{name}: job", address_status[name], 0)
    on_terminal = "Printer condition:             " + condition in screen
    mails = [m for texts in sent.values() for m in texts if condition in m]
    if mailed_to is None:
        c.check(f"{name}: on the terminal, not mailed", on_terminal and not mails, (screen, sent))
    else:
        c.check(f"{name}: mailed to {mailed_to}, not on the terminal",
                not on_terminal and any(condition in m for m in sent.get(mailed_to, [])), (screen, sent))
pane.kill()

c.report()
