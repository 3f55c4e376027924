// The shown forms of outside text.
#include "runtime/outside_text.h"

#include <climits>
#include <cwchar>

#include "runtime/outside_field.h"
#include "runtime/visible.h"

OutsideText::OutsideText(const char* text)
    : bytes_(text != nullptr ? text : "")
{
}

OutsideText::OutsideText(OutsideRef field)
    : OutsideText(field.bytes())
{
}

ShownForm OutsideText::terminal() const
{
    return ShownForm(MakeVisible(bytes_, VisibleForm::Escaped));
}

ShownForm OutsideText::fileField() const
{
    return ShownForm(SplitLettersWrittenOut(terminal().str()));
}

ShownForm OutsideText::logLine() const
{
    return ShownForm(MakeVisible(bytes_, VisibleForm::Quoted));
}

ShownForm OutsideText::logText() const
{
    return ShownForm(MakeVisible(bytes_, VisibleForm::Quoted, "\n"));
}

ShownForm OutsideText::recordField(char separator) const
{
    std::string line = SplitLettersWrittenOut(MakeVisible(bytes_, VisibleForm::Quoted));
    std::string written;
    AppendVisibleByte(written, (unsigned char)separator, VisibleForm::Quoted);
    // The separator (a punctuation character other than the backslash) is
    // in no written-out form, and no locale's character set has it inside a
    // character of several bytes: where it stands, it stands for itself. A
    // letter whose second byte is a backslash is written out whole.
    std::string field;
    for (char c : line)
        field += c == separator ? written : std::string(1, c);
    return ShownForm(field);
}

namespace {

// The character of code point c in the locale's character set when it
// stands there in one cell by the terminals' rule; empty when it does not.
std::string oneCell(wchar_t c)
{
    char buffer[MB_LEN_MAX];
    std::mbstate_t state{};
    size_t n = std::wcrtomb(buffer, c, &state);
    if (n == size_t(-1) || n == 0)
        return std::string();
    TerminalCharacters walk;
    TerminalCharacters::Character shown =
        walk.next(reinterpret_cast<const unsigned char*>(buffer), n);
    return shown.stands && shown.cells == 1 && shown.length == n ? std::string(buffer, n)
                                                                 : std::string();
}

}  // namespace

std::string Latin1TerminalCell(unsigned char byte)
{
    // ISO 8859-1 bytes are the first 256 code points, and the C library's
    // wide characters are code points whatever the locale's set.
    std::string cell = oneCell(wchar_t(byte));
    if (!cell.empty())
        return cell;
    std::string replacement = oneCell(wchar_t(0xFFFD));
    return replacement.empty() ? "?" : replacement;
}
