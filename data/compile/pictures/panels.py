"""The operator-panel picture "oppanel_GUI" of a printer type, drawn from the
type's oppanel.def so that its keys, lights and screens lie exactly where the
panel window places its buttons, LED gadgets and screen labels.

oppanel.def is a GenGui file: the quoted strings between the first "{" and
the next "}" outside comments are its lines:
    header  ROWS COLUMNS SCREENS LEDS KEYS SOUNDS
    screen  ROWS COLUMNS COL ROW X Y TEXTLEN TEXTOFF ATTRLEN ATTROFF MAPS FONT,UFONT
    led     COL ROW SIZE% LABELW% X Y WIDTH HEIGHT ONEOFMANY LEN OFF MAPS LCOL LROW LABEL
    key     FLAG CODE COL ROW HEIGHT% WIDTH% X Y HEIGHT WIDTH LCOL LROW LABEL
    sound   LEN OFF MAPS
each screen, LED and sound followed by MAPS lines "RAW STATE".
"""

import re

from canvas import Canvas, text_width

# The panel window centres its picture in a 405 x 280 area.
MAX_W, MAX_H = 405, 280


def gengui_lines(path):
    with open(path, encoding="latin-1") as f:
        text = re.sub(r"/\*.*?\*/", "", f.read(), flags=re.S)
    start = text.index("{")
    body = text[start + 1:text.index("}", start)]
    return re.findall(r'"([^"]*)"', body)


def read_panel(path):
    """Screens, LEDs and keys of an oppanel.def with their picture places."""
    lines = gengui_lines(path)
    head = [int(v) for v in lines[0].split()]
    at = 1
    panel = {"screens": [], "leds": [], "keys": []}
    for _ in range(head[2]):
        f = lines[at].split(None, 11)
        rows, cols, x, y = int(f[0]), int(f[1]), int(f[4]), int(f[5])
        cell = re.match(r"(\d+)x(\d+)", f[11])
        cw, ch = (int(cell.group(1)), int(cell.group(2))) if cell else (9, 15)
        # The screen label: the cells and a 2-pixel margin on each side.
        panel["screens"].append((x, y, cols * cw + 4, rows * ch + 4))
        at += 1 + int(f[10])
    for _ in range(head[3]):
        f = lines[at].split(None, 14)
        panel["leds"].append((int(f[4]), int(f[5]), int(f[6]), int(f[7]), f[14].strip()))
        at += 1 + int(f[11])
    for _ in range(head[4]):
        f = lines[at].split(None, 12)
        panel["keys"].append((int(f[6]), int(f[7]), int(f[9]), int(f[8]), f[12].strip()))
        at += 1
    return panel


def key_label_lines(label, width):
    """The key's label in lines that fit the key, words kept whole."""
    if label == "*":
        return []
    out = []
    for word in label.split():
        if out and text_width(out[-1] + " " + word) <= width:
            out[-1] += " " + word
        else:
            out.append(word)
    return out


def panel_picture(path):
    p = read_panel(path)
    right = bottom = 0
    for x, y, w, h in p["screens"]:
        right, bottom = max(right, x + w + 6), max(bottom, y + h + 6)
    for x, y, w, h, label in p["leds"]:
        text = 0 if label == "*" else 6 + text_width(label)
        right, bottom = max(right, x + w + 3 + text), max(bottom, y + h + 3)
    for x, y, w, h, _ in p["keys"]:
        right, bottom = max(right, x + w + 2), max(bottom, y + h + 2)
    W, H = min(MAX_W, right + 12), min(MAX_H, bottom + 14)
    c = Canvas(W, H, "body")
    c.frame(0, 0, W, H, "ink")
    c.frame(1, 1, W - 2, H - 2, "white")
    c.rect(2, H - 3, W - 3, 2, "body3")
    c.rect(W - 3, 2, 2, H - 3, "body3")
    c.rect(8, H - 8, W - 16, 2, "blue")
    for x, y, w, h in p["screens"]:
        c.box(x - 5, y - 5, w + 10, h + 10, "lcd", "ink")
        c.rect(x - 1, y - 1, w + 2, h + 2, "dark")
    for x, y, w, h, label in p["leds"]:
        r = max(w, h) / 2 + 2
        c.disc(x + w / 2, y + h / 2, r + 1, "ink")
        c.disc(x + w / 2, y + h / 2, r, "led")
        if label != "*":
            c.text(x + w + 6, y + (h - 7) // 2, label, "dark")
    for x, y, w, h, label in p["keys"]:
        c.frame(x - 1, y - 1, w + 2, h + 2, "ink")
        c.bevel(x, y, w, h, "key", "white", "body3", 2)
        lines = key_label_lines(label, w - 4)
        top = y + (h - (9 * len(lines) - 2)) // 2
        for i, line in enumerate(lines):
            c.text_centred(x + w / 2, top + 9 * i, line, "dark")
    return c
