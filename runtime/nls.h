// Message catalog: every program names its texts by message number; a text
// comes from the catalog Corvane.cat of the user's language when that opened,
// else from the built-in table. Formatted messages are fresh texts freed with
// NLSFree.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

#include "runtime/nls_names.h"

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
constexpr int NLS_HIGHEST = 2945;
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
char* NLSFormat(int n, ...);
// Message n formatted without arguments, as a string ("" when it has no text).
std::string NLSString(int n);
void NLSShow(int n, int kind, const char* tag, const char* extra, ...);
void NLSPrint(int n, ...);
void NLSFPrint(FILE* stream, int n, ...);
void NLSSPrint(char* buffer, int n, ...);
void NLSFree(char* text);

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
