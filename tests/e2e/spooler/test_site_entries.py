#!/usr/bin/env python3
"""An administrator's printcap entries and comments beside the queues'
blocks, against a real spooler (argument: lprng or bsd), read as the
spoolers read them:

- a site entry that carries a queue's name as an alias (above its block,
  below it, on a continued name line): rmvntque and chvntque refuse with
  message 536 before anything changes, mkvntque of the name says it
  exists; the site queue's status and the queue's files stay as they were.
  mkvntque of a name that only a site entry carries says it exists;
- an entry commented out, or a commented field line, naming a queue's
  spool directory is no entry: chvntque and rmvntque of the queue go
  through and leave the comment byte for byte, and mkvntque of a new queue
  whose directory a comment names makes it;
- a site entry that includes a queue with tc=: rmvntque refuses, naming
  the entry, before anything changes, and the spooler still reads the site
  entry whole; chvntque of the queue's device goes through;
- a queue's block at the end of a printcap without its final newline:
  chvntque and rmvntque take the block whole, dashed lines and all, and the
  printcap stays well-formed."""
import os
import re
import shutil

from spooler_common import (DASH, ENV, KIND, PRINTCAP, SPOOL, block_of, change_queue, cmd, known,
                            lpc, make_queue, prints, raw, start_spooler, switches)
from e2e import Checker, read_text, run, wait_until  # noqa: E402 (on the path now)

OWNER = "lp" if KIND == "bsd" else "daemon"
EDITED = "Error during modification of: /etc/printcap\n"
INCLUDED = ("ERROR: The printcap entry {0} in /etc/printcap includes queue {1} (tc={2}); "
            "change or remove that entry first.\n")
c = Checker()


def make(queue, device="lp1", aliases=None):
    return run(make_queue(queue, device, aliases), env=ENV)


def change(queue, device):
    return run(change_queue(queue, device), env=ENV)


def site_entry(name, aliases="", tail=""):
    """A site queue of the spooler's own, with its spool directory."""
    d = f"/var/spool/lpd/{name}"
    os.makedirs(d, exist_ok=True)
    shutil.chown(d, OWNER, OWNER)
    os.chmod(d, 0o700)
    names = name + ("|" + aliases if aliases else "")
    return f"{names}:\\\n\t:lp=/dev/null:\\\n\t:sd={d}:{tail}\n"


def write(text, *site_queues):
    """Writes the printcap; the spooler reads it and knows the site queues."""
    with open(PRINTCAP, "w", newline="") as f:
        f.write(text)
    if KIND == "lprng":
        lpc("reread", "all")
    for q in site_queues:
        c.check(f"the spooler reads {q}", wait_until(lambda: known(q), 60), lpc("status", q))


def statuses(*names):
    return {n: lpc("status", n) for n in names}


def refused(what, r, summary, reason=EDITED):
    c.result(what, r, rc=255)
    c.check(f"{what}: the reason, then the summary",
            re.search(re.escape(reason) + r"(.|\n)*" + re.escape(summary), r.out + r.err)
            is not None, r)
    c.check(f"{what}: no success", "successfully" not in (r.out + r.err).replace(summary, ""), r)


# ---- 1. a site entry carrying a queue's name --------------------------------------

def site_aliases(head):
    c.result("mkvntque office", make("office"), rc=0)
    base = read_text(PRINTCAP)
    block = block_of(base, "office")
    kept = read_text(f"{SPOOL}/vir_queues/office/.office")
    continued = site_entry("newlp").replace("newlp:\\\n", "newlp|\\\noffice:\\\n")
    rows = [
        # (what, printcap text)
        ("alias above the block", head + site_entry("newlp", "office") + block),
        ("alias below the block", head + block + site_entry("newlp", "old|office")),
        ("alias on a continued name line", head + continued + block),
    ]
    for what, text in rows:
        write(text, "newlp")
        before = statuses("newlp", "office")
        refused(f"{what}: rmvntque office", cmd("rmvntque", "-c", "-q", "office"),
                "Queue office was not removed successfully.\n")
        refused(f"{what}: chvntque office", change("office", "lp2"),
                "Changing queue office was unsuccessful.")
        c.result(f"{what}: mkvntque office", make("office"), rc=255,
                 err="ERROR: Queue office already exists.\n")
        c.equal(f"{what}: printcap byte for byte", raw(PRINTCAP), text)
        c.equal(f"{what}: office's file", read_text(f"{SPOOL}/vir_queues/office/.office"), kept)
        c.equal(f"{what}: the spooler's state", statuses("newlp", "office"), before)
        c.equal(f"{what}: newlp enabled", switches("newlp"), (True, True))

    # A name that only a site entry carries is taken.
    text = base + site_entry("newlp", "office2")
    write(text, "newlp")
    before = statuses("newlp")
    c.result("alias without a block: mkvntque office2", make("office2"), rc=255,
             err="ERROR: Queue office2 already exists.\n")
    c.equal("alias without a block: printcap byte for byte", raw(PRINTCAP), text)
    c.check("alias without a block: no queue directory",
            not os.path.lexists(f"{SPOOL}/vir_queues/office2"))
    c.equal("alias without a block: newlp's state", statuses("newlp"), before)

    write(base)
    c.check("office prints", prints("office", "job through office\n"), lpc("status", "office"))
    c.result("rmvntque office", cmd("rmvntque", "-c", "-q", "office"), rc=0)


# ---- 2. comments naming a queue's spool directory -------------------------------------

def comments(head):
    rows = [
        # (what, comment lines naming the queue's spool directory)
        ("entry commented out", "# {0} before it moved\n#{0}:\\\n#\t:lp=/dev/.lp1:\\\n"
                                "#\t:sd=/var/spool/corvane/vir_queues/{0}:\n"),
        ("commented field line", "# an old field\n#\t:sd=/var/spool/corvane/vir_queues/{0}:\\\n"),
    ]
    for n, (what, lines) in enumerate(rows):
        q = f"cq{n}"
        comment = lines.format(q)
        c.result(f"{what}: mkvntque {q}", make(q), rc=0)
        block = block_of(read_text(PRINTCAP), q)
        write(head + comment + block)
        r = change(q, "lp2")
        c.result(f"{what}: chvntque {q}", r, rc=0)
        c.check(f"{what}: chvntque says so", f"Queue {q} was changed successfully." in r.err, r)
        text = raw(PRINTCAP)
        c.check(f"{what}: the comment stays", text.startswith(head + comment), text)
        c.check(f"{what}: the block names lp2", "\t:lp=/dev/.lp2:" in block_of(text, q), text)
        c.check(f"{what}: {q} prints", prints(q, f"job through {q}\n"), lpc("status", q))
        r = cmd("rmvntque", "-c", "-q", q)
        c.result(f"{what}: rmvntque {q}", r, rc=0)
        c.check(f"{what}: rmvntque says so", f"Queue {q} was removed successfully." in r.err, r)
        c.equal(f"{what}: printcap after rmvntque", raw(PRINTCAP), head + comment)
        c.check(f"{what}: the spooler has no {q}", wait_until(lambda: not known(q), 60),
                lpc("status", q))

        # A new queue whose directory a comment names.
        q = f"nq{n}"
        comment = lines.format(q)
        write(head + comment)
        r = make(q)
        c.result(f"{what}: mkvntque {q}", r, rc=0)
        c.check(f"{what}: mkvntque says so", f"Queue {q} was installed successfully." in r.err, r)
        c.check(f"{what}: {q} prints", prints(q, f"job through {q}\n"), lpc("status", q))
        c.result(f"{what}: rmvntque {q}", cmd("rmvntque", "-c", "-q", q), rc=0)
        c.equal(f"{what}: printcap at the end", raw(PRINTCAP), head + comment)
    write(head)


# ---- 3. a site entry that includes a queue ---------------------------------------------

def inclusions(head):
    c.result("mkvntque tq", make("tq", aliases="tqa"), rc=0)
    block = block_of(read_text(PRINTCAP), "tq")
    kept = read_text(f"{SPOOL}/vir_queues/tq/.tq")
    for name in ("tq", "tqa"):
        what = f"tc={name}"
        text = head + site_entry("site", tail=f"\\\n\t:tc={name}:") + block
        write(text, "site")
        before = statuses("site", "tq")
        refused(f"{what}: rmvntque tq", cmd("rmvntque", "-c", "-q", "tq"),
                "Queue tq was not removed successfully.\n", INCLUDED.format("site", "tq", name))
        c.equal(f"{what}: printcap byte for byte", raw(PRINTCAP), text)
        c.equal(f"{what}: tq's file", read_text(f"{SPOOL}/vir_queues/tq/.tq"), kept)
        c.equal(f"{what}: the spooler's state", statuses("site", "tq"), before)
        c.check(f"{what}: the spooler reads site whole", known("site"), lpc("status", "site"))
        c.check(f"{what}: tq prints", prints("tq", f"job through tq, {what}\n"),
                lpc("status", "tq"))
    # A change keeps every name the site entry includes.
    r = change("tq", "lp2")
    c.result("tc=tqa: chvntque tq", r, rc=0)
    text = raw(PRINTCAP)
    c.check("tc=tqa: the site entry stays", text.startswith(head + site_entry(
        "site", tail="\\\n\t:tc=tqa:")), text)
    c.check("tc=tqa: the block names lp2", "\t:lp=/dev/.lp2:" in block_of(text, "tq"), text)
    c.check("tc=tqa: the spooler reads site whole", known("site"), lpc("status", "site"))
    write(head + block_of(text, "tq"))
    c.result("rmvntque tq without the site entry", cmd("rmvntque", "-c", "-q", "tq"), rc=0)
    c.equal("printcap after tq", raw(PRINTCAP), head)


# ---- 4. a block at the end of a printcap without its final newline -----------------------

def without_final_newline(head):
    c.result("mkvntque nl", make("nl"), rc=0)
    text = raw(PRINTCAP)
    c.check("nl's block ends the printcap", text.endswith(DASH), text)
    write(text[:-1])
    r = change("nl", "lp2")
    c.result("no final newline: chvntque nl", r, rc=0)
    text = raw(PRINTCAP)
    block = block_of(text, "nl")
    c.equal("no final newline: chvntque leaves the rest and one whole block", text,
            head + block)
    c.check("no final newline: the new block", block.startswith(DASH) and block.endswith(DASH)
            and block.count(DASH) == 3 and "\t:lp=/dev/.lp2:" in block, block)
    c.check("no final newline: nl prints", prints("nl", "job through nl\n"), lpc("status", "nl"))
    write(text[:-1])
    r = cmd("rmvntque", "-c", "-q", "nl")
    c.result("no final newline: rmvntque nl", r, rc=0)
    c.equal("no final newline: rmvntque leaves the rest whole", raw(PRINTCAP), head)
    c.check("no final newline: the spooler has no nl", wait_until(lambda: not known("nl"), 60),
            lpc("status", "nl"))


def main():
    start_spooler(c)
    head = raw(PRINTCAP)
    for d in ("lp1", "lp2"):
        c.result(f"mkvntdev {d}", cmd("mkvntdev", "-c", "-d", d, "-par", "-p", "/dev/lp0"), rc=0)
    site_aliases(head)
    comments(head)
    inclusions(head)
    without_final_newline(head)
    c.equal("printcap at the end", raw(PRINTCAP), head)
    c.report()


main()
c.report()
