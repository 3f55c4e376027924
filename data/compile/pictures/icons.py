"""Pictures of the icons directory (pixmap/icons) and of its size folders
(pixmap/icons/10 ... icons/30): window icons, port modes, button faces, tabs,
the Find Printer faces, the splash picture, logos, folder-tree icons, the
panel lock indicator and the supply levels.

Pictures shown on plain widgets surround their drawing with the "bg" colour
(symbol "background"), never with transparent pixels, since those widgets
show no mask. The main window's icons (qv2, vntprt_icon) are surrounded by
"clear", which their loader maps to the shell's background.
"""

import math

from canvas import Canvas, Sketch, text_width
import glyphs

SIZES = (10, 15, 20, 25, 30)


def sketch(w, h, gw=None, gh=None, fill="bg"):
    return Sketch(w, h, gw or w, gh or h, fill)


# ---- folder-tree icons (20 x 20 design grid) ----------------------------------------------

def folder(s):
    s.shape([(1.5, 3.5), (7.5, 3.5), (9, 5.5), (18.5, 5.5), (18.5, 16.5), (1.5, 16.5)], "amber")
    s.shape([(1.5, 7.5), (18.5, 7.5), (18.5, 16.5), (1.5, 16.5)], "yellow")


def folder_open(s):
    s.shape([(1.5, 3.5), (7.5, 3.5), (9, 5.5), (17.5, 5.5), (17.5, 16.5), (1.5, 16.5)], "amber")
    s.shape([(4, 2.5), (15, 2.5), (15, 10), (4, 10)], "paper", "ink", 0.8)
    s.shape([(4, 8.5), (19.5, 8.5), (16.5, 16.5), (1, 16.5)], "yellow")


def document(s, fill="paper", rules=True):
    s.shape([(4, 1.5), (12.5, 1.5), (16, 5), (16, 18.5), (4, 18.5)], fill)
    s.polyline([(12.5, 1.5), (12.5, 5), (16, 5)], "ink", 0.8)
    if rules:
        for y in (8, 11, 14):
            s.line(6.5, y, 13.5, y, "rule", 1.0)


def file_open(s):
    document(s)


def noinfo(s):
    document(s, "lgrey", rules=False)
    s.arc(10, 7.5, 3, 180, 450, "dark", 1.6)
    s.line(10, 10.5, 10, 12.6, "dark", 1.6)
    s.disc(10, 15.3, 1.0, "dark")


def color_tree_icon(s):
    for cx, cy, c in ((7, 7.5, "tc"), (13, 7.5, "tm"), (10, 12.5, "ty")):
        s.disc(cx, cy, 5.3, "ink")
        s.disc(cx, cy, 4.4, c)


def duplex_tree_icon(s):
    s.shape([(1.5, 1.5), (10.5, 1.5), (10.5, 13), (1.5, 13)], "paper")
    s.shape([(8.5, 6.5), (18.5, 6.5), (18.5, 18.5), (8.5, 18.5)], "white")
    s.arc(13.5, 6.5, 4, 180, 300, "blue", 1.4)
    s.poly([(15.2, 1.8), (17.8, 3.8), (14.4, 5.4)], "blue")
    for y in (10.5, 13, 15.5):
        s.line(10.5, y, 16.5, y, "rule", 0.9)


def serial_tree_icon(s):
    s.shape([(1.5, 4.5), (18.5, 4.5), (18.5, 15.5), (1.5, 15.5)], "white")
    x = 3.5
    for w in (1, 0.6, 1.6, 0.6, 1, 1.6, 0.6, 1, 0.6, 1.6):
        s.rect(x, 6.5, w, 7, "ink")
        x += w + 0.75


def tray(s, y=10.5):
    s.shape([(1.5, y), (18.5, y), (18.5, 18.5), (1.5, 18.5)], "body2")
    s.rect(7, y + 3.5, 6, 1.6, "dark")


def in_tree_icon(s):
    tray(s)
    s.line(10, 1, 10, 7, "green", 2.2)
    s.poly([(6, 6), (14, 6), (10, 10.5)], "green")


def out_tree_icon(s):
    tray(s)
    s.line(10, 10, 10, 4, "blue", 2.2)
    s.poly([(6, 5), (14, 5), (10, 0.5)], "blue")


def tray_tree_icon(s):
    s.shape([(3, 4.5), (17, 4.5), (17, 9), (3, 9)], "paper", "ink", 0.8)
    tray(s, 8.5)


def manual_tree_icon(s):
    s.shape([(5, 1.5), (14, 1.5), (16, 12), (7, 12)], "paper", "ink", 0.8)
    s.shape([(1.5, 12.5), (18.5, 12.5), (18.5, 17.5), (1.5, 17.5)], "body3")
    s.rect(4, 14.2, 12, 1.4, "dark")


def env_tree_icon(s):
    s.shape([(1.5, 4.5), (18.5, 4.5), (18.5, 15.5), (1.5, 15.5)], "paper")
    s.polyline([(1.5, 4.5), (10, 11), (18.5, 4.5)], "ink", 1.0)


def paper_tree_icon(s):
    s.shape([(4, 1.5), (16, 1.5), (16, 18.5), (4, 18.5)], "paper")
    for y in (5, 8, 11, 14):
        s.line(6, y, 14, y, "rule", 1.0)


def bin_tree_icon(s):
    for y in (3.5, 6.5, 9.5):
        s.shape([(4, y), (16, y), (16, y + 3), (4, y + 3)], "paper", "ink", 0.8)
    s.shape([(1.5, 12.5), (18.5, 12.5), (16.5, 17.5), (3.5, 17.5)], "body2")


def options_tree_icon(s):
    for k in range(8):
        a = math.radians(k * 45)
        ca, sa = math.cos(a), math.sin(a)
        pts = [(-1.6, 5.2), (1.6, 5.2), (1.6, 8.6), (-1.6, 8.6)]
        s.poly([(10 + px * ca - py * sa, 10 + px * sa + py * ca) for px, py in pts], "ink")
    s.disc(10, 10, 6.3, "ink")
    s.disc(10, 10, 5.4, "body3")
    for k in range(8):
        a = math.radians(k * 45)
        ca, sa = math.cos(a), math.sin(a)
        pts = [(-0.8, 5.0), (0.8, 5.0), (0.8, 7.8), (-0.8, 7.8)]
        s.poly([(10 + px * ca - py * sa, 10 + px * sa + py * ca) for px, py in pts], "body3")
    s.disc(10, 10, 2.4, "ink")
    s.disc(10, 10, 1.6, "white")


def flash_tree_icon(s):
    s.shape([(4, 1.5), (12.5, 1.5), (16, 5), (16, 18.5), (4, 18.5)], "blue")
    s.poly([(11, 3.5), (6.5, 11), (9.5, 11), (8.5, 16.5), (13.5, 8.5), (10.5, 8.5)], "yellow")


def driver_tree_icon(s):
    s.shape([(1.5, 5.5), (18.5, 5.5), (18.5, 14.5), (1.5, 14.5)], "body2")
    s.rect(3.5, 8.5, 9, 1.6, "dark")
    s.rect(14.5, 10.5, 2.5, 2, "green")
    s.line(1.5, 12, 12, 12, "body3", 0.8)


def ram_tree_icon(s):
    s.shape([(1.5, 5), (18.5, 5), (18.5, 13), (1.5, 13)], "green")
    for x in (3, 8, 13):
        s.rect(x, 6.5, 4, 5, "ink")
    for x in range(3, 18, 2):
        s.rect(x, 13.5, 1, 2.5, "amber")


def ina_tree_icon(s):
    s.shape([(1.5, 2.5), (18.5, 2.5), (18.5, 12), (1.5, 12)], "green")
    s.rect(4, 4.5, 5, 4, "ink")
    s.shape([(6.5, 12), (13.5, 12), (13.5, 18.5), (6.5, 18.5)], "body2")
    s.rect(8, 14, 4, 3, "dark")


def ink_tree_icon(s):
    s.disc(10, 12.5, 6.3, "ink")
    s.poly([(10, 0.6), (15.7, 10.6), (4.3, 10.6)], "ink")
    s.disc(10, 12.5, 5.3, "tc")
    s.poly([(10, 2.6), (14.5, 10.9), (5.5, 10.9)], "tc")
    s.ellipse(8, 13, 1.3, 2, "white")


def lock_oppanel(s):
    glyphs.padlock(s, 10, 1.5, 14, "red", locked=True)


def unlock_oppanel(s):
    glyphs.padlock(s, 10, 5, 14, "green", locked=False)


TREE_ICONS = {
    "folder": folder, "folder_open": folder_open, "file_open": file_open, "noinfo": noinfo,
    "color_tree_icon": color_tree_icon, "duplex_tree_icon": duplex_tree_icon,
    "serial_tree_icon": serial_tree_icon, "in_tree_icon": in_tree_icon,
    "tray_tree_icon": tray_tree_icon, "manual_tree_icon": manual_tree_icon,
    "env_tree_icon": env_tree_icon, "paper_tree_icon": paper_tree_icon,
    "out_tree_icon": out_tree_icon, "bin_tree_icon": bin_tree_icon,
    "options_tree_icon": options_tree_icon, "flash_tree_icon": flash_tree_icon,
    "driver_tree_icon": driver_tree_icon, "ram_tree_icon": ram_tree_icon,
    "ina_tree_icon": ina_tree_icon, "ink_tree_icon": ink_tree_icon,
    "lock_oppanel": lock_oppanel, "unlock_oppanel": unlock_oppanel,
}


def square(draw, n):
    s = sketch(n, n, 20, 20)
    draw(s)
    return s.done()


# ---- logos ------------------------------------------------------------------------------------

def wordmark_scale(n):
    return max(1, (n - 4) // 7)


def logo_picture(n, mark, word, colour):
    """A mark n pixels square followed by a word in the pixel font."""
    scale = wordmark_scale(n)
    w = n + 3 + text_width(word, scale) + 2
    s = Sketch(n, n, 20, 20, "bg")
    mark(s)
    c = Canvas(w, n, "bg")
    c.paste(s.done(), 0, 0)
    c.text(n + 3, (n - 7 * scale + 1) // 2, word, colour, scale)
    return c


def corvane_logo(n):
    return logo_picture(n, lambda s: glyphs.corvane_mark(s, 10, 10, 9.5), "Corvane", "navy")


def vantrel_logo(n):
    return logo_picture(n, lambda s: glyphs.vantrel_mark(s, 1, 3, 18, 14), "Vantrel", "navy")


# ---- window icons, 48 x 48 ------------------------------------------------------------------------

def qv2():
    s = sketch(48, 48, fill="clear")
    glyphs.printer(s, 3, 8, 36, 34)
    glyphs.corvane_mark(s, 35, 13, 11)
    return s.done()


def vntprt_icon():
    s = sketch(48, 48, fill="clear")
    glyphs.printer(s, 2, 4, 34, 30)
    menu_card(s, 20, 20, 25, 25)
    return s.done()


def menu_card(s, x, y, w, h):
    """A small window holding a menu list, one row chosen."""
    s.box(x, y, w, h, "white", "ink", 1)
    s.rect(x + 1, y + 1, w - 2, h * 0.2, "blue")
    rows = 4
    for i in range(rows):
        yy = y + h * 0.3 + i * h * 0.17
        if i == 1:
            s.rect(x + 2, yy - h * 0.05, w - 4, h * 0.14, "blue2")
        s.line(x + w * 0.18, yy + h * 0.02, x + w * 0.8, yy + h * 0.02, "dark", max(1.0, h * 0.05))


def panel_face(s, error):
    """An operator panel: screen, three lights and four keys."""
    s.round_box(1.5, 6.5, 45, 36, 3, "body2", "ink", 1)
    s.box(5, 10, 38, 12, "lcd", "ink", 1)
    for i, colour in enumerate(("green", "amber", "red")):
        lit = (i == 2) if error else (i == 0)
        s.disc(9 + i * 8, 27.5, 2.4, "ink")
        s.disc(9 + i * 8, 27.5, 1.7, colour if lit else "led")
    for i in range(4):
        s.round_box(6 + i * 9.5, 33, 7.5, 6, 1, "key", "ink", 0.8)


def panel_icon(error):
    s = sketch(48, 48)
    panel_face(s, error)
    c = s.done()
    c.text_centred(24, 13, "ERROR" if error else "READY", "red2" if error else "green2")
    return c


# ---- port modes, 20 x 32 ------------------------------------------------------------------------

def arrow(s, x0, x1, y, colour, t=2.2):
    """A horizontal arrow from x0 pointing at x1."""
    d = 1 if x1 > x0 else -1
    s.line(x0, y, x1 - d * 4, y, colour, t)
    s.poly([(x1, y), (x1 - d * 5, y - 4), (x1 - d * 5, y + 4)], colour)


def port_picture(mode):
    s = sketch(20, 32)
    if mode == "unidi":
        arrow(s, 18, 2, 16, "dark")
    elif mode in ("bidi", "bidi_esc"):
        colour = "green" if mode == "bidi" else "blue"
        arrow(s, 18, 2, 9, colour)
        arrow(s, 2, 18, 23, colour)
        if mode == "bidi_esc":
            s.disc(10, 16, 2.4, "amber")
    return s.done()


# ---- button faces of the printer window, 44 x 44 ----------------------------------------------------

def face_settings(s):
    for i, knob in enumerate((0.3, 0.7, 0.45)):
        y = 10 + i * 11
        s.line(7, y, 37, y, "dark", 2)
        kx = 7 + 30 * knob
        s.box(kx - 3, y - 5, 6, 10, "blue", "ink", 1)


def face_resources(s):
    for i in range(3):
        y = 28 - i * 9
        s.ellipse(22, y + 6, 14, 4.5, "ink")
        s.rect(8, y, 28, 6, "ink")
        s.ellipse(22, y + 6, 13, 3.6, "blue")
        s.rect(9, y, 26, 6, "blue")
        s.ellipse(22, y, 14, 4.5, "ink")
        s.ellipse(22, y, 13, 3.6, "blue2")


def face_quick(s):
    glyphs.printer(s, 4, 12, 26, 26)
    s.shape([(30, 3), (21, 22), (28, 22), (23, 41), (39, 16), (31, 16), (37, 3)], "yellow", "ink", 1)


def face_menu_tool(s):
    menu_card(s, 6, 6, 32, 32)


def face_exit(s):
    s.box(8, 5, 20, 34, "wood", "ink", 1)
    s.shape([(10, 7), (21, 10), (21, 40), (10, 37)], "amber", "ink", 1)
    s.disc(18.5, 24, 1.3, "ink")
    s.line(24, 22, 36, 22, "green", 3)
    s.poly([(41, 22), (34, 16), (34, 28)], "green")


def face_lock(s):
    glyphs.padlock(s, 22, 5, 26, "amber", locked=True)


def face_unlock(s):
    glyphs.padlock(s, 22, 11, 26, "amber", locked=False)


def face_reset_printer(s):
    glyphs.printer(s, 3, 6, 28, 28)
    glyphs.circular_arrow(s, 31, 31, 8.5, "green", 2.6)


def print_server(s, x, y, w, h):
    """A print-server box with its network socket and a cable."""
    s.round_box(x, y, w, h, 2, "body2", "ink", 1)
    s.box(x + w * 0.12, y + h * 0.3, w * 0.22, h * 0.4, "dark", "ink", 0.8)
    s.disc(x + w * 0.8, y + h * 0.35, 1.4, "green")
    s.disc(x + w * 0.8, y + h * 0.68, 1.4, "amber")
    s.polyline([(x + w * 0.23, y + h * 0.5), (x - 3, y + h * 0.5), (x - 3, y - 6)], "blue", 1.6)


def face_reset_adapter(s):
    print_server(s, 8, 8, 26, 16)
    glyphs.circular_arrow(s, 31, 31, 8.5, "green", 2.6)


BUTTON_FACES = {
    "chvntprt_icon": face_settings, "resource_icon1": face_resources,
    "quickup1_icon": face_quick, "vntprt_icon1": face_menu_tool, "exitup_icon": face_exit,
    "lock_icon": face_lock, "unlock_icon": face_unlock,
    "reset_printer_icon": face_reset_printer, "reset_adapter_icon": face_reset_adapter,
}


def button_face(draw):
    s = sketch(44, 44)
    draw(s)
    return s.done()


# ---- Find Printer faces --------------------------------------------------------------------------

def magnifier(s, lens):
    s.line(26, 26, 36, 36, "dark", 5)
    s.disc(17, 17, 12, "ink")
    s.disc(17, 17, 9.5, lens)
    s.ellipse(13.5, 13, 3, 4, "white")


def search_face(name):
    s = sketch(40, 40)
    if name == "search_idle":
        magnifier(s, "lgrey")
    elif name == "search_start":
        s.disc(20, 20, 19.5, "pale")
        magnifier(s, "yellow")
    else:
        fill, cross = ("red", "white") if name == "search_cancel_red" else ("yellow", "ink")
        s.disc(20, 20, 17, "ink")
        s.disc(20, 20, 15.5, fill)
        s.line(13, 13, 27, 27, cross, 4)
        s.line(27, 13, 13, 27, cross, 4)
    return s.done()


def search_port(highlighted):
    s = sketch(48, 28)
    body = "yellow" if highlighted else "lgrey"
    s.shape([(3, 5), (45, 5), (39, 23), (9, 23)], body, "ink", 1.2)
    for i in range(8):
        s.disc(10 + i * 4, 11, 1.2, "ink")
    for i in range(7):
        s.disc(12 + i * 4, 17, 1.2, "ink")
    return s.done()


# ---- tabs of the printer window, 59 x 46 ----------------------------------------------------------

def tab_outline(s):
    s.poly([(1, 45.9), (1, 7), (7, 1), (52, 1), (58, 7), (58, 45.9)], "ink")
    s.poly([(2, 45.9), (2, 7.4), (7.4, 2), (51.6, 2), (57, 7.4), (57, 45.9)], "bg")


def tab_panel(s):
    s.round_box(13, 8, 33, 26, 2, "body2", "ink", 1)
    s.box(16, 11, 27, 8, "lcd", "ink", 1)
    s.rect(18, 14, 14, 2, "green2")
    for i in range(3):
        s.disc(19 + i * 6, 23, 1.8, ["green", "led", "led"][i])
    for i in range(3):
        s.round_box(16 + i * 9, 27, 7, 5, 1, "key", "ink", 0.8)


def tab_option(s):
    s.polyline([(18, 12), (18, 31), (26, 31)], "dark", 1.2)
    s.line(18, 21.5, 26, 21.5, "dark", 1.2)
    for y in (7, 17, 27):
        x = 13 if y == 7 else 26
        s.shape([(x, y + 1), (x + 4, y + 1), (x + 5, y + 2.5), (x + 12, y + 2.5), (x + 12, y + 9),
                 (x, y + 9)], "yellow", "ink", 0.9)


def tab_status(s):
    s.box(14, 7, 31, 28, "white", "ink", 1)
    for i, colour in enumerate(("red", "amber", "green", "green")):
        y = 11.5 + i * 6
        s.disc(18.5, y + 1, 1.9, colour)
        s.line(23, y + 1, 41, y + 1, "dark", 1.4)


def tab_ink(s):
    for i, colour in enumerate(("tc", "tm", "ty", "tk")):
        x = 14 + i * 8.5
        s.box(x, 8, 7, 26, "empty", "ink", 1)
        level = (0.8, 0.55, 0.35, 0.65)[i]
        s.rect(x + 1, 8 + 1 + 24 * (1 - level), 5, 24 * level, colour)


TABS = {"Taboppanel": tab_panel, "Taboption": tab_option, "Tabstatus": tab_status, "Tabink": tab_ink}


def tab_picture(draw):
    s = sketch(59, 46)
    tab_outline(s)
    draw(s)
    return s.done()


# ---- splash picture -----------------------------------------------------------------------------------

def splash_screen():
    w, h = 400, 240
    s = Sketch(w, h, w, h, "navy", f=2)
    s.rect(4, 4, w - 8, h - 8, "blue")
    s.rect(4, h - 52, w - 8, 48, "navy")
    glyphs.corvane_mark(s, 78, 92, 52)
    glyphs.printer(s, 336, 134, 52, 46)
    c = s.done()
    c.text(150, 52, "Corvane", "white", 5)
    c.text(152, 106, "Printer manager", "blue2", 2)
    c.text(152, 128, "for UNIX hosts", "blue2", 2)
    c.text_centred(w // 2, h - 34, "Connecting to the server...", "lgrey", 2)
    return c


# ---- supply levels (20-pixel folder only) --------------------------------------------------------------------

SUPPLY_COLOURS = {"b": "tk", "c": "tc", "m": "tm", "y": "ty"}


def toner_single(step):
    """One toner cartridge; step 1 full to 5 empty."""
    level = (1.0, 0.8, 0.55, 0.3, 0.0)[step - 1]
    w, h = 170, 80
    s = Sketch(w, h, w, h, "bg", f=2)
    s.round_box(2, 12, 166, 52, 8, "body3", "ink", 2)
    s.round_box(150, 20, 14, 36, 3, "dark", "ink", 1.5)
    s.box(14, 26, 128, 24, "empty", "red" if step == 5 else "ink", 2)
    s.rect(16, 28, 124 * level, 20, "tk")
    for i in range(1, 4):
        s.line(14 + 32 * i, 50, 14 + 32 * i, 55, "ink", 1.2)
    return s.done()


def toner_grid(colour, step):
    """One of four toners, at level step of 10."""
    w, h = 160, 84
    fill = SUPPLY_COLOURS[colour]
    s = Sketch(w, h, w, h, "bg", f=2)
    s.round_box(2, 10, 156, 50, 8, "body2", "ink", 2)
    s.round_box(2, 10, 26, 50, 8, fill, "ink", 2)
    s.box(36, 24, 112, 22, "empty", "ink", 2)
    s.rect(38, 26, 108 * step / 10, 18, fill)
    for i in range(1, 10):
        s.line(36 + 11.2 * i, 46, 36 + 11.2 * i, 50 if i % 5 else 54, "ink", 1)
    return s.done()


def ink_cartridge(colour, step):
    """An upright ink cartridge, at level step of 10."""
    w, h = 56, 76
    fill = SUPPLY_COLOURS[colour]
    s = Sketch(w, h, w, h, "bg", f=2)
    s.round_box(8, 3, 40, 70, 4, "body2", "ink", 2)
    s.rect(10, 5, 36, 9, fill)
    s.line(10, 14, 46, 14, "ink", 1.5)
    s.box(16, 20, 24, 46, "empty", "ink", 1.5)
    s.rect(17.5, 21.5 + 43 * (1 - step / 10), 21, 43 * step / 10, fill)
    return s.done()


# ---- the whole set --------------------------------------------------------------------------------------------

def pictures():
    """(path below the pixmap directory without ".xpm", maker) for every picture."""
    out = [("icons/splash_screen", splash_screen),
           ("icons/qv2", qv2), ("icons/vntprt_icon", vntprt_icon),
           ("icons/fpicon", lambda: panel_icon(False)), ("icons/fperror", lambda: panel_icon(True))]
    for mode in ("blank", "unidi", "bidi", "bidi_esc"):
        out.append((f"icons/{mode}", lambda m=mode: port_picture(m)))
    for name, draw in BUTTON_FACES.items():
        out.append((f"icons/{name}", lambda d=draw: button_face(d)))
    for name in ("search_idle", "search_start", "search_cancel_red", "search_cancel_yellow"):
        out.append((f"icons/{name}", lambda n=name: search_face(n)))
    out.append(("icons/search_port_gray", lambda: search_port(False)))
    out.append(("icons/search_port_yellow", lambda: search_port(True)))
    for name, draw in TABS.items():
        out.append((f"icons/{name}", lambda d=draw: tab_picture(d)))
    for n in SIZES:
        out.append((f"icons/{n}/logo", lambda n=n: vantrel_logo(n)))
        out.append((f"icons/{n}/vantrel", lambda n=n: vantrel_logo(n)))
        out.append((f"icons/{n}/qv", lambda n=n: corvane_logo(n)))
        for name, draw in TREE_ICONS.items():
            out.append((f"icons/{n}/{name}", lambda d=draw, n=n: square(d, n)))
    for step in range(1, 6):
        out.append((f"icons/20/toner_{step}", lambda k=step: toner_single(k)))
    for colour in "bcmy":
        for step in range(1, 11):
            out.append((f"icons/20/toners_{colour}_{step}", lambda c=colour, k=step: toner_grid(c, k)))
            out.append((f"icons/20/tonerc_{colour}_{step}", lambda c=colour, k=step: ink_cartridge(c, k)))
    return out
