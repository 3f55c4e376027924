"""Printer names that try to write message lines of their own or to pass for
other names, for the tests of the messages that carry them (lsvntprt's
standard error, the corvane -C message area, the X message window): each
name as the server holds it (bytes) and, per locale, as every message shows
it (bytes of the locale's character set). A line feed, a carriage return or
a tab is written out ("\\x0a"), a backslash of the name doubled, a blank
that is none and a trailing blank written out, and so is a last ">" (the
lists' cut mark).

    rows = rows_of("C.UTF-8")            # the names the locale's run holds
    fixture(rows, 5)                     # printers 10.2.5.<i>:1 that need firmware
    warning_line(row.shown["C.UTF-8"])   # b"ERROR: Adapter ... firmware needs updating."
"""
import subprocess

from printers import REG_STATUS, printer

UTF8 = "C.UTF-8"
LATIN1 = "de_DE.ISO-8859-1"
KOI8 = "ru_RU.KOI8-R"
CHARSETS = {UTF8: "utf-8", "C": "ascii", LATIN1: "latin-1", KOI8: "koi8-r"}
ADAPTER_NEEDS_FLASHING = 0x400
# A line a name could otherwise write into a message.
FAKE = b"WARNING: Corvane server restarted; printer list not current."


class Row:
    def __init__(self, what, raw, shown):
        # shown: {locale: bytes}; a locale the row does not name is not run
        # with it.
        self.what, self.raw, self.shown = what, raw, shown


def everywhere(text):
    """An ASCII form, the same in every locale."""
    return {locale: text for locale in CHARSETS}


ROWS = [
    Row("line feed", b"x1\n" + FAKE, everywhere(b"x1\\x0a" + FAKE)),
    Row("line feed typed", b"x1\\x0a" + FAKE, everywhere(b"x1\\\\x0a" + FAKE)),
    Row("carriage return", b"x2\r" + FAKE, everywhere(b"x2\\x0d" + FAKE)),
    Row("tab", b"lp\tx", everywhere(b"lp\\x09x")),
    Row("trailing blank", b"lp1 ", everywhere(b"lp1\\x20")),
    Row("no trailing blank", b"lp1", everywhere(b"lp1")),
    Row("a last cut mark", b"a" * 20 + b">", everywhere(b"a" * 20 + b"\\x3e")),
    Row("UTF-8 no-break space", "B\u00fcro\u00a0Drucker".encode(),
        {UTF8: "B\u00fcro".encode() + b"\\xc2\\xa0Drucker",
         "C": b"B\\xc3\\xbcro\\xc2\\xa0Drucker",
         LATIN1: b"B\xc3\xbcro\xc2\\xa0Drucker"}),
    Row("en space", "lp\u2002x".encode(),
        {UTF8: b"lp\\xe2\\x80\\x82x", "C": b"lp\\xe2\\x80\\x82x"}),
    Row("Braille blank", "lp\u2800x".encode(),
        {UTF8: b"lp\\xe2\\xa0\\x80x", "C": b"lp\\xe2\\xa0\\x80x"}),
    Row("Latin-1 no-break space", b"B\xfcro\xa0Drucker",
        {LATIN1: b"B\xfcro\\xa0Drucker", "C": b"B\\xfcro\\xa0Drucker"}),
    Row("KOI8-R no-break space", b"\xf0\xd2\xc9\xce\xd4\xc5\xd2\x9a1",
        {KOI8: b"\xf0\xd2\xc9\xce\xd4\xc5\xd2\\x9a1",
         LATIN1: b"\xf0\xd2\xc9\xce\xd4\xc5\xd2\\x9a1",
         "C": b"\\xf0\\xd2\\xc9\\xce\\xd4\\xc5\\xd2\\x9a1"}),
]


def rows_of(locale):
    return [row for row in ROWS if locale in row.shown]


def make_locale(name):
    """Compiles a locale the sandbox lacks ("ru_RU.KOI8-R": source ru_RU,
    character set KOI8-R) into the sandbox's /usr overlay; its name."""
    source, charmap = name.split(".")
    subprocess.run(["localedef", "-i", source, "-f", charmap, name], capture_output=True)
    listed = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.split()
    folded = name.split(".")[0] + "." + charmap.lower().replace("-", "")
    assert name in listed or folded in listed, listed
    return name


def address(i, block):
    return "10.2.%d.%d" % (block, i + 1)


def fixture(rows, block, features=REG_STATUS):
    """Stand-in printers named by the rows (the stand-in sends a text's
    Latin-1 bytes: the name's bytes as such), each on a print server that
    needs new firmware."""
    return {"printers": [printer("1:%s:1" % address(i, block), row.raw.decode("latin-1"), 4,
                                 features=features | ADAPTER_NEEDS_FLASHING)
                         for i, row in enumerate(rows)]}


def warning_line(shown):
    """The firmware warning of a printer whose name shows so, without its
    line end."""
    return b"ERROR: Adapter " + shown + b" firmware needs updating."
