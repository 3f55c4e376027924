"""Include directives of a C or C++ file as the preprocessor sees them: lines
joined where a backslash ends one, comments replaced by a space (a block
comment over several lines makes one line of them), string, character and
raw string literals skipped, "#" or the digraph "%:" and any comments between
it and the directive's name. The layer check reads them for the includes
whose operand is a macro (computed includes) and for those a conditional
holds (a build checks only the branches its compiler and configuration
take); what the others bring in it takes from the compiler."""

import bisect
import functools
import re

# One token of the joined text; comments and literals whole, so that what
# they hold never starts a comment or a directive.
TOKEN = re.compile(r'''
    (?P<block>/\*.*?(?:\*/|\Z))
  | (?P<line>//[^\n]*)
  | (?P<raw>(?:u8|u|U|L)?R"(?P<delim>[^()\\\s"]{0,16})\(.*?\)(?P=delim)")
  | (?P<literal>(?:u8|u|U|L)?(?:"(?:\\.|[^"\\\n])*"?|'(?:\\.|[^'\\\n])*'?))
  | (?P<number>\.?\d(?:[eEpP][+-]|'\w|[\w.])*)
  | (?P<word>\w+)
  | (?P<newline>\n)
  | (?P<other>[^\w\n"'/.]+|.)
''', re.S | re.X)
DIRECTIVE = re.compile(r'\s*(?:#|%:)\s*(include_next|include|import)\b\s*(.*)', re.S)
# Any directive: its name and what follows it.
ANY_DIRECTIVE = re.compile(r'\s*(?:#|%:)\s*(\w+)\s*(.*)', re.S)
OPENS = {"if", "ifdef", "ifndef"}
BRANCHES = {"elif", "elifdef", "elifndef", "else"}
# A backslash that ends a line (blanks after it included, as gcc joins it).
SPLICE = re.compile(r'\\[ \t]*\r?\n')


def joined(text):
    """The text with its spliced lines joined, and a function giving the
    line of the original text an offset of the joined text lies on."""
    pieces, starts, lines = [], [], []
    offset, line, last = 0, 1, 0
    for m in SPLICE.finditer(text):
        piece = text[last:m.start()]
        starts.append(offset)
        lines.append(line)
        pieces.append(piece)
        offset += len(piece)
        line += piece.count("\n") + 1
        last = m.end()
    starts.append(offset)
    lines.append(line)
    pieces.append(text[last:])
    whole = "".join(pieces)

    # Asked in the order of the text: each count starts where the last ended.
    last = {"at": 0, "line": 1, "piece": 0}

    def line_of(at):
        i = bisect.bisect_right(starts, at) - 1
        if i != last["piece"] or at < last["at"]:
            last.update(at=starts[i], line=lines[i], piece=i)
        last["line"] += whole.count("\n", last["at"], at)
        last["at"] = at
        return last["line"]
    return whole, line_of


@functools.lru_cache(maxsize=1)
def logical_lines(text):
    """(first line, text) of each line once comments and literals are
    dealt with; a literal stands as a placeholder of its kind."""
    source, line_of = joined(text.replace("\r\n", "\n"))
    out, parts, start = [], [], None
    for m in TOKEN.finditer(source):
        kind = m.lastgroup if m.lastgroup != "delim" else "raw"
        if kind == "newline":
            if parts:
                out.append((line_of(start), "".join(parts)))
            parts, start = [], None
            continue
        if start is None:
            start = m.start()
        if kind == "block":
            parts.append(" ")
        elif kind == "raw":
            parts.append('R""')
        elif kind != "line":
            parts.append(m.group())
    if parts:
        out.append((line_of(start), "".join(parts)))
    return out


def computed_includes(text):
    """(line, directive) of each include whose operand is neither "..." nor
    <...>: a macro, which names its header only when expanded."""
    found = []
    for line, code in logical_lines(text):
        m = DIRECTIVE.match(code)
        if m and m.group(2).strip() and m.group(2)[0] not in '"<':
            found.append((line, " ".join(code.split())))
    return found


def include_guard(directives):
    """The (opening, closing) indexes of the file's include guard among its
    directives: "#ifndef G" first, "#define G" next, and its "#endif" last;
    None when the file has none."""
    if len(directives) < 3 or directives[0][0] != "ifndef" or directives[1][0] != "define":
        return None
    guard = directives[0][1].split()
    if not guard or directives[1][1].split()[:1] != guard[:1]:
        return None
    depth = 0
    for i, (name, _) in enumerate(directives):
        depth += name in OPENS
        depth -= name == "endif"
        if depth == 0:
            return (0, i) if i == len(directives) - 1 else None
    return None


def conditional_includes(text, configured=lambda guard: False):
    """(line, directive, condition) of each include that a conditional
    (#if, #ifdef, #ifndef, and their #elif and #else branches) holds, the
    file's include guard aside: a build whose compiler or configuration
    does not take the branch never sees it. The condition is the innermost
    one's, as written. A guard whose macro configured(name) says is named
    elsewhere (a configuration macro) is no guard."""
    directives = []
    for line, code in logical_lines(text):
        m = ANY_DIRECTIVE.match(code)
        if m:
            directives.append((m.group(1), " ".join(m.group(2).split()), line, code))
    guard = include_guard([(name, rest) for name, rest, _, _ in directives])
    if guard and configured(directives[0][1].split()[0]):
        guard = None
    found, held = [], []
    for i, (name, rest, line, code) in enumerate(directives):
        if guard and i in guard:
            continue
        if name in OPENS:
            held.append(f"#{name} {rest}")
        elif name in BRANCHES and held:
            held[-1] = f"#{name} {rest}".rstrip()
        elif name == "endif" and held:
            held.pop()
        elif DIRECTIVE.match(code) and held:
            found.append((line, " ".join(code.split()), held[-1]))
    return found
