#!/usr/bin/env python3
"""msgquote: options, output order, usage errors, catalog language choice."""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.environ["CORVANE_SRC"], "tests/lib"))
from e2e import BIN, ETC, Checker, run  # noqa: E402

MQ = f"{BIN}/msgquote"
C = {"LANG": "C", "LC_MESSAGES": None}
c = Checker()
# The first number past the message table.
with open(os.path.join(os.environ["CORVANE_SRC"], "runtime/nls.h")) as f:
    PAST = str(int(re.search(r"NLS_HIGHEST = (\d+);", f.read()).group(1)) + 1)

# (name, args, status, stdout, stderr); stderr None means "not checked".
cases = [
    ("number by name", ["-n", "TDDFaxScaling"], 0, "2423\n", ""),
    ("name outside its prefix", ["-n", "NPAINITQueSetting"], 0, "781\n", ""),
    ("symbolic name", ["-e", "384"], 0, "GENProgUnknown\n", ""),
    ("prefix", ["-p", "1"], 0, "MSG#\n", ""),
    ("message with text arg", ["384", "lsfoo"], 0, "Unknown program: lsfoo\n", ""),
    ("message by name", ["GENProgUnknown", "x"], 0, "Unknown program: x\n", ""),
    ("char and text args", ["216", "#", "a#b", "tag"], 0,
     "The character # in the string a#b is not valid for the tag tag.\n", ""),
    ("empty char arg", ["216", "", "a#b", "tag"], 0,
     "The character  in the string a#b is not valid for the tag tag.\n", ""),
    ("number arg", ["633", "8192"], 0, "Corvane packet size must be >= 64 and <= 8192\n", ""),
    ("percent printed literally", ["372", "100% %d %s"], 0, "100% %d %s\n"[:-1], ""),
    ("raw text one line", ["-s", "400"], 0,
     '"\\nThe command has timed out. Please check with your administrator and see that\\n'
     'the server is running and that there is not a network problem\\n"\n', ""),
    ("output order", ["-e", "-n", "-s", "-p", "238"], 0,
     'MSG#\n"Connected.\\n"\n238\nGENConnected\n', ""),
    ("-m with -n", ["-m", "-n", "238"], 0, "238\nConnected.\n", ""),
    ("stderr only", ["-2", "-n", "238"], 0, "", "238\n"),
    ("both streams", ["-1", "-2", "-n", "238"], 0, "238\n", "238\n"),
    ("unknown option", ["-z", "238"], 1, "Usage: 1\n", ""),
    ("no identifier", ["-n"], 1, "Usage: 2\n", ""),
    ("zero", ["0"], 1, "Incorrect ID number 0\nUsage: 3\n", ""),
    ("past the table", [PAST], 1, f"Incorrect ID number {PAST}\nUsage: 3\n", ""),
    ("unknown name", ["NoSuchName"], 1, "Incorrect ID number 0\nUsage: 3\n", ""),
]
for name, args, rc, out, err in cases:
    c.result(name, run([MQ] + args, env=C), rc, out, err)

# A message longer than the formatting's 8,191 bytes comes whole, so that
# no character is cut in two, whatever the locale (arguments as bytes; a
# UTF-8 letter across byte 8,191, and one that is all letters).
E = "\u00e9".encode("utf-8").decode("latin-1")  # "é" in UTF-8, as run() gives bytes


def whole(name, r, out, err):
    """The outputs as wanted; a failure shows their lengths and ends."""
    c.check(name, (r.rc, r.out, r.err) == (0, out, err),
            f"status {r.rc}; stdout {len(r.out)} of {len(out)} bytes, ending {r.out[-12:]!r}; "
            f"stderr {len(r.err)} of {len(err)} bytes, ending {r.err[-12:]!r}")


long_args = [("letter across byte 8191", "x" * 8173 + E * 20),
             ("letters only", E * 5000),
             ("ASCII past the limit", "y" * 9000)]
for locale in ("C", "C.UTF-8"):
    for name, arg in long_args:
        r = run([MQ, "384", arg.encode("latin-1")], env={"LC_ALL": locale})
        whole(f"{locale}: {name}", r, f"Unknown program: {arg}\n", "")
    r = run([MQ, "-1", "-2", "216", "#", (E * 5000).encode("latin-1"), "tag"],
            env={"LC_ALL": locale})
    want = f"The character # in the string {E * 5000} is not valid for the tag tag.\n"
    whole(f"{locale}: both streams whole", r, want, want)

# A catalog made with gencat for "fr" is used; its text must take the same
# arguments as the built-in text, else the built-in text serves.
fr = f"{ETC}/catalogs/fr"
os.makedirs(fr, exist_ok=True)
src = "/tmp/fr.msg"
with open(src, "w", encoding="latin-1") as f:
    f.write('$quote "\n$set 1\n384 "Programme inconnu: %s\\n"\n238 "Connecte %d\\n"\n')
subprocess.run(["gencat", f"{fr}/Corvane.cat", src], check=True)
FR = {"LANG": "fr", "LC_MESSAGES": None}
c.result("fr catalog text", run([MQ, "384", "x"], env=FR), 0, "Programme inconnu: x\n", "")
c.result("fr text with other conversions", run([MQ, "238"], env=FR), 0, "Connected.\n", "")
c.result("fr built-in when catalog lacks it", run([MQ, "395"], env=FR), 0,
         "The -S flag needs an argument.\n", "")

warn = ("WARNING: Cannot open message catalog:\n\t%s\nContinuing with fallback messages.\n")
c.result("no catalog for language", run([MQ, "238"], env={"LANG": "de"}), 0, "Connected.\n",
         warn % f"{ETC}/catalogs/de/Corvane.cat")
c.result("-q silences the warning", run([MQ, "-q", "238"], env={"LANG": "de"}), 0,
         "Connected.\n", "")
c.result("path in LANG falls back to C", run([MQ, "238"], env={"LANG": "../../x"}), 0,
         "Connected.\n", "")
c.result("empty LANG is C", run([MQ, "238"], env={"LANG": "", "LC_MESSAGES": "de"}), 0,
         "Connected.\n", "")
c.result("LC_MESSAGES when LANG unset", run([MQ, "384", "y"],
         env={"LANG": None, "LC_MESSAGES": "fr"}), 0, "Programme inconnu: y\n", "")
os.makedirs(f"{ETC}/catalogs/dir/Corvane.cat", exist_ok=True)
c.result("directory instead of catalog", run([MQ, "238"], env={"LANG": "dir"}), 0,
         "Connected.\n", warn % f"{ETC}/catalogs/dir/Corvane.cat")
c.report()
