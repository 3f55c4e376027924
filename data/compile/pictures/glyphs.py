"""Small drawings shared by several pictures, each on a Sketch in design
units: a printer, a padlock, a circular arrow, the two makers' marks."""


def printer(s, x, y, w, h, body="body", sheet=True):
    """A desktop printer seen from the front: paper out of the top, output
    slot, a small panel at the right."""
    top = y + h * 0.28
    if sheet:
        s.shape([(x + w * 0.25, y + 0.5), (x + w * 0.75, y + 0.5), (x + w * 0.75, top + 1),
                 (x + w * 0.25, top + 1)], "paper", "ink", 0.8)
        for i in (1, 2):
            yy = y + 0.5 + (top - y) * i / 3
            s.line(x + w * 0.32, yy, x + w * 0.68, yy, "rule", 0.6)
    s.round_box(x, top, w, h - (top - y), min(w, h) * 0.08, body, "ink", 1.0)
    s.rect(x + w * 0.15, top + (h - (top - y)) * 0.22, w * 0.7, 1.2, "dark")
    s.rect(x + w * 0.62, top + (h - (top - y)) * 0.5, w * 0.22, (h - (top - y)) * 0.22, "lcd")
    s.disc(x + w * 0.2, top + (h - (top - y)) * 0.62, max(0.8, w * 0.045), "green")


def padlock(s, cx, top, size, body, locked=True):
    """A padlock whose shackle starts at top; size is the body's width."""
    r = size * 0.3
    bt = top + size * 0.55  # top of the body
    if locked:
        s.arc(cx, top + r, r, 180, 360, "ink", size * 0.14)
        s.line(cx - r, top + r, cx - r, bt + 0.5, "ink", size * 0.14)
        s.line(cx + r, top + r, cx + r, bt + 0.5, "ink", size * 0.14)
    else:
        lift = size * 0.3
        s.arc(cx, top - lift + r, r, 180, 360, "ink", size * 0.14)
        s.line(cx + r, top - lift + r, cx + r, bt + 0.5, "ink", size * 0.14)
        s.line(cx - r, top - lift + r, cx - r, top - lift + r + size * 0.15, "ink", size * 0.14)
    s.round_box(cx - size / 2, bt, size, size * 0.68, size * 0.1, body, "ink", max(0.8, size * 0.07))
    s.disc(cx, bt + size * 0.28, size * 0.09, "ink")
    s.rect(cx - size * 0.035, bt + size * 0.28, size * 0.07, size * 0.22, "ink")


def circular_arrow(s, cx, cy, r, c, width):
    """A nearly full circle turning clockwise, with its arrow head."""
    s.arc(cx, cy, r, -60, 230, c, width)
    import math
    a = math.radians(-60)
    tip = (cx + r * math.cos(a), cy + r * math.sin(a))
    h = width * 2.0
    s.poly([(tip[0] - h, tip[1] - h * 0.9), (tip[0] + h * 1.1, tip[1] - h * 0.2),
            (tip[0] - h * 0.1, tip[1] + h * 1.2)], c)


def corvane_mark(s, cx, cy, r):
    """The suite's mark: a blue disc, a white open ring and a sheet of paper."""
    s.disc(cx, cy, r, "navy")
    s.disc(cx, cy, r * 0.88, "blue")
    s.arc(cx, cy, r * 0.58, 40, 320, "white", r * 0.24, steps=30)
    s.shape([(cx - r * 0.05, cy - r * 0.3), (cx + r * 0.4, cy - r * 0.3), (cx + r * 0.4, cy + r * 0.3),
             (cx - r * 0.05, cy + r * 0.3)], "yellow", "navy", r * 0.08)


def vantrel_mark(s, x, y, w, h):
    """The maker's mark: a navy V with a red stroke."""
    s.poly([(x, y), (x + w * 0.3, y), (x + w * 0.5, y + h * 0.62), (x + w * 0.7, y),
            (x + w, y), (x + w * 0.62, y + h), (x + w * 0.38, y + h)], "navy")
    s.poly([(x + w * 0.72, y), (x + w, y), (x + w * 0.9, y + h * 0.3), (x + w * 0.62, y + h * 0.3)], "red")
