// Text from outside the program (the management server, print servers, the
// name server, files, users) as a type of its own, made where it enters,
// and the forms in which it is shown: a message, a log line or a file
// field takes it only as ShownForm, made by the form for that output (the X
// windows show its bytes by a rule of their own).
#pragma once

#include <string>
#include <utility>

// Text in the form made for one output. Only the forms below make one, so
// that whatever takes a ShownForm never takes outside text as it came.
class ShownForm {
public:
    const char* c_str() const { return text_.c_str(); }
    const std::string& str() const& { return text_; }
    std::string str() && { return std::move(text_); }
    operator const std::string&() const { return text_; }
    bool empty() const { return text_.empty(); }

private:
    friend class OutsideText;
    explicit ShownForm(std::string text) : text_(std::move(text)) {}
    std::string text_;
};

// An outside character for the "%c" of a message (a printer's port
// character): itself when it is a printable ASCII character, else "?".
class ShownChar {
public:
    explicit ShownChar(char c) : c_(c >= 0x20 && c < 0x7F ? c : '?') {}
    char value() const { return c_; }

private:
    char c_;
};

class OutsideRef;

class OutsideText {
public:
    OutsideText() = default;
    // A null text is empty.
    explicit OutsideText(const char* text);
    explicit OutsideText(std::string text) : bytes_(std::move(text)) {}
    // The text of a record's field (runtime/outside_field.h); null is empty.
    explicit OutsideText(OutsideRef field);

    // The bytes as they came: for comparing, storing and sending them on,
    // and for a window's own drawing rule (the X rows); never to be shown
    // as they are.
    const std::string& bytes() const { return bytes_; }
    bool empty() const { return bytes_.empty(); }

    // On a terminal (the commands' messages on standard error, the
    // character pages and the message area, the lists) and in every
    // message, which is one text for every front end: what the locale
    // prints stands, any other byte "\xNN", a backslash "\\"; blanks that
    // are none, trailing blanks and a last ">" written out
    // (VisibleForm::Escaped): one line that never passes for another text.
    ShownForm terminal() const;
    // A field of a text file a person reads (lanscout's printer database):
    // the terminal's form, its lines the file's own, and a letter whose
    // second byte is a backslash (Big5, GBK, Shift_JIS) written out
    // byte by byte, so that no plain reader takes it for an escape.
    ShownForm fileField() const;
    // A part of a log line, a notice, a mail, a trace or a console line:
    // what the locale prints stands, any other byte "\xNN" (its line feeds
    // too, so that it stays on its line), a backslash "\\": a text typed
    // as "\x1b" never passes for the byte.
    ShownForm logLine() const;
    // A printer's responses in a log or a report: as logLine, but their
    // line feeds stand (whoever writes them marks each line they begin).
    ShownForm logText() const;
    // A field of a record whose fields are parted by separator (an
    // accounting line; a punctuation character other than the backslash):
    // as logLine, and the separator written "\xNN", so that the field never
    // holds it as it came; a letter as in fileField.
    ShownForm recordField(char separator) const;

private:
    std::string bytes_;
};

// A byte of ISO 8859-1 text (a print server's panel display) in one
// terminal cell of the locale: the character in the locale's character set
// where it has it in one cell; else, and for a control byte, the
// replacement character (U+FFFD where the locale has it, else "?").
std::string Latin1TerminalCell(unsigned char byte);
