#!/usr/bin/env python3
"""Draws the suite's picture set as XPM files.

    draw_pictures.py OUTPUT_DIR DESCRIPTION_DIR

OUTPUT_DIR receives the tree installed as /usr/corvane/etc/pixmap (pictures
only) and "pictures.list", one path per line. DESCRIPTION_DIR is data/pixmap:
its printers.def names the printer types and their pictures, and each
type's oppanel.def places the keys, lights and screens of its panel picture.
XPM files in OUTPUT_DIR that the set no longer holds are removed.
"""

import os
import sys

# The build writes nothing into the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import icons  # noqa: E402
import printers  # noqa: E402


def write_if_changed(path, text):
    """Leaves a file that already holds the text untouched (and its time)."""
    try:
        with open(path) as f:
            if f.read() == text:
                return
    except OSError:
        pass
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path + ".tmp", "w") as f:
        f.write(text)
    os.replace(path + ".tmp", path)


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    out, descriptions = argv[1], argv[2]
    made = icons.pictures() + printers.pictures(descriptions)
    paths = [p for p, _ in made]
    if len(set(paths)) != len(paths):
        sys.stderr.write("draw_pictures: a picture is drawn twice\n")
        return 1
    for path, make in made:
        name = os.path.basename(path)
        write_if_changed(os.path.join(out, path + ".xpm"), make().xpm(name))
    wanted = {os.path.join(out, p + ".xpm") for p in paths}
    for folder, _, names in os.walk(out):
        for n in names:
            full = os.path.join(folder, n)
            if n.endswith(".xpm") and full not in wanted:
                os.remove(full)
    # Written every time: the build takes its time as the set's.
    with open(os.path.join(out, "pictures.list"), "w") as f:
        f.write("".join(p + "\n" for p in sorted(paths)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
