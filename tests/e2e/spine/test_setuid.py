#!/usr/bin/env python3
"""The set-uid start of vntprt.X: the privilege is decided before the X
toolkit starts. Each command connects to a display that accepts and then
says nothing, so the program waits inside the toolkit's start; the user
ids read from /proc while it waits show that a user who is not to run as
root holds no root any more (real, effective, saved or file-system id)."""
import grp
import os
import pwd
import socket
import struct
import subprocess

from spine import BIN, Checker, env, install_main_menu

c = Checker()
install_main_menu()

subprocess.run(["groupadd", "-f", "corvadm"], check=True)
for user, groups in (("plain", None), ("admin", "corvadm")):
    if subprocess.run(["id", user], capture_output=True).returncode != 0:
        subprocess.run(["useradd", "-m", user] + (["-G", groups] if groups else []), check=True)
# Members of corvadm are privileged for mkvntdev.
os.chown(f"{BIN}/vntprt", 0, grp.getgrnam("corvadm").gr_gid)
os.chmod(f"{BIN}/vntprt", 0o755)

DISPLAY_NUMBER = 77
SOCKET_DIR = "/tmp/.X11-unix"
os.makedirs(SOCKET_DIR, exist_ok=True)
os.chmod(SOCKET_DIR, 0o1777)
path = f"{SOCKET_DIR}/X{DISPLAY_NUMBER}"
if os.path.exists(path):
    os.unlink(path)
silent = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
silent.bind(path)
os.chmod(path, 0o777)
silent.listen(4)
silent.settimeout(60)

E = env(DISPLAY=f":{DISPLAY_NUMBER}", XAUTHORITY="/nonexistent")


def uid_line(pid):
    """The four user ids of the process: real, effective, saved, file system."""
    with open(f"/proc/{pid}/status") as f:
        fields = dict(line.split(":", 1) for line in f.read().splitlines() if ":" in line)
    return fields["Name"].strip(), [int(x) for x in fields["Uid"].split()]


def held_ids(user, argv):
    """Starts argv as user and returns the program's name and user ids while
    it waits for the display's answer, then its exit status."""
    cmd = argv if user == "root" else ["setpriv", f"--reuid={user}", f"--regid={user}",
                                       "--init-groups", "--"] + argv
    full = dict(os.environ)
    full.update({k: v for k, v in E.items() if v is not None})
    for k, v in E.items():
        if v is None:
            full.pop(k, None)
    p = subprocess.Popen(cmd, env=full, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        conn, _ = silent.accept()
    except socket.timeout:
        p.kill()
        return None, None, p.wait()
    with conn:
        # The connection set-up has arrived: the client now waits for the
        # answer that never comes.
        conn.settimeout(30)
        got = b""
        while len(got) < 12:
            more = conn.recv(64)
            if not more:
                break
            got += more
        pid = struct.unpack("3i", conn.getsockopt(socket.SOL_SOCKET, socket.SO_PEERCRED,
                                                  struct.calcsize("3i")))[0]
        name, ids = uid_line(pid)
    return name, ids, p.wait(timeout=60)


def uid(user):
    return pwd.getpwnam(user).pw_uid


# (case, user, command and arguments, the user ids while the toolkit starts)
cases = [
    ("full manager, plain user", "plain", ["corvane", "-NS"], [uid("plain")] * 4),
    ("full manager with user resources and trace", "plain",
     ["corvane", "-NS", "-xrm", "*background: red", "-debug", "/tmp/plain.trace"],
     [uid("plain")] * 4),
    ("command without privilege", "plain", ["mkvntdev", "-NS"], [uid("plain")] * 4),
    # The full manager never runs as root for a user other than root.
    ("full manager, group member", "admin", ["corvane", "-NS"], [uid("admin")] * 4),
    # A privileged user of a command keeps the saved root, to run as root
    # once the front end has started.
    ("privileged command, group member", "admin", ["mkvntdev", "-NS"],
     [uid("admin"), uid("admin"), 0, uid("admin")]),
    ("root keeps root", "root", ["corvane", "-NS"], [0, 0, 0, 0]),
]
for name, user, argv, want in cases:
    program, ids, rc = held_ids(user, [f"{BIN}/{argv[0]}"] + argv[1:])
    c.equal(f"{name}: the program waiting", program, "vntprt.X")
    c.equal(f"{name}: user ids", ids, want)
    # Without an answer the display cannot be opened: the toolkit ends the run.
    c.check(f"{name}: ends", rc != 0, rc)
c.check("trace file of the user",
        os.path.exists("/tmp/plain.trace") and os.stat("/tmp/plain.trace").st_uid == uid("plain"))

c.report()
