"""Pixel canvas of the picture generator: named colours, filled shapes, a
5x7 pixel font, down-sampling of pictures drawn at a multiple of their size,
and the XPM writer.

Colours are names from COLOURS. "none" is transparent (the picture's mask),
"clear" too, with the symbol "none" by which the main window's icon loader
maps it to the shell's background; "bg" and "fg" carry the XPM colour symbols "background" and "foreground",
which the picture cache maps to the showing widget's colours.
"""

import math

# name -> (XPM colour, symbol or None)
COLOURS = {
    "none": ("None", None),
    "clear": ("None", "none"),       # transparent; a shell icon maps it to its background
    "bg": ("#bebebe", "background"),
    "fg": ("#000000", "foreground"),
    "ink": ("#1e1e1e", None),        # outlines
    "white": ("#ffffff", None),
    "paper": ("#fbfbf6", None),
    "rule": ("#9aa7b8", None),       # lines on paper
    "body": ("#e4e4de", None),       # printer casing
    "body2": ("#c9c9c2", None),      # casing in shade
    "body3": ("#9d9d96", None),      # casing in deep shade
    "dark": ("#4c4c4c", None),       # slots, recesses
    "grey": ("#808080", None),
    "lgrey": ("#d6d6d6", None),
    "blue": ("#2f5fa8", None),       # the suite's accent
    "blue2": ("#7fa4dc", None),
    "navy": ("#1b3566", None),
    "green": ("#23a023", None),
    "green2": ("#9ad69a", None),
    "amber": ("#f09a00", None),
    "yellow": ("#f6d800", None),
    "pale": ("#fff3a0", None),       # highlight behind a hovered face
    "red": ("#d42626", None),
    "red2": ("#f2a0a0", None),
    "lcd": ("#2e4a2a", None),        # panel screen bezel
    "led": ("#3a3a3a", None),        # LED seat
    "key": ("#ecece6", None),        # panel key cap
    "tk": ("#2a2a2a", None),         # black toner or ink
    "tc": ("#00a0dc", None),         # cyan
    "tm": ("#d0208a", None),         # magenta
    "ty": ("#f2cf00", None),         # yellow
    "empty": ("#f4f4f0", None),      # empty part of a supply
    "wood": ("#8a5a2b", None),
}

# Colours that win a down-sampled pixel more easily, so thin outlines survive.
HEAVY = {"ink": 2.5, "fg": 2.5, "dark": 1.6, "red": 1.4, "navy": 1.6, "tk": 1.6}
LIGHT = {"none": 0.8, "clear": 0.8, "bg": 0.8}

# Characters of the XPM pixel codes: printable, neither '"' nor '\\'.
CODES = " .#+@$%&*=-;:>,<1234567890qwertyuiopasdfghjklzxcvbnmQWERTYUIOPASDFGHJKLZXCVBNM"

# 5 x 7 pixel font: each glyph is seven rows of five columns.
FONT = {
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "B": ["####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."],
    "C": [".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."],
    "D": ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "F": ["#####", "#....", "#....", "####.", "#....", "#....", "#...."],
    "G": [".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"],
    "H": ["#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "I": [".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "J": ["..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."],
    "K": ["#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "M": ["#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"],
    "N": ["#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "P": ["####.", "#...#", "#...#", "####.", "#....", "#....", "#...."],
    "Q": [".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "S": [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "U": ["#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "V": ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "W": ["#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."],
    "X": ["#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"],
    "Y": ["#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."],
    "Z": ["#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"],
    "0": [".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."],
    "1": ["..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "2": [".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"],
    "3": ["#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."],
    "4": ["...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."],
    "5": ["#####", "#....", "####.", "....#", "....#", "#...#", ".###."],
    "6": ["..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."],
    "7": ["#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."],
    "8": [".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."],
    "9": [".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."],
    " ": [".....", ".....", ".....", ".....", ".....", ".....", "....."],
    ".": [".....", ".....", ".....", ".....", ".....", ".##..", ".##.."],
    ",": [".....", ".....", ".....", ".....", ".##..", "..#..", ".#..."],
    ":": [".....", ".##..", ".##..", ".....", ".##..", ".##..", "....."],
    "-": [".....", ".....", ".....", "#####", ".....", ".....", "....."],
    "+": [".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."],
    "/": ["....#", "....#", "...#.", "..#..", ".#...", "#....", "#...."],
    "!": ["..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."],
    "?": [".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."],
    "#": [".#.#.", ".#.#.", "#####", ".#.#.", "#####", ".#.#.", ".#.#."],
    "%": ["##...", "##..#", "...#.", "..#..", ".#...", "#..##", "...##"],
    "<": ["...#.", "..#..", ".#...", "#....", ".#...", "..#..", "...#."],
    ">": [".#...", "..#..", "...#.", "....#", "...#.", "..#..", ".#..."],
    "*": [".....", "#.#.#", ".###.", "#####", ".###.", "#.#.#", "....."],
}


def text_width(text, scale=1):
    """Width in pixels of a text in the 5x7 font (one column between glyphs)."""
    return (6 * len(text) - 1) * scale if text else 0


class Canvas:
    """A picture of w x h pixels, each a colour name."""

    def __init__(self, w, h, fill="none"):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    # ---- single pixels and rectangles -------------------------------------------
    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def get(self, x, y):
        return self.px[y][x]

    def rect(self, x, y, w, h, c):
        """Filled rectangle; parts outside the canvas are cut."""
        x0, y0 = max(0, int(round(x))), max(0, int(round(y)))
        x1, y1 = min(self.w, int(round(x + w))), min(self.h, int(round(y + h)))
        if x1 <= x0:
            return
        for yy in range(y0, y1):
            self.px[yy][x0:x1] = [c] * (x1 - x0)

    def frame(self, x, y, w, h, c, t=1):
        """Outline of a rectangle, t pixels thick, inside the rectangle."""
        self.rect(x, y, w, t, c)
        self.rect(x, y + h - t, w, t, c)
        self.rect(x, y, t, h, c)
        self.rect(x + w - t, y, t, h, c)

    def box(self, x, y, w, h, fill, edge="ink", t=1):
        self.rect(x, y, w, h, fill)
        self.frame(x, y, w, h, edge, t)

    def bevel(self, x, y, w, h, fill, light="white", shade="body3", t=1):
        """A raised rectangle: light top and left edges, shaded bottom and right."""
        self.rect(x, y, w, h, fill)
        self.rect(x, y, w, t, light)
        self.rect(x, y, t, h, light)
        self.rect(x, y + h - t, w, t, shade)
        self.rect(x + w - t, y, t, h, shade)

    # ---- shapes in floating coordinates (pixel centres) ----------------------------
    def poly(self, points, c):
        """Filled polygon: every pixel whose centre lies inside (even-odd rule)."""
        if len(points) < 3:
            return
        ys = [p[1] for p in points]
        y0, y1 = max(0, int(math.floor(min(ys)))), min(self.h - 1, int(math.ceil(max(ys))))
        n = len(points)
        for yy in range(y0, y1 + 1):
            cy = yy + 0.5
            xs = []
            for i in range(n):
                (ax, ay), (bx, by) = points[i], points[(i + 1) % n]
                if (ay <= cy < by) or (by <= cy < ay):
                    xs.append(ax + (cy - ay) * (bx - ax) / (by - ay))
            xs.sort()
            for i in range(0, len(xs) - 1, 2):
                xa = max(0, int(math.ceil(xs[i] - 0.5)))
                xb = min(self.w - 1, int(math.floor(xs[i + 1] - 0.5)))
                if xb >= xa:
                    self.px[yy][xa:xb + 1] = [c] * (xb - xa + 1)

    def ellipse(self, cx, cy, rx, ry, c):
        """Filled ellipse around (cx, cy), in pixel-edge coordinates."""
        y0, y1 = max(0, int(cy - ry) - 1), min(self.h - 1, int(cy + ry) + 1)
        for yy in range(y0, y1 + 1):
            dy = (yy + 0.5 - cy) / ry if ry else 0
            if abs(dy) > 1:
                continue
            half = rx * math.sqrt(1 - dy * dy)
            xa = max(0, int(math.ceil(cx - half - 0.5)))
            xb = min(self.w - 1, int(math.floor(cx + half - 0.5)))
            if xb >= xa:
                self.px[yy][xa:xb + 1] = [c] * (xb - xa + 1)

    def disc(self, cx, cy, r, c):
        self.ellipse(cx, cy, r, r, c)

    def ring(self, cx, cy, r, t, c):
        """A circle outline t thick; the inside is left as it was."""
        for yy in range(max(0, int(cy - r) - 1), min(self.h, int(cy + r) + 2)):
            for xx in range(max(0, int(cx - r) - 1), min(self.w, int(cx + r) + 2)):
                d = math.hypot(xx + 0.5 - cx, yy + 0.5 - cy)
                if r - t <= d <= r:
                    self.px[yy][xx] = c

    def line(self, x0, y0, x1, y1, c, width=1.0):
        """A straight stroke of the given width between two points."""
        dx, dy = x1 - x0, y1 - y0
        length = math.hypot(dx, dy)
        if length == 0:
            self.disc(x0, y0, width / 2, c)
            return
        nx, ny = -dy / length * width / 2, dx / length * width / 2
        self.poly([(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)], c)

    def polyline(self, points, c, width=1.0, joints=True):
        for a, b in zip(points, points[1:]):
            self.line(a[0], a[1], b[0], b[1], c, width)
            if joints:
                self.disc(b[0], b[1], width / 2, c)

    def round_rect(self, x, y, w, h, r, c):
        """Filled rectangle with rounded corners of radius r."""
        r = min(r, w / 2, h / 2)
        self.rect(x + r, y, w - 2 * r, h, c)
        self.rect(x, y + r, w, h - 2 * r, c)
        for cx, cy in ((x + r, y + r), (x + w - r, y + r), (x + r, y + h - r), (x + w - r, y + h - r)):
            self.disc(cx, cy, r, c)

    def round_box(self, x, y, w, h, r, fill, edge="ink", t=1):
        self.round_rect(x, y, w, h, r, edge)
        self.round_rect(x + t, y + t, w - 2 * t, h - 2 * t, max(0, r - t), fill)

    # ---- text --------------------------------------------------------------------
    def text(self, x, y, text, c, scale=1):
        """Upper-case text in the 5x7 font, top-left corner at (x, y)."""
        for i, ch in enumerate(text.upper()):
            glyph = FONT.get(ch, FONT["?"])
            for gy, row in enumerate(glyph):
                for gx, bit in enumerate(row):
                    if bit == "#":
                        self.rect(x + (6 * i + gx) * scale, y + gy * scale, scale, scale, c)

    def text_centred(self, cx, y, text, c, scale=1):
        self.text(int(cx - text_width(text, scale) / 2 + 0.5), y, text, c, scale)

    # ---- whole-picture operations ------------------------------------------------------
    def paste(self, other, x, y):
        """Copies the non-transparent pixels of another canvas to (x, y)."""
        for yy in range(other.h):
            for xx in range(other.w):
                c = other.px[yy][xx]
                if c != "none":
                    self.put(x + xx, y + yy, c)

    def recolour(self, mapping):
        for row in self.px:
            for i, c in enumerate(row):
                if c in mapping:
                    row[i] = mapping[c]

    def downsample(self, f):
        """A canvas f times smaller: each pixel takes the colour that covers most
        of its f x f block, outline colours counting more, transparent less."""
        out = Canvas(self.w // f, self.h // f)
        for oy in range(out.h):
            rows = self.px[oy * f:(oy + 1) * f]
            for ox in range(out.w):
                block = [c for row in rows for c in row[ox * f:(ox + 1) * f]]
                first = block[0]
                if block.count(first) == len(block):
                    out.px[oy][ox] = first
                    continue
                count = {}
                for c in block:
                    count[c] = count.get(c, 0) + 1
                out.px[oy][ox] = max(count, key=lambda c: count[c] * HEAVY.get(c, LIGHT.get(c, 1.0)))
        return out

    # ---- output ---------------------------------------------------------------------------
    def xpm(self, name):
        """The picture as XPM 3 text; name becomes the C array's name."""
        used = []
        for row in self.px:
            for c in row:
                if c not in used:
                    used.append(c)
        used.sort(key=lambda c: (c not in ("none", "clear"), c != "bg", c))
        if len(used) > len(CODES):
            raise ValueError(f"{name}: {len(used)} colours, at most {len(CODES)}")
        code = {c: CODES[i] for i, c in enumerate(used)}
        ident = "".join(ch if ch.isalnum() else "_" for ch in name)
        lines = ["/* XPM */", f"static char *{ident}[] = {{",
                 "/* columns rows colours chars-per-pixel */",
                 f'"{self.w} {self.h} {len(used)} 1 ",']
        for c in used:
            value, symbol = COLOURS[c]
            lines.append(f'"{code[c]} c {value}' + (f" s {symbol}" if symbol else "") + '",')
        lines.append("/* pixels */")
        for i, row in enumerate(self.px):
            end = "," if i + 1 < self.h else ""
            lines.append('"' + "".join(code[c] for c in row) + '"' + end)
        lines.append("};")
        return "\n".join(lines) + "\n"


class Sketch:
    """Drawing on a design grid of gw x gh units, rendered at f times the final
    size and down-sampled: one design serves every picture size."""

    def __init__(self, w, h, gw, gh, fill="none", f=4):
        self.f = f
        self.c = Canvas(w * f, h * f, fill)
        self.sx, self.sy = w * f / gw, h * f / gh

    def P(self, x, y):
        return (x * self.sx, y * self.sy)

    def poly(self, points, c):
        self.c.poly([self.P(x, y) for x, y in points], c)

    def rect(self, x, y, w, h, c):
        self.c.rect(x * self.sx, y * self.sy, w * self.sx, h * self.sy, c)

    def box(self, x, y, w, h, fill, edge="ink", t=1.0):
        self.rect(x, y, w, h, edge)
        self.rect(x + t, y + t, w - 2 * t, h - 2 * t, fill)

    def round_box(self, x, y, w, h, r, fill, edge="ink", t=1.0):
        s = self.sx
        self.c.round_rect(x * s, y * self.sy, w * s, h * self.sy, r * s, edge)
        self.c.round_rect((x + t) * s, (y + t) * self.sy, (w - 2 * t) * s, (h - 2 * t) * self.sy,
                          max(0, r - t) * s, fill)

    def ellipse(self, cx, cy, rx, ry, c):
        self.c.ellipse(cx * self.sx, cy * self.sy, rx * self.sx, ry * self.sy, c)

    def disc(self, cx, cy, r, c):
        self.ellipse(cx, cy, r, r, c)

    def ring(self, cx, cy, r, t, c):
        self.c.ring(cx * self.sx, cy * self.sy, r * self.sx, t * self.sx, c)

    def shape(self, points, fill, edge="ink", t=1.0):
        """A filled polygon with its outline stroked t units wide."""
        self.poly(points, fill)
        self.polyline(list(points) + [points[0]], edge, t)

    def line(self, x0, y0, x1, y1, c, width=1.0):
        self.c.line(x0 * self.sx, y0 * self.sy, x1 * self.sx, y1 * self.sy, c, width * self.sx)

    def polyline(self, points, c, width=1.0):
        self.c.polyline([self.P(x, y) for x, y in points], c, width * self.sx)

    def arc(self, cx, cy, r, a0, a1, c, width=1.0, steps=24):
        """Part of a circle from angle a0 to a1 (degrees, 0 to the right, clockwise)."""
        pts = []
        for i in range(steps + 1):
            a = math.radians(a0 + (a1 - a0) * i / steps)
            pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
        self.polyline(pts, c, width)

    def done(self):
        return self.c.downsample(self.f)
