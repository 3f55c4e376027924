// Definition-database compiler: parses the source blocks, checks them as the
// reader will, and lays out the .b blocks (type word, string part, integers;
// 32-bit little-endian integers, each string followed by "$$$").
#include "data/compile/ddbc/ddbc_core.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <vector>

namespace ddbc {
namespace {

// Limits enforced by check and run: at most 200 top-level blocks, 1 to 100 items in a list or
// menu, and a string max_length of 0 to 65535.
constexpr int MAX_NODES = 200;
constexpr int MAX_ITEMS = 100;
constexpr int MAX_FIELD_LENGTH = 65535;

// quoted marks a token read from "..." with its escapes applied. Such a token may be a string
// value or a menu name, but never a block kind, a field name or an integer.
struct Token {
    std::string text;
    bool quoted;
};

// number is the 1-based source line. It is kept for messages because blank and comment-only lines
// are dropped.
struct Line {
    int number;
    std::vector<Token> tokens;
};

// The fields of one kind of block: its strings and integers, in file order.
struct Layout {
    // type is the leading word written for a block of this kind; strings and integers name the
    // fields in the order emit writes them.
    int type;
    std::vector<std::string> strings;
    std::vector<std::string> integers;
};

const std::map<std::string, Layout>& layouts()
{
    // Each entry gives a kind, its type word, its string fields and its integer fields. "tag" is
    // taken from the block's opening line rather than from a field line, and item blocks have no
    // tag.
    static const std::map<std::string, Layout> table = {
        {"string",
         {1,
          {"title", "tag", "description", "help", "next", "default", "exclude", "include",
           "validation", "p_code"},
          {"valid_type", "max_length"}}},
        {"list", {2, {"label", "tag", "description", "help"}, {"default_item"}}},
        {"number",
         {3,
          {"title", "tag", "description", "help", "next", "printer_code", "validation"},
          {"default", "decimal_places", "minimum", "maximum", "number_type"}}},
        {"menu", {4, {"label", "tag", "prompt", "help", "next"}, {}}},
        {"item", {5, {"label", "description", "value", "printer_code", "next"}, {}}},
        {"ddd", {6, {"tag", "transport"}, {}}},
        {"pdd",
         {7,
          {"tag", "init_sequence", "third", "init_mode", "end_string", "string1", "string2",
           "string3"},
          {"special1", "special2", "special3"}}},
    };
    return table;
}

// strings and integers hold only the fields given, and emit writes the missing ones as empty text
// or zero. items is filled only for a list and names only for a menu.
struct Block {
    std::string kind;
    int line = 0;
    std::map<std::string, std::string> strings;
    std::map<std::string, long> integers;
    std::vector<Block> items;        // list items
    std::vector<std::string> names;  // menu items
};

// run tokenizes every line, parses the blocks, checks them all and only then emits. Messages
// gather in errors_ as "name:line: message". Tokenize and parse errors stop at once, while check
// only sets failed_, so one run reports every rule broken.
class Compiler {
public:
    Compiler(const std::string& name, std::string& errors) : name_(name), errors_(errors) {}

    bool run(const std::string& source, std::string& bytes);

private:
    void error(int line, const std::string& message)
    {
        errors_ += name_ + ":" + std::to_string(line) + ": " + message + "\n";
    }
    bool tokenize(const std::string& text, int number, Line& line);
    bool parseBlock(const std::vector<Line>& lines, size_t& at, Block& block, bool nested);
    bool setField(Block& block, const Line& line);
    void check(const Block& block, std::set<std::string>& defined);
    void emit(const Block& block, std::string& out);

    std::string name_;
    std::string& errors_;
    bool failed_ = false;
};

// Writes the low 32 bits little-endian, so negative values wrap: -1 becomes FF FF FF FF, and 258
// becomes 02 01 00 00.
void putInt(std::string& out, long value)
{
    uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out.push_back(char((v >> (8 * i)) & 0xFF));
}

void putStrings(std::string& out, const std::vector<std::string>& strings)
{
    // For {"ab", ""} the area is "ab$$$$$$" (8 bytes), written after 8 and 2; an empty string
    // still takes its slot.
    std::string area;
    for (const std::string& s : strings)
        area += s + "$$$";
    putInt(out, long(area.size()));
    putInt(out, long(strings.size()));
    out += area;
}

// Blanks separate tokens, and '#' outside quotes ends the line. A quote starts a quoted token with
// backslash escapes; anything else runs up to a blank, quote or '#', so a"b" gives two tokens. An
// empty line yields no tokens.
bool Compiler::tokenize(const std::string& text, int number, Line& line)
{
    line.number = number;
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            std::string value;
            ++i;
            bool closed = false;
            while (i < text.size()) {
                char d = text[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                // A backslash as the line's last character is kept as text, and the string then
                // fails for lacking its closing quote.
                if (d == '\\' && i < text.size()) {
                    char e = text[i++];
                    switch (e) {
                    case 'n': value += '\n'; break;
                    case 't': value += '\t'; break;
                    case 'r': value += '\r'; break;
                    // \e gives the ESC control character (octal 033).
                    case 'e': value += '\033'; break;
                    case '\\': value += '\\'; break;
                    case '"': value += '"'; break;
                    default:
                        error(number, std::string("unknown escape \\") + e);
                        return false;
                    }
                } else {
                    value += d;
                }
            }
            if (!closed) {
                error(number, "string without its closing quote");
                return false;
            }
            line.tokens.push_back({value, true});
        } else {
            size_t start = i;
            while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r' &&
                   text[i] != '"' && text[i] != '#')
                ++i;
            line.tokens.push_back({text.substr(start, i - start), false});
        }
    }
    return true;
}

// An unquoted three-character 'c' gives that character's byte value, so 'A' gives 65; a blank
// can't be written this way because tokenize splits on it. Anything else goes through strtol with
// base 0, which takes decimal, 0x hex and leading-0 octal.
bool parseInteger(const Token& token, long& value)
{
    const std::string& t = token.text;
    if (!token.quoted && t.size() == 3 && t[0] == '\'' && t[2] == '\'') {
        value = static_cast<unsigned char>(t[1]);
        return true;
    }
    if (token.quoted || t.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    long v = strtol(t.c_str(), &end, 0);
    // The whole token must be used. The int range check refuses values such as 4294967295 that fit
    // a 64-bit long.
    if (errno || *end || v < INT_MIN || v > INT_MAX)
        return false;
    value = v;
    return true;
}

// Stores the value of a two-token "key value" line when key is a field of the block's kind.
// Strings must be quoted and integers unquoted, and a field given twice is an error.
bool Compiler::setField(Block& block, const Line& line)
{
    const Layout& layout = layouts().at(block.kind);
    const std::string& key = line.tokens[0].text;
    if (line.tokens.size() != 2) {
        error(line.number, "\"" + key + "\" takes one value");
        return false;
    }
    const Token& value = line.tokens[1];
    for (const std::string& s : layout.strings)
        if (s == key && s != "tag") {
            if (!value.quoted) {
                error(line.number, "\"" + key + "\" takes a quoted text");
                return false;
            }
            if (block.strings.count(key)) {
                error(line.number, "\"" + key + "\" given twice");
                return false;
            }
            block.strings[key] = value.text;
            return true;
        }
    for (const std::string& s : layout.integers)
        if (s == key) {
            long v = 0;
            if (!parseInteger(value, v)) {
                error(line.number, "\"" + key + "\" takes a 32-bit number or a character 'c'");
                return false;
            }
            if (block.integers.count(key)) {
                error(line.number, "\"" + key + "\" given twice");
                return false;
            }
            block.integers[key] = v;
            return true;
        }
    error(line.number, "unknown field \"" + key + "\" in a " + block.kind + " block");
    return false;
}

// Parses from lines[at] (the opening line) to its "end".
bool Compiler::parseBlock(const std::vector<Line>& lines, size_t& at, Block& block, bool nested)
{
    const Line& head = lines[at];
    block.kind = head.tokens[0].text;
    block.line = head.number;
    // Item blocks are taken only inside a list, and every other kind only at top level; the
    // message is chosen by where the block stands.
    if (!layouts().count(block.kind) || (block.kind == "item") != nested) {
        error(head.number, nested ? "only \"item\" blocks and fields belong in a list"
                                  : "unknown block \"" + block.kind + "\"");
        return false;
    }
    if (nested) {
        if (head.tokens.size() != 1) {
            error(head.number, "\"item\" takes no value");
            return false;
        }
    } else {
        if (head.tokens.size() != 2 || head.tokens[1].text.empty()) {
            error(head.number, "\"" + block.kind + "\" takes its tag");
            return false;
        }
        block.strings["tag"] = head.tokens[1].text;
    }
    // On success at is left on the "end" line. The caller's loop step moves past it, so after a
    // nested item the list continues with the line after the item's end.
    for (++at; at < lines.size(); ++at) {
        const Line& line = lines[at];
        const std::string& key = line.tokens[0].text;
        if (line.tokens[0].quoted) {
            error(line.number, "a line starts with a field name");
            return false;
        }
        if (key == "end") {
            if (line.tokens.size() != 1) {
                error(line.number, "\"end\" takes no value");
                return false;
            }
            return true;
        }
        // Inside a list, "item" opens a nested block rather than setting a field.
        if (block.kind == "list" && key == "item") {
            Block item;
            if (!parseBlock(lines, at, item, true))
                return false;
            block.items.push_back(item);
            continue;
        }
        // "items" lines may repeat, and each one appends its names, quoted or not; an "items" line
        // with no names adds nothing.
        if (block.kind == "menu" && key == "items") {
            for (size_t i = 1; i < line.tokens.size(); ++i)
                block.names.push_back(line.tokens[i].text);
            continue;
        }
        if (!setField(block, line))
            return false;
    }
    // Running out of lines reports at the opening line of the unclosed block.
    error(head.number, "\"" + block.kind + "\" block without its \"end\"");
    return false;
}

bool hasMarker(const std::string& text)
{
    // putStrings uses "$$$" as the separator, so a text holding it would split the string part in
    // the wrong place; such texts and texts with a zero byte are refused by check.
    return text.find("$$$") != std::string::npos || text.find('\0') != std::string::npos;
}

// Applies each kind's rules and records every failure instead of stopping. Missing fields read as
// empty text or 0, as emit writes them. defined holds the tags of blocks checked so far, so a menu
// can name only earlier blocks and a repeated tag is caught.
void Compiler::check(const Block& block, std::set<std::string>& defined)
{
    auto str = [&](const char* k) {
        auto it = block.strings.find(k);
        return it == block.strings.end() ? std::string() : it->second;
    };
    auto num = [&](const char* k) {
        auto it = block.integers.find(k);
        return it == block.integers.end() ? 0L : it->second;
    };
    auto fail = [&](const std::string& m) {
        error(block.line, m);
        failed_ = true;
    };
    for (const auto& s : block.strings)
        if (hasMarker(s.second))
            fail("\"" + s.first + "\" holds \"$$$\" or a zero byte");
    for (const Block& item : block.items)
        for (const auto& s : item.strings)
            if (hasMarker(s.second))
                fail("list item \"" + s.first + "\" holds \"$$$\" or a zero byte");
    const std::string tag = str("tag");
    if (block.kind == "string") {
        long max = num("max_length");
        if (max < 0 || max > MAX_FIELD_LENGTH)
            fail("max_length must lie between 0 and 65535");
        // Without max_length the limit is 0, so any nonempty default fails.
        if (long(str("default").size()) > max)
            fail("the default is longer than max_length");
        std::string include = str("include"), exclude = str("exclude");
        // For example, include "abc" and exclude "xc" share 'c' and fail.
        for (char c : include)
            if (exclude.find(c) != std::string::npos) {
                fail("include and exclude share characters");
                break;
            }
    } else if (block.kind == "number") {
        long min = num("minimum"), max = num("maximum"), def = num("default");
        // The default is checked against the bounds only when they are ordered; absent fields are
        // 0, so a block with none of them passes.
        if (min > max)
            fail("minimum is greater than maximum");
        else if (def < min || def > max)
            fail("default lies outside minimum..maximum");
    } else if (block.kind == "list") {
        if (block.items.empty() || block.items.size() > MAX_ITEMS)
            fail("a list holds 1 to 100 items");
        // default_item is a 0-based index, so with 3 items it must be 0, 1 or 2.
        long def = num("default_item");
        if (def < 0 || def >= long(block.items.size()))
            fail("default_item is not the index of an item");
    } else if (block.kind == "menu") {
        if (block.names.empty() || block.names.size() > MAX_ITEMS)
            fail("a menu holds 1 to 100 items");
        for (const std::string& n : block.names) {
            // Names are checked before this menu's own tag is added, so a menu can't name itself.
            if (!defined.count(n))
                fail("menu item \"" + n + "\" is not the tag of an earlier block");
            if (hasMarker(n))
                fail("menu item \"" + n + "\" holds \"$$$\"");
        }
    }
    // Tags compare exactly, case included.
    if (defined.count(tag))
        fail("tag \"" + tag + "\" defined twice");
    defined.insert(tag);
}

// Writes the type word, then the string part in layout order, then the integers in layout order
// with absent ones as 0. A list follows with its item count and each item as a whole block. A menu
// follows with its name count and a string part of the names, which carries the count again.
void Compiler::emit(const Block& block, std::string& out)
{
    const Layout& layout = layouts().at(block.kind);
    std::vector<std::string> strings;
    for (const std::string& s : layout.strings) {
        auto it = block.strings.find(s);
        strings.push_back(it == block.strings.end() ? std::string() : it->second);
    }
    putInt(out, layout.type);
    putStrings(out, strings);
    for (const std::string& k : layout.integers) {
        auto it = block.integers.find(k);
        putInt(out, it == block.integers.end() ? 0 : it->second);
    }
    if (block.kind == "list") {
        putInt(out, long(block.items.size()));
        for (const Block& item : block.items)
            emit(item, out);
    } else if (block.kind == "menu") {
        putInt(out, long(block.names.size()));
        putStrings(out, block.names);
    }
}

bool Compiler::run(const std::string& source, std::string& bytes)
{
    std::vector<Line> lines;
    std::istringstream in(source);
    std::string text;
    // Lines holding only blanks or a comment are dropped, and numbers stay 1-based for messages.
    for (int number = 1; std::getline(in, text); ++number) {
        Line line;
        if (!tokenize(text, number, line))
            return false;
        if (!line.tokens.empty())
            lines.push_back(line);
    }
    std::vector<Block> blocks;
    for (size_t at = 0; at < lines.size(); ++at) {
        // Every kept line has at least one token, so tokens[0] exists.
        if (lines[at].tokens[0].quoted) {
            error(lines[at].number, "a block starts with its kind");
            return false;
        }
        Block block;
        if (!parseBlock(lines, at, block, false))
            return false;
        blocks.push_back(block);
    }
    if (blocks.empty()) {
        error(1, "no blocks");
        return false;
    }
    if (blocks.size() > MAX_NODES) {
        // The message points at the 201st block, the first one past the limit.
        error(blocks[MAX_NODES].line, "a database holds at most 200 blocks");
        return false;
    }
    std::set<std::string> defined;
    for (const Block& b : blocks)
        check(b, defined);
    if (failed_)
        return false;
    // bytes is cleared and filled only after every check passes; on failure it is left as the
    // caller gave it.
    bytes.clear();
    for (const Block& b : blocks)
        emit(b, bytes);
    return true;
}

}  // namespace

bool compile(const std::string& source, const std::string& name, std::string& bytes,
             std::string& errors)
{
    // A fresh Compiler per call means failed_ starts false each time, but messages are appended to
    // errors, not replacing its contents.
    Compiler compiler(name, errors);
    return compiler.run(source, bytes);
}

}  // namespace ddbc
