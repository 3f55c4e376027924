#!/usr/bin/env python3
"""Loading the printers as the full manager does, against the stand-in:
printers of each model class get their records, "Full GUI" and "STATUS"
children and status texts from the installed status.def; model classes are
refined by their trays; supply levels and panels arrive; a status change
reaches the record; the panel text comes through the code-page table; the
server's errors 0, 2, 4, 7 and 12 are handled; a lost reply is survived."""
from printers import REG_OPPANEL, REG_STATUS, Checker, Standin, driver, printer

c = Checker()

READY = [{"kind": 1, "code": 0}]
TRAY_250 = {"inputs": [{"head": [1, 1, 2, 0], "capacity": 200, "name": "Tray"}]}
TRAY_251 = {"inputs": [{"head": [1, 1, 3, 0], "capacity": 2000, "name": "Tray"}]}
SUPPLY = {"kind": 3, "blocks": [{"area": 224, "location": 0, "id": 3, "alert": 0, "vkind": 4,
                                 "value": "TOTAL_LEVELS=5:CUR_LEVEL=2"}]}
# "READY", a code page 850 e-acute (0x82) and a tab (a control byte, which
# the panel keeps for its boards), on 2 x 16 cells.
PANEL_TEXT = b"READY\x82\x09".ljust(32, b" ")

FIXTURE = {"tag_definitions": [], "printers": [
    printer("1:10.3.0.8:1", "laser", 1, features=REG_STATUS | REG_OPPANEL, model=8,
            statuses=[{"kind": 1, "code": 0}, {"kind": 1, "code": 15}],
            panel={"format": 0, "rows": 2, "cols": 16, "text_hex": PANEL_TEXT.hex(),
                   "attributes": "00" * 35}),
    printer("1:10.3.0.3:1", "dots", 1, model=3, statuses=READY),
    printer("1:10.3.0.5:2", "plot", 9, model=5, statuses=[{"kind": 1, "code": 15}]),
    printer("1:10.3.0.9:1", "plain", 1, model=0, statuses=READY),
    printer("1:10.3.0.2:1", "two", 1, model=2, statuses=READY, general=TRAY_250),
    printer("1:10.3.0.7:1", "seven", 1, model=7, statuses=READY, general=TRAY_251),
    printer("1:10.3.1.1:1", "server", 4, model=1005, statuses=READY),
    printer("1:10.3.1.2:1", "bits", 1, model=2001, statuses=[{"kind": 6, "code": 1}]),
    printer("1:10.3.1.3:1", "ink", 1, model=15,
            statuses=[{"kind": 2, "blocks": []}, SUPPLY]),
    printer("1:10.3.2.12:1", "err12", 1, statuses=READY, errors={"3/5": [12, 1]}),
    printer("1:10.3.2.0:1", "err0", 1, statuses=READY, errors={"1/2": [0, 1]}),
    printer("1:10.3.2.7:1", "err7", 1, statuses=READY, errors={"1/2": [7, 1]}),
    printer("1:10.3.2.4:1", "err4", 1, statuses=READY, errors={"1/2": 4}),
    printer("1:10.3.2.2:1", "err2", 1, statuses=READY, errors={"3/5": [2, 1]}),
]}


def blocks(out):
    """{host:port: {"head": {...}, key: value...}} of the driver's printout."""
    result, current = {}, None
    for line in out.splitlines():
        if line.startswith("printer "):
            words = line.split()
            current = {"head": dict(w.split("=", 1) for w in words[2:])}
            result[words[1]] = current
        elif current is not None and line.startswith("  "):
            key, _, value = line.strip().partition(" ")
            current.setdefault(key, []).append(value)
    return result


with Standin(FIXTURE, "--update-interval", "0.3") as s:
    r = driver("load", "3")
    got = blocks(r.out)
    c.equal("every printer has a record", len(got), len(FIXTURE["printers"]))
    cases = [  # host:port, model class, children, status
        ("10.3.0.8:1", "8", "Full GUI STATUS PANEL", "Short paper"),
        ("10.3.0.3:1", "3", "Full GUI STATUS", "Ready"),
        ("10.3.0.5:2", "5", "Full GUI STATUS", "Short paper"),
        ("10.3.0.9:1", "0", "Full GUI STATUS", "Ready"),
        ("10.3.0.2:1", "250", "Full GUI STATUS", "Ready"),
        ("10.3.0.7:1", "251", "Full GUI STATUS", "Ready"),
        ("10.3.1.1:1", "1005", "Full GUI STATUS", "Ready"),
        ("10.3.1.2:1", "3000", "Full GUI STATUS", "Offline"),
        ("10.3.2.12:1", "8", "Full GUI STATUS", "Ready"),
        ("10.3.2.0:1", "8", "Full GUI STATUS", "Ready"),
        ("10.3.2.7:1", "8", "Full GUI STATUS", "Ready"),
        # Error 2 asks whether to restart; the registration is not sent again.
        ("10.3.2.2:1", "8", "Full GUI STATUS", "Retrieving..."),
    ]
    for host, model, children, status in cases:
        b = got.get(host, {"head": {}})
        c.equal(host + " model", b["head"].get("model"), model)
        c.equal(host + " children", b.get("children"), [children])
        c.equal(host + " status", b.get("status"), [status])
    laser = got.get("10.3.0.8:1", {"head": {}})
    c.equal("laser: features", laser["head"].get("features"), "00a0")
    c.equal("panel text through the code-page table", laser.get("panel"),
            ["lock=0 text=" + (b"READY\xe9\x09".ljust(32, b" ")).hex()])
    c.equal("supply levels", got.get("10.3.1.3:1", {}).get("supply"),
            ["3 5/2/Not Available/Not Available"])
    c.equal("entry refused with error 4: no children", got.get("10.3.2.4:1", {}).get("children"),
            [""])
    c.check("error 4 reported", "ERROR(4) occurred for host 10.3.2.4 port 1: Forced error 4\n"
            in r.err, r)
    c.check("error 2: restart question", "[3 NR] Server restarted.  Do you want to restart "
            "Corvane ?\n" in r.err, r)
    entries = [d[:6] for cmd, sub, d in s.requests() if (cmd, sub) == (1, 2)]
    c.equal("error 0 and 7: the entry asked for again",
            (entries.count(bytes([1, 10, 3, 2, 0, 0x31])), entries.count(bytes([1, 10, 3, 2, 7, 0x31]))),
            (2, 2))
    regs = [d[:6] for cmd, sub, d in s.requests() if (cmd, sub) == (3, 5)]
    c.equal("error 12: registered again", regs.count(bytes([1, 10, 3, 2, 12, 0x31])), 2)

# A reply lost on the way comes again and every printer still loads.
with Standin(FIXTURE, "--drop-reply-once", "1/8", "--drop-reply-once", "3/4", name="drop") as s:
    r = driver("load", "2")
    got = blocks(r.out)
    loaded = [h for h, b in got.items() if b.get("children") == ["Full GUI STATUS"] or
              b.get("children") == ["Full GUI STATUS PANEL"]]
    c.equal("lost replies survived", len(loaded), len(FIXTURE["printers"]) - 1)

c.report()
