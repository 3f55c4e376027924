// Decoder of the Current status data (Printer status, sub-command 4).
//
//   0 report kind (1 byte) | 1 event word (16 bits) | 3 body by kind:
//   kinds 1, 5, 6, 255: 16-bit status code or status word
//   kinds 2, 3: 16-bit block count N, N blocks of
//       area, location, id, alert code, value kind (1 byte each), value:
//       kind 1 one byte, 2 16 bits, 3 32 bits, 4 string, other none
//   kind 4: 16-bit field-group count F, 16-bit alert count A, F groups of
//       16-bit field number, 16-bit value count n, n values (32 bits for
//       fields 1 to 7, strings for field 8, none for other numbers); the
//       i-th value belongs to the i-th alert
//   kind 0 and kinds 7 to 254: no body
#include <cstdlib>
#include <cstring>

#include "client/codec.h"
#include "client/status_report.h"

namespace {

void free_blocks(StatusBlock* b)
{
    while (b) {
        StatusBlock* next = b->next;
        std::free(b->text.bytes());
        std::free(b);
        b = next;
    }
}

void free_alerts(EscapeAlert* a)
{
    while (a) {
        EscapeAlert* next = a->next;
        std::free(a->description.bytes());
        std::free(a);
        a = next;
    }
}

uint32_t* alert_field(EscapeAlert* a, unsigned field)
{
    switch (field) {
    case 1: return &a->severity_level;
    case 2: return &a->training_level;
    case 3: return &a->group;
    case 4: return &a->group_index;
    case 5: return &a->location;
    case 6: return &a->alert_code;
    case 7: return &a->description_translation;
    default: return nullptr;
    }
}

int decode_blocks(WireReader& r, StatusReport* report)
{
    uint16_t n;
    if (!r.u16(&n))
        return -1;
    if (n == 0)
        return -2;
    StatusBlock* list = nullptr;
    for (unsigned i = 0; i < n; ++i) {
        StatusBlock* b = (StatusBlock*)std::calloc(1, sizeof(StatusBlock));
        if (b == nullptr) {
            free_blocks(list);
            return -1;
        }
        b->next = list;   // newest first
        list = b;
        r.u8(&b->area);
        r.u8(&b->location);
        r.u8(&b->id);
        r.u8(&b->alert_code);
        r.u8(&b->value_kind);
        switch (b->value_kind) {
        case STATUS_VALUE_BYTE: {
            uint8_t v = 0;
            r.u8(&v);
            b->value = v;
            break;
        }
        case STATUS_VALUE_WORD: {
            uint16_t v = 0;
            r.u16(&v);
            b->value = v;
            break;
        }
        case STATUS_VALUE_LONG:
            r.u32(&b->value);
            break;
        case STATUS_VALUE_TEXT: {
            char* text = nullptr;
            r.string_dup(&text);
            b->text = text;
            break;
        }
        default:
            break;
        }
        if (!r.ok) {
            free_blocks(list);
            return -1;
        }
    }
    report->blocks = list;
    return 0;
}

int decode_alerts(WireReader& r, StatusReport* report)
{
    uint16_t groups, count;
    if (!r.u16(&groups) || !r.u16(&count))
        return -1;
    EscapeAlert* first = nullptr;
    EscapeAlert** link = &first;
    EscapeAlert** by_index = count ? (EscapeAlert**)std::calloc(count, sizeof(EscapeAlert*)) : nullptr;
    if (count && by_index == nullptr)
        return -1;
    for (unsigned i = 0; i < count; ++i) {
        EscapeAlert* a = (EscapeAlert*)std::calloc(1, sizeof(EscapeAlert));
        if (a == nullptr) {
            free_alerts(first);
            std::free(by_index);
            return -1;
        }
        *link = a;
        link = &a->next;
        by_index[i] = a;
    }
    for (unsigned g = 0; g < groups && r.ok; ++g) {
        uint16_t field, n;
        if (!r.u16(&field) || !r.u16(&n))
            break;
        if (field >= 1 && field <= 7) {
            for (unsigned i = 0; i < n; ++i) {
                uint32_t v;
                if (!r.u32(&v))
                    break;
                // Values beyond the alert count are read and not kept.
                if (i < count)
                    *alert_field(by_index[i], field) = v;
            }
        } else if (field == 8) {
            for (unsigned i = 0; i < n; ++i) {
                char* text = nullptr;
                if (!r.string_dup(&text))
                    break;
                // An empty text gives its alert no description.
                if (i < count && *text) {
                    std::free(by_index[i]->description.bytes());   // a second field 8 replaces it
                    by_index[i]->description = text;
                } else
                    std::free(text);
            }
        }
    }
    std::free(by_index);
    if (!r.ok) {
        free_alerts(first);
        return -1;
    }
    report->alerts = first;
    return 0;
}

}  // namespace

int decode_status_report(const unsigned char* data, size_t length, StatusReport* report)
{
    std::memset(report, 0, sizeof *report);
    // Texts are copied, so the data is never written through the reader.
    WireReader r(const_cast<unsigned char*>(data), length);
    if (!r.u8(&report->kind) || !r.u16(&report->event))
        return -1;
    int result = 0;
    switch (report->kind) {
    case STATUS_KIND_CODE:
    case STATUS_KIND_SNMP_CODE:
    case STATUS_KIND_SNMP_BITS:
    case STATUS_KIND_CODE_255:
        result = r.u16(&report->code) ? 0 : -1;
        break;
    case STATUS_KIND_NPA_EXTENDED:
    case STATUS_KIND_NPA_INFO:
        result = decode_blocks(r, report);
        break;
    case STATUS_KIND_ESCAPE:
        result = decode_alerts(r, report);
        break;
    default:
        break;
    }
    if (result != 0) {
        uint8_t kind = report->kind;
        uint16_t event = report->event;
        std::memset(report, 0, sizeof *report);
        report->kind = kind;
        report->event = event;
    }
    return result;
}

void free_status_report(StatusReport* report)
{
    if (report->kind == STATUS_KIND_NPA_EXTENDED || report->kind == STATUS_KIND_NPA_INFO)
        free_blocks(report->blocks);
    else if (report->kind == STATUS_KIND_ESCAPE)
        free_alerts(report->alerts);
    report->blocks = nullptr;
}
