#!/usr/bin/env python3
"""Each installed program once, as its user starts it with the default
settings: the command names through the launcher to the character build,
the X build's main window under Xvfb, and the print path, discovery and
tool programs on their plain paths (a job through the filter wrapper,
banners, a job to a device, a queue's options, a catalog message, usage
texts). Each program starts, links and reaches its own work; what each one
does in depth is tested elsewhere. No program loads a shared libunistring."""
import os
import sys

sys.path.insert(0, os.path.join(os.environ["CORVANE_SRC"], "tests/lib"))
from e2e import BIN, Checker, run  # noqa: E402
from xharness import XServer  # noqa: E402

ENV = {"LANG": "C", "LC_MESSAGES": None, "LC_ALL": None, "DISPLAY": None,
       "ASAN_OPTIONS": "detect_leaks=0"}
JOB = "/tmp/smoke.job"
c = Checker()

with open(JOB, "w") as f:
    f.write("smoke job\n")
with open(f"{BIN}/halvern_filter.sh", "w") as f:
    f.write("#!/bin/sh\nexec cat\n")
os.chmod(f"{BIN}/halvern_filter.sh", 0o755)

# (name, argv, standard input, status, text in standard output or error)
cases = [
    ("mkvntque -c fails", [f"{BIN}/mkvntque", "-NS", "-c", "-q", "office"], None, 255,
     "ERROR: mkvntque: flag -d not present.\n"),
    ("mkvntdev -c installs", [f"{BIN}/mkvntdev", "-NS", "-c", "-d", "lp1", "-ser", "-p",
                              "/dev/ttyS0"], None, 0, "Device lp1 was installed successfully."),
    ("lsvntdev lists", [f"{BIN}/lsvntdev", "-NS", "-c"], None, 0, "1) lp1"),
    ("halvern_filter", [f"{BIN}/halvern_filter", "-w80"], b"through the filter\n", 0,
     "through the filter\n"),
    ("parallelsend", [f"{BIN}/parallelsend", "-d", "/dev/null", "-f", JOB], None, 0, ""),
    ("serialsend needs a device", [f"{BIN}/serialsend"], None, 255,
     'Missing "device" argument.'),
    ("netsend needs a host", [f"{BIN}/netsend"], b"", 255,
     "You must specify the printer hostname or IP address"),
    ("netpty needs a host", [f"{BIN}/netpty"], None, 255,
     "You must specify the printer hostname or IP address"),
    ("pclbanner", [f"{BIN}/pclbanner", JOB, "ann", "host", "lp1", "hello", "letter"], None, 0,
     "ann@host"),
    ("pclbanner_labeled", [f"{BIN}/pclbanner_labeled", JOB, "ann", "host", "lp1", "hello",
                           "letter"], None, 0, "ann@host"),
    ("glbanner", [f"{BIN}/glbanner", JOB, "ann", "host", "lp1", "hello", "letter"], None, 0,
     "ann"),
    ("lanscout usage", [f"{BIN}/lanscout"], None, 255, "usage: lanscout"),
    ("queueshow", [f"{BIN}/queueshow", "-f", "hlaser"], None, 0,
     "DESCRIPTION: Halvern laser printer"),
    ("msgquote", [f"{BIN}/msgquote", "384", "x"], None, 0, "Unknown program: x\n"),
    ("netdevinstall usage", [f"{BIN}/netdevinstall", "-Z"], None, 255, "usage:\tnetdevinstall"),
]
for name, argv, stdin, rc, text in cases:
    r = run(argv, env=ENV, stdin=stdin)
    c.check(f"{name}: status", r.rc == rc, repr(r))
    c.check(f"{name}: output", text in r.out + r.err, repr(r))

# Every command pays the dynamic loader for each shared library it needs:
# GNU libunistring, whose few functions cost a short command more than its
# own work when loaded as a library, is linked into the programs.
for name in sorted(os.listdir(BIN)):
    path = f"{BIN}/{name}"
    with open(path, "rb") as f:
        if os.path.islink(path) or f.read(4) != b"\x7fELF":
            continue
    r = run(["readelf", "-d", path])
    c.check(f"{name}: loads no shared libunistring",
            r.rc == 0 and "libunistring" not in r.out, repr(r))

# The X build, through the launcher with a display set: its main window.
with XServer() as x:
    app = x.start([f"{BIN}/vntprt", "-NS"], env={"LANG": "C"})
    win = x.wait_window(name="^Vntprt$", app=app)
    c.equal("vntprt.X: main window class", x.wm_class(win)[1], "Corvane")
    app.stop()

c.report()
