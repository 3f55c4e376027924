#!/usr/bin/env python3
"""The three banner programs: their PCL 5 and HP-GL/2 bytes for each paper
size, usage lines, and fields that cannot carry printer commands."""
import re

from pplib import BIN
from e2e import Checker, run

c = Checker()
ESC = "\x1b"
R8 = ESC + "(8U"
DATE = re.compile(r"[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\d \d\d:\d\d:\d\d \d{4}")

# Point size and centring width for a text length on a paper type.
LIMITS = {1: (17, 21, 29, 42), 2: (16, 20, 27, 39), 3: (22, 26, 34, 48)}
SIZES = ((55, 22), (45, 26), (35, 34), (25, 48), (15, 78))


def size(n, paper):
    for lim, sw in zip(LIMITS[paper], SIZES):
        if n <= lim:
            return sw
    return SIZES[-1]


def blanks(n, w):
    return " " * max(0, int(int((w - n) / 2) * 1.5))


def font(p, weight="0"):
    return f"{R8}{ESC}(s1p{p}v0s{weight}b4101T"


def pcl(file, user, host, queue, message, paper, labeled):
    ptype = {"letter": 1, "A4": 2, "legal": 3}.get(paper, 1)
    lines = {1: 66, 2: 68, 3: 85}[ptype]
    if labeled:
        queue, file = "Queue: " + queue, "File: " + file
    out = f"{ESC}&l2A" if ptype == 1 else ""
    out += f"{ESC}&k2G{ESC}&s1C{ESC}&l0O{ESC}&l10C{ESC}&l1E{ESC}&l7.7C{ESC}&l{lines}F"
    out += f"{ESC}&a0L{ESC}&a80M" if labeled else ""
    out += "\n" * 4
    n = len(user) + len(host)
    p, w = size(n, ptype)
    out += font(p, "3") + blanks(n, w) + f"{user}@{host}" + "\n" * 5
    p, w = (15, 78) if len(message) > 34 else (25, 55)
    out += font(p) + blanks(len(message), w) + message + "\n" * 4
    out += font(12, "3") + " " * 63 + "@DATE@\n" + "\n"
    out += font(55, "3") + "  " + "_" * 19 + "\n" * {1: 13, 2: 14, 3: 22}[ptype]
    if labeled:
        p, w = size(len(queue), ptype)
        p, w = (45, 29) if p == 55 else (p, w)
    else:
        p, w = (15, 78) if len(queue) > 34 else (35, 40)
    out += font(p) + blanks(len(queue), w) + queue + "\n" * 7
    p, w = size(len(file), ptype)
    p, w = (45, 32) if p == 55 else (p, w)
    out += font(p) + blanks(len(file), w) + file
    out += "\n" * {1: 27, 2: 28, 3: 32}[ptype] + f"{R8}{ESC}(s1p25v1s0b4116T"
    out += ("_" * 17 + " " if labeled else "_" * 28) + "Dravenco"
    return out


def hpgl(file, user, host, queue, message):
    return ("IN;DF;IN;SP1;PU100,7500;LB " + f"{user}@{host}\x03;PU100,7000;SP2;LB {message}\x03;"
            "PU100,6500;SP3;LB @DATE@\x03;PU100,6000;SP4;LB" + "_" * 91 + "\x03;"
            f"PU100,5000;SP5;LB Queue : {queue}\x03;PU100,4500;SP8;LB File : {file}\x03;"
            "PU100,500;SP6;LB" + "_" * 63 + " Dravenco\x03;PG;")


def dated(text):
    return DATE.sub("@DATE@", text, count=1)


fields = [
    ("report.ps", "ann", "hostb", "office", "Hello"),
    ("a-rather-long-file-name-for-the-banner.txt", "someone", "a.long.host.name", "q" * 30,
     "This message is longer than thirty-four characters"),
    ("f" * 10, "u", "h", "queue-of-21-characters", "m" * 34),
]
for f in fields:
    for paper in ("letter", "A4", "legal", "B5"):
        for prog, labeled in (("pclbanner", False), ("pclbanner_labeled", True)):
            res = run([f"{BIN}/{prog}"] + list(f[:4]) + [f[4], paper])
            c.result(f"{prog} {paper} {f[0][:10]}", res, rc=0, err="")
            c.equal(f"{prog} {paper} {f[0][:10]} bytes", dated(res.out), pcl(*f, paper, labeled))
    res = run([f"{BIN}/glbanner"] + list(f) + ["letter"])
    c.result(f"glbanner {f[0][:10]}", res, rc=0, err="")
    c.equal(f"glbanner {f[0][:10]} bytes", dated(res.out), hpgl(*f))

for prog in ("pclbanner", "pclbanner_labeled"):
    for args in ([], ["a", "b", "c", "d", "e"], ["a", "b", "c", "d", "e", "f", "g"]):
        res = run([f"{BIN}/{prog}"] + args)
        c.result(f"{prog} usage {len(args)}", res, rc=0,
                 out=f"Usage: {BIN}/{prog} file user host queue message paper\n")
res = run([f"{BIN}/glbanner", "a", "b", "c"])
c.result("glbanner usage", res, rc=0, out=f"Usage: {BIN}/glbanner file user host queue message paper\n")

# Fields cannot end a label or start a printer command.
res = run([f"{BIN}/glbanner", "f", "u", "h", "q\x03;PG;IN", "m\x1bE", "letter"])
c.check("glbanner label cannot be ended early", "LB Queue : q??PG?IN\x03;" in res.out and
        "LB m?E\x03;" in res.out, repr(res.out))
res = run([f"{BIN}/pclbanner", "f\x1bE", "u", "h", "q", "m\x1b&l1X", "letter"])
c.check("pclbanner fields cannot carry escapes", "f?E" in res.out and "m?&l1X" in res.out and
        res.out.count(ESC) == dated(pcl("f", "u", "h", "q", "m", "letter", False)).count(ESC), repr(res.out))
c.report()
