"""Helpers of the print-path end-to-end tests: the TCP print-server
stand-in, the LPRng spooler, login records, mailboxes and tmux panes."""
import fcntl
import itertools
import json
import os
import pwd
import signal
import socket
import struct
import subprocess
import sys
import time

SRC = os.environ["CORVANE_SRC"]
sys.path.insert(0, os.path.join(SRC, "tests/lib"))
from e2e import BIN, bound, json_lines, wait_until  # noqa: E402

STANDIN = os.path.join(SRC, "tests/standins/printserver_tcp.py")
SPOOLER = os.path.join(SRC, "tests/lib/spooler.sh")
CORVANED = os.path.join(SRC, "tests/standins/corvaned.py")


class ManagementServer:
    """The Corvane server stand-in with a fixture of printers and the given
    knobs (replies: the fixture's fixed replies by request, "C/S"); its log
    holds one JSON object per datagram received."""

    def __init__(self, printers, print_servers=(), options=(), replies=None, version="stand-in"):
        self.log = "/tmp/corvaned.log"
        fixture = "/tmp/corvaned.json"
        with open(fixture, "w") as f:
            json.dump({"version": version, "printers": list(printers),
                       "print_servers": list(print_servers), "tag_definitions": [],
                       "replies": replies or {}}, f)
        if os.path.exists(self.log):
            os.unlink(self.log)
        self.proc = subprocess.Popen(["python3", CORVANED, "--fixture", fixture, "--log", self.log,
                                      *options], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        line = self.proc.stdout.readline()
        if b"ready" not in line:
            raise RuntimeError(f"corvaned did not start: {line!r}")

    def requests(self, command, sub):
        """Data (bytes) of every first fragment of that request received."""
        out = []
        for d in json_lines(self.log):
            if d.get("command") == command and d.get("sub") == sub and not d["flags"] & 0x43 \
                    and d.get("seq", 0) == 0 and not d["flags"] & 0x04:
                out.append(bytes.fromhex(d["data"]))
        return out

    def step(self):
        """Lets the replies held by --hold-for go (SIGUSR1); returns once the
        stand-in said so."""
        self.proc.send_signal(signal.SIGUSR1)
        return b"step" in self.proc.stdout.readline()

    def stop(self):
        self.proc.kill()
        self.proc.wait()


def printer_entry(address, general=True):
    """A printer of the management server's list, with or without the
    general information that NPA printers have."""
    gen = {"color": 0, "duplex": 0, "memory": 1048576, "name": "Printer", "npa": "2.1",
           "serial": "SN-1", "extra": [0, 0], "inputs": [], "outputs": [], "options": [],
           "supplies": [], "heads": []}
    return {"address": address, "name": "lp", "desc": "", "community": "public",
            "community_write": "private", "model": 1, "adapter": 1, "features": 0,
            "general": gen if general else None}


class PrintServer:
    """The TCP print-server stand-in, recording under its own directory."""

    count = itertools.count(1)

    def __init__(self, *options):
        self.dir = f"/tmp/printserver-{next(PrintServer.count)}"
        self.proc = subprocess.Popen(["python3", STANDIN, "--dir", self.dir] + list(options),
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        line = self.proc.stdout.readline()
        if b"ready" not in line:
            raise RuntimeError(f"stand-in did not start: {line!r}")

    def events(self, kind=None):
        path = os.path.join(self.dir, "events.jsonl")
        evs = json_lines(path)
        return [e for e in evs if kind is None or e["ev"] == kind]

    def packets(self, kind=None):
        return [e for e in self.events("packet") if kind is None or e["kind"] == kind]

    def conn_bytes(self, n):
        path = os.path.join(self.dir, f"conn-{n}.bin")
        return open(path, "rb").read() if os.path.exists(path) else b""

    def control(self, **cmd):
        s = socket.socket(socket.AF_UNIX)
        s.settimeout(60)
        s.connect(os.path.join(self.dir, "control"))
        s.sendall((json.dumps(cmd) + "\n").encode())
        s.recv(16)
        s.close()

    def wait_for(self, pred, timeout=60):
        """Whether pred() holds within timeout seconds (long bounds
        stretched, see bound())."""
        return bool(wait_until(pred, timeout))

    def stop(self):
        self.proc.kill()
        self.proc.wait()


def start_spooler(printcap):
    subprocess.run(["bash", SPOOLER, "start", "lprng", "--printcap"], input=printcap.encode(), check=True)


def wait_queue(queue, seconds=30):
    return subprocess.run(["bash", SPOOLER, "wait", queue, str(seconds)]).returncode == 0


def job_file(name, data):
    """Writes a job's data to /tmp/<name>; its path."""
    path = f"/tmp/{name}"
    with open(path, "wb") as f:
        f.write(data)
    return path


def port_header(port, kind, host, job, user, printer, tail):
    body = b"".join(s.encode() + b"\0" for s in (host, job, user or " ", printer or " ")) + tail
    total = 8 + len(body)
    return struct.pack(">H", total - 4) + b"\x00\x08" + bytes([ord("0") + port, 0, kind, 0]) + body


def npa_data(data):
    out = b""
    for i in range(0, len(data), 1019):
        piece = data[i:i + 1019]
        out += b"\xA5" + struct.pack(">H", len(piece) + 2) + b"\x20\x00" + piece
    return out


def npa_job(job_id, text, data):
    start = bytes.fromhex("A50006500500008000")
    name = (b"\xA5" + struct.pack(">H", len(text) + 6) + b"\x50\xE0\x02" + struct.pack(">H", job_id)
            + bytes([len(text)]) + text.encode())
    end = bytes.fromhex("A500020000") + bytes.fromhex("A5000640050100") + struct.pack(">H", job_id)
    return start + name + npa_data(data) + end


def add_utmp(user, line, path="/run/utmp"):
    """Appends a login record (the platform's 384-byte layout)."""
    rec = bytearray(384)
    struct.pack_into("<hxxi", rec, 0, 7, os.getpid())  # USER_PROCESS
    rec[8:8 + len(line)] = line.encode()
    rec[44:44 + len(user)] = user.encode()
    with open(path, "ab") as f:
        f.write(bytes(rec))


def add_user(name):
    subprocess.run(["useradd", "-M", "-s", "/bin/sh", name], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return pwd.getpwnam(name)


def setup_mail():
    os.makedirs("/var/spool/dma", exist_ok=True)
    subprocess.run(["chown", "root:mail", "/var/spool/dma"], check=True)
    os.chmod("/var/spool/dma", 0o2775)


def install_recording_mailer(directory, gate=None):
    """Puts a recording mailer in place of /usr/lib/sendmail: each mail a
    file in directory, its argument vector and then the text. With a gate
    (a file), a mailer first waits for a shared lock on it, so that a test
    holding the file locked (MailGate) keeps every mailer waiting. The mailers
    run on their own: a test waits for the mails it expects (sent_mails)."""
    os.makedirs(directory, exist_ok=True)
    if os.path.lexists("/usr/lib/sendmail"):
        os.unlink("/usr/lib/sendmail")
    wait = f"flock -s {gate} true\n" if gate else ""
    with open("/usr/lib/sendmail", "w") as f:
        f.write(f"#!/bin/sh\n{wait}f={directory}/$$\n{{ printf '%s\\n' \"$@\"; cat; }} > $f.tmp && mv $f.tmp $f\n")
    os.chmod("/usr/lib/sendmail", 0o755)


def sent_mails(directory):
    """The mails the recording mailer finished so far: (option, address,
    text) each."""
    out = []
    for rec in sorted(os.listdir(directory)):
        if not rec.endswith(".tmp"):
            option, to, text = open(os.path.join(directory, rec), encoding="latin-1").read().split("\n", 2)
            out.append((option, to, text))
    return out


class MailGate:
    """The gate of the recording mailer: while held, every mailer waits."""

    def __init__(self, path):
        self.path = path
        self.file = open(path, "w")

    def hold(self):
        fcntl.flock(self.file, fcntl.LOCK_EX)

    def release(self):
        fcntl.flock(self.file, fcntl.LOCK_UN)


def mailbox(user, want, wait=60):
    """The user's mailbox once it holds the text want (its text so far when
    wait seconds, stretched by bound(), pass first)."""
    path = f"/var/mail/{user}"
    end = time.time() + bound(wait)
    text = ""
    while time.time() < end:
        text = open(path, encoding="latin-1").read() if os.path.exists(path) else ""
        if want in text:
            break
        time.sleep(0.1)
    return text


class Tmux:
    """A tmux pane owned by a user, on a private server socket."""

    def __init__(self, name, user=None):
        self.name = name
        base = ["tmux", "-L", name]
        self.prefix = base
        if user:
            home = f"/tmp/tmux-home-{name}"
            os.makedirs(home, exist_ok=True)
            pw = pwd.getpwnam(user)
            os.chown(home, pw.pw_uid, pw.pw_gid)
            self.prefix = ["setpriv", f"--reuid={user}", f"--regid={user}", "--init-groups",
                           "env", f"HOME={home}", f"TMUX_TMPDIR={home}"] + base
        subprocess.run(self.prefix + ["new-session", "-d", "-x", "200", "-y", "50", "cat"], check=True)
        self.tty = subprocess.run(self.prefix + ["display", "-p", "#{pane_tty}"], check=True,
                                  capture_output=True, text=True).stdout.strip()

    def screen(self, history=200):
        return subprocess.run(self.prefix + ["capture-pane", "-p", "-S", f"-{history}"],
                              capture_output=True, text=True).stdout

    def kill(self):
        subprocess.run(self.prefix + ["kill-server"], capture_output=True)


def device_ready(path):
    """The device's link points at its pseudo-terminal (until then it is a
    placeholder that no writer can open)."""
    return os.path.islink(path) and os.path.exists(path)
