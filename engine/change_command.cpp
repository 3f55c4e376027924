// The change command of print servers (chvntprt without "-D"): every option
// names a tag of the print server; for each printer of the host list the
// tag's group is fetched, the value is checked against the tag's type,
// access and range and stored, and the group is sent back. A print server
// is reset once after its tags when "-R" was given or a tag that needs a
// reset was set. Any refused or failed tag makes the command fail.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "client/tags.h"
#include "engine/option_tables.h"
#include "engine/print_servers.h"
#include "engine/validators.h"
#include "model/printer_callbacks.h"
#include "model/printer_lists.h"
#include "model/printer_load.h"
#include "model/printer_records.h"
#include "client/server_wait.h"
#include "model/tag_values.h"
#include "model/validated_host.h"
#include "runtime/nls.h"
#include "runtime/outside_text.h"
#include "runtime/param_list.h"

namespace {

// Set from "-R" by changePrintServers and used for every printer.
bool resetRequested = false;
// Cleared before each printer and set by checkAndStoreTagValue when a stored tag needs a reset.
bool resetNeeded = false;
// The index of the tag being set, read by the reply callback and by checkAndStoreTagValue.
int wanted = -1;
// The copied values of the last reply, owned here and freed by dropValues.
TagValue* values = nullptr;
bool valuesArrived = false;
bool setArrived = false;
bool setFailed = false;
bool resetArrived = false;

// The tag's name for messages: a catalog text it names, or the server's
// text as a terminal shows it.
std::string tagName(const TagDef* def)
{
    const char* name = def->name.bytes() ? def->name.bytes() : "";
    // A name with no catalog reference number is the server's own text and is shown in its
    // terminal form.
    if (NLSReferenceNumber(name) == 0)
        return OutsideText(name).terminal();
    // The resolved text is copied into the string and then freed.
    char* copy = NLSResolve(strdup(name), 1);
    std::string out = copy ? copy : "";
    std::free(copy);
    return out;
}

// A copy of one value whose text is its own.
TagValue* ownCopy(const TagValue* v)
{
    TagValue* c = static_cast<TagValue*>(std::calloc(1, sizeof(TagValue)));
    if (!c)
        return nullptr;
    *c = *v;
    // The copy is cut from the reply's list, and a string's text is duplicated, so the copy
    // outlives the reply.
    c->next = nullptr;
    const TagDef* def = tag_definition(v->index);
    if (def && def->type == TAG_STRING)
        c->value.text = strdup(v->value.text.bytes() ? v->value.text.bytes() : "");
    return c;
}

void append(TagValue*& head, TagValue* item)
{
    // A null item, e.g. a failed copy, is ignored.
    if (!item)
        return;
    TagValue** at = &head;
    while (*at)
        at = &(*at)->next;
    *at = item;
}

void dropValues()
{
    free_tag_values(values);
    values = nullptr;
}

// A whole decimal number of the text, blanks around it allowed.
bool wholeNumber(const char* text, long long* out)
{
    if (!text)
        return false;
    char* end = nullptr;
    errno = 0;
    // strtoll skips leading blanks; e.g. " 42\t" gives 42, "42x" and "" are refused, and an
    // out-of-range number (errno set) is refused.
    long long v = std::strtoll(text, &end, 10);
    if (end == text || errno != 0)
        return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end != '\0')
        return false;
    *out = v;
    return true;
}

int clampForMessage(long long v)
{
    // Only the number shown in a message is clamped; the range check uses the full value.
    return v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : int(v);
}

bool storeNumber(TagValue* v, const TagDef* def, const char* text, const ShownForm& host,
                 long long minimum, long long maximum)
{
    long long n = 0;
    std::string name = tagName(def);
    if (!wholeNumber(text, &n)) {
        NLSPrint(msg::QVValidChoice, OutsideText(text).terminal(), name.c_str(), host);
        return false;
    }
    // The checks run in order: not a number, too small, too large; e.g. a byte given "300" fails
    // with QVNumberTooLarge.
    if (n < minimum) {
        NLSPrint(msg::QVNumberTooSmall, clampForMessage(n), name.c_str(), host);
        return false;
    }
    if (n > maximum) {
        NLSPrint(msg::QVNumberTooLarge, clampForMessage(n), name.c_str(), host);
        return false;
    }
    // The stored width follows the type: 8 bits for a byte, 16 for integers, 32 for longs.
    switch (def->type) {
    case TAG_BYTE: v->value.byte = uint8_t(n); break;
    case TAG_INTEGER:
    case TAG_POSITIVE_INTEGER: v->value.word = uint16_t(n); break;
    default: v->value.dword = uint32_t(n); break;
    }
    return true;
}

bool storeStringTag(TagValue* v, const TagDef* def, const char* text, const ShownForm& host)
{
    size_t length = std::strlen(text);
    std::string name = tagName(def);
    // Length is counted in bytes against the tag's string range.
    if (length < def->range.string.min) {
        NLSPrint(msg::QVStringTooSmall, OutsideText(text).terminal(), name.c_str(), host);
        return false;
    }
    if (length > def->range.string.max) {
        NLSPrint(msg::QVStringTooLarge, OutsideText(text).terminal(), name.c_str(), host);
        return false;
    }
    // The old text is the value's own copy from ownCopy, so it is freed before the new one is
    // stored.
    std::free(v->value.text.bytes());
    v->value.text = strdup(text);
    return true;
}

bool storeIpTag(TagValue* v, const char* text)
{
    // The host must resolve to at least one address, of which the first four bytes are stored;
    // this check prints no message of its own.
    if (!valid_printer_host(text) || !validatedHost() || !validatedHost()->h_addr_list ||
        !validatedHost()->h_addr_list[0])
        return false;
    std::memcpy(v->value.ip, validatedHost()->h_addr_list[0], 4);
    return true;
}

bool storeEnumTag(TagValue* v, const TagDef* def, const char* text, const ShownForm& host)
{
    for (TagListItem* e = tag_item_list(def); e; e = e->next) {
        // Each item's text is resolved in place before the exact, case-sensitive comparison.
        e->text = NLSResolve(e->text.bytes(), 1);
        if (e->text.bytes() && std::strcmp(e->text.bytes(), text) == 0) {
            if (def->type == TAG_ENUM_BYTE)
                v->value.byte = uint8_t(e->value);
            else if (def->type == TAG_ENUM_WORD)
                v->value.word = uint16_t(e->value);
            else
                v->value.dword = e->value;
            return true;
        }
    }
    NLSPrint(msg::QVValidChoice, OutsideText(text).terminal(), tagName(def).c_str(), host);
    return false;
}

}  // namespace

bool checkAndStoreTagValue(TagValue* list, const char* text, const ShownForm& host)
{
    // The tag is taken from wanted, not from the list.
    const TagDef* def = tag_definition(unsigned(wanted));
    if (!def)
        return false;
    text = text ? text : "";
    if (def->access == TAG_READ_ONLY) {
        NLSPrint(msg::QVNotSetable, tagName(def).c_str(), host);
        return false;
    }
    TagValue* v = list;
    // No value for the wanted tag in the list fails without a message.
    while (v && v->index != wanted)
        v = v->next;
    if (!v)
        return false;
    bool stored;
    switch (def->type) {
    case TAG_STRING: stored = storeStringTag(v, def, text, host); break;
    case TAG_BYTE: stored = storeNumber(v, def, text, host, 0, 255); break;
    case TAG_INTEGER:
        stored = storeNumber(v, def, text, host, def->range.integer.min, def->range.integer.max);
        break;
    case TAG_POSITIVE_INTEGER:
        stored = storeNumber(v, def, text, host, def->range.positive_integer.min,
                             def->range.positive_integer.max);
        break;
    case TAG_LONG:
        stored = storeNumber(v, def, text, host, def->range.long_range.min, def->range.long_range.max);
        break;
    case TAG_POSITIVE_LONG:
        stored = storeNumber(v, def, text, host, def->range.positive_long.min,
                             def->range.positive_long.max);
        break;
    case TAG_IP_ADDRESS: stored = storeIpTag(v, text); break;
    case TAG_ENUM_BYTE:
    case TAG_ENUM_LONG:
    case TAG_ENUM_WORD: stored = storeEnumTag(v, def, text, host); break;
    default:
        NLSPrint(msg::QVNotSetable, tagName(def).c_str(), host);
        stored = false;
        break;
    }
    // Only a tag that is really set makes the print server need a reset.
    if (stored && def->access == TAG_READ_WRITE_RESET)
        resetNeeded = true;
    return stored;
}

void tagValuesReplyCallback(void* reply, intptr_t number)
{
    // The arrival flag ends the wait in setPrinterTags, and the previous values are dropped before
    // anything new is kept.
    valuesArrived = true;
    setRequestDone(1);
    dropValues();
    const ReturnInfo* info = static_cast<const ReturnInfo*>(reply);
    // Any other reply is reported and leaves values null, which setPrinterTags counts as a
    // failure.
    if (!info || info->type != QV_TAG_VARS) {
        qvCallback(reply, number);
        return;
    }
    bool met = false, indexSeen = false, endAfterMet = false;
    // The kept list is the last array index before the wanted tag, that tag, and end markers after
    // an index; e.g. INDEX a, END, INDEX b, wanted, END, END keeps INDEX b, wanted, END.
    for (const TagValue* v = info->tag_vars; v; v = v->next) {
        const TagDef* def = tag_definition(v->index);
        unsigned type = def ? def->type : 0;
        if (type == TAG_INDEX_OF_ARRAY && !met) {
            dropValues();
            values = ownCopy(v);
            indexSeen = true;
        } else if (v->index == wanted && !met) {
            append(values, ownCopy(v));
            met = true;
        } else if (type == TAG_END_ARRAY && indexSeen && !endAfterMet) {
            append(values, ownCopy(v));
            endAfterMet = met;
        }
    }
    // Without the wanted tag nothing is kept.
    if (!met)
        dropValues();
}

void setTagReplyCallback(void* reply, intptr_t number)
{
    setArrived = true;
    setRequestDone(1);
    const ReturnInfo* info = static_cast<const ReturnInfo*>(reply);
    // On success the values stay so setPrinterTags can drop them itself.
    if (info && info->type == QV_SUCCESS)
        return;
    setFailed = true;
    qvCallback(reply, number);
    dropValues();
}

// The reset's own reply ends its wait: the reports of the other printers on
// view also mark the request-done flag.
static void resetReplyCallback(void* reply, intptr_t number)
{
    resetArrived = true;
    resetAdapterCallback(reply, number);
}

void resetPrintServer(PrinterNode* p)
{
    resetArrived = false;
    setRequestDone(0);
    // The wait happens only when the request was sent, and lasts at most kReplyWaitSeconds.
    if (qv_reset_adapter(&p->info->address, resetReplyCallback, intptr_t(p->number)) >= 0)
        pumpUntil([] { return resetArrived; }, kReplyWaitSeconds);
}

int setPrinterTags(PrinterNode* p)
{
    int count = 0;
    bool failed = false;
    ShownForm host = get_printer_host(p).terminal();
    for (ParamEntry* e = ParamListHead(); e; e = e->next) {
        // The count includes options whose tag is unknown; these fail here and were already named
        // by reportUnknownTags.
        ++count;
        int index = find_tag_by_name(e->name);
        const TagDef* def = index >= 0 ? tag_definition(unsigned(index)) : nullptr;
        if (!def) {
            failed = true;
            continue;
        }
        wanted = index;
        dropValues();
        valuesArrived = false;
        setRequestDone(0);
        // If the request cannot be sent, no wait happens and values stays null, which fails the
        // tag.
        if (qv_get_tag_vars(&p->info->address, QV_ADAPTER_CMD, def->sub_command, nullptr,
                            tagValuesReplyCallback, intptr_t(p->number)) >= 0)
            pumpUntil([] { return valuesArrived; }, kReplyWaitSeconds);
        if (!values || !checkAndStoreTagValue(values, e->value, host)) {
            failed = true;
            dropValues();
            continue;
        }
        setFailed = false;
        setArrived = false;
        setRequestDone(0);
        // The set fails when the request cannot be sent or no reply comes in time; the reply
        // callback may also mark it failed.
        if (qv_set_tag_vars(&p->info->address, QV_ADAPTER_CMD, def->sub_command, nullptr, values,
                            setTagReplyCallback, intptr_t(p->number)) < 0)
            setFailed = true;
        else if (!pumpUntil([] { return setArrived; }, kReplyWaitSeconds))
            setFailed = true;
        failed = failed || setFailed;
        dropValues();
    }
    // With no options and no reset, -2 is returned after the message, which ends the loop over
    // printers.
    if (count == 0 && !resetRequested) {
        NLSPrint(msg::QVNoFlagsGiven);
        return -2;
    }
    return failed ? -1 : count;
}

int applyToShownPrinters()
{
    int last = 0, handled = 0;
    bool anyFailed = false;
    NodeList* shown = shownPrinters();
    // After a -2, no further printer is handled, so the message is printed once.
    for (int i = 0; shown && i <= shown->last && last != -2; ++i) {
        PrinterNode* p = printer_of(shown->items[i]);
        if (!p || !p->info)
            continue;
        resetNeeded = false;
        last = setPrinterTags(p);
        ++handled;
        anyFailed = anyFailed || last == -1;
        // A printer is reset at most once, after all its tags.
        if (last != -2 && (resetRequested || resetNeeded))
            resetPrintServer(p);
        // Each printer's output is flushed before the next printer's waits.
        std::fflush(stdout);
    }
    // With no printer handled, the result is left to checkHostsGiven(0).
    if (handled == 0)
        return checkHostsGiven(0);
    if (last == -2 || anyFailed)
        return -1;
    return checkHostsGiven(handled);
}

namespace {

// The flag of the option row that stores under tag, searched through the
// table and its sub-lists; null for none.
const char* flagOfTag(OptionList rows, const char* tag)
{
    // Rows are searched depth first, each row before its sub-list.
    for (int i = 0; rows && rows[i]; ++i) {
        if (rows[i]->tag && std::strcmp(rows[i]->tag, tag) == 0)
            return rows[i]->flag;
        if (const char* flag = flagOfTag(rows[i]->sub, tag))
            return flag;
    }
    return nullptr;
}

// Names the options whose tag the server does not define, in the order
// they were given (message 426, then one line each); setting them fails.
void reportUnknownTags()
{
    std::vector<std::string> unknown;
    for (ParamEntry* e = ParamListHead(); e; e = e->next) {
        if (find_tag_by_name(e->name) >= 0)
            continue;
        const char* flag = flagOfTag(chvntprtOptions, e->name);
        // A line reads the flag, then the tag in parentheses; a tag that no row stores under
        // stands alone.
        unknown.insert(unknown.begin(), flag ? std::string(flag) + " (" + e->name + ")" : e->name);
    }
    if (unknown.empty())
        return;
    NLSPrint(msg::GENUnknownTags);
    for (const std::string& line : unknown)
        NLSPrint(msg::GENNextFlag, line.c_str());
}

}  // namespace

int changePrintServers()
{
    waitForShownPrinters();
    // The object option and the reset option are taken out of the list first, so neither is set or
    // reported as a tag.
    std::free(ParamListTake("adpt_or_pri_tag"));
    char* reset = ParamListTake("reset_adapter");
    // Only the value "reset" requests a reset.
    resetRequested = reset && std::strcmp(reset, "reset") == 0;
    std::free(reset);
    reportUnknownTags();
    int result = applyToShownPrinters();
    std::fflush(stdout);
    return result;
}
