#!/usr/bin/env python3
"""Layer check of a built tree: a library may include only headers of the
layers below it (and of its own directory). It reads what the compiler
itself included, so an include counts however it is written, and refuses
an include that a conditional holds, so that what no build compiles cannot
hide one. Lists every offence and fails when there is one.

    check_layers.py --build BUILD [ROOT]   ROOT: the sources (default: the
                                           repository); BUILD: its Ninja
                                           build tree, built

The layers, bottom to top (directories of one layer may not include each
other):
    runtime < client < {model, discovery, printpath} < engine
            < {charui, xui} < program
tools/, tests/, bench/ and data/ are programs and test code: they may
include what they link, so they are not checked.

What is checked (`ninja` on the path reads the build's lists):
- every object whose source lies in a layer (`ninja -t compdb`), by its
  dependency list as Ninja recorded it from the compiler (`ninja -t deps`):
  each file listed is placed by its real path (the header folders
  BUILD/include/<library>/ are links into the sources, BUILD/gen/<dir>/
  holds the generated headers of <dir>), and one of a layer above or beside
  the source's is refused. The list holds what the headers include in
  turn, so a higher layer reached through a header outside the layers
  (tools/, tests/) counts too. Ninja records a path with "." and ".." taken
  out by their spelling, so one that went through a header folder's link
  and back out with ".." names no file: refused, since where it led cannot
  be told;
- every header of a layer that an object lists, on its own: unless an
  object of its own directory includes it and passed (what the header
  brings in is then in that object's list), it is preprocessed alone
  (`-M`) with the flags of an object that includes it, so that a lower
  layer's header that only higher layers include is held to its own layer;
  one that does not preprocess alone is refused, as it cannot be checked;
- an include whose operand is a macro (a computed include) in a file of a
  layer (one the compiler read, or any C or C++ file of the layers'
  directories) or in a file of the sources a layer's object read (a header
  outside the layers too): refused, as it names different headers in
  different places; and one that a conditional holds (#if, #ifdef, #ifndef
  and their branches; the file's include guard aside): refused, since a
  build whose compiler or configuration skips the branch (a g++ build and
  "#ifdef __clang__") never checks what it brings in (directives.py reads
  the directives however written). A "guard" whose macro another of those
  files or a compile command names is a configuration macro, not a guard;
- symbolic links in the layers' directories: refused, since after a link
  ".." leads elsewhere than Ninja's spelling of the path says.
"""

import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from directives import computed_includes, conditional_includes  # noqa: E402

# A word of C: a macro's name among them.
WORD = re.compile(r"\b[A-Za-z_]\w*\b")

LAYERS = [
    ["runtime"],
    ["client"],
    ["model", "discovery", "printpath"],
    ["engine"],
    ["charui", "xui"],
    ["program"],
]
RANK = {d: i for i, layer in enumerate(LAYERS) for d in layer}
SOURCE_SUFFIXES = (".cpp", ".cc", ".cxx", ".c")
C_FAMILY_SUFFIXES = SOURCE_SUFFIXES + (".h", ".hh", ".hpp", ".hxx", ".inc", ".ipp", ".tcc")
# Options of a compile command that name its output or its dependency file.
OUTPUT_OPTIONS_WITH_VALUE = {"-o", "-MF", "-MT", "-MQ"}
OUTPUT_OPTIONS = {"-c", "-MD", "-MMD", "-MP"}


class Offence:
    """One finding: kind "include" (brings in a header of a layer above or
    beside), "computed", "conditional" (an include a conditional holds),
    "nofile" (a dependency Ninja names as no file),
    "unbuilt" (no dependency list), "unchecked" (a header that would not
    preprocess alone) or "link"."""

    def __init__(self, path, kind, text, line=None):
        self.path, self.kind, self.text, self.line = path, kind, text, line

    def __str__(self):
        where = self.path if self.line is None else f"{self.path}:{self.line}"
        return f"{where}: {self.text}"


def allowed(own, target):
    """True when a file of directory own may include a header of target."""
    if target is None or target == own or target not in RANK:
        return True
    return RANK[target] < RANK[own]


def within(path, folder):
    """path relative to folder when it lies inside it, else None."""
    rel = os.path.relpath(path, folder)
    return None if rel == ".." or rel.startswith("../") else rel


class Tree:
    """The sources and their build tree, and where a file belongs."""

    def __init__(self, root, build):
        self.root = os.path.realpath(root)
        self.build = os.path.abspath(build)
        self.gen = os.path.join(os.path.realpath(build), "gen")
        self.places = {}

    def owner(self, real):
        """Top directory (a layer's name for the layers) a real path lies
        in: under BUILD/gen for the generated files, else under ROOT."""
        for place in (self.gen, self.root):
            if real.startswith(place + os.sep):
                return real[len(place) + 1:].split(os.sep, 1)[0]
        return None

    def place(self, path):
        """(real path, top directory) of a file, or None when it is none."""
        if path not in self.places:
            real = os.path.realpath(path) if os.path.isfile(path) else None
            self.places[path] = None if real is None else (real, self.owner(real))
        return self.places[path]

    def shown(self, path):
        """A path as the report names it: from the root, else as it is."""
        rel = within(os.path.realpath(path), self.root)
        return rel if rel is not None else path

    def ninja(self, *args):
        return subprocess.run(["ninja", "-C", self.build, *args], check=True,
                              capture_output=True, text=True).stdout


class Compiled:
    """An object of the build: its source (its real path, its top
    directory), its compile command and the files its dependency list names
    (None: no list)."""

    def __init__(self, entry, tree):
        self.directory = entry["directory"]
        self.source = os.path.normpath(os.path.join(self.directory, entry["file"]))
        self.real = os.path.realpath(self.source)
        self.own = tree.owner(self.real)
        self.output = os.path.normpath(os.path.join(tree.build, entry["output"]))
        self.command = entry["command"]
        self.deps = None


def compiled_objects(tree):
    """The objects the build compiles, with Ninja's dependency lists."""
    objects = {}
    for entry in json.loads(tree.ninja("-t", "compdb")):
        if entry["output"].endswith(".o") and entry["file"].endswith(SOURCE_SUFFIXES):
            o = Compiled(entry, tree)
            objects[o.output] = o
    current = None
    for line in tree.ninja("-t", "deps").splitlines():
        if line and not line[0].isspace():
            # "OUTPUT: #deps N, deps mtime T (VALID|STALE)" or "OUTPUT: deps not found"
            name, _, status = line.rpartition(": ")
            current = objects.get(os.path.normpath(os.path.join(tree.build, name)))
            if current is not None and "(VALID)" in status:
                current.deps = []
            elif current is not None:
                current = None
        elif line.strip() and current is not None:
            current.deps.append(os.path.join(tree.build, line.strip()))
    return sorted(objects.values(), key=lambda o: (o.source, o.output))


def placed(tree, own, deps, what):
    """Offences of the files a dependency list names, for a file of
    directory own; what names the file in the report."""
    found = []
    for dep in deps:
        spot = tree.place(dep)
        if spot is None:
            named = within(dep, tree.root) or dep
            found.append(Offence(what, "nofile", f"the compiler's list names {named}, which is no "
                                 "file (a \"..\" after a header folder's link: write the include "
                                 "from the source root)"))
            continue
        if not allowed(own, spot[1]):
            found.append(Offence(what, "include", f"brings in {tree.shown(spot[0])}, "
                                 "a layer above or beside its own"))
    return found


def object_offences(tree, objects):
    """Offences of the objects whose source lies in a layer."""
    found = {}
    for o in objects:
        if o.own not in RANK:
            continue
        what = tree.shown(o.source)
        if o.deps is None:
            found[o.output] = [Offence(what, "unbuilt", "the build has no dependency list of "
                                       f"{tree.shown(o.output)}: it is not built, or its "
                                       "build failed")]
        else:
            found[o.output] = placed(tree, o.own, o.deps, what)
    return found


def alone_command(o, header):
    """The command that lists what header includes when preprocessed alone
    with the flags of object o."""
    args = shlex.split(o.command)
    kept, skip = [args[0]], False
    for arg in args[1:]:
        if skip:
            skip = False
        elif arg in OUTPUT_OPTIONS_WITH_VALUE:
            skip = True
        elif arg in OUTPUT_OPTIONS or arg == o.source or \
                os.path.normpath(os.path.join(o.directory, arg)) == o.source:
            continue
        elif not any(arg.startswith(p) and arg != p for p in OUTPUT_OPTIONS_WITH_VALUE):
            kept.append(arg)
    language = "c" if o.source.endswith(".c") else "c++"
    return kept + ["-w", "-M", "-x", language, header]


def make_rule_files(text):
    """The files a make rule (the output of -M) names after its target."""
    words, word, i = [], "", 0
    text = text.replace("\\\n", " ")
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text) and text[i + 1] in " #":
            word += text[i + 1]
            i += 2
            continue
        if c == "$" and text[i + 1:i + 2] == "$":
            word += "$"
            i += 2
            continue
        if c.isspace():
            if word:
                words.append(word)
            word = ""
        else:
            word += c
        i += 1
    if word:
        words.append(word)
    target = next(n for n, w in enumerate(words) if w.endswith(":"))
    return words[target + 1:]


def header_offences(tree, objects, checked):
    """Offences of the layers' headers the objects list, each checked on its
    own unless an object of its own directory that includes it passed."""
    includers = {}
    for o in objects:
        for dep in o.deps or []:
            spot = tree.place(dep)
            if spot is not None and spot[1] in RANK:
                includers.setdefault(spot, []).append((o, dep))
    work = []
    for (real, own), users in sorted(includers.items()):
        mine = [(o, dep) for o, dep in users if o.own == own]
        if any(real == o.real or checked.get(o.output) == [] for o, _ in mine):
            continue
        o, dep = (mine or users)[0]
        work.append((real, own, o, dep))

    def alone(item):
        real, own, o, dep = item
        what = f"{tree.shown(real)} (alone, with the flags of {tree.shown(o.source)})"
        run = subprocess.run(alone_command(o, dep), cwd=o.directory, capture_output=True,
                             text=True)
        if run.returncode != 0:
            why = next((line for line in run.stderr.splitlines() if "error" in line),
                       run.stderr.strip())
            return [Offence(what, "unchecked", f"does not preprocess alone: {why}")]
        # Joined, not normalised: the real path follows links before "..".
        deps = [os.path.join(o.directory, f) for f in make_rule_files(run.stdout)]
        return [f for f in placed(tree, own, deps, what) if f.kind == "include"]

    with concurrent.futures.ThreadPoolExecutor(max_workers=min(4, os.cpu_count() or 1)) as pool:
        return [f for found in pool.map(alone, work) for f in found]


def layer_files(tree, objects):
    """The files whose directives are read: every file of the sources (a
    header outside the layers too) the compiler read for an object of a
    layer, every one of the layers it read for any object, and every C or
    C++ source or header in the layers' directories, built here or not."""
    files = set()
    for o in objects:
        for path in [o.source] + (o.deps or []):
            spot = tree.place(path)
            if spot is not None and (spot[1] in RANK or (o.own in RANK and spot[1] is not None)):
                files.add(spot[0])
    for top in RANK:
        for dirpath, dirnames, filenames in os.walk(os.path.join(tree.root, top)):
            for name in filenames:
                path = os.path.join(dirpath, name)
                if name.endswith(C_FAMILY_SUFFIXES) and not os.path.islink(path):
                    files.add(os.path.realpath(path))
    return sorted(files)


def configuration_macros(texts, objects):
    """The words any of the texts or a compile command names, each with the
    number of texts (commands count as one) that name it: a file's include
    guard that another file or a command names is a configuration macro,
    which a build may define, and holds its includes as any #ifndef does."""
    counts = {}
    for text in texts:
        for word in set(WORD.findall(text)):
            counts[word] = counts.get(word, 0) + 1
    for word in set(w for o in objects for w in WORD.findall(o.command)):
        counts[word] = counts.get(word, 0) + 1
    return counts


def directive_offences(tree, objects):
    """Computed includes, and includes a conditional holds, in the files of
    the layers and in the files of the sources the layers' objects read."""
    found = []
    texts = {}
    for real in layer_files(tree, objects):
        with open(real, encoding="utf-8", errors="replace") as f:
            texts[real] = f.read()
    named = configuration_macros(texts.values(), objects)
    for real, text in texts.items():
        for line, directive in computed_includes(text):
            found.append(Offence(tree.shown(real), "computed",
                                 f"{directive}  (a computed include, which names its header "
                                 "only where it is expanded)", line))
        for line, directive, condition in conditional_includes(
                text, lambda guard: named.get(guard, 0) > 1):
            found.append(Offence(tree.shown(real), "conditional",
                                 f"{directive}  (under \"{condition}\": a build whose compiler "
                                 "or configuration skips the branch never checks it; include it "
                                 "unconditionally)", line))
    return sorted(found, key=lambda f: (f.path, f.line))


def link_offences(tree):
    """Symbolic links in the layers' directories."""
    found = []
    for top in sorted(RANK):
        for dirpath, dirnames, filenames in os.walk(os.path.join(tree.root, top)):
            dirnames.sort()
            for name in sorted(dirnames + filenames):
                path = os.path.join(dirpath, name)
                if os.path.islink(path):
                    found.append(Offence(os.path.relpath(path, tree.root), "link",
                                         "a symbolic link in a layer's directory"))
    return found


def offences(root, build):
    """Every offence of the tree at root built in build."""
    tree = Tree(root, build)
    objects = compiled_objects(tree)
    by_object = object_offences(tree, objects)
    found = [f for o in objects for f in by_object.get(o.output, [])]
    found += header_offences(tree, objects, by_object)
    found += directive_offences(tree, objects)
    found += link_offences(tree)
    return found


def check(root, build):
    if not os.path.isfile(os.path.join(build, "build.ninja")):
        print(f"{build} is no Ninja build tree: the layer check reads Ninja's dependency lists "
              "(configure with -G Ninja and build)")
        return 1
    found = offences(root, build)
    for f in found:
        print(f)
    if found:
        print(f"{len(found)} finding(s) break the layers: "
              "runtime < client < model, discovery, printpath < engine < charui, xui < program")
        return 1
    return 0


def main(argv):
    args = argv[1:]
    if args[:1] != ["--build"] or len(args) < 2:
        print(__doc__)
        return 2
    build, args = os.path.abspath(args[1]), args[2:]
    root = args[0] if args else os.path.join(os.path.dirname(__file__), "..", "..")
    return check(os.path.abspath(root), build)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
