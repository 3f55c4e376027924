#!/usr/bin/env python3
"""Control bytes in a panel's text (ESC, BEL, CR, BS, and a C1 byte) show
on the operator-panel window's screen in a look of their own: the screen
differs pixel for pixel from one with blanks in those cells and from one
whose printer sent the letters they are shown by, in both layouts and
under C and C.UTF-8; two panels with the same text look the same."""
from xpanel import STEADY, Checker, Probe, XServer, crop, grab, panel, start_standin

c = Checker()


def panel_printer(number, name, text):
    return {"address": f"1:10.1.0.{number}:1", "name": name, "desc": "Panel printer",
            "community": "public", "community_write": "private", "model": 8, "adapter": 4,
            "features": 1023, "general": None,
            "panel": panel(text.ljust(16) + "Tray 1 Letter   ", STEADY, "010000"),
            "statuses": [{"kind": 1, "event": 0, "code": 0}]}


# Each screen begins "READY" and differs from the others in its next cells
# only: control bytes, blanks, the letters of the controls as typed. The
# printer's byte 0xB0 is one its code page has no character for: the panel
# holds 0x88 (a C1 control) for it.
SCREENS = {"ctl": "READY\x1b\x07\r\x08", "blank": "READY     ", "same": "READY     ",
           "typed": "READY[GMH", "bytes": "READY\x1b\x07\r\x08", "c1": "READY    \xb0",
           "typed1": "READY    H"}
FIXTURE = {"version": "Corvane Server 4.8.1 (stand-in)\nstand-in build 1",
           "printers": [panel_printer(21 + i, name, text)
                        for i, (name, text) in enumerate(SCREENS.items())],
           "print_servers": [], "tag_definitions": []}
# (first, second, alike): what each pair of screens must look like.
PAIRS = [("ctl", "blank", False), ("ctl", "typed", False), ("c1", "blank", False),
         ("c1", "typed1", False), ("blank", "same", True), ("ctl", "bytes", True)]

server, log = start_standin(FIXTURE)
with XServer() as x:
    for layout, flags in (("cells", ["-FP"]), ("picture", [])):
        for locale in ("C", "C.UTF-8"):
            what = f"{layout}, {locale}"
            probe = Probe(x, *flags, env={"LC_ALL": locale})
            screens = {}
            for name in SCREENS:
                c.equal(f"{what}: open {name}", probe(f"open {name}"), [f"open {name}-1"])
                win = x.wait_window(name=f"{name}-1", app=probe.app)
                got = probe.wait_answer(f"screen {name} 0", lambda s: s.startswith("READY"))
                c.check(f"{what}: {name} reported", got.startswith("READY"), got)
                box = tuple(int(v) for v in probe.answer(f"where {name} screen 0").split())
                screens[name] = (box, crop(grab(x, win), box))
                if name in ("ctl", "c1"):
                    x.screenshot(win, f"{name}-{layout}-{locale}")
            for first, second, alike in PAIRS:
                (box1, shot1), (box2, shot2) = screens[first], screens[second]
                c.equal(f"{what}: {first} and {second} screens of one size", box1[2:], box2[2:])
                c.equal(f"{what}: {first} and {second} " + ("alike" if alike else "differ"),
                        shot1 == shot2, alike)
            probe.app.stop()

server.terminate()
server.wait()
c.report()
