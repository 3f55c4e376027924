// Printcap entries as BSD lpd and LPRng read them: names and aliases on
// entry lines and continuation lines, comments (after a continued line, or
// continued themselves), tc= inclusions, a last line without its newline.
// What each row expects was seen from the spoolers themselves (lpc status
// of each name, the spool directory an entry uses, lpc client under LPRng).
#include <gtest/gtest.h>

#include "engine/printcap_read.h"

namespace {

// An entry as a row writes it: its lines, names and inclusions.
struct Seen {
    std::vector<size_t> lines;
    std::vector<std::string> names;
    std::vector<std::string> includes;
};

std::string describe(const std::vector<Seen>& entries)
{
    std::string out;
    for (const Seen& e : entries) {
        out += "{lines";
        for (size_t i : e.lines)
            out += " " + std::to_string(i);
        out += "; names";
        for (const std::string& n : e.names)
            out += " [" + n + "]";
        out += "; tc";
        for (const std::string& n : e.includes)
            out += " [" + n + "]";
        out += "} ";
    }
    return out;
}

std::vector<Seen> read(const std::string& text, PrintcapReading reading)
{
    std::vector<Seen> out;
    for (const PrintcapEntry& e : readPrintcapEntries(printcapLines(text), reading))
        out.push_back({e.lines, e.names, e.includes});
    return out;
}

TEST(PrintcapRead, EntriesAsEachSpoolerReadsThem)
{
    struct Case {
        const char* what;
        std::string text;
        std::vector<Seen> bsd, lprng;
    } cases[] = {
        {"an entry with an alias and a description, continued",
         "# site\nhostlp|local printer:\\\n\t:lp=/dev/null:\\\n\t:sd=/var/spool/lpd/hostlp:\n",
         {{{1, 2, 3}, {"hostlp", "local printer"}, {}}},
         {{{1, 2, 3}, {"hostlp", "local printer"}, {}}}},
        {"an alias on the continued name line",
         "newlp|\\\noffice:\\\n\t:sh:\n",
         {{{0, 1, 2}, {"newlp", "office"}, {}}},
         {{{0, 1, 2}, {"newlp", "office"}, {}}}},
        // LPRng takes a line that begins with "|" as more names of the entry;
        // BSD reads it as an entry of its own.
        {"an alias line",
         "second\n |alias2\n :lp=/dev/null:sh:\n",
         {{{0}, {"second"}, {}}, {{1}, {"alias2"}, {}}, {{2}, {}, {}}},
         {{{0, 1, 2}, {"second", "alias2"}, {}}}},
        // BSD joins a "#" line to the continued line before it (the entry
        // then uses the commented spool directory); LPRng drops it.
        {"a comment line after a continued line",
         "cmt:\\\n#\t:sd=/var/spool/lpd/commented:\\\n\t:lp=/dev/null:\n",
         {{{0, 1, 2}, {"cmt"}, {}}},
         {{{0, 2}, {"cmt"}, {}}}},
        {"an entry commented out",
         "#office:\\\n#\t:lp=/dev/.lp1:\\\n#\t:sd=/var/spool/corvane/vir_queues/office:\n",
         {},
         {}},
        {"a commented field line alone",
         "# old\n#\t:sd=/var/spool/corvane/vir_queues/office:\\\n",
         {},
         {}},
        // A continued comment takes the next line into it under BSD; LPRng
        // starts an entry there.
        {"a continued comment before an entry",
         "#old:\\\nswallowed:\\\n\t:sd=/var/spool/lpd/swallowed:\n",
         {},
         {{{1, 2}, {"swallowed"}, {}}}},
        // A "#" line that ends no continuation ends the BSD record; the
        // lines after it are a record without a name.
        {"a comment inside an entry",
         "mid:\\\n\t:lp=/dev/null:\\\n# inside\n\t:sd=/var/spool/lpd/mid:\n",
         {{{0, 1, 2}, {"mid"}, {}}, {{3}, {}, {}}},
         {{{0, 1, 3}, {"mid"}, {}}}},
        // BSD takes a "#" as a comment only in the first column.
        {"an indented comment",
         "  #ind|indented:\\\n\t:sd=/var/spool/lpd/ind:\nlp:\n",
         {{{0, 1}, {"#ind", "indented"}, {}}, {{2}, {"lp"}, {}}},
         {{{2}, {"lp"}, {}}}},
        // A blank after the backslash ends the BSD line; LPRng still joins.
        {"a blank after the continuation mark",
         "tws:\\ \ntwsnext:\\\n\t:sh:\n",
         {{{0}, {"tws"}, {}}, {{1, 2}, {"twsnext"}, {}}},
         {{{0, 1, 2}, {"tws"}, {}}}},
        {"tc= inclusions",
         "site:\\\n\t:lp=/dev/null:\\\n\t:tc=office:\nmore:tc=a, b:sh:\n",
         {{{0, 1, 2}, {"site"}, {"office"}}, {{3}, {"more"}, {"a", "b"}}},
         {{{0, 1, 2}, {"site"}, {"office"}}, {{3}, {"more"}, {"a", "b"}}}},
        {"tc= in a comment",
         "site:\\\n\t:lp=/dev/null:\n#\t:tc=office:\n",
         {{{0, 1}, {"site"}, {}}},
         {{{0, 1}, {"site"}, {}}}},
        {"the last line without its newline",
         "q:\\\n\t:sh:",
         {{{0, 1}, {"q"}, {}}},
         {{{0, 1}, {"q"}, {}}}},
        {"a continuation mark on the last line",
         "q:\\",
         {{{0}, {"q"}, {}}},
         {{{0}, {"q"}, {}}}},
        {"blank lines and a field line before any entry",
         "\n\t:sd=/x:\n\nlp:\n",
         {{{1}, {}, {}}, {{3}, {"lp"}, {}}},
         {{{3}, {"lp"}, {}}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(read(c.text, PrintcapReading::Bsd)), describe(c.bsd)) << c.what;
        EXPECT_EQ(describe(read(c.text, PrintcapReading::LPRng)), describe(c.lprng)) << c.what;
        // Both readings together.
        EXPECT_EQ(readPrintcapEntries(printcapLines(c.text)).size(), c.bsd.size() + c.lprng.size())
            << c.what;
    }
}

TEST(PrintcapRead, Lines)
{
    EXPECT_EQ(printcapLines(""), std::vector<std::string>{});
    EXPECT_EQ(printcapLines("a\nb"), (std::vector<std::string>{"a\n", "b"}));
    EXPECT_EQ(printcapLines("a\n\n"), (std::vector<std::string>{"a\n", "\n"}));
}

}  // namespace
