#!/usr/bin/env python3
"""lanscout update mode against the management-server stand-in: the
printers of a database file are added to the server's list, with a message
per printer and per faulty line; the server comes from "-S" or the server
host file."""
import grp
import json
import os
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.environ["CORVANE_SRC"], "tests/lib"))
from e2e import BIN, ETC, Checker, json_lines, run  # noqa: E402

SRC = os.environ["CORVANE_SRC"]
LANSCOUT = f"{BIN}/lanscout"
STANDIN = os.path.join(SRC, "tests/standins/corvaned.py")
WORK = "/tmp/update"
os.makedirs(WORK, exist_ok=True)
C = {"LANG": "C", "LC_MESSAGES": None}
c = Checker()
VERSION = "Corvane Server 4.8.1 (stand-in)"


class Standin:
    def __init__(self, fixture=None):
        self.log = f"{WORK}/corvaned.log"
        if os.path.exists(self.log):
            os.unlink(self.log)
        args = [sys.executable, STANDIN, "--log", self.log]
        if fixture is not None:
            path = f"{WORK}/fixture.json"
            with open(path, "w") as f:
                json.dump(fixture, f)
            args += ["--fixture", path]
        self.proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        line = self.proc.stdout.readline().decode()
        if not line.startswith("corvaned: ready"):
            raise RuntimeError("stand-in did not start: " + line)

    def add_requests(self):
        """(address, name, read, write) of every Add printer request taken."""
        out = []
        for entry in json_lines(self.log):
            if entry.get("command") == 1 and entry.get("sub") == 3 and \
                    entry.get("flags") == 0 and len(entry.get("data", "")) >= 12:
                d = bytes.fromhex(entry["data"])
                addr = "%d.%d.%d.%d" % tuple(d[1:5]) + ":" + chr(d[5])
                p, fields = 6, []
                for _ in range(3):
                    n = d[p]
                    fields.append(d[p + 1:p + 1 + n].decode("latin-1"))
                    p += n + 2
                out.append((addr, *fields))
        return sorted(set(out))

    def stop(self):
        self.proc.terminate()
        self.proc.wait(10)


def write(path, text):
    with open(path, "w") as f:
        f.write(text)


def refusing(version, error):
    """A server of that version text that refuses every add with error 9."""
    return {"version": version, "printers": [], "print_servers": [],
            "replies": {"1/3": {"command": 1, "sub": 3, "error": True,
                                "data": (struct.pack(">H", 9) + bytes([len(error)]) + error
                                         + b"\0").hex()}}}


DB = f"{WORK}/printers.db"
write(DB, "# printers of the second floor\n"
          "\n"
          "10.1.0.7         1 public     private    Halvern W71Xx        host7    Laser 7\n"
          "10.1.0.5         1 public     private    Halvern              lp1      Laser 5\n"
          "10.1.0.7         12 public    private\n"
          "10.1.0.8\n"
          "10.1.0.8         1\n"
          "10.1.0.8         1 public\n"
          " \t \n"
          "printer.example  1 public     private\n"
          "10.9.9.9         2 public     private    Halvern Vexa\n"
          "10.1.0.3\t1\tro\trw\n")

s = Standin()
r = run([LANSCOUT, "-a", "-I", "-S", "127.0.0.1", DB], env=C, timeout=60)
c.result("update", r, 0,
         f"Connected to server 127.0.0.1: version: {VERSION}\n"
         "Adding 4 printer(s) to the server.\n"
         "10.1.0.3: Added to server.\n"
         "10.1.0.5: Printer already exists on the server.\n"
         "10.1.0.7: Added to server.\n"
         "10.9.9.9: ERROR--Unknown print server or print server not responding.\n",
         "\nInvalid port specified on line 5\n"
         "Missing the printer port on line 6\n"
         "Missing the community name on line 7\n"
         "Missing the set community name on line 8\n")
c.equal("add requests", s.add_requests(),
        [("10.1.0.3:1", "10.1.0.3", "ro", "rw"), ("10.1.0.5:1", "10.1.0.5", "public", "private"),
         ("10.1.0.7:1", "10.1.0.7", "public", "private"),
         ("10.9.9.9:2", "10.9.9.9", "public", "private")])
s.stop()

# Printer names by reverse lookup; the server from the server host file.
with open("/etc/hosts", "a") as f:
    f.write("10.1.0.7 laser-seven.example\n")
write(f"{WORK}/one.db", "10.1.0.7 1 public private\n")
os.makedirs(ETC, exist_ok=True)
write(f"{ETC}/qv_server_hostname", "# server of this host\nother_key=10.0.0.1\nno equals sign\n"
                                   "qv_server_host=127.0.0.1\n")
s = Standin()
r = run([LANSCOUT, "-a", f"{WORK}/one.db"], env=C, timeout=60)
c.result("server host file and host names", r, 0,
         f"Connected to server 127.0.0.1: version: {VERSION}\n"
         "Adding 1 printer(s) to the server.\n"
         "laser-seven.example: Added to server.\n", "")
c.equal("printer name from the host name", s.add_requests(),
        [("10.1.0.7:1", "laser-seven.example", "public", "private")])
s.stop()

# Communities as discovery writes them: written out, so that a blank, a
# line feed or an empty community is one field, read back as it was given.
community_cases = [
    ("blank and line feed", "10.1.0.3 1 pu\\x20b a\\x0ab Halvern h m\n", "pu b", "a\nb"),
    ("empty communities", "10.1.0.3 1 \\x00 \\x00 Halvern h m\n", "", ""),
    ("backslashes", "10.1.0.3 1 a\\\\b x\\\\x20 Halvern h m\n", "a\\b", "x\\x20"),
    ("a Big5 letter written out", "10.1.0.3 1 \\xb3\\x5cx1b w Halvern h m\n", "\xb3\\x1b", "w"),
]
for name, line, read_community, write_community in community_cases:
    write(f"{WORK}/communities.db", line)
    s = Standin()
    r = run([LANSCOUT, "-a", "-S", "127.0.0.1", f"{WORK}/communities.db"], env=C, timeout=60)
    c.result(f"communities: {name}", r, 0,
             f"Connected to server 127.0.0.1: version: {VERSION}\n"
             "Adding 1 printer(s) to the server.\n10.1.0.3: Added to server.\n", "")
    c.equal(f"communities: {name}: add request", s.add_requests(),
            [("10.1.0.3:1", "10.1.0.3", read_community, write_community)])
    s.stop()

server_error_cases = [
    # Any other error of the server: its code's text.
    ("other server error", refusing("busy server\n", b"Server busy"), ["-s", "localhost"],
     "Connected to server localhost: version: busy server\n"
     "Adding 1 printer(s) to the server.\n"
     "10.1.0.7: ERROR--Server busy\n"),
    # The server's texts reach the terminal with their control characters
    # made visible.
    ("server texts made visible", refusing("rude\x1b[2Jserver\nsecond line\n", b"Busy\x1b[31m\r"),
     ["-S", "127.0.0.1"],
     "Connected to server 127.0.0.1: version: rude\\x1b[2Jserver\n"
     "Adding 1 printer(s) to the server.\n"
     "10.1.0.7: ERROR--Busy\\x1b[31m\\x0d\n"),
]
for name, fixture, server_args, out in server_error_cases:
    s = Standin(fixture)
    r = run([LANSCOUT, "-a", "-I"] + server_args + [f"{WORK}/one.db"], env=C, timeout=60)
    c.result(name, r, 0, out, "")
    s.stop()

# Adding printers to the server is privileged: root (above) and the members
# of the group of lanscout's program file; anybody else is refused before
# anything reaches the server. (user, status, stdout, stderr.)
subprocess.run(["groupadd", "-f", "scouts"], check=True)
for user, groups in (("plainuser", []), ("scout", ["-G", "scouts"])):
    if subprocess.run(["id", user], capture_output=True).returncode != 0:
        subprocess.run(["useradd", "-M", "-s", "/bin/sh"] + groups + [user], check=True)
os.chown(LANSCOUT, 0, grp.getgrnam("scouts").gr_gid)
os.chmod(LANSCOUT, 0o755)
NOT_PRIVILEGED = ("You must be either root or a member of the same group as lanscout\n"
                  "to use this program.\n")
who_cases = [
    ("65534", 255, "", NOT_PRIVILEGED, []),
    ("plainuser", 255, "", NOT_PRIVILEGED, []),
    ("scout", 0, f"Connected to server 127.0.0.1: version: {VERSION}\n"
     "Adding 1 printer(s) to the server.\n10.1.0.7: Added to server.\n", "",
     [("10.1.0.7:1", "10.1.0.7", "public", "private")]),
]
for user, rc, out, err, adds in who_cases:
    s = Standin()
    r = run([LANSCOUT, "-a", "-I", "-S", "127.0.0.1", f"{WORK}/one.db"], env=C, timeout=60,
            user=user)
    c.result(f"update as {user}", r, rc, out, err)
    c.equal(f"update as {user}: adds reaching the server", s.add_requests(), adds)
    if rc != 0:
        c.equal(f"update as {user}: nothing reached the server", json_lines(s.log), [])
    s.stop()

# No server named and no server host file; a file that cannot be read.
os.unlink(f"{ETC}/qv_server_hostname")
r = run([LANSCOUT, "-a", f"{WORK}/one.db"], env=C)
c.result("no server", r, 255, "",
         "No Corvane Server was specified and there is no system default\nCorvane server.\n\n"
         "Please use -S to specify a Corvane Server.\n")
r = run([LANSCOUT, "-a", "-S", "127.0.0.1", f"{WORK}/missing.db"], env=C)
c.result("missing file", r, 255, "", f"Could not open {WORK}/missing.db\n")
r = run([LANSCOUT, "-a", "-S", "no-such-host.invalid", f"{WORK}/one.db"], env=C)
c.result("server name that does not resolve", r, 255, "", "")
r = run([LANSCOUT, "-a", "-S", "127.0.0.1", f"{WORK}/one.db"], env=C, timeout=60)
c.result("no server listening", r, 255, "Could not connect to server.", "")

c.report()
