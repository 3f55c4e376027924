#!/usr/bin/env python3
"""The next-functions that start programs, with recording stubs in place of
the programs this release does not build (updvntprt, multiupdvntprt,
qv_res, the terminal): the argument vectors with and without X and with and
without a server, which of them are waited for, a missing program's
message, and restart() by the command's full path, ending with -2."""
import os
import time

from printers import BIN, WORK, Checker, driver

c = Checker()
CALLS = os.path.join(WORK, "calls")
os.makedirs(CALLS, exist_ok=True)
TERMINAL = "/usr/bin/X11/xterm"


def stub(path):
    """A program that records its arguments, one per line, and ends 0; the
    record appears whole (renamed into place)."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if os.path.lexists(path):
        os.rename(path, path + ".real")
    record = os.path.join(CALLS, os.path.basename(path))
    with open(path, "w") as f:
        f.write("#!/bin/sh\nprintf '%%s\\n' \"$0\" \"$@\" > %s.part && mv %s.part %s\n"
                % (record, record, record))
    os.chmod(path, 0o755)


def unstub(path):
    os.unlink(path)
    if os.path.lexists(path + ".real"):
        os.rename(path + ".real", path)


def calls(name, wait=60):
    """The recorded arguments of the program (waits for a program that runs
    on its own), or None."""
    path = os.path.join(CALLS, name)
    end = time.time() + wait
    while time.time() < end:
        if os.path.exists(path):
            with open(path) as f:
                lines = f.read().splitlines()
            os.unlink(path)
            return lines
        time.sleep(0.05)
    return None


# The files the update pages check for (the flash-file checks refuse them
# and keep the text: the starters only read the page's values).
for name in ("fw.bin", "list", "l", "s", "b", "e", "n", "p"):
    open(os.path.join("/tmp", name), "w").close()
if not os.path.isdir(os.path.dirname(TERMINAL)):
    os.makedirs(os.path.dirname(TERMINAL))
for program in ("updvntprt", "multiupdvntprt", "qv_res"):
    stub(os.path.join(BIN, program))
stub(TERMINAL)
stub("/usr/bin/lsvirprt")
QV_RES = os.path.join(BIN, "qv_res")
UPD = os.path.join(BIN, "updvntprt")
MULTI = os.path.join(BIN, "multiupdvntprt")

# (name, driver arguments, program recorded, its arguments, waited for)
cases = [
    ("run_new_prog with a server", ["vntprt", "-server", "vntprtTopNode", "@run_new_prog()",
                                    "choose=qv_res"],
     "qv_res", [QV_RES, "-S", "localhost"]),
    ("run_new_prog without a server", ["vntprt", "vntprtTopNode", "@run_new_prog()", "choose=qv_res"],
     "qv_res", [QV_RES]),
    ("run_new_prog under X", ["vntprt", "-server", "-x", "vntprtTopNode", "@run_new_prog()",
                              "choose=qv_res"],
     "qv_res", [QV_RES, "-S", "localhost", "-display", ":7"]),
    ("run_old_prog", ["vntprt", "vntprtTopNode", "@run_old_prog()", "choose=/usr/bin/lsvirprt"],
     "lsvirprt", ["/usr/bin/lsvirprt"]),
    ("run_old_prog under X", ["vntprt", "-x", "vntprtTopNode", "@run_old_prog()",
                              "choose=/usr/bin/lsvirprt"],
     "xterm", [TERMINAL, "-title", "/usr/bin/lsvirprt", "-display", ":7", "-e", "/usr/bin/lsvirprt"]),
    ("updvntprt", ["vntprt", "updvntprt_single", "@updvntprt()",
                   "updvntprt_filename_tag=/tmp/fw.bin", "network_host=10.2.0.1"],
     "updvntprt", [UPD, "-s", "-f", "/tmp/fw.bin", "-h", "10.2.0.1"]),
    ("updvntprt under X", ["vntprt", "-x", "updvntprt_single", "@updvntprt()",
                           "updvntprt_filename_tag=/tmp/fw.bin", "network_host=10.2.0.1"],
     "xterm", [TERMINAL, "-title", UPD, "-display", ":7", "-e", UPD, "-s", "-f", "/tmp/fw.bin",
               "-h", "10.2.0.1"]),
    ("updvntprt_multi, one value", ["vntprt", "updvntprt_multi_menu", "@updvntprt_multi()",
                                    "printers_list=/tmp/list"],
     "multiupdvntprt", [MULTI, "-i", "-f", "/tmp/list"]),
    ("updvntprt_multi, every value", ["vntprt", "updvntprt_multi_menu", "@updvntprt_multi()",
                                      "printers_list=/tmp/l", "printers_log=/tmp/o",
                                      "printers_small=/tmp/s", "printers_large=/tmp/b",
                                      "printers_JQe=/tmp/e", "printers_Tolm=/tmp/n",
                                      "printers_Vexa=/tmp/p"],
     "multiupdvntprt", [MULTI, "-i", "-f", "/tmp/l", "-o", "/tmp/o", "-s", "/tmp/s", "-l", "/tmp/b",
                        "-e", "/tmp/e", "-n", "/tmp/n", "-p", "/tmp/p"]),
    ("updvntprt_multi under X", ["vntprt", "-x", "updvntprt_multi_menu", "@updvntprt_multi()",
                                 "printers_list=/tmp/l"],
     "xterm", [TERMINAL, "-title", MULTI, "-display", ":7", "-e", MULTI, "-i", "-f", "/tmp/l"]),
]
def steps_last(args):
    """The values of the page first, the next-function last."""
    return [a for a in args if not a.startswith("@")] + [a for a in args if a.startswith("@")]


for name, args, program, want in cases:
    r = driver("run", *steps_last(args))
    c.check(name + ": returned", r.rc == 0 and "status returned\n" in r.out, r)
    c.equal(name + ": arguments", calls(program), want)

# A program that is not installed: a clear message, no crash.
os.unlink(QV_RES)
r = driver("run", "vntprt", "-server", "vntprtTopNode", "choose=qv_res", "@run_new_prog()")
c.check("missing program", r.rc == 0 and r.out.startswith(
    "%s was unable to execute.\nafter run_new_prog():" % QV_RES), r)
os.unlink(UPD)
r = driver("run", "vntprt", "updvntprt_single", "updvntprt_filename_tag=/tmp/fw.bin",
           "network_host=10.2.0.1", "@updvntprt()")
c.check("missing update program", r.rc == 0 and "%s was unable to execl.\n" % UPD in r.out, r)

# restart(): the command again by its full path, then -2.
CHV = os.path.join(BIN, "chvntprt")
stub(CHV)
r = driver("run", "chvntprt", "-server", "vntprtTopNode", "@restart()")
c.equal("restart: status", r.rc, 254)
c.equal("restart: arguments", calls("chvntprt"), [CHV, "-C", "-D", "-S", "localhost"])
r = driver("run", "chvntprt", "-x", "vntprtTopNode", "@restart()")
c.equal("restart under X without a server", calls("chvntprt"), [CHV, "-D", "-display", ":7"])
unstub(CHV)
MK = os.path.join(BIN, "mkvntdev")
stub(MK)
r = driver("run", "mkvntdev", "vntprtTopNode", "@restart()")
c.equal("restart of another command", calls("mkvntdev"), [MK, "-C"])
unstub(MK)

c.report()
