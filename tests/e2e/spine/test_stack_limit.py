#!/usr/bin/env python3
"""The set-uid programs under a small stack limit (ulimit -s 64), as root, a
user without privilege and a member of the commands' group: with room
under the hard limit the run is the one the usual limit gives (status and
texts); under a hard limit that small the main program ends with its
message; no run ends on a signal."""
import grp
import os
import subprocess

from spine import BIN, Checker, env, install_main_menu, run

c = Checker()
install_main_menu()

subprocess.run(["groupadd", "-f", "corvadm"], check=True)
for user, groups in (("plain", None), ("admin", "corvadm")):
    if subprocess.run(["id", user], capture_output=True).returncode != 0:
        subprocess.run(["useradd", "-M", user] + (["-G", groups] if groups else []), check=True)
# Members of corvadm are privileged for the commands.
os.chown(f"{BIN}/vntprt", 0, grp.getgrnam("corvadm").gr_gid)
os.chmod(f"{BIN}/vntprt", 0o755)

E = env()


def signalled(r):
    """Whether the run ended on a signal (run() gives 128 + its number)."""
    return 128 < r.rc < 128 + 65


SMALL = 64 * 1024
REFUSED = ("ERROR: This program needs a stack of at least 1024 KiB, and the hard stack limit "
           "(ulimit -Hs) is 64 KiB. Raise it and start the program again.\n")

# (command, arguments, its own refusal: the main program's message, or
# None for the filter, which runs in what it is given)
commands = [
    ("lsvntque", ["-c", "-q", "x"], REFUSED),
    ("lsvntdev", ["-c", "-d", "x"], REFUSED),
    ("mkvntdev", ["-NS", "-c"], REFUSED),
    ("mkbootp", ["-NS", "-c"], REFUSED),
    ("corvane", ["-S", "no-such-host.invalid"], REFUSED),
    # The X build: no display there to open.
    ("corvane", ["-NS", "-display", ":79"], REFUSED),
    ("halvern_filter", [], None),
]
for user in ("root", "plain", "admin"):
    for name, args, refusal in commands:
        label = f"{user}: {name} {' '.join(args)}"
        with c.case(label):
            argv = [f"{BIN}/{name}"] + args
            usual = run(argv, env=E, stdin=b"", user=None if user == "root" else user)

            def limited(soft, hard):
                return run(["prlimit", f"--stack={soft}:{hard}", "--"] + argv, env=E, stdin=b"",
                           user=None if user == "root" else user)

            c.check(f"{label}: ends without a signal", not signalled(usual), repr(usual))
            small = limited(SMALL, "")
            c.result(f"{label}, soft limit 64 KiB", small, rc=usual.rc, out=usual.out,
                     err=usual.err)
            tight = limited(SMALL, SMALL)
            if refusal is not None:
                c.result(f"{label}, hard limit 64 KiB", tight, rc=255, out="", err=refusal)
            else:
                c.check(f"{label}, hard limit 64 KiB: ends without a signal", not signalled(tight),
                        repr(tight))

c.report()
