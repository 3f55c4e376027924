#!/usr/bin/env python3
"""Client library end to end: replies split into fragments, reordered and
duplicated (each fragment acknowledged once); unacknowledged requests
resent with RETRANSMIT every 3 s (real time); a FIN without DONE resent; a request without reply ending with
"Transmit timeout" after 180 s of a sped-up clock; replies sent three
times, cut after their first fragment or finished early with a DONE;
server PINGs answered."""
from clientlib import ENTRY, Checker, Standin, driver, lines_with

c = Checker()
ACK, FIN, RETRANSMIT, CONTINUE, DONE = 0x01, 0x02, 0x04, 0x08, 0x40

# Fragments out of order and twice: the entry is joined once.
for reorder in ("reverse", "shuffle"):
    with Standin("--fragment", "40", "--reorder", reorder, "--duplicate") as s:
        r = driver("entry", ENTRY, "+", "tagdefs", "+", "gettags", "3:10.1.0.5", 5, 0, "+", "tables")
        c.result(f"{reorder} status", r, rc=0)
        entries = lines_with(r.out, "[entry#1]")
        c.equal(f"{reorder} one entry", len(entries), 1)
        c.check(f"{reorder} entry decoded", 'serial="SN-4711"' in r.out, r.out)
        c.check(f"{reorder} tag definitions", "tagdefs: ok count=20" in r.out, r.out)
        c.check(f"{reorder} tables empty", "tables: session=0 sentq=0 active=0" in r.out, r.out)
        log = s.datagrams()
        acks = [d for d in log if d.get("flags", 0) & ACK and d["command"] == 1 and d["sub"] == 8]
        # Every fragment is acknowledged once: the network's copies are not
        # answered again (the stand-in's copies carry no RETRANSMIT); the
        # entry is several fragments long.
        seqs = sorted({d["seq"] for d in acks})
        c.check(f"{reorder} several fragments", len(seqs) >= 4, seqs)
        c.equal(f"{reorder} fragments acknowledged once", len(acks), len(seqs))
        fins = [d for d in log if d.get("flags") == FIN and d["command"] == 1 and d["sub"] == 8]
        c.equal(f"{reorder} one FIN for the entry", len(fins), 1)

# Unacknowledged request: resent with RETRANSMIT every 3 s (real time).
with Standin("--withhold-acks", "2") as s:
    r = driver("-n", "register")
    c.result("withheld acks status", r, rc=0)
    c.check("registered after resends", r.out.startswith("register: ok"), r.out)
    sends = [d for d in s.datagrams() if d.get("command") == 6 and d.get("sub") == 1
             and not d["flags"] & (ACK | FIN | DONE)]
    c.equal("three transmissions", [d["flags"] for d in sends], [0, RETRANSMIT, RETRANSMIT])
    gaps = [b["t"] - a["t"] for a, b in zip(sends, sends[1:])]
    c.check("resent every 3 s", all(1.9 <= g <= 4.0 for g in gaps), gaps)

# A FIN without DONE is resent (library time sped up 10 times: after 0.3 s,
# then twice as long each time).
with Standin("--withhold-done", "2") as s:
    r = driver("-x", 10, "entry", ENTRY)
    c.result("withheld done status", r, rc=0)
    c.equal("entry once", len(lines_with(r.out, "[entry#1] entry")), 1)
    fins = [d for d in s.datagrams() if d.get("flags") == FIN and d["command"] == 1 and d["sub"] == 8]
    c.equal("FIN sent three times", len(fins), 3)
    c.equal("resent FINs carry length 11", [d["data"] for d in fins[1:]], ["00", "00"])
    c.check("same reply", len({d["srv"] for d in fins}) == 1, fins)

# No reply: "Transmit timeout" after 180 s of library time (sped up 30
# times: 6 s), the request resent meanwhile.
with Standin("--no-reply-for", "1/2") as s:
    r = driver("-x", 30, "entry", ENTRY, "+", "tables", timeout=60)
    c.result("timeout status", r, rc=0)
    c.check("timeout reported", '[entry#1] error code=0 text="Transmit timeout"\n' in r.out, r.out)
    c.check("tables empty", "tables: session=0 sentq=0 active=0" in r.out, r.out)
    sends = [d for d in s.datagrams() if d.get("command") == 1 and d.get("sub") == 2]
    c.check("acknowledged, FIN answered, not resent", all(d["flags"] in (0, DONE) for d in sends), sends)
# The same with no acknowledgement at all: resent with RETRANSMIT until then.
with Standin("--withhold-acks", "1000", "--no-reply-for", "1/2") as s:
    r = driver("-x", 30, "entry", ENTRY, timeout=60)
    c.check("timeout without acks", '[entry#1] error code=0 text="Transmit timeout"\n' in r.out, r.out)
    sends = [d for d in s.datagrams() if d.get("command") == 1 and d.get("sub") == 2]
    # Every 3 s of library time for 180 s: at most 61 transmissions (fewer
    # when the machine is too busy to run every pass in time).
    c.check("resent until the time-out", 30 <= len(sends) <= 61, len(sends))
    c.check("resends flagged", all(d["flags"] == RETRANSMIT for d in sends[1:]), sends[:3])

# Misbehaving replies to Get printer entry (library time sped up 30 times):
# three whole replies, a DONE before the last fragment, a reply that stops
# after its first fragment, with or without an early DONE. Each request is
# answered once, with the whole entry or "Transmit timeout".
ENTRY_LINE = '] entry address=1:10.1.0.5:1 name="lp1"'
TIMEOUT_LINE = '] error code=0 text="Transmit timeout"'
for knobs, requests, want in (
        (["--replies", "3"], 2, ENTRY_LINE),
        (["--early-done"], 2, ENTRY_LINE),
        (["--partial"], 1, TIMEOUT_LINE),
        (["--partial", "--early-done"], 1, TIMEOUT_LINE)):
    name = " ".join(knobs)
    with Standin("--fragment", "40", "--misbehave-for", "1/2", *knobs):
        args = ["-x", 30]
        for _ in range(requests):
            args += ["entry", ENTRY, "+"]
        r = driver(*args, "tables", timeout=60)
        c.result(f"{name} status", r, rc=0)
        for n in range(1, requests + 1):
            got = lines_with(r.out, f"[entry#{n}]")
            c.check(f"{name} request {n} answered once", len(got) == 1 and want in got[0], r.out)
        if want == ENTRY_LINE:
            c.equal(f"{name} whole entries", r.out.count('serial="SN-4711"'), requests)
        c.check(f"{name} tables empty", "tables: session=0 sentq=0 active=0" in r.out, r.out)

# Server PINGs are answered with a Ping client request each.
with Standin("--ping-interval", "0.3") as s:
    r = driver("pump", 1.2)
    c.result("ping status", r, rc=0)
    pings = [d for d in s.datagrams() if d.get("command") == 6 and d.get("sub") == 8
             and d["flags"] == 0]
    c.check("ping answered", 2 <= len(pings) <= 6, len(pings))

c.report()
