"""Terminal cells for end-to-end tests: the locales of other character sets
the sandbox lacks (ISO 8859-1, KOI8-R, EUC-JP, compiled with localedef into
the sandbox's /usr overlay), the cells a text takes as the C library's
wcwidth counts them under C.UTF-8 (as tmux does), and the text of a screen
line between two cell positions.

    LATIN1 = make_latin1_locale()          # "de_DE.ISO-8859-1"
    make_locale("ru_RU", "KOI8-R")         # "ru_RU.KOI8-R"
    cells("打印机")                        # 6
    cell_slice(line, 6, 27)                # what cells 6..26 of a line hold
"""
import ctypes
import locale
import subprocess

LATIN1 = "de_DE.ISO-8859-1"

_libc = ctypes.CDLL(None)
_libc.wcwidth.argtypes = [ctypes.c_int]
_libc.wcwidth.restype = ctypes.c_int
_libc.setlocale.argtypes = [ctypes.c_int, ctypes.c_char_p]
_libc.setlocale.restype = ctypes.c_char_p
_libc.setlocale(locale.LC_CTYPE, b"C.UTF-8")


def make_locale(source, charmap):
    """Compiles the locale of the source ("ru_RU") in the character map
    ("KOI8-R") from the system's locale sources (only in the sandbox: it
    writes the /usr overlay); its name ("ru_RU.KOI8-R")."""
    name = f"{source}.{charmap}"
    subprocess.run(["localedef", "-i", source, "-f", charmap, name], capture_output=True)
    check = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.split()
    listed = source + "." + "".join(ch for ch in charmap.lower() if ch.isalnum())
    assert listed in check or name in check, check
    return name


def make_latin1_locale():
    """de_DE.ISO-8859-1 (make_locale); its name."""
    return make_locale("de_DE", "ISO-8859-1")


def width(ch):
    """The cells of one character: 0 for a mark drawn on the one before."""
    return max(_libc.wcwidth(ord(ch)), 0)


def cells(text):
    return sum(width(ch) for ch in text)


def cell_slice(line, start, end):
    """The characters of the line whose cells begin in [start, end), the
    marks drawn on them included."""
    out, at, base = "", 0, 0
    for ch in line:
        w = width(ch)
        where = base if w == 0 else at
        if start <= where < end:
            out += ch
        if w > 0:
            base = at
            at += w
    return out
