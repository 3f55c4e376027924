#!/usr/bin/env python3
"""The files the print path and lanscout are given by name (netsend's and
parallelsend's job file, the printer database lanscout adds to the Corvane
server) are opened with the caller's rights and taken only as regular
files: a root-only file is not read, a device, a FIFO and a link are
refused at once, never read without end or waited on, and nothing of them
reaches the printer."""
import grp
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.environ["CORVANE_SRC"], "tests/lib"))
from e2e import BIN, Checker, run  # noqa: E402

c = Checker()
ENV = {"LANG": "C", "LC_MESSAGES": None, "LC_ALL": None}
subprocess.run(["groupadd", "-f", "corvadm"], check=True)
for user, groups in (("ann", None), ("member", "corvadm")):
    if subprocess.run(["id", user], capture_output=True).returncode != 0:
        subprocess.run(["useradd", "-M", user] + (["-G", groups] if groups else []), check=True)
# Members of corvadm may add printers with lanscout.
os.chown(f"{BIN}/lanscout", 0, grp.getgrnam("corvadm").gr_gid)

FILES = "/tmp/named-files"
os.makedirs(FILES, exist_ok=True)
os.chmod(FILES, 0o755)
SECRET = f"{FILES}/shadow"
with open(SECRET, "w") as f:
    f.write("10.2.0.3:1:public:private:secretname\n")
os.chmod(SECRET, 0o600)
FIFO = f"{FILES}/fifo"
os.mkfifo(FIFO, 0o666)
os.chmod(FIFO, 0o666)
LINK = f"{FILES}/link"
os.symlink(SECRET, LINK)
PORT = f"{FILES}/lp0"


def refused(path, what):
    return f"ERROR: {path} was refused: {path}, of root, {what}"


# (case, path, what standard error says; None: not read, said otherwise)
ROWS = [
    ("a root-only file", SECRET, None),
    ("a device", "/dev/zero", refused("/dev/zero", "is not a regular file")),
    ("a FIFO", FIFO, refused(FIFO, "is not a regular file")),
    ("a link", LINK, refused(LINK, "is a symbolic link")),
]


def bounded(name, argv, user):
    try:
        return run(argv, env=ENV, user=user, stdin=b"", timeout=60)
    except subprocess.TimeoutExpired:
        c.check(f"{name}: ends", False, "still running after 60 s")
        return None


# (program, user, argv for a path, status, what a root-only file gives)
PROGRAMS = [
    ("netsend", "ann", lambda p: [f"{BIN}/netsend", "-u", "ann", "-f", p, "no-such-printer.invalid"],
     1, f"{SECRET}: Permission denied"),
    ("parallelsend", "ann", lambda p: [f"{BIN}/parallelsend", "-d", PORT, "-f", p], 255, ""),
    ("lanscout -a", "member", lambda p: [f"{BIN}/lanscout", "-a", "-S", "127.0.0.1", p], 255, ""),
    ("lanscout -a", "root", lambda p: [f"{BIN}/lanscout", "-a", "-S", "127.0.0.1", p], 255, None),
]
for program, user, argv, status, secret_said in PROGRAMS:
    for case, path, said in ROWS:
        if user == "root" and path == SECRET:
            continue  # root's own file is root's to read
        name = f"{program} as {user}: {case}"
        with open(PORT, "wb"):
            pass
        os.chmod(PORT, 0o666)
        r = bounded(name, argv(path), None if user == "root" else user)
        if r is None:
            continue
        c.equal(f"{name}: status", r.rc, status)
        c.check(f"{name}: said", (said or secret_said) in r.err, r)
        c.check(f"{name}: nothing of it taken",
                "secretname" not in r.out + r.err and os.path.getsize(PORT) == 0, r)

c.report()
