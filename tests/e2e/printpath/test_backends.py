#!/usr/bin/env python3
"""serialsend on a pseudo-terminal (line settings, data, lock, usage) and
parallelsend on a file standing in for the port; both signalled while they
wait for the lock or for the device's open."""
import fcntl
import os
import subprocess
import termios
import threading
import time

from pplib import BIN
from e2e import Checker, run, wait_until

SS = f"{BIN}/serialsend"
PS = f"{BIN}/parallelsend"
ENV = {"LANG": "C", "LC_MESSAGES": None}
c = Checker()

SERIAL_USAGE = ("\nUsage: %s -d <device> -b <baud> -c <data_bits> \n\t-p <parity> -s <serial_protocol> "
                "[-f <filename> ]\n\n\t-d      device          (For example /dev/ttya)\n\t-b      baud rate  "
                "     (For example 1200, 2400, 9600, etc)\n\t-c      data bits       (For example 7 or 8)\n"
                "\t-p      parity          (For example none,even,odd,ignore)\n\t-s      serial_protocol "
                "(For example xon_xoff, dtr)\n\t-f      filename        (stdin by default) \n\n") % SS
PARALLEL_USAGE = ("\nUsage: %s: -d <device> [-f <filename>] [-o]\n\t-d      device (for example /dev/bpp0)\n"
                  "\t-f      filename \n\t-o      bpp type device\n\n") % PS


class Pty:
    """A pseudo-terminal pair; the slave stands in for the serial port."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        self.path = os.ttyname(self.slave)
        self.got = b""
        self.t = threading.Thread(target=self._read, daemon=True)
        self.t.start()

    def _read(self):
        while True:
            try:
                b = os.read(self.master, 65536)
            except OSError:
                return
            if not b:
                return
            self.got += b

    def wait(self, n, timeout=60):
        end = time.time() + timeout
        while len(self.got) < n and time.time() < end:
            time.sleep(0.05)
        return self.got


def lock_waiter(pid):
    """Whether process pid waits for a POSIX lock (a "->" line of /proc/locks)."""
    with open("/proc/locks") as f:
        return any(line.split()[1] == "->" and line.split()[5] == str(pid) for line in f)


data = bytes(range(256)) * 200 + b"end\n"
job = "/tmp/serialjob"
with open(job, "wb") as f:
    f.write(data)

# --- Line settings, and the job written unchanged. A pseudo-terminal keeps
# the speeds and the input, output and local flags it is given; its driver
# always reports 8 data bits without parity, so those are checked by the
# unit tests of the line settings.
B = termios
line_cases = [
    # options, (cflag set, cflag clear, iflag exact or None, iflag set, iflag clear), speed
    (["-b", "9600", "-c", "8", "-p", "none", "-s", "xon_xoff"],
     (B.CS8, B.PARENB, B.IXON | B.IXOFF, 0, 0), B.B9600),
    (["-b", "2400", "-c", "7", "-p", "even", "-s", "dtr"],
     (B.CS7 | B.PARENB | B.CRTSCTS, B.PARODD, None, 0, B.IXON | B.IXOFF), B.B2400),
    (["-b", "38400", "-c", "8", "-p", "odd", "-s", "none"],
     (B.CS8 | B.PARENB | B.PARODD, 0, None, 0, 0), B.B38400),
    (["-b", "50", "-c", "7", "-p", "ignore", "-s", "dtr"],
     (B.CS7 | B.PARENB | B.CRTSCTS, 0, None, B.IGNPAR, B.INPCK | B.IXON), B.B50),
]
for opts, (cset, cclr, iexact, iset, iclr), speed in line_cases:
    name = " ".join(opts)
    pty = Pty()
    res = run([SS, "-d", pty.path, "-f", job] + opts, env=ENV)
    c.result(name, res, rc=0, out="", err="")
    c.check(f"{name}: data", pty.wait(len(data)) == data, len(pty.got))
    iflag, oflag, cflag, lflag, ispeed, ospeed, _ = termios.tcgetattr(pty.slave)
    kept = B.CRTSCTS | B.PARODD
    c.check(f"{name}: control flags", (cflag & cset & kept) == cset & kept and (cflag & cclr & kept) == 0,
            oct(cflag))
    if iexact is not None:
        c.equal(f"{name}: input flags", iflag, iexact)
    c.check(f"{name}: input flags set/clear", (iflag & iset) == iset and (iflag & iclr) == 0, oct(iflag))
    c.equal(f"{name}: output and local flags", (oflag, lflag), (0, 0))
    c.equal(f"{name}: speeds", (ispeed, ospeed), (speed, speed))

# --- Standard input, and the exclusive lock: a second writer waits.
pty = Pty()
holder = os.open(pty.path, os.O_WRONLY | os.O_NOCTTY)
fcntl.lockf(holder, fcntl.LOCK_EX)
p = subprocess.Popen([SS, "-d", pty.path, "-b", "9600", "-c", "8", "-p", "none", "-s", "dtr"],
                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                     env=dict(os.environ, LANG="C"))
p.stdin.write(b"locked job\n")
p.stdin.close()
c.check("waits for the lock", wait_until(lambda: lock_waiter(p.pid), timeout=60) and p.poll() is None
        and pty.got == b"", pty.got)
fcntl.lockf(holder, fcntl.LOCK_UN)
c.equal("runs once the lock is released", p.wait(timeout=60), 0)
c.equal("job from standard input", pty.wait(11), b"locked job\n")
os.close(holder)

# --- Usage errors and failures.
pty = Pty()
full = ["-d", pty.path, "-b", "9600", "-c", "8", "-p", "none", "-s", "dtr"]


def without(flag):
    i = full.index(flag)
    return full[:i] + full[i + 2:]


usage = [
    ("missing protocol", without("-s"), 255,
     '\n%s: Missing "serial_protocol" argument.\n' % SS + SERIAL_USAGE),
    ("missing device", without("-d"), 255, '\n%s: Missing "device" argument.\n' % SS + SERIAL_USAGE),
    ("missing parity", without("-p"), 255, '\n%s: Missing "parity" argument.\n' % SS + SERIAL_USAGE),
    ("missing baud", without("-b"), 255, '\n%s: Missing "baud rate" argument.\n' % SS + SERIAL_USAGE),
    ("missing data bits", without("-c"), 255, '\n%s: Missing "data_bits" argument.\n' % SS + SERIAL_USAGE),
    ("device checked first", ["-b", "1"], 255, '\n%s: Missing "device" argument.\n' % SS + SERIAL_USAGE),
    ("data bits 9", full + ["-c", "9"], 255, "\n%s: Data bits can be 7 or 8 only\n" % SS + SERIAL_USAGE),
    ("bad parity", full + ["-p", "mark"], 255, "\n%s: Incorrect parity.\n" % SS + SERIAL_USAGE),
    ("missing file", full + ["-f", "/nonexistent"], 255,
     '\n%s: file "/nonexistent" does not exist.\n' % SS + SERIAL_USAGE),
    ("unknown option", full + ["-z"], 1, None),
    ("bad baud", without("-b") + ["-b", "1000"], 255, "%s: invalid baud rate: 1000\n" % SS),
    ("not a terminal", ["-d", job] + full[2:], 255, "%s:  %s is not a tty\n" % (SS, job)),
    ("device that does not open", ["-d", "/nonexistent/tty"] + full[2:], 255,
     "%s: can't open /nonexistent/tty \n" % SS),
]
for name, args, rc, err in usage:
    res = run([SS] + args, env=ENV, stdin=b"")
    c.result(f"serialsend {name}", res, rc=rc, out="", err=err)
res = run([SS] + full + ["-z"], env=ENV)
c.check("serialsend unknown option prints the usage", res.err.endswith(SERIAL_USAGE), res.err)

# --- parallelsend: a file stands in for the port.
port = "/tmp/lp0"
open(port, "wb").close()
res = run([PS, "-d", port, "-q", "x", "-o", "-f", job], env=ENV)
c.result("parallelsend job", res, rc=0, out="", err="")
c.check("parallelsend data", open(port, "rb").read() == data)
open(port, "wb").close()
res = run([PS, "-d", port], env=ENV, stdin=b"from stdin\n")
c.result("parallelsend standard input", res, rc=0)
c.equal("parallelsend standard input data", open(port, "rb").read(), b"from stdin\n")
res = run([PS, "-f", job], env=ENV)
c.result("parallelsend without device", res, rc=255, err="%s: can't open  \n" % PS)
res = run([PS, "-d", port, "-x"], env=ENV)
c.check("parallelsend unknown option", res.rc == 1 and res.err.endswith(PARALLEL_USAGE), res)
res = run([PS, "-d", port, "-f", "/nonexistent"], env=ENV)
c.result("parallelsend missing file", res, rc=255,
         err='\n%s: file "/nonexistent" does not exist.\n' % PS + PARALLEL_USAGE)
res = run([PS, "-d", "/dev/full", "-f", job], env=ENV)
c.check("parallelsend failed write: said once, and the status the spooler retries",
        res.rc == 1 and res.err == "%s: write failed on device : /dev/full\n" % PS, res)

# A signal: the interrupt messages, the lock released, the status the spooler retries.
pty = Pty()
holder = os.open(pty.path, os.O_WRONLY | os.O_NOCTTY)
fcntl.lockf(holder, fcntl.LOCK_EX)
p = subprocess.Popen([PS, "-d", pty.path], stdin=subprocess.PIPE, stderr=subprocess.PIPE,
                     env=dict(os.environ, LANG="C"))
# Signalled once it waits for the lock (its handlers are in place by then).
c.check("signal: waits for the lock", wait_until(lambda: lock_waiter(p.pid), timeout=60))
p.send_signal(15)
err = p.stderr.read().decode()
c.equal("signal: status", p.wait(timeout=60), 1)
c.equal("signal: messages", err, "\n\nReceived interrupt signal : TERM\n\nCleaning up ...done.\n\n")
os.close(holder)

# A signal while the device's open waits (a FIFO without a reader stands
# in for a port whose open blocks): the interrupt messages and the status
# the spooler retries, not "can't open".
FIFO = "/tmp/blocking_port"
for name, argv in [("parallelsend", [PS, "-d", FIFO]),
                   ("serialsend", [SS, "-d", FIFO, "-b", "9600", "-c", "8", "-p", "none", "-s", "dtr"])]:
    with c.case(f"{name}: signal while the open waits"):
        if os.path.exists(FIFO):
            os.unlink(FIFO)
        os.mkfifo(FIFO)
        p = subprocess.Popen(argv, stdin=subprocess.PIPE, stderr=subprocess.PIPE, env=dict(os.environ, LANG="C"))
        c.check(f"{name}: the open waits", wait_until(
            lambda: "wait_for_partner" in (open(f"/proc/{p.pid}/wchan").read() if p.poll() is None else ""),
            timeout=60))
        p.send_signal(15)
        err = p.stderr.read().decode()
        c.equal(f"{name}: status", p.wait(timeout=60), 1)
        c.equal(f"{name}: messages", err, "\n\nReceived interrupt signal : TERM\n\nCleaning up ...done.\n\n")
        p.stdin.close()
        os.unlink(FIFO)
c.report()
