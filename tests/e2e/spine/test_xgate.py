#!/usr/bin/env python3
"""The X build's command gate: with a display chosen, a command form runs
without the graphical interface (a form without "-c" opens in characters);
mkvntdev with "-d" and mkvntque with "-q" but without "-c" end with the
gate's text and status 1; everything else starts the X toolkit. The display
points nowhere: the gate comes before any connection to it, so a command
that passes the gate meets the toolkit's "Can't open display" (the X tests
under tests/e2e/xshell open real windows)."""
import os

from spine import BIN, Checker, env, install_main_menu, run

c = Checker()
install_main_menu()
E = env(DISPLAY=":99")
GATE = "ERROR:  Flag -c not present. \n"
NO_DISPLAY = "Error: Can't open display: :99\n"
SERVER = ["-S", "no-such-host.invalid"]


def x_build(name):
    os.makedirs("/tmp/xg", exist_ok=True)
    path = f"/tmp/xg/{name}"
    if not os.path.lexists(path):
        os.symlink(f"{BIN}/vntprt.X", path)
    return path


# (name, command, arguments, status, standard error or a part of it)
cases = [
    ("mkvntdev -d without -c", "mkvntdev", ["-NS", "-d", "dev1"], 1, GATE),
    ("mkvntdev -dev without -c", "mkvntdev", ["-NS", "-dev"], 1, GATE),
    ("mkvntque -q without -c", "mkvntque", ["-NS", "-q", "q1"], 1, GATE),
    ("xmkvntque -q without -c", "xmkvntque", ["-NS", "-q", "q1"], 1, GATE),
    ("mkvntque -c: command form", "mkvntque", ["-NS", "-c", "-q", "q1"], 255,
     "ERROR: mkvntque: flag -d not present.\nUnable to complete operation.\n"),
    ("mkvntdev -c: command form", "mkvntdev", ["-NS", "-c"], 255,
     "ERROR: mkvntdev: flag -d not present.\nUnable to complete operation.\n"),
    ("mkvntdev -display then -d: GUI", "mkvntdev", ["-NS", "-display", ":99", "-d", "dev1"], 1,
     NO_DISPLAY),
    # Without the GUI and without "-c" the forms open in characters (here
    # in line mode; the end of input in the middle of the form ends them
    # with a failure status).
    ("mkvntdev -net: no GUI", "mkvntdev", ["-NS", "-net"], 255, None),
    ("mkvntdev alone: GUI", "mkvntdev", ["-NS"], 1, NO_DISPLAY),
    ("vntprt: GUI", "vntprt", ["-NS"], 1, NO_DISPLAY),
    ("corvane: GUI", "corvane", SERVER, 1, NO_DISPLAY),
    ("lsvntprt -D: GUI", "lsvntprt", ["-D"] + SERVER, 1, NO_DISPLAY),
    ("lsvntprt -D -l: no GUI", "lsvntprt", ["-D", "-l"] + SERVER, 254, "Server unknown!\n"),
    ("lsvntprt: no GUI", "lsvntprt", SERVER, 254, "Server unknown!\n"),
    ("chvntprt -c: no GUI", "chvntprt", ["-c", "x"] + SERVER, 254, "Server unknown!\n"),
    ("chvntprt -D -c: GUI", "chvntprt", ["-D", "-c", "x"] + SERVER, 1,
     NO_DISPLAY),
    ("lsvntdev -c -d: no GUI", "lsvntdev", ["-NS", "-c", "-d", "dev1"], 255, None),
    ("rmvntque -q: no GUI", "rmvntque", ["-NS", "-q", "q1"], 255, None),
    ("chvntdev: GUI", "chvntdev", ["-NS"], 1, NO_DISPLAY),
    ("mkbootp: GUI", "mkbootp", ["-NS"], 1, NO_DISPLAY),
]
for name, cmd, args, rc, err in cases:
    r = run([x_build(cmd)] + args, env=E, stdin=b"")
    if err is None:
        c.result(name, r, rc=rc)
        c.check(f"{name} without X", "display" not in r.err and GATE not in r.err, repr(r))
    elif err.startswith("ERROR") or err == NO_DISPLAY:
        c.result(name, r, rc=rc, err=err)
    else:
        c.result(name, r, rc=rc)
        c.check(f"{name} text", err in r.err and "display" not in r.err, repr(r))

r = run([x_build("mkvntdev"), "-NS", "-net"], env=E, stdin=b"")
c.check("mkvntdev -net: the device name page in characters",
        "[e] Exit \n\nD: \n" in r.out, repr(r))

# Through the launcher: "-d" chooses the X build, whose gate fires.
r = run([f"{BIN}/mkvntdev", "-NS", "-d", "dev1"], env=env(DISPLAY=":99"))
c.result("launcher mkvntdev -d", r, rc=1, err=GATE)

c.report()
