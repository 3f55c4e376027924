"""Printer names in many scripts for the terminal tests of the full manager
(corvane -C) and of lsvntprt, under C.UTF-8 and under an ISO 8859-1 locale:
each name as the server holds it (bytes), as the terminal shows it whole,
cut to the list's 21-cell label where it is longer, and the twins that must
show apart. Written-out forms: a byte "\\xNN", a backslash of the name
"\\\\", a blank that is none, a trailing blank and a last ">"; a name cut to
its column ends in ">", and only a cut name does.

    rows = UTF8_ROWS
    fixture(rows, features, 3)   # printers 10.2.3.<i>:1 named so, for the stand-in
    name_hosts_of(rows, 3)       # /etc/hosts: the same names as host names
"""
ZH = "\u6253\u5370\u673a"  # Chinese "printer", three wide characters
THAI = "\u0e40\u0e04\u0e23\u0e37\u0e48\u0e2d\u0e07\u0e1e\u0e34\u0e21\u0e1e\u0e4c"
RLO = "\u202e"


class Row:
    def __init__(self, raw, shown, cut21=None, cut35=None, host=None):
        # raw: the name's bytes; shown: what the terminal shows of the whole
        # name; cut21, cut35: the 21- and 35-cell fields of a longer name;
        # host: what it shows of the name as a host name (host_name) where
        # that is not the shown name with its blanks as "-".
        self.raw, self.shown, self.cut21, self.cut35 = raw, shown, cut21, cut35
        self.host = host if host is not None else shown.replace(" ", "-")


def u(text):
    return text.encode()


UTF8_ROWS = [
    Row(u(ZH + ZH + ZH[0] + "A"), ZH + ZH + ZH[0] + "A"),                     # 0
    Row(u(ZH + ZH + ZH[0] + "B"), ZH + ZH + ZH[0] + "B"),                     # 1
    Row(u(ZH * 4), ZH * 4, cut21=ZH * 3 + ZH[0] + ">"),                       # 2
    Row(u("m" + ZH * 4), "m" + ZH * 4, cut21="m" + ZH * 3 + " >"),            # 3
    Row(u("\ud504\ub9b0\ud130 1\uce35"), "\ud504\ub9b0\ud130 1\uce35"),       # 4 Hangul
    Row(u("\ud504\ub9b0\ud130 2\uce35"), "\ud504\ub9b0\ud130 2\uce35"),       # 5
    Row(u(THAI), THAI),                                                       # 6 Thai
    Row(u(THAI[:-1]), THAI[:-1]),                                             # 7
    Row(u("\u092e\u0941\u0926\u094d\u0930\u0915"), "\u092e\u0941\u0926\u094d\u0930\u0915"),  # 8
    Row(u("\u092e\u0941\u0926\u094d\u0930\u0923"), "\u092e\u0941\u0926\u094d\u0930\u0923"),  # 9
    Row(u("B\u00fcro-Drucker"), "B\u00fcro-Drucker"),                         # 10
    Row(u("B\u00fcro-Dr\u00fccker"), "B\u00fcro-Dr\u00fccker"),               # 11
    Row(u("Cafe\u0301 2"), "Cafe\u0301 2"),                                   # 12 combining
    Row(u("Cafe\u0300 2"), "Cafe\u0300 2"),                                   # 13
    Row(u("Drucker \U0001f600"), "Drucker \U0001f600"),                       # 14 emoji
    Row(u("Drucker \U0001f603"), "Drucker \U0001f603"),                       # 15
    Row(b"a" * 21, "a" * 21),                                                 # 16
    Row(b"a" * 21 + b"b", "a" * 21 + "b", cut21="a" * 20 + ">"),              # 17
    Row(b"n" * 254 + b"1", "n" * 254 + "1", cut21="n" * 20 + ">", cut35="n" * 34 + ">"),
    Row(b"n" * 254 + b"2", "n" * 254 + "2", cut21="n" * 20 + ">", cut35="n" * 34 + ">"),
    Row(b"lp\x1bx", "lp\\x1bx"),                                              # 20
    Row(b"lp^[x", "lp^[x"),                                                   # 21
    Row(b"lp\\x1bx", "lp\\\\x1bx"),                                           # 22
    Row(u("lp" + RLO + "gnp.exe"), "lp\\xe2\\x80\\xaegnp.exe"),               # 23
    Row(b"lpM-bM-^@M-.gnp.exe", "lpM-bM-^@M-.gnp.exe"),                       # 24
    Row(b"lp\\xe2\\x80\\xaegnp.exe", "lp\\\\xe2\\\\x80\\\\xaegnp.exe",
        cut21="lp\\\\xe2\\\\x80\\\\xaegnp>"),                                  # 25
    Row(b"lq\xff\xfex", "lq\\xff\\xfex"),                                     # 26
    Row(b"lq\\xff\\xfex", "lq\\\\xff\\\\xfex"),                               # 27
    Row(u("lp\u200bx"), "lp\\xe2\\x80\\x8bx"),                                # 28
    Row(b"lpx", "lpx"),                                                       # 29
    # A whole name never ends in the cut mark: one of 21 cells that ends in
    # it shows cut; a trailing blank and blanks that are none written out.
    Row(b"a" * 20 + b">", "a" * 20 + "\\x3e", cut21="a" * 20 + ">"),         # 30
    Row(b"a" * 19 + b" >", "a" * 19 + " \\x3e", cut21="a" * 19 + " >",
        host="a" * 19 + "-\\x3e"),                                           # 31
    Row(b"lp1 ", "lp1\\x20", host="lp1-"),                                   # 32
    Row(b"lp1", "lp1"),                                                       # 33
    Row(u("lp\u00a0x"), "lp\\xc2\\xa0x"),                                   # 34 no-break
    Row(u("lp\u2002x"), "lp\\xe2\\x80\\x82x"),                             # 35 en space
    Row(u("lp\u2800x"), "lp\\xe2\\xa0\\x80x"),                             # 36 Braille
    Row(b"lp x", "lp x"),                                                     # 37
]
# Pairs that must show apart; the 255-byte names (18, 19) agree in every
# cell of a column and are both shown cut.
UTF8_TWINS = [(0, 1), (4, 5), (6, 7), (8, 9), (10, 11), (12, 13), (14, 15), (16, 17),
              (20, 21), (20, 22), (23, 24), (23, 25), (26, 27), (28, 29), (30, 16),
              (31, 16), (32, 33), (34, 37), (35, 37), (36, 37)]
UTF8_ALIKE = (18, 19)


def l1(text):
    return text.encode("latin-1")


LATIN1_ROWS = [
    Row(l1("B\u00fcro-Drucker"), "B\u00fcro-Drucker"),                        # 0
    Row(l1("B\u00fcro-Dr\u00fccker"), "B\u00fcro-Dr\u00fccker"),              # 1
    Row(l1("caf\u00e9"), "caf\u00e9"),                                        # 2
    Row(b"cafe", "cafe"),                                                     # 3
    Row(l1("Stra\u00dfe 1"), "Stra\u00dfe 1"),                                # 4
    Row(b"Strasse 1", "Strasse 1"),                                           # 5
    Row(b"Dru\xadcker", "Dru\\xadcker"),                                      # 6 soft hyphen
    Row(b"Drucker", "Drucker"),                                               # 7
    Row(b"a\x9bb", "a\\x9bb"),                                                # 8 C1
    Row(b"a\\x9bb", "a\\\\x9bb"),                                             # 9
    Row(b"lp\x1bx", "lp\\x1bx"),                                              # 10
    Row(b"lp\\x1bx", "lp\\\\x1bx"),                                           # 11
    Row(l1("\u00d6ffentlicher Drucker im Erdgeschoss"),
        "\u00d6ffentlicher Drucker im Erdgeschoss",
        cut21="\u00d6ffentlicher Drucker>"),                                  # 12
    Row(l1("\u00c4\u00d6\u00dc\u00e4\u00f6\u00fc\u00df" * 3),
        "\u00c4\u00d6\u00dc\u00e4\u00f6\u00fc\u00df" * 3),                    # 13
    Row(l1("\u00c4\u00d6\u00dc\u00e4\u00f6\u00fc\u00df" * 3 + "x"),
        "\u00c4\u00d6\u00dc\u00e4\u00f6\u00fc\u00df" * 3 + "x",
        cut21="\u00c4\u00d6\u00dc\u00e4\u00f6\u00fc\u00df" * 2 + "\u00c4\u00d6\u00dc\u00e4\u00f6\u00fc>"),
    Row(b"B\xc3\xbcro", "B\u00c3\u00bcro"),                                   # 15 UTF-8 bytes
    Row(b"lp\xa0x", "lp\\xa0x"),                                              # 16 no-break
    Row(b"lp x", "lp x"),                                                     # 17
    Row(b"lp1 ", "lp1\\x20", host="lp1-"),                                   # 18
    Row(b"lp1", "lp1"),                                                       # 19
]
LATIN1_TWINS = [(0, 1), (2, 3), (4, 5), (6, 7), (8, 9), (10, 11), (13, 14), (16, 17),
                (18, 19)]


def address(i, block):
    return "10.2.%d.%d" % (block, i + 1)


def fixture(rows, features, block):
    """Stand-in printers named by the rows (the stand-in sends a text's
    Latin-1 bytes: the name's bytes as such); port 1, ready."""
    from printers import printer
    out = []
    for i, row in enumerate(rows):
        name = row.raw.decode("latin-1")
        out.append(printer("1:%s:1" % address(i, block), name, 4, features=features,
                           desc="Laser " + name))
    return {"printers": out}


def host_name(row):
    """The name as a host name (no blanks in /etc/hosts)."""
    return row.raw.replace(b" ", b"-")


def name_hosts_of(rows, block):
    """The rows' names as the host names of their addresses."""
    with open("/etc/hosts", "ab") as f:
        for i, row in enumerate(rows):
            f.write(address(i, block).encode() + b" " + host_name(row) + b"\n")
