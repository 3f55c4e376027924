// Texts become compound strings in one place: make_compound_string, and a
// small owner that frees one when it goes out of scope.
#pragma once

#include <Xm/Xm.h>

// A null text gives " "; a text holding a line feed is converted with line
// breaks in the default character set; any other text is one segment, but
// under a UTF-8 locale each run of a character set other than ASCII's is a
// segment of that set's tag (locale_texts.h). The text is shown as
// screen_text makes it. The caller frees the result
// (XmStringFree).
XmString make_compound_string(const char* text);

// Owns a compound string for the length of a call that copies it.
class CompoundString {
public:
    explicit CompoundString(const char* text) : s_(make_compound_string(text)) {}
    ~CompoundString() { XmStringFree(s_); }
    CompoundString(const CompoundString&) = delete;
    CompoundString& operator=(const CompoundString&) = delete;
    operator XmString() const { return s_; }

private:
    XmString s_;
};
