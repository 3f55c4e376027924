#!/usr/bin/env python3
"""Printer records (lsvntprt -L) read back by root through "-F", in C,
C.UTF-8, ISO 8859-1, KOI8-R, EUC-JP, Big5, GBK and Shift_JIS (made with
localedef), against a server that lacks the printers, so that root adds
each with the record's fields: every name and community of a shared list
(separators, backslashes, typed escapes, controls, invalid and overlong
UTF-8, letters whose second byte is "\\", long values) comes back as it was,
cut to 80 bytes between whole characters; a line is read whole however long
(one past the bound is refused with a message and adds nothing); a printer
on a raw port, one without a port and empty communities come back as
themselves; an ordinary user's record (communities masked) adds nothing.
The full manager's view files keep raw and absent ports as well."""
import os

from printers import WORK, Checker, Standin, after_connect, command, driver, printer
from cells import make_locale

c = Checker()

# Locale, Python codec of its character set (None: bytes are characters).
LOCALES = [("C", None), ("C.UTF-8", "utf-8"), (make_locale("de_DE", "ISO-8859-1"), "latin-1"),
           (make_locale("ru_RU", "KOI8-R"), "koi8_r"), (make_locale("ja_JP", "EUC-JP"), "euc_jp"),
           (make_locale("zh_TW", "BIG5"), "big5"), (make_locale("zh_CN", "GBK"), "gbk"),
           (make_locale("ja_JP", "SHIFT_JIS"), "shift_jis")]

BIG5_LETTER, GBK_LETTER, SJIS_LETTER = b"\xb3\x5c", b"\x81\x5c", b"\x95\x5c"
COMMON = [b"pub:lic", b"::", b"a\\b", b"x\\", b"\\\\:\\", b"\\x3a", b"\\x1b", b"\\x00",
          b"p\x1b[2Jx", b"a\nb:c", b"\t", b"\x7f", b"caf\xe9", b"\xc3", b"caf\xc3\xa9",
          b"\xc0\xaf", b"\xe0\x80\xaf", b"tail ", b"a b", b"end>", b"********", b"*",
          BIG5_LETTER + b"x1b", BIG5_LETTER + b"\\", GBK_LETTER + b"x3a",
          SJIS_LETTER + b"x1b", SJIS_LETTER + SJIS_LETTER + b"\\\\",
          b"a" * 300, b"b" * 300 + b"\n10.2.0.9"]


def values(codec):
    """The shared list, with long runs of the locale's own letters."""
    out = list(COMMON)
    for letter in "\u00e9\u042f\u8868\u8a31":
        try:
            one = letter.encode(codec) if codec else None
        except UnicodeEncodeError:
            continue
        if one:
            out += [one * (300 // len(one) + 1), b"x" + one * (300 // len(one) + 1)]
    return out


def char_length(data, i, codec):
    """The bytes of the character at i, as the C library reads the set (a
    byte of no character counts as one)."""
    if codec is None or data[i] < 0x80:
        return 1
    for n in range(2, 5) if codec != "latin-1" else (1,):
        try:
            if len(data[i:i + n].decode(codec)) == 1 and i + n <= len(data):
                return n
        except UnicodeDecodeError:
            pass
    return 1


def cut(data, codec, room=80):
    end = 0
    while end < len(data):
        n = char_length(data, end, codec)
        if end + n > room:
            break
        end += n
    return data[:end]


def text(data):
    """Bytes as the stand-in's fixture carries them."""
    return data.decode("latin-1")


def wire(*fields):
    return b"".join(bytes([len(f)]) + f + b"\0" for f in fields)


def adds(standin):
    """The address and fields of every add request the stand-in took."""
    return [d for cmd, sub, d in standin.requests() if (cmd, sub) == (1, 3)]


HOSTS = os.path.join(WORK, "records.txt")
with open("/etc/hosts", "a") as f:
    f.write("10.2.6.1 raw.lab\n10.2.6.2 bare.lab\n10.2.6.3 empty.lab\n10.2.6.9 long.lab\n")
    for i in range(1, 80):
        f.write("10.2.5.%d rb%d.lab\n" % (i, i))

for locale, codec in LOCALES:
    env = {"LC_ALL": locale}
    listed = values(codec)
    fixture = {"printers": [
        printer("1:10.2.5.%d:1" % (i + 1), text(v), 4, community=text(v),
                community_write=text(b"w" + v)) for i, v in enumerate(listed)] + [
        printer("2:10.2.6.1:9100", "raw", 4, features=0),
        printer("3:10.2.6.2", "bare", 4, features=0),
        printer("1:10.2.6.3:2", "empty", 4, community="", community_write="")],
        "tag_definitions": []}
    with Standin(fixture, name="records") as s:
        written = command("lsvntprt", "-a", "-L", env=env)
        masked = command("lsvntprt", "-a", "-L", env=env, user="65534")
    c.result(f"{locale}: records written", written, rc=0)
    c.check(f"{locale}: one record a printer", written.out.count("\n") == len(listed) + 3,
            written.out)
    # Root reads the records back: every printer is added with its fields.
    with open(HOSTS, "w", encoding="latin-1") as f:
        f.write(written.out)
    with Standin({"printers": [], "tag_definitions": []}, name="lacking") as s:
        r = command("lsvntprt", "-a", "-q", "-d", "-F", HOSTS, env=env)
        got = {bytes(d[:6]) if d[0] == 1 else bytes(d[:7] if d[0] == 2 else d[:5]): d
               for d in adds(s)}
    c.equal(f"{locale}: every record added once", len(adds(s)), len(listed) + 3)
    for i, v in enumerate(listed):
        key = bytes([1, 10, 2, 5, i + 1]) + b"1"
        want = key + wire(cut(v, codec), cut(v, codec), cut(b"w" + v, codec))
        c.equal(f"{locale}: {v[:24]!r} read back", got.get(key), want)
    c.equal(f"{locale}: raw port", got.get(bytes([2, 10, 2, 6, 1, 0x23, 0x8c])),
            bytes([2, 10, 2, 6, 1, 0x23, 0x8c]) + wire(b"raw", b"pub-raw", b"wr-raw"))
    c.equal(f"{locale}: no port", got.get(bytes([3, 10, 2, 6, 2])),
            bytes([3, 10, 2, 6, 2]) + wire(b"bare", b"pub-bare", b"wr-bare"))
    c.equal(f"{locale}: empty communities", got.get(bytes([1, 10, 2, 6, 3]) + b"2"),
            bytes([1, 10, 2, 6, 3]) + b"2" + wire(b"empty", b"", b""))
    c.check(f"{locale}: no printer of a name's tail", bytes([1, 10, 2, 0, 9]) + b"1" not in got,
            got.keys())

    # An ordinary user's records: the communities masked; root adds none of
    # them, and says why.
    c.result(f"{locale}: masked records written", masked, rc=0)
    with open(HOSTS, "w", encoding="latin-1") as f:
        f.write(masked.out)
    with Standin({"printers": [], "tag_definitions": []}, name="masked") as s:
        r = command("lsvntprt", "-a", "-q", "-d", "-F", HOSTS, env=env)
        c.equal(f"{locale}: no masked record added", adds(s), [])
    c.equal(f"{locale}: masked records refused", r.err.count("communities are masked"),
            len(listed) + 3)

# A masked record given to "-h" or "-G" adds nothing either; "-G" has then
# no printer to manage.
MASKED = "10.2.6.9:1:********:********:lp"
for flag, rc in (("-h", 255), ("-G", 255)):
    with Standin({"printers": [], "tag_definitions": []}, name="masked" + flag) as s:
        r = command("lsvntprt", "-a", "-q", "-d", flag, MASKED)
        c.equal(f"{flag} masked: nothing added", adds(s), [])
    c.equal(f"{flag} masked: status", r.rc, rc)
    c.check(f"{flag} masked: refused", "communities are masked" in r.err, r)

# A line past the bound is no host specification: refused by its number,
# the rest of it never a host of its own, the next line read.
with open(HOSTS, "w") as f:
    f.write("10.2.6.9:1:" + "a" * 9000 + ":10.2.0.9\n10.2.6.3:2:r:w:next\n")
with Standin({"printers": [], "tag_definitions": []}, name="long") as s:
    r = command("lsvntprt", "-a", "-q", "-d", "-F", HOSTS)
    c.equal("long line: only the next line added",
            [bytes(d[:6]) for d in adds(s)], [bytes([1, 10, 2, 6, 3]) + b"2"])
c.check("long line: refused with its number",
        "Line 1 of %s is longer than 8192 bytes" % HOSTS in after_connect(r, "lsvntprt"), r)

# The full manager's view file keeps a raw port and none.
ports = {"printers": [printer("2:10.2.6.1:9100", "raw", 4, features=0),
                      printer("3:10.2.6.2", "bare", 4, features=0),
                      printer("1:10.2.6.3:2", "empty", 4)], "tag_definitions": []}
view = os.path.join(WORK, "ports.view")
with Standin(ports, name="ports"):
    r = driver("save", view, "10.2.6.1:#9100", "10.2.6.2:#none", "10.2.6.3:2")
    c.equal("view file of raw and absent ports", open(view).read(),
            "QVprtView\nVER 1.00\nSERVER=localhost\nNICKNAME=\n"
            "10.2.6.1:#9100\n10.2.6.2:#none\n10.2.6.3:2\n")
    r = driver("select", "corvane", "-v", view)
    c.equal("view file read back", sorted(x for x in r.out.splitlines() if x.startswith("shown")),
            ["shown bare.lab:#none", "shown empty.lab:2", "shown raw.lab:#9100"])

c.report()
