#!/usr/bin/env python3
"""Loading a long list as the full manager does, several loads at once
against one stand-in so that the load's request window fills while entry
replies come in: after every load each printer holds its own address and
label, and none is missing."""
import os
import subprocess
from collections import Counter

from printers import DRIVER, ENV, Checker, Standin

c = Checker()

PRINTERS = 1000
# Loads at once, and rounds of them: a busy stand-in keeps the window full.
PARALLEL, ROUNDS = 4, 2


def generated(i):
    """host:port and label of the stand-in's i-th generated printer."""
    return "10.%d.%d.%d:1" % (i // 65536 % 256, i // 256 % 256, i % 256), "gen%d" % i


def printed(out):
    """[(host:port, label)] of the driver's printer lines."""
    found = []
    for line in out.splitlines():
        if line.startswith("printer "):
            words = line.split()
            head = dict(w.split("=", 1) for w in words[2:] if "=" in w)
            found.append((words[1], head.get("name")))
    return found


env = dict(os.environ)
env.update({k: v for k, v in ENV.items() if v is not None})
for k, v in ENV.items():
    if v is None:
        env.pop(k, None)
expected = sorted(generated(i) for i in range(PRINTERS))
with Standin({"tag_definitions": [], "printers": []}, "--generate-printers", str(PRINTERS)):
    for round_ in range(ROUNDS):
        loads = [subprocess.Popen([DRIVER, "load", "0"], stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, env=env, text=True)
                 for _ in range(PARALLEL)]
        for n, p in enumerate(loads):
            out, _ = p.communicate(timeout=300)
            what = "round %d load %d" % (round_, n)
            c.equal(what + " ends well", p.returncode, 0)
            got = printed(out)
            c.equal(what + ": every printer once", len(got), PRINTERS)
            wrong = sorted(set(got) - set(expected))
            missing = sorted(set(expected) - set(got))
            twice = sorted(x for x, k in Counter(got).items() if k > 1)
            c.check(what + ": each printer its own address and label", sorted(got) == expected,
                    "wrong %r, missing %r, twice %r" % (wrong[:5], missing[:5], twice[:5]))
c.report()
