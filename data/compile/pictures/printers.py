"""Pictures of the printer-type directories (pixmap/<type>): the three
severity pictures that printers.def names for each type, the panel picture
of each type with an oppanel.def, and the pieces that the type's fullgui.def
stacks into the printer picture of the graphical window.

Pieces are drawn at the exact size their fullgui.def lines give (width x
height) with transparent surroundings, since the window shapes each piece by
its mask and stacks trays under the base and bins on top of it.
"""

import os

from canvas import Canvas, Sketch
import glyphs
import panels
from panels import gengui_lines

# ---- severity pictures of the printer rows and window icons, 32 x 32 -------------------------------------


def type_laser(s):
    s.shape([(9, 2.5), (23, 2.5), (23, 10), (9, 10)], "paper", "ink", 0.8)
    s.line(11.5, 5.5, 20.5, 5.5, "rule", 0.8)
    s.round_box(2, 9, 28, 15, 2, "body")
    s.rect(6, 12, 20, 1.2, "dark")
    s.rect(20, 15.5, 6, 3, "lcd")
    s.round_box(3, 23, 26, 6, 1, "body2")
    s.rect(13, 25, 6, 1.3, "dark")


def type_dotmatrix(s):
    s.shape([(7, 1.5), (25, 1.5), (25, 14), (7, 14)], "paper", "ink", 0.8)
    for y in (3.5, 6.5, 9.5, 12.5):
        s.disc(9, y, 0.7, "rule")
        s.disc(23, y, 0.7, "rule")
    s.round_box(1, 12, 30, 13, 2, "body")
    s.rect(4, 15, 24, 1.5, "dark")
    s.disc(29.5, 18, 2.2, "ink")
    s.disc(29.5, 18, 1.4, "body3")
    s.rect(5, 20, 8, 2, "lcd")
    s.round_box(0.5, 24.5, 31, 4, 1, "body2")


def type_plotter(s):
    s.round_box(1, 5, 30, 11, 3, "body")
    s.rect(5, 8, 16, 4, "dark")
    s.rect(23, 8, 5, 3, "lcd")
    s.shape([(6, 15.5), (24, 15.5), (24, 24), (6, 24)], "paper", "ink", 0.8)
    s.polyline([(9, 21), (13, 18), (17, 21), (21, 18)], "blue", 1.0)
    for x in (4, 28):
        s.line(x, 16, x, 29, "ink", 1.8)
        s.line(x - 2.5, 29.5, x + 2.5, 29.5, "ink", 1.4)


def type_generic(s):
    glyphs.printer(s, 2, 3, 28, 25, body="body2")
    s.arc(11, 16, 2.3, 180, 450, "blue", 1.4)
    s.line(11, 18.3, 11, 20.3, "blue", 1.4)
    s.disc(11, 22.3, 0.8, "blue")


TYPE_DRAWINGS = {"laser": type_laser, "dotmatrix": type_dotmatrix, "plotter": type_plotter}


def severity_badge(s, level):
    """Bottom-right badge: 0 ready (green tick), 1 error (amber "!"), 2 down (red cross)."""
    if level == 0:
        s.disc(25.5, 25.5, 6, "ink")
        s.disc(25.5, 25.5, 5, "green")
        s.polyline([(22.5, 25.5), (24.8, 28), (28.8, 22.8)], "white", 1.6)
    elif level == 1:
        s.poly([(25.5, 17.5), (32, 31.5), (19, 31.5)], "ink")
        s.poly([(25.5, 19.6), (30.4, 30.5), (20.6, 30.5)], "amber")
        s.line(25.5, 23, 25.5, 27, "ink", 1.6)
        s.disc(25.5, 29, 0.9, "ink")
    else:
        s.disc(25.5, 25.5, 6, "ink")
        s.disc(25.5, 25.5, 5, "red")
        s.line(23, 23, 28, 28, "white", 1.6)
        s.line(28, 23, 23, 28, "white", 1.6)


def type_picture(directory, level):
    s = Sketch(32, 32, 32, 32, "bg")
    TYPE_DRAWINGS.get(directory, type_generic)(s)
    if level == 2:
        s.c.recolour({"body": "body2", "lcd": "dark", "green": "dark"})
    severity_badge(s, level)
    return s.done()


# ---- printer pieces --------------------------------------------------------------------------------------------
# Each drawing takes a Sketch of the piece's size in pixels (w x h units).


def laser_base(s, w, h):
    s.round_box(0, 0, w, h, 6 * w / 160, "body")
    s.rect(w * 0.12, h * 0.08, w * 0.76, max(1.5, h * 0.03), "dark")  # output slot under the bin
    s.line(1, h * 0.27, w - 1, h * 0.27, "body3", 1)                # top cover seam
    s.box(w * 0.05, h * 0.34, w * 0.9, h * 0.6, "body", "body3", 1)  # front door
    s.box(w * 0.64, h * 0.39, w * 0.26, h * 0.16, "lcd", "ink", 1)  # panel screen
    s.rect(w * 0.67, h * 0.445, w * 0.16, max(1, h * 0.04), "green2")
    for i in range(3):
        s.round_box(w * (0.64 + i * 0.095), h * 0.6, w * 0.07, h * 0.07, 1, "key", "ink", 0.8)
    s.disc(w * 0.12, h * 0.44, max(1.2, w * 0.018), "green")
    for i in range(5):
        y = h * (0.72 + i * 0.04)
        s.line(w * 0.12, y, w * 0.5, y, "body3", 1)
    s.rect(w * 0.05, h * 0.94 - 2, w * 0.9, 2, "blue")


def laser_duplex(s, w, h):
    s.round_box(0, 0, w, h, 3, "body2")
    s.rect(w * 0.4, h * 0.4, w * 0.2, h * 0.22, "dark")
    y1, y2, x = h * 0.35, h * 0.65, w * 0.82
    s.line(x - w * 0.06, y1, x + w * 0.05, y1, "blue", 1.2)
    s.poly([(x + w * 0.08, y1), (x + w * 0.04, y1 - h * 0.18), (x + w * 0.04, y1 + h * 0.18)], "blue")
    s.line(x + w * 0.06, y2, x - w * 0.05, y2, "blue", 1.2)
    s.poly([(x - w * 0.08, y2), (x - w * 0.04, y2 - h * 0.18), (x - w * 0.04, y2 + h * 0.18)], "blue")


def tray_front(s, w, h, seam=2):
    s.round_box(0, 0, w, h, 3, "body2")
    s.rect(1, 1, w - 2, seam, "body3")
    s.round_box(w * 0.38, h * 0.38, w * 0.24, h * 0.26, 2, "dark", "ink", 1)
    # paper-level gauge at the right
    s.box(w * 0.84, h * 0.3, w * 0.08, h * 0.45, "white", "ink", 1)
    s.rect(w * 0.84 + 1, h * 0.3 + h * 0.45 * 0.4, w * 0.08 - 2, h * 0.45 * 0.6 - 1, "green")


def laser_tray(s, w, h):
    tray_front(s, w, h)


def laser_tray_legal(s, w, h):
    tray_front(s, w, h)
    s.round_box(w * 0.06, h * 0.3, w * 0.22, h * 0.42, 2, "white", "ink", 1)
    s.line(w * 0.1, h * 0.51, w * 0.24, h * 0.51, "blue", max(1, h * 0.08))


def laser_tray2000(s, w, h):
    tray_front(s, w, h)
    s.line(2, h * 0.86, w - 2, h * 0.86, "body3", 1)
    for i in range(4):
        s.line(w * 0.06, h * (0.3 + i * 0.13), w * 0.3, h * (0.3 + i * 0.13), "body3", 1)


def laser_mptray(s, w, h):
    """The multi-purpose flap, opened down out of the base's left side."""
    s.shape([(w - 1, h * 0.3), (w - 1, h * 0.6), (1, h - 1), (1, h * 0.72)], "body2")
    s.shape([(w - 3, h * 0.12), (w - 3, h * 0.34), (w * 0.1, h * 0.72), (w * 0.1, h * 0.52)],
            "paper", "ink", 0.8)


def laser_envslot(s, w, h):
    s.shape([(1, h * 0.15), (w - 1, h * 0.15), (w - 1, h * 0.85), (1, h * 0.85)], "paper", "ink", 1)
    s.polyline([(1, h * 0.15), (w * 0.4, h * 0.55), (w - 1, h * 0.15)], "ink", 0.8)


def laser_envfeeder(s, w, h):
    s.shape([(0.5, h * 0.2), (w * 0.6, h * 0.2), (w * 0.6, h - 1), (0.5, h - 1)], "body2")
    for i in range(3):
        x = w * (0.45 + i * 0.13)
        top = (x, h * (0.1 + i * 0.05)), (x + w * 0.3, h * (0.02 + i * 0.05))
        s.shape([top[0], top[1], (x + w * 0.3 - 1, h * 0.75), (x - 1, h * 0.8)], "paper", "ink", 0.8)
        s.polyline([top[0], (x + w * 0.15, h * (0.3 + i * 0.05)), top[1]], "ink", 0.7)


def laser_bin(s, w, h):
    s.shape([(w * 0.02, h * 0.55), (w * 0.98, h * 0.55), (w * 0.92, h - 1), (w * 0.08, h - 1)], "body2")
    for i in range(3):
        y = h * (0.12 + i * 0.15)
        s.shape([(w * 0.14, y), (w * 0.86, y), (w * 0.86, y + h * 0.14), (w * 0.14, y + h * 0.14)],
                "paper", "ink", 0.7)


def jam(s, w, h):
    import math
    cx, cy, pts = w / 2, h / 2, []
    for k in range(16):
        r = (w / 2 - 0.5) if k % 2 == 0 else w * 0.3
        a = math.radians(k * 22.5 - 90)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    s.shape(pts, "red", "ink", 0.9)
    s.polyline([(w * 0.3, h * 0.35), (w * 0.45, h * 0.62), (w * 0.55, h * 0.38), (w * 0.7, h * 0.65)],
               "white", max(1.2, w * 0.08))


def cover_open(s, w, h):
    """The top cover lifted: the open inside and the raised lid, edged amber."""
    s.rect(w * 0.04, h * 0.45, w * 0.92, h * 0.55, "dark")
    s.ellipse(w * 0.5, h * 0.78, w * 0.06, h * 0.14, "body3")
    s.shape([(w * 0.02, h * 0.5), (w * 0.98, h * 0.5), (w * 0.9, 1), (w * 0.1, 1)], "body2", "amber", 2)


def tray_alert(s, w, h):
    s.c.frame(0, 0, s.c.w, s.c.h, "red", 3 * s.f)
    r = min(h * 0.32, 7)
    s.disc(w * 0.08 + r, h / 2, r, "red")
    s.line(w * 0.08 + r, h / 2 - r * 0.55, w * 0.08 + r, h / 2 + r * 0.15, "white", max(1.2, r * 0.3))
    s.disc(w * 0.08 + r, h / 2 + r * 0.5, max(0.7, r * 0.16), "white")


def dotmatrix_base(s, w, h):
    s.round_box(0, h * 0.08, w, h * 0.92, 6, "body")
    s.round_box(w * 0.08, 0, w * 0.84, h * 0.36, 4, "body3")         # smoked cover
    s.rect(w * 0.1, h * 0.38, w * 0.8, h * 0.05, "dark")              # paper exit
    s.box(w * 0.3, h * 0.14, w * 0.1, h * 0.14, "dark", "ink", 1)      # print head
    s.line(w * 0.12, h * 0.21, w * 0.88, h * 0.21, "ink", 1)          # head rail
    s.disc(w * 0.97, h * 0.5, h * 0.1, "ink")                         # platen knob
    s.disc(w * 0.97, h * 0.5, h * 0.07, "body3")
    s.box(w * 0.62, h * 0.55, w * 0.3, h * 0.3, "body2", "ink", 1)     # panel
    for i in range(3):
        s.round_box(w * (0.64 + i * 0.09), h * 0.66, w * 0.07, h * 0.12, 1, "key", "ink", 0.8)
    s.disc(w * 0.12, h * 0.62, 2, "green")
    s.disc(w * 0.17, h * 0.62, 2, "led")
    s.rect(w * 0.05, h - 4, w * 0.9, 2, "blue")


def dotmatrix_side(s, w, h):
    """Side view: fan-fold paper from the stack at the rear, over the tractor,
    around the platen and out of the top."""
    s.shape([(w * 0.04, h * 0.4), (w * 0.74, h * 0.4), (w * 0.84, h * 0.55), (w * 0.84, h * 0.9),
             (w * 0.04, h * 0.9)], "body")
    s.rect(w * 0.08, h * 0.5, w * 0.3, h * 0.03, "body3")
    s.rect(w * 0.06, h * 0.86, w * 0.74, 2, "blue")
    for x in (w * 0.08, w * 0.72):
        s.rect(x, h * 0.9, w * 0.06, h * 0.04, "ink")
    for i in range(4):                                                # paper stack
        y = h * (0.8 + i * 0.045)
        s.polyline([(w * 0.86, y), (w * 0.99, y + h * 0.02)], "ink", 1)
    s.rect(w * 0.86, h * 0.78, w * 0.13, h * 0.18, "paper")
    for i in range(5):
        y = h * (0.79 + i * 0.04)
        s.line(w * 0.86, y, w * 0.99, y, "rule", 1)
    path = [(w * 0.9, h * 0.78), (w * 0.8, h * 0.45), (w * 0.64, h * 0.36), (w * 0.52, h * 0.3),
            (w * 0.5, h * 0.2), (w * 0.56, h * 0.02)]
    s.polyline(path, "ink", 5)
    s.polyline(path, "paper", 3)
    s.disc(w * 0.66, h * 0.42, h * 0.05, "ink")                       # tractor
    s.disc(w * 0.66, h * 0.42, h * 0.03, "body2")
    s.disc(w * 0.44, h * 0.36, h * 0.1, "ink")                        # platen
    s.disc(w * 0.44, h * 0.36, h * 0.085, "body3")
    s.box(w * 0.24, h * 0.3, w * 0.1, h * 0.12, "dark", "ink", 1)     # print head
    s.line(w * 0.1, h * 0.43, w * 0.36, h * 0.43, "ink", 1.5)         # head rail


def dotmatrix_tray(s, w, h):
    tray_front(s, w, h, seam=1)


def dotmatrix_feeder(s, w, h):
    """A cut-sheet feeder on top of the printer: hopper and paper stack."""
    s.shape([(w * 0.06, h * 0.95), (w * 0.94, h * 0.95), (w * 0.88, h * 0.2), (w * 0.12, h * 0.2)],
            "body2")
    for i in range(3):
        y = h * (0.08 + i * 0.08)
        s.shape([(w * 0.2, y), (w * 0.8, y), (w * 0.8, y + h * 0.5), (w * 0.2, y + h * 0.5)],
                "paper", "ink", 0.8)
    s.rect(w * 0.06, h * 0.86, w * 0.88, h * 0.1, "body3")


def plotter_base(s, w, h):
    for x in (w * 0.08, w * 0.88):                                    # stand
        s.rect(x, h * 0.4, w * 0.04, h * 0.55, "ink")
        s.rect(x - w * 0.03, h * 0.93, w * 0.1, h * 0.06, "ink")
    s.shape([(w * 0.22, h * 0.42), (w * 0.78, h * 0.42), (w * 0.78, h * 0.84), (w * 0.22, h * 0.84)],
            "paper", "ink", 1)                                        # plotted sheet
    s.polyline([(w * 0.27, h * 0.72), (w * 0.38, h * 0.52), (w * 0.5, h * 0.7), (w * 0.62, h * 0.5),
                (w * 0.72, h * 0.66)], "blue", 1.5)
    s.round_box(0, 0, w, h * 0.45, 8, "body")                          # beam
    s.box(w * 0.17, h * 0.06, w * 0.54, h * 0.32, "dark", "ink", 1)    # carriage window
    s.line(w * 0.17, h * 0.36, w * 0.71, h * 0.36, "body3", 1)
    s.box(w * 0.76, h * 0.1, w * 0.18, h * 0.12, "lcd", "ink", 1)
    for i in range(3):
        s.round_box(w * (0.76 + i * 0.065), h * 0.27, w * 0.045, h * 0.08, 1, "key", "ink", 0.8)


def plotter_side(s, w, h):
    """Side view: the beam, the media roll at the rear, the sheet and the stand."""
    s.round_box(w * 0.3, h * 0.05, w * 0.4, h * 0.35, 10, "body")
    s.disc(w * 0.72, h * 0.6, h * 0.13, "ink")
    s.disc(w * 0.72, h * 0.6, h * 0.11, "paper")
    s.disc(w * 0.72, h * 0.6, h * 0.03, "ink")
    path = [(w * 0.72, h * 0.47), (w * 0.55, h * 0.3), (w * 0.4, h * 0.32), (w * 0.3, h * 0.7)]
    s.polyline(path, "ink", 4)
    s.polyline(path, "paper", 2)
    s.box(w * 0.42, h * 0.12, w * 0.08, h * 0.12, "dark", "ink", 1)
    s.line(w * 0.5, h * 0.4, w * 0.36, h * 0.97, "ink", 4)
    s.line(w * 0.5, h * 0.4, w * 0.64, h * 0.97, "ink", 4)


def print_head(bands):
    def draw(s, w, h):
        s.box(0.5, 0.5, w - 1, h * 0.8, "body2", "ink", 1)
        bw = (w - 4) / len(bands)
        for i, band in enumerate(bands):
            s.rect(2 + i * bw, 2, bw, h * 0.3, band)
        s.rect(w * 0.25, h * 0.8, w * 0.5, h * 0.2 - 0.5, "dark")
    return draw


def generic_base(s, w, h):
    s.shape([(w * 0.25, 1), (w * 0.75, 1), (w * 0.75, h * 0.3), (w * 0.25, h * 0.3)], "paper", "ink", 1)
    for i in (1, 2, 3):
        y = 1 + h * 0.29 * i / 4
        s.line(w * 0.3, y, w * 0.7, y, "rule", 1)
    s.round_box(0, h * 0.25, w, h * 0.6, 6, "body2")
    s.rect(w * 0.12, h * 0.35, w * 0.76, h * 0.05, "dark")
    s.box(w * 0.65, h * 0.5, w * 0.24, h * 0.14, "lcd", "ink", 1)
    s.disc(w * 0.14, h * 0.55, 2, "green")
    s.round_box(w * 0.04, h * 0.83, w * 0.92, h * 0.16, 3, "body3")
    s.rect(w * 0.42, h * 0.88, w * 0.16, h * 0.05, "dark")


# Laser pieces come in two sizes: NAME_l (large) and NAME_s (small).
LASER_PIECES = {
    "base": ((160, 110), (110, 76), laser_base),
    "duplex": ((160, 22), (110, 16), laser_duplex),
    "tray": ((160, 32), (110, 22), laser_tray),
    "tray_legal": ((160, 32), (110, 22), laser_tray_legal),
    "tray2000": ((160, 48), (110, 34), laser_tray2000),
    "mptray": ((40, 30), (28, 22), laser_mptray),
    "envslot": ((40, 20), (28, 14), laser_envslot),
    "envfeeder": ((44, 40), (30, 28), laser_envfeeder),
    "bin": ((120, 20), (84, 14), laser_bin),
    "jam": ((24, 24), (18, 18), jam),
    "cover_open": ((160, 30), (110, 21), cover_open),
    "tray_alert": ((160, 32), (110, 22), tray_alert),
    "tray2000_alert": ((160, 48), (110, 34), tray_alert),
}

# (type directory, picture, width, height, drawing)
PIECES = [("laser", name + suffix, *size, draw)
          for name, (large, small, draw) in LASER_PIECES.items()
          for suffix, size in (("_l", large), ("_s", small))]
PIECES += [
    ("dotmatrix", "base", 200, 90, dotmatrix_base),
    ("dotmatrix", "side", 200, 150, dotmatrix_side),
    ("dotmatrix", "tray", 200, 30, dotmatrix_tray),
    ("dotmatrix", "feeder", 160, 50, dotmatrix_feeder),
    ("dotmatrix", "jam", 24, 24, jam),
    ("dotmatrix", "cover_open", 200, 30, cover_open),
    ("plotter", "base", 250, 100, plotter_base),
    ("plotter", "side", 250, 140, plotter_side),
    ("plotter", "head_black", 16, 24, print_head(["tk"])),
    ("plotter", "head_color", 16, 24, print_head(["tc", "tm", "ty"])),
    ("plotter", "head_photo", 16, 24, print_head(["tc", "tm", "grey"])),
    ("plotter", "jam", 24, 24, jam),
    ("plotter", "cover_open", 250, 30, cover_open),
    ("generic", "base", 200, 120, generic_base),
    ("generic", "jam", 24, 24, jam),
    ("generic", "cover_open", 200, 30, cover_open),
]


def piece(w, h, draw):
    s = Sketch(w, h, w, h, "none", f=2)
    draw(s, w, h)
    return s.done()


def printer_types(descriptions):
    """(directory, three picture names) of every type printers.def lists."""
    lines = gengui_lines(os.path.join(descriptions, "printers.def"))
    types = []
    for line in lines[1:1 + int(lines[0])]:
        f = line.split()
        types.append((f[1], f[2:5]))
    return types


def pictures(descriptions):
    out = []
    for directory, names in printer_types(descriptions):
        for level, name in enumerate(names):
            out.append((f"{directory}/{name}", lambda d=directory, k=level: type_picture(d, k)))
        panel = os.path.join(descriptions, directory, "oppanel.def")
        if os.path.exists(panel):
            out.append((f"{directory}/oppanel_GUI", lambda p=panel: panels.panel_picture(p)))
    for directory, name, w, h, draw in PIECES:
        out.append((f"{directory}/{name}", lambda w=w, h=h, d=draw: piece(w, h, d)))
    return out
