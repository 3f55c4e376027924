#!/usr/bin/env python3
"""The X front end's offered calls that no command makes, through the test
driver: a file-selection box filled by the suite's search procedures (the
files of a folder, its folders with "." and ".."), the page geometry as
measured, the registry's readers, the shell above the work area, an
IconLabel's info pointer, the arrows made insensitive one by one, and
widgets destroyed directly and through the menu registry."""
import os
import shutil

from xshell import MAIN, PROBE, Checker, XServer, spine

c = Checker()
spine.install_main_menu()
FOLDER = "/tmp/offered"

shutil.rmtree(FOLDER, ignore_errors=True)
os.makedirs(f"{FOLDER}/inner")
for name in ("b.txt", "a.txt", ".hidden"):
    open(f"{FOLDER}/{name}", "w").close()
os.symlink("inner", f"{FOLDER}/link")


def lines(app):
    """The driver's report, once all its actions are done and every widget
    it destroyed has gone."""
    want = ("actions done", "icon label destroyed", "menu dialog destroyed")
    x.wait_for(lambda: all(w in app.out for w in want))
    return app.out.splitlines()


with XServer() as x:
    app = x.start([PROBE, "mkvntdev", f"file-lists={FOLDER}/", "form=3", "page-geometry",
                   "offered"])
    x.wait_window(name=MAIN, app=app)
    out = lines(app)
    # Files as the folder and the name, links to folders included; folders
    # as the folder, "/" and the name.
    c.equal("file list", [l for l in out if l.startswith("files: ")],
            [f"files: {FOLDER}/.hidden {FOLDER}/a.txt {FOLDER}/b.txt {FOLDER}/link"])
    c.equal("directory list", [l for l in out if l.startswith("directories: ")],
            [f"directories: {FOLDER}/. {FOLDER}/.. {FOLDER}/inner"])
    for want in ("page geometry as measured, not empty",
                 "app context the toolkit's",
                 "letter baseline within the letter",
                 "shell above the work area: the main shell",
                 "shell above nothing: none",
                 "icon label info kept",
                 "after NEXT: NEXT insensitive, PREV sensitive",
                 "after PREV: NEXT insensitive, PREV insensitive",
                 "icon label destroyed",
                 "menu dialog destroyed"):
        c.check(want, want in out, "\n".join(out))
    app.stop()

shutil.rmtree(FOLDER, ignore_errors=True)
c.report()
