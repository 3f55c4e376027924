"""Shared pieces of the main program's end-to-end tests: a small main menu
database written byte by byte, the command names, and runners."""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.environ.get("CORVANE_SRC", ""), "tests/lib"))
from e2e import BIN, ETC, Checker, run  # noqa: E402,F401

NAMES = ["corvane", "lsvntprt", "chvntprt", "vntprt", "mkvntdev", "chvntdev", "lsvntdev",
         "rmvntdev", "mkvntque", "chvntque", "lsvntque", "rmvntque", "mkbootp"]

# Plain environment: C messages, no display, no sanitizer leak check: the
# programs end through exit() from wherever they are, and a set-uid program
# run by another user cannot be traced by the leak checker at all.
ENV = {"LANG": "C", "LC_MESSAGES": None, "LC_ALL": None, "DISPLAY": None,
       "ASAN_OPTIONS": "detect_leaks=0"}


def _strings(*texts):
    area = b"".join(t.encode() + b"$$$" for t in texts)
    return struct.pack("<ii", len(area), len(texts)) + area


def string_block(tag, title="T", next_name=""):
    return (struct.pack("<i", 1) +
            _strings(title, tag, "D", "h", next_name, "", "", "", "", "") +
            struct.pack("<ii", 3, 32))


def list_block(tag, items, label="L", help_tag="top_help"):
    data = struct.pack("<i", 2) + _strings(label, tag, "D", help_tag)
    data += struct.pack("<ii", 0, len(items))
    for label_text, code, next_name in items:
        data += struct.pack("<i", 5) + _strings(label_text, "d", label_text, code, next_name)
    return data


def main_menu_database():
    """vntprtTopNode (a list of eight entries), the first pages of the
    commands that start from the main tree."""
    top = [("devices", "", "mkvirdev()"), ("queues", "", "mkvntprt()"),
           ("bootp", "", "mkbootp()"), ("list", "S", "lsvntprt()"),
           ("change", "S", "chvntprt()"), ("v1", "", ""), ("v2", "", ""), ("v3", "", "")]
    return (string_block("device_name") + string_block("adpt_or_pri_tag") +
            string_block("mkvntprtTopNode") + string_block("mkbootp()") +
            list_block("vntprtTopNode", top))


def install_description_files():
    """A printers.def of one type and an empty status.def where the
    installation has none, so that start-up reads its tables quietly."""
    pixmap = os.path.join(ETC, "pixmap")
    os.makedirs(pixmap, exist_ok=True)
    files = (("printers.def", '{ "1" "1 generic ok warn err" }\n'), ("status.def", "{ }\n"))
    for name, text in files:
        path = os.path.join(pixmap, name)
        if not os.path.exists(path):
            with open(path, "w") as f:
                f.write(text)


def install_main_menu(data=None):
    install_description_files()
    path = os.path.join(ETC, "ldd.b")
    with open(path, "wb") as f:
        f.write(main_menu_database() if data is None else data)
    return path


def env(**extra):
    e = dict(ENV)
    e.update(extra)
    return e
