#!/usr/bin/env python3
"""Client library end to end under loss: with the stand-in dropping 30% of
the datagrams both ways at random, 200 sequential requests all complete
(both sides' clocks sped up 30 times)."""
from clientlib import ENTRY, Checker, Standin, driver, lines_with

c = Checker()
with Standin("--drop", "30", "--seed", "7", "--time-scale", "30") as s:
    r = driver("-x", 30, "repeat", 200, "entry", ENTRY, "+", "tables", timeout=300)
    c.result("status", r, rc=0)
    c.check("registered", r.out.startswith("register: ok"), r.out[:200])
    entries = lines_with(r.out, "[entry#")
    c.equal("200 replies", len(entries), 200)
    c.equal("all entries", sum(1 for x in entries if ' entry address=1:10.1.0.5:1 name="lp1"' in x), 200)
    c.equal("one reply each", sorted({x.split("]")[0] for x in entries}) == sorted(
        "[entry#%d" % i for i in range(1, 201)), True)
    c.check("tables empty", "tables: session=0 sentq=0 active=0" in r.out, r.out[-300:])
    log = s.datagrams()
    dropped = sum(1 for d in log if d["dropped"])
    c.check("about 30% dropped", 0.2 < dropped / len(log) < 0.4, (dropped, len(log)))
    c.check("resends happened", any(d.get("flags", 0) & 0x04 for d in log))
c.report()
