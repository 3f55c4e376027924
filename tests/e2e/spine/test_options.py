#!/usr/bin/env python3
"""The command forms' option interpreter (missing, unknown and incomplete
flags with their statuses), the privilege decision (message 350 for a user
outside the command file's group), and the trace file opened with the
user's own rights."""
import grp
import os
import subprocess

from spine import BIN, ETC, Checker, env, install_main_menu, run

c = Checker()
E = env()
install_main_menu()

MISSING = "ERROR: {0}: flag {1} not present.\nUnable to complete operation.\n"
NOT_ENOUGH = "ERROR: {0}: not enough flags present.\nUnable to complete operation.\n"
NEEDS_ARG = "ERROR: {0}: flag {1} requires an argument.\n"
NEEDS_ARGS = "ERROR: {0}: flag {1} requires at least one argument.\n"
UNKNOWN = "ERROR: {0}: the following flags are not known:\n"
# A complete command line passes the interpreter and reaches the install
# from the parameters (whose own messages are not checked here).
COMPLETE = None

# (name, command, arguments, expected standard error); every case ends -1.
cases = [
    ("mkvntdev without -d", "mkvntdev", ["-c"], MISSING.format("mkvntdev", "-d")),
    ("mkvntdev without transport", "mkvntdev", ["-c", "-d", "dev1"],
     NOT_ENOUGH.format("mkvntdev")),
    ("mkvntdev -d without value", "mkvntdev", ["-c", "-d"], NEEDS_ARG.format("mkvntdev", "-d")),
    ("mkvntdev serial -a without value", "mkvntdev",
     ["-c", "-d", "dev1", "-ser", "-p", "/dev/ttyS0", "-a"],
     NEEDS_ARG.format("mkvntdev", "-a")),
    ("mkvntdev network without -h", "mkvntdev", ["-c", "-d", "dev1", "-net"],
     MISSING.format("mkvntdev", "-h")),
    ("mkvntdev -o last", "mkvntdev", ["-c", "-d", "dev1", "-net", "-h", "host1", "-o"],
     NEEDS_ARGS.format("mkvntdev", "-o")),
    ("mkvntque unknown flags", "mkvntque",
     ["-c", "-q", "q1", "-d", "lp1", "-p", "pdd1", "-s", "ds1", "-z", "extra"],
     UNKNOWN.format("mkvntque") + "\t-z\n\textra\n"),
    ("mkvntque without -s", "mkvntque", ["-c", "-q", "q1", "-d", "lp1", "-p", "pdd1"],
     MISSING.format("mkvntque", "-s")),
    ("mkbootp without -t", "mkbootp", ["-c", "-a", "00:11", "-g", "g", "-m", "m", "-h", "h"],
     MISSING.format("mkbootp", "-t")),
    # Complete command lines pass the interpreter and reach the install.
    ("mkvntque complete", "mkvntque", ["-c", "-q", "q1", "-d", "lp1", "-p", "pdd1", "-s", "ds1"],
     COMPLETE),
    ("mkvntdev complete", "mkvntdev",
     ["-c", "-d", "dev1", "-net", "-h", "host1", "-p", "1", "-o", "a=1", "b"],
     COMPLETE),
    ("mkbootp complete", "mkbootp",
     ["-c", "-a", "00:11", "-g", "g", "-m", "m", "-h", "h", "-t", "ethernet"],
     COMPLETE),
    # Global options never reach the interpreter.
    ("global options taken out", "mkvntque",
     ["-c", "-nocache", "-Version", "-q", "q1", "-d", "lp1", "-p", "pdd1"],
     MISSING.format("mkvntque", "-s")),
]
for name, cmd, args, err in cases:
    r = run([f"{BIN}/{cmd}", "-NS"] + args, env=E)
    c.result(name, r, rc=255, err=err)
    if err is COMPLETE:
        c.check(f"{name} passes the interpreter",
                not any(t in r.err for t in ("not present", "not known", "requires")), repr(r))

# "-Version" prints its block and the start goes on.
r = run([f"{BIN}/mkvntdev", "-NS", "-Version", "-c"], env=E)
c.result("-Version", r, rc=255,
         out="=" * 49 + "\nInternal version numbers:\nClient: Branch: main  481.1\n" + "=" * 49 + "\n",
         err=MISSING.format("mkvntdev", "-d"))

# Privilege: a user outside the group of the command's program file.
subprocess.run(["groupadd", "-f", "corvadm"], check=True)
for user, groups in (("plain", None), ("admin", "corvadm")):
    if subprocess.run(["id", user], capture_output=True).returncode != 0:
        cmd = ["useradd", "-m", user] + (["-G", groups] if groups else [])
        subprocess.run(cmd, check=True)
os.chown(f"{BIN}/vntprt", 0, grp.getgrnam("corvadm").gr_gid)
os.chmod(f"{BIN}/vntprt", 0o755)

NP = "You must be either root or a member of the same group as {0}\nto use this program.\n"
for cmd in ("mkvntdev", "mkvntque", "mkbootp", "rmvntdev", "rmvntque", "chvntdev", "chvntque"):
    r = run([f"{BIN}/{cmd}", "-NS", "-c"], env=E, user="plain")
    c.result(f"{cmd} refused for plain", r, rc=255, err=NP.format(cmd))
# A member of the file's group is privileged: the command goes on.
r = run([f"{BIN}/mkvntdev", "-NS", "-c"], env=E, user="admin")
c.result("mkvntdev for admin", r, rc=255, err=MISSING.format("mkvntdev", "-d"))
# The listing commands need no privilege.
r = run([f"{BIN}/lsvntdev", "-NS"], env=E, user="plain")
c.check("lsvntdev for plain", "to use this program" not in r.err, repr(r))

# After the decision a privileged user works as root, everyone else with
# the own rights: a main menu database that only root may read shows it.
os.chmod(f"{ETC}/ldd.b", 0o600)
r = run([f"{BIN}/lsvntdev", "-NS", "-c", "-d", "dev1"], env=E, user="admin")
c.check("privileged user reads as root", "for reading" not in r.err, repr(r))
r = run([f"{BIN}/lsvntdev", "-NS", "-c", "-d", "dev1"], env=E, user="plain")
c.result("other user reads with the own rights", r, rc=255)
c.check("other user cannot read", f"Can't open [ {ETC}/ldd.b ] for reading.\n" in r.err, repr(r))
os.chmod(f"{ETC}/ldd.b", 0o644)

# The trace file is opened with the user's rights and not through a link.
os.makedirs("/tmp/rootonly", exist_ok=True)
os.chmod("/tmp/rootonly", 0o700)
r = run([f"{BIN}/lsvntdev", "-NS", "-debug", "/tmp/rootonly/trace"], env=E, user="plain")
c.check("trace file not created with root's rights", not os.path.exists("/tmp/rootonly/trace"),
        repr(r))
c.check("trace file refusal reported",
        "open_trace_file: can't open /tmp/rootonly/trace for writing\n" in r.out, repr(r))
os.makedirs("/tmp/pub", exist_ok=True)
os.chmod("/tmp/pub", 0o1777)
target = "/tmp/rootonly/victim"
open(target, "w").write("keep\n")
if os.path.lexists("/tmp/pub/trace"):
    os.remove("/tmp/pub/trace")
os.symlink(target, "/tmp/pub/trace")
r = run([f"{BIN}/mkvntdev", "-NS", "-debug/tmp/pub/trace", "-c"], env=E)
c.equal("trace never follows a link", open(target).read(), "keep\n")
r = run([f"{BIN}/mkvntdev", "-NS", "-debug", "/tmp/pub/own", "-c"], env=E, user="plain")
c.check("trace file of the user", os.path.exists("/tmp/pub/own") and
        os.stat("/tmp/pub/own").st_uid != 0 and "program mode 4" in open("/tmp/pub/own").read(),
        repr(r))

c.report()
