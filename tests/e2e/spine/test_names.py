#!/usr/bin/env python3
"""The main program under its command names: unknown names, the program mode
of each of the thirteen names with and without a leading "x", the packet
size check, the main menu database's failures, and the launcher's choice of
build with argument 0 unchanged."""
import os
import shutil

from spine import BIN, ETC, NAMES, Checker, env, install_main_menu, run, string_block

c = Checker()
E = env()
LAUNCHER = f"{BIN}/vntprt"


def link(name, target=LAUNCHER):
    path = f"/tmp/names/{name}"
    os.makedirs("/tmp/names", exist_ok=True)
    if os.path.lexists(path):
        os.remove(path)
    os.symlink(target, path)
    return path


# The installed names: links to the launcher, the builds set-uid root.
for name in NAMES:
    if name == "vntprt":
        continue
    p = f"{BIN}/{name}"
    c.check(f"{name} installed as a link to the launcher",
            os.path.islink(p) and os.readlink(p) == "vntprt", repr(p))
for build in ("vntprt.X", "vntprt.Char"):
    st = os.stat(f"{BIN}/{build}")
    c.check(f"{build} set-uid root", st.st_uid == 0 and st.st_mode & 0o4000 != 0, oct(st.st_mode))

# Unknown names: message 384 with the name as given, status -1 (255).
for name in ["foo", "xyz", "xxcorvane", "corvanex", "Corvane"]:
    r = run([link(name)], env=E)
    c.result(f"unknown name {name}", r, rc=255)
    c.check(f"unknown name {name} text", f"Unknown program: {name}\n" in r.err, repr(r))

# The program mode of each name, with and without "x", seen in the trace of
# -debug (to standard output); every command then ends on an unresolvable
# server or the missing parts, never with status 0.
install_main_menu()
for name in NAMES:
    for prefix in ("", "x"):
        mode = NAMES.index(name)
        r = run([link(prefix + name), "-debug", "-S", "no-such-host.invalid"], env=E)
        want = f"findProgramIndex: program mode {mode} ({name})\n"
        c.check(f"mode of {prefix}{name}", want in r.out, repr(r))
        c.check(f"{prefix}{name} fails", r.rc != 0, repr(r))

# Through the installed links too.
r = run([f"{BIN}/mkbootp", "-debug:1", "-NS", "-c"], env=E)
c.check("installed mkbootp mode", "program mode 12 (mkbootp)" in r.out, repr(r))
c.check("-debug:1 keeps the level's traces", "StartMain: build vntprt.Char" in r.out, repr(r))

# The server-host failures end with -2 (254).
r = run([f"{BIN}/lsvntprt", "-S", "no-such-host.invalid"], env=E)
c.result("unresolvable server", r, rc=254)
c.check("unresolvable server text", "Server unknown!\n" in r.err, repr(r))
r = run([f"{BIN}/mkvntdev", "-S"], env=E)
c.result("-S without a value", r, rc=254)
c.check("-S without a value text", "The -S flag needs an argument.\n" in r.err, repr(r))

# "-packet": 64 to 8192, else message 633 on standard output and -1.
bad = "Corvane packet size must be >= 64 and <= 8192\n"
for args in (["-packet"], ["-packet", "63"], ["-packet8193"], ["-packet", "abc"],
             ["-packet", "-5"], ["-packet", "99999999999999999999"]):
    r = run([f"{BIN}/mkvntdev"] + args, env=E)
    c.result(f"packet {args}", r, rc=255, out=bad)
for size in ("64", "8192"):
    r = run([f"{BIN}/mkvntdev", "-packet", size, "-NS", "-c"], env=E)
    c.check(f"packet {size} accepted", bad not in r.out and "flag -d not present" in r.err,
            repr(r))

# The catalog's language is respected: with a catalog that cannot be opened,
# the warning comes first and the program goes on.
r = run([f"{BIN}/mkvntdev", "-NS", "-c"], env=env(LANG="de"))
c.check("catalog warning", r.err.startswith("WARNING: Cannot open message catalog:\n\t"
                                            f"{ETC}/catalogs/de/Corvane.cat\n"), repr(r))

# Main menu database: missing, without blocks, without vntprtTopNode: -1
# (a command form whose flags are all there: its flags are checked first).
MKDEV = [f"{BIN}/mkvntdev", "-NS", "-c", "-d", "lp9", "-ser", "-p", "/dev/ttyS0"]
os.remove(f"{ETC}/ldd.b")
r = run(MKDEV, env=E)
c.result("missing ldd.b", r, rc=255)
c.check("missing ldd.b text", f"Can't open [ {ETC}/ldd.b ] for reading.\n" in r.err, repr(r))
install_main_menu(b"")
r = run(MKDEV, env=E)
c.result("empty ldd.b", r, rc=255)
c.check("empty ldd.b text", f"{ETC}/ldd.b" in r.err, repr(r))
install_main_menu(string_block("device_name"))
r = run(MKDEV, env=E)
c.result("ldd.b without vntprtTopNode", r, rc=255, out="Main memory item not found!\n")
install_main_menu()

# The launcher: argument 0 unchanged, the build by "-d"/"-display", "-C"
# and DISPLAY (seen in the trace line of the build that runs).
cases = [
    ("no display", [], {}, "vntprt.Char"),
    ("DISPLAY set", [], {"DISPLAY": ":99"}, "vntprt.X"),
    ("empty DISPLAY", [], {"DISPLAY": ""}, "vntprt.X"),
    ("-C with DISPLAY", ["-C"], {"DISPLAY": ":99"}, "vntprt.Char"),
    ("-C and -display", ["-C", "-display", ":99"], {}, "vntprt.X"),
    ("-d", ["-d"], {}, "vntprt.X"),
    ("-display joined", ["-display:99"], {}, "vntprt.Char"),
]
for name, args, extra, build in cases:
    r = run([link("lsvntdev"), "-debug", "-NS"] + args, env=env(**extra))
    c.check(f"launcher {name}", f"StartMain: build {build}\n" in r.out, repr(r))
    c.check(f"launcher {name} argument 0", "program mode 6 (lsvntdev)" in r.out, repr(r))

# A build that cannot be executed: the report and -1.
shutil.move(f"{BIN}/vntprt.Char", "/tmp/vntprt.Char")
r = run([link("mkbootp"), "-C", "a b"], env=E)
c.result("launcher failure", r, rc=255,
         out=("There has been an internal error of -1.\n"
              f"The path is: {BIN}/vntprt.Char\n"
              "ARG[0] = /tmp/names/mkbootp\nARG[1] = -C\nARG[2] = a b\n"))
shutil.move("/tmp/vntprt.Char", f"{BIN}/vntprt.Char")

c.report()
