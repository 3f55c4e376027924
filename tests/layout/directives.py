"""Include directives of a C or C++ file as the preprocessor sees them: lines
joined where a backslash ends one, comments replaced by a space (a block
comment over several lines makes one line of them), string, character and
raw string literals skipped, "#" or the digraph "%:" and any comments between
it and the directive's name. The layer check reads them only for the
includes whose operand is a macro (computed includes); what the others bring
in it takes from the compiler."""

import bisect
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
  | (?P<other>.)
''', re.S | re.X)
DIRECTIVE = re.compile(r'\s*(?:#|%:)\s*(include_next|include|import)\b\s*(.*)', re.S)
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

    def line_of(at):
        i = bisect.bisect_right(starts, at) - 1
        return lines[i] + whole.count("\n", starts[i], at)
    return whole, line_of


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
