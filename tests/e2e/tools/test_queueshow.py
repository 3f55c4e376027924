#!/usr/bin/env python3
"""queueshow lists the job and banner options of a printer definition
database (-f) or of a queue's definition (-P): on the installed hlaser
definition, on a queue made with mkvntque under a real LPRng, and on a small
fixture database whose layout is checked character for character (list
wrapping by width, the long format, strings, numbers, "none", tags that name
nothing). Usage errors, missing and unsafe names end with their messages on
standard error and status 255."""
import os
import shutil
import sys

sys.path.insert(0, os.path.join(os.environ.get("CORVANE_SRC", ""), "tests/lib"))
from e2e import BIN, ETC, SRC, Checker, run  # noqa: E402

QS = f"{BIN}/queueshow"
PDD_BIN = f"{ETC}/pdd/bin"
PDD_TEXT = f"{ETC}/pdd/text"
QUEUES = "/var/spool/corvane/vir_queues"
ENV = {"LANG": "C", "LC_MESSAGES": None, "LC_ALL": None, "DISPLAY": None,
       "ASAN_OPTIONS": "detect_leaks=0"}
FIXTURE = sys.argv[1]

c = Checker()


def qs(*args):
    return run([QS] + list(args), env=ENV)


def queue_file(name, text):
    os.makedirs(f"{QUEUES}/{name}", exist_ok=True)
    with open(f"{QUEUES}/{name}/.{name}", "w") as f:
        f.write(text)


# ---- the fixture and its expected listing -----------------------------------------
shutil.copy(FIXTURE, f"{PDD_BIN}/qsfix.b")
with open(f"{PDD_TEXT}/qsfix", "w") as f:
    f.write("PRINTER: qsfix\nDESCRIPTION: Queue lister fixture\nDESCRIPTION: not this one\n")
shutil.copy(FIXTURE, f"{PDD_BIN}/notext.b")

RULE = "-" * 59 + "\n"
SECTION = "-" * 26 + "\n"
PAD = " " * 26


def header(title):
    return f"{RULE}>>>>>>>>>>          {title}          <<<<<<<<<<\n{RULE}"


def label(text):
    return f"{text:<25} "


COPIES = label("copies") + "( min = 1,  max = 99, default = 1) \n\n"
NOTAG = label("notag") + "(Default: x    max length = 8)\n\n"
NOTHING = "\n\n"  # an item of another kind, or a tag that names nothing


def listing(paper, jobs=True, banners=False):
    """The fixture's listing with the given rendering of the ps_paper list."""
    ps = header("PostScript options")
    ps_tags = paper + COPIES + NOTAG + NOTHING + NOTHING
    if jobs:
        ps += f"\n{SECTION}\tJob Options\n{SECTION}" + ps_tags
    if banners:
        ps += (f"{SECTION}\tBanner Options\n{SECTION}"
               + label("banner_page") + "no (default), yes\n\n"
               + label("banner_file") + "(Default: ps_default    max length = 64)\n\n"
               + NOTHING + ps_tags)
    ppds = header("PPDS options")
    if jobs:
        ppds += "\nNo job options are available.\n"
    if banners:
        ppds += "\nNo banner options are available.\n"
    gl = header("GL options")
    if jobs:
        gl += f"\n{SECTION}\tJob Options\n{SECTION}" + COPIES
    if banners:
        gl += f"{SECTION}\tBanner Options\n{SECTION}" + NOTHING * 3 + COPIES
    return ps + ppds + gl


DESCRIPTION = "\nDESCRIPTION: Queue lister fixture\n"
WIDE = label("paper") + "letter, a4 (default), legal, executive\n\n"
# Width 40 leaves 14 columns of room after the label column.
NARROW = (label("paper") + f"letter, \n{PAD}a4 (default), \n{PAD}legal, \n{PAD}executive\n\n")
LONG = label("paper") + "".join(f"\n{PAD}{v}" for v in
                                ["letter", "a4 (default)", "legal", "executive"]) + "\n\n"

cases = [
    ("jobs by default", ["-f", "qsfix"], DESCRIPTION + listing(WIDE)),
    ("-j", ["-j", "-f", "qsfix"], DESCRIPTION + listing(WIDE)),
    ("-b", ["-f", "qsfix", "-b"], DESCRIPTION + listing(WIDE, jobs=False, banners=True)),
    ("-j -b", ["-f", "qsfix", "-j", "-b"], DESCRIPTION + listing(WIDE, banners=True)),
    ("-w 40", ["-f", "qsfix", "-w", "40"], DESCRIPTION + listing(NARROW)),
    ("-l", ["-l", "-f", "qsfix"], DESCRIPTION + listing(LONG)),
    ("-l -w 40", ["-l", "-w40", "-f", "qsfix"], DESCRIPTION + listing(LONG)),
]
for name, args, want in cases:
    c.result(f"fixture {name}", qs(*args), rc=0, out=want, err="")

# No text file: a warning, and the listing still comes.
c.result("no text file", qs("-f", "notext"), rc=0, out=listing(WIDE),
         err=f"\nWARNING\n     Could not find : {PDD_TEXT}/notext\n\n")

# ---- queue files -------------------------------------------------------------------
queue_file("qa", "queue_name=qa\npdd=hlaser.b\npdd=qsfix.b\n")
c.result("the last pdd line counts", qs("-P", "qa"), rc=0, out=DESCRIPTION + listing(WIDE), err="")
queue_file("qb", "queue_name=qb\npdd=qsfix\n")
shutil.copy(FIXTURE, f"{PDD_BIN}/qsfix")
c.result("pdd without .b: no text file", qs("-P", "qb"), rc=0, out=listing(WIDE),
         err="\nWARNING\n     Could not find : \n\n")

# ---- the installed definition and a queue made with mkvntque -------------------------
r = qs("-f", "hlaser", "-j", "-b")
c.result("hlaser", r, rc=0, err="")
c.check("hlaser description first", r.out.startswith(
    "\nDESCRIPTION: Halvern laser printer (PostScript Level 2, PCL 5e)\n" + RULE), r.out[:200])
for line in [">>>>>>>>>>          PostScript options          <<<<<<<<<<\n",
             ">>>>>>>>>>          PCL options          <<<<<<<<<<\n",
             label("copies") + "( min = 1,  max = 999, default = 1) \n",
             label("banner_file") + "(Default: pcl_default    max length = 255)\n",
             label("lines_per_page") + "( min = 5,  max = 128, default = 60) \n"]:
    c.check(f"hlaser shows {line.strip()[:30]}", line in r.out, r.out)
hlaser = r

SPOOLER = os.path.join(SRC, "tests/lib/spooler.sh")
c.result("spooler started", run([SPOOLER, "start", "lprng"], timeout=60), rc=0)
c.result("mkvntdev", run([f"{BIN}/mkvntdev", "-NS", "-c", "-d", "lp1", "-par", "-p", "/dev/lp0"],
                         env=ENV), rc=0)
c.result("mkvntque", run([f"{BIN}/mkvntque", "-NS", "-c", "-q", "office", "-d", "lp1", "-p",
                          "hlaser.b", "-s", "pcl"], env=ENV), rc=0)
c.result("queue made by mkvntque", qs("-P", "office", "-b", "-j"), rc=0, out=hlaser.out, err="")

# ---- errors ------------------------------------------------------------------------
USAGE = ("\nUsage: %s  -P <queue_name> | -f <printer_filename> [-j] [-b] \n"
         "\t\t[-l] [-w <# of columns>]\n\n\t-P <queue_name>\t\tname of the virtual queue \n"
         "\t-f <printer_filename>\tPrinter filename in /usr/corvane/etc/pdd/text\n"
         "\t\t\t\tdirectory. The \"queue_name\" and the \n"
         "\t\t\t\t\"printer_filename\" are mutually exclusive options\n"
         "\t-w <# of columns>\tSpecify width in number of columns\n"
         "\t-l\t\t\tPrint in long format\n\t-j\t\t\tPrint job related options\n"
         "\t-b\t\t\tPrint banner related options\n\n") % QS
NEITHER = ("\nERROR\n\nYou must specify either\nthe \"printer_filename\" or the \"print_queue\" "
           "name.\n")
BOTH = ("\nERROR\n\nThe \"queue_name\" and \"printer_filename\" are mutually exclusive options.\n"
        "Please specify one only and not both at the same time.\n")
BIG = f"\n\n{QS}:  ERROR\n"


def not_loaded(path):
    """queueshow's closing lines for a database it could not load."""
    return (BIG + f"\nPossible reasons:\n\t- File not found: {path}.\n\t- The above file name is "
            "misspelled in the virtual queue file.\n\t- The above file got corrupted.\n"
            f"\nTo correct the problem:\n\t- Recompile the {path} file.\n\t- Ensure the virtual "
            "queue definition file exists and references the correct PDD file..\n\t- Refer to the "
            "README file in the /usr/corvane/docs directory.\n\nIf the problem presists, call "
            "Vantrel Technical Support.\n\n")


def bad_char(ch, text, tag):
    return f"{BIG}The character {ch} in the string {text} is not valid for the tag {tag}.\n"


queue_file("nopdd", "queue_name=nopdd\npdd=\n")
queue_file("escape", "queue_name=escape\npdd=../../../../etc/passwd\n")
queue_file("hidden", "queue_name=hidden\npdd=.qsfix.b\n")
with open(f"{PDD_BIN}/broken.b", "wb") as f:
    f.write(b"\x09\x00\x00\x00garbage")
BROKEN = f"{PDD_BIN}/broken.b"
errors = [
    ("no arguments", [], NEITHER + USAGE),
    ("both -P and -f", ["-P", "qa", "-f", "qsfix"], BOTH + USAGE),
    ("empty -f", ["-f", ""], NEITHER + USAGE),
    ("unknown option", ["-x", "-f", "qsfix"], f"{QS}: invalid option -- 'x'\n" + USAGE),
    ("-P without its value", ["-P"], f"{QS}: option requires an argument -- 'P'\n" + USAGE),
    ("queue file missing", ["-P", "nosuch"],
     f"\n{QS}: Can't Open virtual queue definition file : {QUEUES}/nosuch/.nosuch\n\n" + USAGE),
    ("no pdd value", ["-P", "nopdd"],
     BIG + f"\tMissing 'pdd' field in {QUEUES}/nopdd/.nopdd\n\n"),
    ("definition missing", ["-f", "nosuch"], f"\n{QS}: '{PDD_BIN}/nosuch.b' File not found\n\n"),
    ("queue name with /", ["-P", "../qa/"], bad_char("/", "../qa/", "queue_name")),
    ("queue name with leading dot", ["-P", ".qa"], bad_char(".", ".qa", "queue_name")),
    ("definition with /", ["-f", "../../../etc/x"],
     bad_char("/", "../../../etc/x", "printer_filename")),
    ("definition with leading dot", ["-f", ".qsfix"], bad_char(".", ".qsfix", "printer_filename")),
    ("pdd value with /", ["-P", "escape"], bad_char("/", "../../../../etc/passwd", "pdd")),
    ("pdd value with leading dot", ["-P", "hidden"], bad_char(".", ".qsfix.b", "pdd")),
    ("unreadable database", ["-f", "broken"],
     not_loaded(BROKEN)),
]
for name, args, want in errors:
    c.result(name, qs(*args), rc=255, out="", err=want)

# Names from the command line and from a queue file reach the messages in
# their shown form: an escape sequence or a line feed of a name is written
# out, so that it neither acts on the terminal nor begins a line of its own;
# a letter stands where the locale has it.
queue_file("esc", "queue_name=esc\npdd=p\x1b[5m.b\n")
CAFE = "caf\u00e9".encode("utf-8")
hostile = [
    ("queue name with an escape sequence", ["-P", "q\x1b[2J"],
     f"\n{QS}: Can't Open virtual queue definition file : {QUEUES}/q\\x1b[2J/.q\\x1b[2J\n\n"
     + USAGE),
    ("queue name with a line feed", ["-P", "q\nqueueshow: forged"],
     f"\n{QS}: Can't Open virtual queue definition file : {QUEUES}/q\\x0aqueueshow: forged/"
     ".q\\x0aqueueshow: forged\n\n" + USAGE),
    ("definition name with an escape sequence", ["-f", "d\x1b]0;t\x07"],
     f"\n{QS}: '{PDD_BIN}/d\\x1b]0;t\\x07.b' File not found\n\n"),
    ("pdd value with an escape sequence", ["-P", "esc"],
     f"\n{QS}: '{PDD_BIN}/p\\x1b[5m.b' File not found\n\n"),
]
for locale in ("C", "C.UTF-8"):
    env = dict(ENV, LC_ALL=locale)
    for name, args, want in hostile:
        c.result(f"{locale}: {name}", run([QS] + args, env=env), rc=255, out="", err=want)
    letter = "caf\u00e9" if locale == "C.UTF-8" else "caf\\xc3\\xa9"
    r = run([QS, "-f", CAFE + b"\x1b"], env=env)
    c.result(f"{locale}: definition name with a letter", r, rc=255, out="",
             err=f"\n{QS}: '{PDD_BIN}/{letter}\\x1b.b' File not found\n\n"
             .encode("utf-8").decode("latin-1"))

# A definition whose name holds an escape sequence and has no text file:
# the warning names the text file in its shown form.
shutil.copy(FIXTURE, f"{PDD_BIN}/t\x1b[7m.b")
c.result("text file name with an escape sequence", qs("-f", "t\x1b[7m"), rc=0, out=listing(WIDE),
         err=f"\nWARNING\n     Could not find : {PDD_TEXT}/t\\x1b[7m\n\n")

# A database that exists but cannot be read (a folder): the reader's lines
# name it in their shown form too.
UNREAD = "u\x1b[1m\nqueueshow: forged"
os.makedirs(f"{PDD_BIN}/{UNREAD}.b", exist_ok=True)
SHOWN = f"{PDD_BIN}/u\\x1b[1m\\x0aqueueshow: forged.b"
c.result("unreadable database named with an escape sequence and a line feed", qs("-f", UNREAD),
         rc=255, out="",
         err=f"ERROR !! \nAn error has occurred while trying to read : {SHOWN}\n"
         f"ERROR: {SHOWN} was refused: {SHOWN}, of root, is not a regular file (it is a FIFO, "
         "device, socket or folder). Nothing was read or changed.\n"
         f"Can't open [ {SHOWN} ] for reading.\n" + not_loaded(SHOWN))

c.report()
