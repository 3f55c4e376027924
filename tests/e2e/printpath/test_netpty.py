#!/usr/bin/env python3
"""netpty: filter mode behind the port header and raw on 9100, accounting,
usage errors, and device mode carrying an LPRng queue's jobs, with the
intervention-required notices of a boot-line daemon on the console; the
device only for root and the spooler's group, its modes raw for every job
(those that would change the bytes held so);
jobs much larger than the daemon holds at once, to a slow print server,
whole and in order."""
import errno
import grp
import os
import signal
import subprocess
import termios
import threading

from pplib import BIN, PrintServer, Tmux, add_user, job_file, port_header, start_spooler, wait_queue, device_ready
from e2e import Checker, read_text, run

NP = f"{BIN}/netpty"
ENV = {"LANG": "C", "LC_MESSAGES": None}
DEVTAIL = b"\xff" * 6 + b"\x00"
c = Checker()


def daemon_pid(device):
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            argv = open(f"/proc/{pid}/cmdline", "rb").read().split(b"\0")
        except OSError:
            continue
        if argv and argv[0].endswith(b"netpty") and device.encode() in argv:
            return int(pid)
    return None


data = os.urandom(200000) + b"\r\n\x1b\x04end\n"

# --- Filter mode: the three ways to reach the print server.
filter_cases = [
    # name, stand-in options, netpty options, wanted bytes on connection 1, port
    ("with a print-server port", [], ["-p", "1", "-n", "office", "-u", "ann", "-j", "rep", "-s", "sub"],
     port_header(1, 0x01, "sub", "rep", "ann", "office", DEVTAIL) + data, 9400),
    ("port 2 behind the header", [], ["-p", "2"],
     port_header(2, 0x01, " ", " ", "", "", DEVTAIL) + data, 9400),
    ("data port taken without -p", [], [],
     port_header(1, 0x01, " ", " ", "", "", DEVTAIL) + data, 9400),
    ("data port refused: raw on 9100", ["--no-data"], [], data, 9100),
]
path = job_file("job", data)
for name, sopts, nopts, want, port in filter_cases:
    ps = PrintServer(*sopts)
    res = run([NP, "-f", path] + nopts + ["127.0.0.1"], env=ENV, timeout=60)
    c.result(name, res, rc=0, out="")
    c.check(f"{name}: bytes", ps.conn_bytes(1) == want, ps.conn_bytes(1)[:60].hex())
    c.equal(f"{name}: port", [e["port"] for e in ps.events("data-conn")], [port])
    ps.stop()

# Accounting lines: one per block read, with the running byte count.
ps = PrintServer()
res = run([NP, "-p", "1", "-j", "rep", "-u", "ann", "-z", "/tmp/acct", "127.0.0.1"], env=ENV,
          stdin=b"abc")
c.result("accounting: job", res, rc=0)
acct = open("/tmp/acct").read().splitlines()
c.check("accounting file", len(acct) == 2 and acct[0].startswith("--- ") and
        acct[1].startswith("rep:ann:3:") and len(acct[1]) > len("rep:ann:3:"), acct)
ps.stop()

# A job name with a line feed keeps to its accounting line; a printer's
# response that holds a job entry of the log is marked line by line in it.
ps = PrintServer("--respond-on-start", "done\\n--- Mon Jan  1 00:00:00 2024 ---\\nuser       :root\\n")
p = subprocess.Popen([NP, "-p", "1", "-j", "rep\nroot:x:9:Mon", "-u", "ann", "-z", "/tmp/acct2",
                      "-l", "/tmp/np.log", "127.0.0.1"], stdin=subprocess.PIPE,
                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                     env=dict(os.environ, LANG="C"))
p.stdin.write(b"abc")
p.stdin.flush()
# The job ends once the answer to its first bytes is in the log.
ps.wait_for(lambda: "user       :root" in (read_text("/tmp/np.log") or ""))
p.stdin.close()
c.equal("outside text in the files: job", p.wait(timeout=60), 0)
acct = open("/tmp/acct2").read().splitlines()
c.check("a job name's line feed writes no accounting line", len(acct) == 2 and
        acct[1].startswith("rep\\x0aroot\\x3ax\\x3a9\\x3aMon:ann:3:"), acct)
log = open("/tmp/np.log", encoding="latin-1").read().split("\n")
c.equal("the log's own lines only unmarked",
        ["time" if x.startswith("--- ") else x for x in log if x and not x.startswith("| ")],
        ["time", "Printer responses:", "time"])
c.check("the response's lines marked", "| --- Mon Jan  1 00:00:00 2024 ---" in log and
        "| user       :root" in log, log)
ps.stop()

# Printer responses with "-r": copied to standard output as they came.
ps = PrintServer("--respond-on-start", "ok\\r\\n")
p = subprocess.Popen([NP, "-p", "1", "-r", "127.0.0.1"], stdin=subprocess.PIPE,
                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
p.stdin.write(b"data")
p.stdin.flush()
# The stand-in answers the job's first bytes before it sees their end, so
# the answer comes before the print server closes.
ps.wait_for(lambda: len(ps.conn_bytes(1)) >= 4)
p.stdin.close()
out = p.stdout.read()
c.equal("-r echoes printer responses", (p.wait(timeout=60), out), (0, b"ok\r\n"))
ps.stop()

# --- Usage errors.
usage = [
    ("-r with -d", ["-r", "-d", "lpx", "h"], 255, "-r and -d can not be used at the same time.\n"),
    ("no host", ["-p", "1"], 255, "You must specify the printer hostname or IP address\n"),
    ("user routing without a user", ["-w", "iu", "h"], 255, "You must specify a user.\n"),
    ("device name leaving /dev", ["-d", "../etc/x", "h"], 255,
     "Could not create /dev/../etc/x.\nThe device file could not be created.\n"),
]
for name, args, rc, out in usage:
    c.result(name, run([NP] + args, env=ENV), rc=rc, out=out)

# --- Device mode: the boot line's daemon carries an LPRng queue's job to
# the data port behind the header; its IR notices go to the console.
console = Tmux("console")
open("/dev/console", "w").close()
subprocess.run(["mount", "--bind", console.tty, "/dev/console"], check=True)
start_spooler("lp1:lp=/dev/lp1:sd=/var/spool/lpd/lp1:sh:mx#0\n"
              "lp2:lp=/dev/lp2:sd=/var/spool/lpd/lp2:sh:mx#0\n")
ps = PrintServer()
res = run([NP, "-d", "lp1", "-n", "office", "-p", "1", "-wia", "127.0.0.1"], env=ENV)
c.result("daemon starts", res, rc=0, out="")
ok = ps.wait_for(lambda: device_ready("/dev/lp1"), timeout=60)
c.check("device link made", ok and os.readlink("/dev/lp1").startswith("/dev/pts/"),
        device_ready("/dev/lp1"))
st = os.stat("/dev/lp1")
c.equal("device for root and the spooler's group",
        (st.st_uid, grp.getgrgid(st.st_gid).gr_name, oct(st.st_mode & 0o777)), (0, "daemon", "0o660"))
add_user("eve")
for name, flags in [("write", "os.O_WRONLY"), ("read", "os.O_RDONLY")]:
    res = run(["python3", "-c", "import os\ntry:\n os.open('/dev/lp1', %s)\nexcept OSError as e:\n"
               " print(e.errno)" % flags], user="eve")
    c.equal(f"ordinary user may not open the device for {name}", res.out.strip(), str(errno.EACCES))
res = run([NP, "-d", "lp1", "-p", "1", "127.0.0.1"], env=ENV)
c.result("second daemon on the same device", res, rc=255,
         out="Could not create /dev/lp1.\nThis file already exists.  Please remove it or specify "
             "another device name.\n")
job = job_file("lprjob", b"%!PS\nline one\nline two\r\n\x1bE\x00\xff end\n")
subprocess.run(["lpr", "-Plp1", job], check=True)
wait_queue("lp1")
want = port_header(1, 0x01, " ", " ", "", "office", DEVTAIL) + open(job, "rb").read()
ok = ps.wait_for(lambda: ps.conn_bytes(1).startswith(want), timeout=60)
c.check("spooler job reaches the data port", ok, ps.conn_bytes(1).hex())
# Someone allowed to (root here) switches on output processing and
# canonical input between jobs: output processing, which would change the
# bytes written, takes no effect at all; canonical input, which only
# shapes what the writer reads back, is the writer's until it goes, and set
# back to raw then. The next job's line ends arrive unchanged.
fd = os.open("/dev/lp1", os.O_RDWR | os.O_NOCTTY)
t = termios.tcgetattr(fd)
t[1] |= termios.OPOST | termios.ONLCR
t[3] |= termios.ICANON
termios.tcsetattr(fd, termios.TCSANOW, t)
t = termios.tcgetattr(fd)
c.equal("output processing held raw, canonical input the writer's",
        (bool(t[1] & termios.OPOST), bool(t[3] & termios.ICANON)), (False, True))
os.close(fd)


def device_raw():
    fd = os.open("/dev/lp1", os.O_RDWR | os.O_NOCTTY)
    lflag = termios.tcgetattr(fd)[3]
    os.close(fd)
    return not lflag & termios.ICANON


c.check("device modes set back to raw", ps.wait_for(device_raw, timeout=60))
job2 = job_file("lprjob2", b"second\njob\r\n\x00\x0a" + os.urandom(50000))
subprocess.run(["lpr", "-Plp1", job2], check=True)
wait_queue("lp1")
want += open(job2, "rb").read()
ok = ps.wait_for(lambda: len(ps.conn_bytes(1)) >= len(want), timeout=60)
c.check("next job arrives byte for byte", ok and ps.conn_bytes(1) == want,
        (len(ps.conn_bytes(1)), len(want)))
# The stand-in sends an IR message on the channels it has taken in: the
# daemon's channel is waited for, not assumed from the jobs it carried.
c.check("IR channel open", ps.wait_for(lambda: ps.events("ir-conn"), timeout=60), ps.events())
ps.control(cmd="ir", code=45, rest="0000")
ok = ps.wait_for(lambda: "Cover Open" in console.screen(), timeout=60)
c.check("IR notice on the console", ok and "Printer intervention required: 127.0.0.1" in console.screen(),
        console.screen())
# Code 0 ("Clear") is acknowledged and makes no notice: the condition that
# follows it is the next notice on the console.
ps.control(cmd="ir", code=0, rest="0000")
ps.control(cmd="ir", code=47, rest="0000")
ok = ps.wait_for(lambda: "Off line" in console.screen(), timeout=60)
c.check("the condition after Clear on the console", ok, console.screen())
# The daemon acknowledges a message before it writes the notice, but the
# stand-in records an acknowledgement only once it read it: that may come
# after the console shows the notice, so the three are waited for.
ps.wait_for(lambda: len(ps.events("ir-ack")) >= 3, timeout=60)
c.equal("IR acknowledgements", [e["hex"] for e in ps.events("ir-ack")], ["042dff00", "0400ff00", "042fff00"])
c.equal("no notice for Clear", console.screen().count("Printer intervention required"), 2)
pid = daemon_pid("lp1")
c.check("daemon found", pid is not None)
if pid:
    os.kill(pid, signal.SIGTERM)
    c.check("device link removed at the end", ps.wait_for(lambda: not os.path.lexists("/dev/lp1")))
ps.stop()

# Without "-p" and a print server that refuses the data port, the spooler's
# job goes raw to port 9100.
ps = PrintServer("--no-data")
res = run([NP, "-d", "lp2", "127.0.0.1"], env=ENV)
c.result("raw daemon starts", res, rc=0)
ps.wait_for(lambda: device_ready("/dev/lp2"), timeout=60)
subprocess.run(["lpr", "-Plp2", job], check=True)
wait_queue("lp2")
ok = ps.wait_for(lambda: ps.conn_bytes(1) == open(job, "rb").read(), timeout=60)
c.check("spooler job raw on 9100", ok, ps.conn_bytes(1).hex())
c.equal("raw port used", [e["port"] for e in ps.events("data-conn")], [9100])
ps.stop()
console.kill()

# The spooler's group: "lp" when the marker names BSD lpd's account; no
# group known (no such account) leaves the device to root alone.
MARKER = "/usr/corvane/etc/redhat7"
open(MARKER, "w").close()
passwd = open("/etc/passwd").read()
group_cases = [
    # device, account lines removed, wanted group and mode
    ("lp5", [], "lp", "0o660"),
    ("lp6", ["lp:"], "root", "0o600"),
]
for device, removed, group, mode in group_cases:
    with open("/etc/passwd", "w") as f:
        f.write("".join(l for l in passwd.splitlines(True) if not any(l.startswith(r) for r in removed)))
    res = run([NP, "-d", device, "-p", "1", "127.0.0.1"], env=ENV)
    ok = c.result(f"{device}: daemon starts", res, rc=0) and \
        c.check(f"{device}: link made", ps.wait_for(lambda: device_ready(f"/dev/{device}"), 60))
    with open("/etc/passwd", "w") as f:
        f.write(passwd)
    if ok:
        st = os.stat(f"/dev/{device}")
        c.equal(f"{device}: owner, group and mode",
                (st.st_uid, grp.getgrgid(st.st_gid).gr_name, oct(st.st_mode & 0o777)), (0, group, mode))
    pid = daemon_pid(device)
    if pid:
        os.kill(pid, signal.SIGTERM)
os.unlink(MARKER)

# --- A print server that stays away longer than a filter would wait for it
# (its clock moved on past that time): the daemon goes on trying, and what
# was written to the device arrives whole once the print server is back.
SHIFT = "/tmp/clockshift"
with open(SHIFT, "w") as f:
    f.write("0")
LOG = "/tmp/lp8.log"
env = dict(os.environ, LANG="C", CLOCKSHIFT_FILE=SHIFT,
           LD_PRELOAD=os.path.join(os.environ["CORVANE_BUILD"], "tests/e2e/printpath/clockshift.so"),
           ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0")
daemon = subprocess.Popen([NP, "-x", "-l", LOG, "-d", "lp8", "-p", "1", "-p", "l9420", "-p", "i9220",
                           "127.0.0.1"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def refusals():
    text = open(LOG, encoding="latin-1").read() if os.path.exists(LOG) else ""
    return text.count("port 9420: Connection refused")


first, second = b"first block\n" + os.urandom(3000), b"second block\n"
ok = c.check("away: device link made", ps.wait_for(lambda: device_ready("/dev/lp8"), timeout=60))
if ok:
    dev = os.open("/dev/lp8", os.O_WRONLY | os.O_NOCTTY)
    os.write(dev, first)
    c.check("away: the print server refuses", ps.wait_for(lambda: refusals() >= 1, timeout=60))
    with open(SHIFT, "w") as f:
        f.write("3600")
    # The next refusal comes after the time a filter would give up.
    c.check("away: refused past the time limit", ps.wait_for(lambda: refusals() >= 2, timeout=60))
    back = PrintServer("--data-port", "9420", "--ir-ports", "9220", "--no-raw")
    os.write(dev, second)
    want = port_header(1, 0x01, " ", " ", "", "", DEVTAIL) + first + second
    ok = back.wait_for(lambda: len(back.conn_bytes(1)) >= len(want), timeout=60)
    c.check("away: the data arrives whole", ok and back.conn_bytes(1) == want,
            (len(back.conn_bytes(1)), len(want), back.conn_bytes(1)[:60]))
    os.close(dev)
    back.stop()
daemon.terminate()
daemon.wait(timeout=60)

# --- Jobs far larger than what the daemon holds at once, written to the
# device while a slow print server takes them: what the daemon holds fills
# up and goes round many times, and job after job arrives byte for byte.
slow = PrintServer("--data-port", "9430", "--ir-ports", "9230", "--no-raw", "--read-rate", str(4 << 20))
daemon = subprocess.Popen([NP, "-x", "-d", "lp9", "-p", "1", "-p", "l9430", "-p", "i9230", "127.0.0.1"],
                          env=dict(os.environ, LANG="C"), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
jobs = [os.urandom(24 << 20), b"a small job after it\n", os.urandom(3 << 20) + b"end\n"]


def write_jobs():
    """The device's writer: each job opened, written and closed in turn (a
    daemon that stops taking data leaves it waiting until the daemon ends)."""
    try:
        for data in jobs:
            dev = os.open("/dev/lp9", os.O_WRONLY | os.O_NOCTTY)
            view = memoryview(data)
            while view:
                view = view[os.write(dev, view[:65536]):]
            os.close(dev)
    except OSError:
        pass


if c.check("large jobs: device link made", slow.wait_for(lambda: device_ready("/dev/lp9"), timeout=60)):
    writer = threading.Thread(target=write_jobs, daemon=True)
    writer.start()
    want = port_header(1, 0x01, " ", " ", "", "", DEVTAIL) + b"".join(jobs)
    ok = slow.wait_for(lambda: len(slow.conn_bytes(1)) >= len(want), timeout=120)
    got = slow.conn_bytes(1)
    c.check("large jobs: every byte in order", ok and got == want,
            (len(got), len(want), next((i for i, (a, b) in enumerate(zip(got, want)) if a != b), None)))
daemon.terminate()
daemon.wait(timeout=60)
slow.stop()
c.report()
