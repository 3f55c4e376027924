// Message catalog: table, language, catalog opening, formatting, printing and
// "MSG#" references.
#include "runtime/nls.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <nl_types.h>
#include <optional>
#include <string>
#include <sys/stat.h>

#include "runtime/message_hold.h"
#include "runtime/nls_table.h"

// A malloc'd copy of the language, replaced and the old copy freed on every NLSLanguage call.
char* CatalogLanguage = nullptr;

namespace {

// Failed stops further catopen attempts until NLSCloseCatalog puts the state back to NotOpened.
enum class CatalogState { NotOpened, Failed, Open };

// Indexed directly by message number; slot 0 is never used because NLS_FIRST is 1.
MessageEntry table[NLS_SLOTS];
CatalogState catalogState = CatalogState::NotOpened;
nl_catd catalog = (nl_catd)-1;
std::string language;
// Once the language is chosen, later changes to the environment are ignored, and closing the
// catalog does not reset this.
bool languageChosen = false;

const char* const rootPrefix = "";
const char* const referencePrefix = "MSG#";

bool in_table(int n)
{
    return n >= NLS_FIRST && n <= NLS_HIGHEST;
}

// A language may name a catalog directory only as a plain name.
bool plain_name(const char* s)
{
    if (s == nullptr || *s == '\0')
        return false;
    // Rejecting "/", ".." and control characters keeps LANG from pointing the catalog path outside
    // the catalogs folder: "de_DE.UTF-8" passes, "../x" gives "C".
    if (std::strchr(s, '/') != nullptr || std::strstr(s, "..") != nullptr)
        return false;
    for (const char* p = s; *p; p++)
        if ((unsigned char)*p < 0x20 || *p == 0x7f)
            return false;
    return true;
}

std::string catalog_path()
{
    // With LANG=de this gives "/usr/corvane/etc/catalogs/de/Corvane.cat".
    return std::string(rootPrefix) + "/usr/corvane" + "/etc" + "/catalogs/" + NLSLanguage() +
           "/Corvane.cat";
}

// The text message n is formatted from: the catalog's when it is open, holds
// the message non-empty and takes the same arguments, else the built-in text.
const char* choose_text(int n)
{
    const char* builtin = NLSFallbackText(n);
    // A null built-in text means the number is outside the table or in an empty slot, and then the
    // catalog is never consulted.
    if (catalogState != CatalogState::Open || builtin == nullptr)
        return builtin;
    const char* cat = catgets(catalog, 1, n, builtin);
    // The catalog text is refused if, for example, it reads "%d" where the built-in text reads
    // "%s", since the arguments passed are the ones the built-in text expects.
    if (cat == nullptr || *cat == '\0' || !NLSSameConversions(cat, builtin))
        return builtin;
    return cat;
}

// A copy of a text formatted as a message (NLS_FORMAT_BUFFER at most).
char* formatted(const char* format, ...)
{
    char buffer[NLS_FORMAT_BUFFER];
    va_list ap;
    va_start(ap, format);
    // Output longer than the buffer is cut to NLS_FORMAT_BUFFER - 1 bytes.
    std::vsnprintf(buffer, sizeof buffer, format, ap);
    va_end(ap);
    return SafeStrdup(buffer);
}

// Writes a formatted message unchanged to a stream, then frees it.
void put_formatted(FILE* stream, char* text)
{
    if (text != nullptr)
        std::fputs(text, stream);
    NLSFree(text);
}

// Appends the conversion letters of a printf format to out.
void conversions(const char* f, std::string& out)
{
    // "%-5.2ld x %i" gives "ld,d,": flags and widths are skipped, a "*" width is recorded because
    // it takes an argument, "%i" counts as "d", and "%%" adds nothing.
    for (const char* p = f; p && *p; p++) {
        if (*p != '%')
            continue;
        p++;
        if (*p == '%')
            continue;
        while (*p && std::strchr("-+ #0'", *p))
            p++;
        for (; *p && (std::strchr("0123456789.*$", *p)); p++)
            if (*p == '*')
                out += '*';
        while (*p && std::strchr("hlLqjzt", *p))
            out += *p++;
        // A "%" at the very end of the format adds nothing.
        if (*p == '\0')
            break;
        char c = *p;
        if (c == 'i')
            c = 'd';
        out += c;
        out += ',';
    }
}

}  // namespace

void NLSClearTable()
{
    for (auto& e : table)
        e = {nullptr, nullptr};
}

void NLSFillTable()
{
    NLSClearTable();
    // The module fill runs first, so the fixed entries below overwrite whatever the modules put in
    // slots 1, 2, 3 and 2902.
    NLSFillModules(table);
    table[1] = {"NLSFirstValue", ""};
    table[2] = {"NLSErrorMsgNotOpened",
                "WARNING: Cannot open message catalog:\n\t%s\nContinuing with fallback messages.\n"};
    table[3] = {"NLSCannotFindMessage", "ERROR: cannot find message #%d.  Using fallback message.\n"};
    table[2902] = {"NLSLastValue", ""};
}

void* NLSOpenCatalog(int warn)
{
    // Every call refills the table and resets the locale, but the catalog itself is opened at most
    // once while the state is NotOpened.
    NLSFillTable();
    std::setlocale(LC_ALL, "");
    if (catalogState == CatalogState::NotOpened) {
        std::string path = catalog_path();
        struct stat st;
        // Only a regular file is handed to catopen; a missing file or a directory counts as
        // Failed.
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            catalogState = CatalogState::Failed;
        } else {
            catalog = catopen(path.c_str(), 0);
            catalogState = catalog == (nl_catd)-1 ? CatalogState::Failed : CatalogState::Open;
        }
        if (catalogState == CatalogState::Failed && warn)
            NLSShow(msg::NLSErrorMsgNotOpened, MESSAGE_INFO, NLS_CATALOG_WARNING_TAG, nullptr,
                    path.c_str());
    }
    if (catalogState != CatalogState::Open)
        return nullptr;
    return (void*)catalog;
}

void NLSCloseCatalog()
{
    if (catalogState == CatalogState::Open)
        catclose(catalog);
    catalog = (nl_catd)-1;
    catalogState = CatalogState::NotOpened;
}

const char* NLSFallbackText(int n)
{
    return in_table(n) ? table[n].text : nullptr;
}

const char* NLSSymbolicName(int n)
{
    return in_table(n) ? table[n].name : nullptr;
}

int NLSNumberOfName(const char* name)
{
    if (name == nullptr)  // empty slots have no name: nothing to find
        return 0;
    // The scan runs from the lowest number up, so when a name appears twice the lower number is
    // returned; empty slots never match because SafeStrcmp puts null apart from any text.
    for (int n = NLS_FIRST; n <= NLS_HIGHEST; n++)
        if (SafeStrcmp(table[n].name, name) == 0)
            return n;
    return 0;
}

int NLSNumberOfText(const char* text)
{
    if (text == nullptr)
        return 0;
    for (int n = NLS_FIRST; n <= NLS_HIGHEST; n++)
        if (SafeStrcmp(table[n].text, text) == 0)
            return n;
    return 0;
}

const char* NLSText(int n)
{
    return choose_text(n);
}

char* NLSvFormat(int n, va_list ap)
{
    const char* text = choose_text(n);
    if (text == nullptr)
        return SafeStrdup("");
    char buffer[NLS_FORMAT_BUFFER];
    // Uses up ap, so the caller cannot read the arguments again after this.
    std::vsnprintf(buffer, sizeof buffer, text, ap);
    return SafeStrdup(buffer);
}

namespace nls_arguments {

char* Format(int n, ...)
{
    va_list ap;
    va_start(ap, n);
    char* text = NLSvFormat(n, ap);
    va_end(ap);
    return text;
}

void Show(int n, int kind, const char* tag, const char* extra, ...)
{
    va_list ap;
    va_start(ap, extra);
    char* text = NLSvFormat(n, ap);
    va_end(ap);
    // Kept as copies: a held message is shown after the caller returned.
    auto copy = [](const char* t) {
        return t == nullptr ? std::optional<std::string>() : std::optional<std::string>(t);
    };
    auto shown = copy(text), tagCopy = copy(tag), extraCopy = copy(extra);
    NLSFree(text);
    HoldOrShow([=] {
        auto c = [](const std::optional<std::string>& t) { return t ? t->c_str() : nullptr; };
        ShowMessage(c(shown), kind, c(tagCopy), c(extraCopy));
    });
}

void FPrint(FILE* stream, int n, ...)
{
    va_list ap;
    va_start(ap, n);
    put_formatted(stream, NLSvFormat(n, ap));
    va_end(ap);
}

void SPrint(char* buffer, int n, ...)
{
    va_list ap;
    va_start(ap, n);
    char* text = NLSvFormat(n, ap);
    va_end(ap);
    // The caller's buffer must hold NLS_SPRINT_BUFFER bytes; a longer message is cut to 1023
    // characters.
    std::snprintf(buffer, NLS_SPRINT_BUFFER, "%s", text ? text : "");
    NLSFree(text);
}

}  // namespace nls_arguments

std::string NLSString(int n)
{
    char* text = NLSFormat(n);
    std::string out = text ? text : "";
    NLSFree(text);
    return out;
}

void NLSFree(char* text)
{
    std::free(text);
}

const char* NLSReferencePrefix()
{
    return referencePrefix;
}

int NLSReferenceNumber(const char* text)
{
    size_t len = SafeStrlen(text);
    // Accepts "MSG#" followed by 2 to 4 characters: "MSG#12" gives 12, "MSG#12345" and "MSG#1a"
    // give 0, and "MSG#00" also gives 0, which reads as no reference.
    if (len < 6 || len > 8 || std::strncmp(text, referencePrefix, 4) != 0)
        return 0;
    int n = 0;
    for (size_t i = 4; i < len; i++) {
        if (text[i] < '0' || text[i] > '9')
            return 0;
        n = n * 10 + (text[i] - '0');
    }
    return n;
}

char* NLSResolve(char* text, int free_input)
{
    int n = NLSReferenceNumber(text);
    if (n == 0)
        return text;
    char* resolved;
    const char* chosen = choose_text(n);
    std::string conv;
    conversions(chosen, conv);
    if (chosen == nullptr)
        resolved = SafeStrdup("");
    else if (!conv.empty())
        resolved = SafeStrdup(chosen);  // never formatted without its arguments
    else if (std::strchr(chosen, '%') == nullptr && std::strlen(chosen) < NLS_FORMAT_BUFFER)
        resolved = SafeStrdup(chosen);  // what formatting it would give
    else
        resolved = formatted(chosen);  // as NLSFormat(n): the text chosen once
    if (free_input)
        std::free(text);
    return resolved;
}

const char* NLSLanguage()
{
    if (!languageChosen) {
        // An LC_MESSAGES value is looked at only when LANG is unset; a LANG that is set but not a
        // plain name gives "C".
        const char* lang = std::getenv("LANG");
        if (lang == nullptr)
            lang = std::getenv("LC_MESSAGES");
        language = plain_name(lang) ? lang : "C";
        languageChosen = true;
    }
    std::free(CatalogLanguage);
    CatalogLanguage = SafeStrdup(language.c_str());
    return language.c_str();
}

const char* NLSRootPrefix()
{
    return rootPrefix;
}

char* SafeStrdup(const char* text)
{
    return text ? strdup(text) : nullptr;
}

int SafeStrcmp(const char* a, const char* b)
{
    // A null text sorts after any text, and two nulls compare equal.
    if (a && b)
        return std::strcmp(a, b);
    if (!a && b)
        return 1;
    if (a && !b)
        return -1;
    return 0;
}

size_t SafeStrlen(const char* text)
{
    return text ? std::strlen(text) : 0;
}

bool NLSSameConversions(const char* a, const char* b)
{
    std::string ca, cb;
    conversions(a, ca);
    conversions(b, cb);
    return ca == cb;
}
