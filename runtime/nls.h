// Message catalog: every program names its texts by message number; a text
// comes from the catalog Corvane.cat of the user's language when that opened,
// else from the built-in table. Formatted messages are fresh texts freed with
// NLSFree.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>
#include <type_traits>

#include "runtime/nls_names.h"
#include "runtime/outside_field.h"
#include "runtime/outside_text.h"

// Kinds of message handed to ShowMessage.
enum MessageKind : int {
    MESSAGE_ERROR = 1,
    MESSAGE_CONFIRM = 3,   // question answered by Yes or Exit
    MESSAGE_QUESTION = 4,  // question answered by Yes or No; extra names what Yes runs
    MESSAGE_INFO = 6,
};

constexpr int NLS_FIRST = 1;
constexpr int NLS_LAST = 2902;
// Messages the suite added once 4..2901 were all taken: 2903 to this.
constexpr int NLS_HIGHEST = 2973;
constexpr int NLS_SLOTS = NLS_HIGHEST + 1;
constexpr int NLS_FORMAT_BUFFER = 8192;
constexpr int NLS_SPRINT_BUFFER = 1024;

// Shows one formatted message through the sink the program registered;
// text belongs to the caller and is freed on return. Without a sink the
// text goes to standard error as it is.
void ShowMessage(const char* text, int kind, const char* tag, const char* extra);
using MessageSink = void (*)(const char* text, int kind, const char* tag, const char* extra);
// Registers the program's sink (null: standard error again).
void SetMessageSink(MessageSink sink);

// The tag of the warning that the catalog did not open (message 2).
constexpr const char* NLS_CATALOG_WARNING_TAG = "Catalogue Not Opened.";

void* NLSOpenCatalog(int warn);
void NLSCloseCatalog();
void NLSFillTable();
void NLSClearTable();

const char* NLSFallbackText(int n);
const char* NLSSymbolicName(int n);
int NLSNumberOfName(const char* name);
int NLSNumberOfText(const char* text);

// The text message n is formatted from: the catalog's where it may be used,
// else the built-in text; null for a number outside the table.
const char* NLSText(int n);

char* NLSvFormat(int n, va_list ap);
// Message n formatted without arguments, as a string ("" when it has no text).
std::string NLSString(int n);
void NLSFree(char* text);

// The arguments a message takes: numbers, the program's own texts
// (const char*) and outside text only in a shown form (ShownForm for "%s",
// ShownChar for "%c"; runtime/outside_text.h). Outside text as it came
// (an OutsideText, or a record's field of runtime/outside_field.h), a
// std::string and a bare char do not compile: an internal text goes in
// with .c_str(), a character of the program's own as an int.
namespace nls_arguments {

template <typename T>
constexpr bool kNumber = (std::is_arithmetic_v<T> && !std::is_same_v<T, char>) ||
                         std::is_enum_v<T>;
template <typename T>
constexpr bool kOwnText = std::is_same_v<T, const char*> || std::is_same_v<T, char*>;

template <typename T>
void check()
{
    static_assert(!std::is_same_v<T, OutsideText> && !std::is_same_v<T, OutsideRef> &&
                      !std::is_same_v<T, OutsideChars>,
                  "outside text goes into a message only through its shown form, "
                  "such as .terminal()");
    static_assert(!std::is_same_v<T, std::string>,
                  "a std::string goes into a message as .c_str() when it is the "
                  "program's own text, else through OutsideText");
    static_assert(!std::is_same_v<T, char>,
                  "a character goes into a message as ShownChar (outside) or int (own)");
    static_assert(kNumber<T> || kOwnText<T> || std::is_same_v<T, ShownForm> ||
                      std::is_same_v<T, ShownChar> || std::is_same_v<T, std::nullptr_t>,
                  "not an argument a message takes");
}

inline const char* pass(const ShownForm& s) { return s.c_str(); }
inline int pass(const ShownChar& c) { return (unsigned char)c.value(); }
inline const char* pass(std::nullptr_t) { return nullptr; }
template <typename T, typename = std::enable_if_t<kNumber<T> || kOwnText<T>>>
T pass(T value)
{
    return value;
}

char* Format(int n, ...);
void Show(int n, int kind, const char* tag, const char* extra, ...);
void FPrint(FILE* stream, int n, ...);
void SPrint(char* buffer, int n, ...);

}  // namespace nls_arguments

// Message n formatted with the arguments, a new text.
template <typename... Args>
char* NLSFormat(int n, const Args&... args)
{
    (nls_arguments::check<std::decay_t<Args>>(), ...);
    return nls_arguments::Format(n, nls_arguments::pass(args)...);
}
// Formats message n and hands it to ShowMessage (with kind, tag and extra).
template <typename... Args>
void NLSShow(int n, int kind, const char* tag, const char* extra, const Args&... args)
{
    (nls_arguments::check<std::decay_t<Args>>(), ...);
    nls_arguments::Show(n, kind, tag, extra, nls_arguments::pass(args)...);
}
// Formats message n onto standard output, a stream, or a caller's buffer of
// NLS_SPRINT_BUFFER bytes.
template <typename... Args>
void NLSPrint(int n, const Args&... args)
{
    (nls_arguments::check<std::decay_t<Args>>(), ...);
    nls_arguments::FPrint(stdout, n, nls_arguments::pass(args)...);
}
template <typename... Args>
void NLSFPrint(FILE* stream, int n, const Args&... args)
{
    (nls_arguments::check<std::decay_t<Args>>(), ...);
    nls_arguments::FPrint(stream, n, nls_arguments::pass(args)...);
}
template <typename... Args>
void NLSSPrint(char* buffer, int n, const Args&... args)
{
    (nls_arguments::check<std::decay_t<Args>>(), ...);
    nls_arguments::SPrint(buffer, n, nls_arguments::pass(args)...);
}

const char* NLSReferencePrefix();
int NLSReferenceNumber(const char* text);
char* NLSResolve(char* text, int free_input);

const char* NLSLanguage();
const char* NLSRootPrefix();
extern char* CatalogLanguage;

char* SafeStrdup(const char* text);
int SafeStrcmp(const char* a, const char* b);
size_t SafeStrlen(const char* text);

// The conversions of a printf format, one letter each ("sdc" for "%s %d %c");
// length modifiers are kept ("ld"). Used to accept a catalog text only when it
// takes the same arguments as the built-in text.
bool NLSSameConversions(const char* a, const char* b);
