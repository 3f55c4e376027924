#!/usr/bin/env python3
"""Files the user names are opened with the user's own rights: lsvntprt and
chvntprt run as root for a member of the commands' group, and the "-F" host
list is read as that member. A root-only file gives the member the same
"Could not open file" as a plain user, and nothing of it is shown; a
device, a FIFO, a folder and a link are refused at once, never read or
waited on. A list the user may read is taken as before."""
import grp
import os
import subprocess

from printers import BIN, Checker, Standin, command, name_hosts, printer

c = Checker()
name_hosts()

subprocess.run(["groupadd", "-f", "corvadm"], check=True)
for user, groups in (("plain", None), ("member", "corvadm")):
    if subprocess.run(["id", user], capture_output=True).returncode != 0:
        subprocess.run(["useradd", "-M", user] + (["-G", groups] if groups else []), check=True)
# Members of corvadm are privileged for every command (their program files
# are links to the launcher).
os.chown(f"{BIN}/vntprt", 0, grp.getgrnam("corvadm").gr_gid)
os.chmod(f"{BIN}/vntprt", 0o755)

FILES = "/tmp/user-files"
os.makedirs(FILES, exist_ok=True)
os.chmod(FILES, 0o755)
SECRET = f"{FILES}/shadow"
with open(SECRET, "w") as f:
    f.write("10.2.0.3\nann:$6$saltsalt$hashhash:19000:0:99999:7:::\n")
os.chmod(SECRET, 0o600)
FIFO = f"{FILES}/fifo"
os.mkfifo(FIFO, 0o666)
os.chmod(FIFO, 0o666)
LINK = f"{FILES}/link"
os.symlink(SECRET, LINK)
READABLE = f"{FILES}/hosts"
with open(READABLE, "w") as f:
    f.write("gamma.lab\n")
os.chmod(READABLE, 0o644)

FIXTURE = {"printers": [printer("1:10.2.0.3:1", "gamma", 1)], "print_servers": [],
           "tag_definitions": []}


def refused(path, what):
    return f"ERROR: {path} was refused: {path}, of root, {what}"


# (case, path, what standard error says)
CASES = [
    ("a root-only file", SECRET, f"ERROR: Could not open file: {SECRET}\n"),
    ("a device", "/dev/zero", refused("/dev/zero", "is not a regular file")),
    ("a FIFO", FIFO, refused(FIFO, "is not a regular file")),
    ("a folder", FILES, refused(FILES, "is not a regular file")),
    ("a link to a root-only file", LINK, refused(LINK, "is a symbolic link")),
]
COMMANDS = [("lsvntprt", ["-a", "-q", "-d"]), ("chvntprt", ["-a", "-c", "contact"])]


def bounded(name, argv, user):
    """The command's result; a failure (and None) when it does not end."""
    try:
        return command(argv[0], *argv[1:], user=user, timeout=60)
    except subprocess.TimeoutExpired:
        c.check(f"{name}: ends", False, "still running after 60 s")
        return None


with Standin(FIXTURE):
    for program, options in COMMANDS:
        # chvntprt is for privileged users only: the plain user is stopped
        # before any file is read.
        users = ("plain", "member") if program == "lsvntprt" else ("member",)
        seen = {}
        for user in users:
            for case, path, said in CASES:
                name = f"{program} as {user}: {case}"
                r = bounded(name, [program] + options + ["-F", path], user)
                if r is None:
                    continue
                c.check(f"{name}: refused", said in r.err, r)
                c.check(f"{name}: nothing of the file shown",
                        "hashhash" not in r.out + r.err and "10.2.0.3" not in r.out, r)
                seen[(user, case)] = r.err
            r = bounded(f"{program} as {user}: a readable list",
                        [program] + options + ["-F", READABLE], user)
            if r is not None and program == "lsvntprt":
                c.check(f"{program} as {user}: a readable list is taken", "gamma.lab" in r.out, r)
        if program == "lsvntprt":
            c.equal("the member sees what the plain user sees",
                    {case: seen.get(("member", case)) for case, _, _ in CASES},
                    {case: seen.get(("plain", case)) for case, _, _ in CASES})

c.report()
