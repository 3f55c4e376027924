// Status-report texts of the protocol trace: every Current status reply is
// traced as raw bytes and as a text naming each condition it carries.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "client/trace.h"

namespace {

// A status text of at most size - 1 characters; appends are cut at the end.
struct Text {
    // Caller's storage, not owned by the Text; trace_status_text hands its own buffer and size in.
    char* buffer;
    // Total bytes of buffer, the terminating NUL included.
    size_t size;
    // Characters written so far; after any add it is at most size - 1, so buffer + used always
    // points at the terminating NUL.
    size_t used;

    // Appends printf-style output after what is already there. Example: size 10, used 5, output of
    // 8 characters: vsnprintf writes 4 of them and a NUL, returns 8, used becomes 13 and is
    // clamped to 9, and every later add returns at once.
    void add(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        // Full when only the NUL's byte is left; this also covers size 0, where nothing may be
        // written.
        if (used + 1 >= size)
            return;
        va_list ap;
        va_start(ap, format);
        // vsnprintf returns the length the whole output would have had, not what fitted, hence the
        // clamp below.
        int n = std::vsnprintf(buffer + used, size - used, format, ap);
        va_end(ap);
        if (n < 0)
            return;
        used += (size_t)n;
        if (used >= size)
            used = size - 1;
    }
    // Passing the text as an argument of "%s" prints any percent sign in it as it stands instead
    // of reading it as a conversion.
    void raw(const char* text) { add("%s", text); }
};

// Starts each condition on a line of its own, under the trace's bar and indent.
const char* const CONDITION = "\n|        ";

// Matching of a row's id or alert code.
enum MatchKind { ANY, EQ, EITHER, NOT };
// A test of one value: any value, equal to a, equal to a or b, or anything but a.
struct Match {
    MatchKind kind;
    int a, b;
    bool test(int v) const
    {
        switch (kind) {
        case ANY: return true;
        case EQ: return v == a;
        case EITHER: return v == a || v == b;
        case NOT: return v != a;
        }
        // Reached only for a kind value outside the four of the enum.
        return false;
    }
};
constexpr Match any{ANY, 0, 0};
constexpr Match eq(int a) { return Match{EQ, a, 0}; }
constexpr Match either(int a, int b) { return Match{EITHER, a, b}; }
// Matches every id except 255, so a row using it and a row using eq(255) at the same location
// divide the ids between them.
constexpr Match not255{NOT, 255, 0};

// What a row's text is formatted with.
enum Arg { ID, COLOR, NONE };

// A block matches a row when area and location are equal and both the id and alert-code tests
// pass; arg says what fills the text's single conversion, if any.
struct Row {
    int area;
    int location;
    Match id;
    Match code;
    const char* text;
    Arg arg;
};

// Searched from the top and the first match wins, so order counts. Example: area 5, location 3, id
// 1, code 1 gives "Leading Edge Paper Jam", while id 1, code 255 passes the two rows above and
// matches the either(1, 255) row. Area 10 rows are reached only for locations 7 and 8.
const Row extended_rows[] = {
    // area 5: jams
    {5, 1, not255, eq(1), "Input Jam (ID: %d) ", ID},
    {5, 1, eq(255), either(2, 255), "Input Jam", NONE},
    {5, 2, not255, eq(1), "Output Jam (ID: %d) ", ID},
    {5, 2, eq(255), eq(255), "Output Jam", NONE},
    {5, 3, eq(1), eq(1), "Leading Edge Paper Jam", NONE},
    {5, 3, eq(1), eq(2), "Internal Jam", NONE},
    {5, 3, either(1, 255), eq(255), "Internal Jam", NONE},
    {5, 4, eq(255), eq(255), "Duplex Jam", NONE},
    {5, 5, any, any, "External Jam", NONE},
    {5, 6, any, any, "Stacker Jam", NONE},
    {5, 7, eq(2), eq(1), "Finisher Jam, Input sensor", NONE},
    {5, 7, eq(2), eq(2), "Finisher Jam, Invertor sensor", NONE},
    {5, 7, eq(2), eq(3), "Finisher Jam, Output sensor", NONE},
    {5, 7, eq(2), eq(4), "Finisher Jam, Accumulator tray", NONE},
    {5, 7, eq(2), eq(5), "Finisher Jam, before input sensor", NONE},
    {5, 7, eq(2), eq(6), "Finisher Jam, between input and output sensors", NONE},
    {5, 7, eq(255), eq(255), "Finisher Jam, unknown", NONE},
    {5, 8, eq(1), eq(1), "Marker Jam, Tranfer Grip Paper Jam", NONE},
    {5, 8, eq(1), eq(2), "Marker Jam, Transfer Drum paper jam", NONE},
    {5, 8, eq(1), eq(3), "Marker Jam:Fuser", NONE},
    {5, 9, any, any, "Logical Unit Jam", NONE},
    {5, 254, any, any, "Other Jam", NONE},
    {5, 255, eq(255), eq(255), "Jam Location unknown", NONE},
    // area 6: intervention conditions (location 3 is handled apart)
    {6, 1, any, eq(1), "Tray (ID: %d) Door Open", ID},
    {6, 1, any, eq(8), "Tray is missing and preventing printing from a lower tray (ID: %d)", ID},
    {6, 1, eq(255), eq(10), "Input Configuration Error", NONE},
    {6, 1, any, eq(18), "Tray (ID: %d) is not locked into position", ID},
    {6, 1, any, eq(19), "Tray (ID: %d) - Unsupported input option", ID},
    {6, 1, any, eq(25), "Tray (ID: %d) - Input Device unattached", ID},
    {6, 1, any, eq(253), "Tray (ID: %d) - Tray Sensing Error", ID},
    {6, 1, eq(1), eq(255), "24 Short Paper", NONE},
    {6, 1, eq(2), eq(255), "25 Incorrect Manual Feed", NONE},
    {6, 1, eq(3), eq(255), "26 Duplex Tray Missing", NONE},
    {6, 1, eq(4), eq(255), "27 Change Envelope", NONE},
    {6, 1, eq(5), eq(255), "27 Change Paper", NONE},
    {6, 1, eq(6), eq(255), "No Tray or Paper at POR", NONE},
    {6, 1, eq(7), eq(255), "Incorrect Paper size", NONE},
    {6, 1, eq(8), eq(255), "Tray 3 not connected", NONE},
    {6, 2, any, eq(1), "Door Open for Output Tray (ID: %d)", ID},
    {6, 2, eq(255), eq(10), "Output Configuration Error", NONE},
    {6, 2, any, eq(11), "Output Full IR condition (ID: %d)", ID},
    {6, 2, any, eq(19), "Unsupported output option Tray (ID: %d)", ID},
    {6, 2, any, eq(25), "Output Device Unattached (ID: %d)", ID},
    {6, 4, eq(255), eq(1), "Duplex Cover Open", NONE},
    {6, 4, eq(255), eq(7), "Rear Duplex Cover Open", NONE},
    {6, 4, eq(1), eq(255), "57 Check Duplex Connection", NONE},
    {6, 4, eq(2), eq(255), "58 Duplex Not Attached", NONE},
    {6, 5, any, eq(32), "Connection Lost Port (ID: %d)", ID},
    {6, 5, eq(1), eq(255), "ENA Intervention", NONE},
    {6, 6, eq(1), eq(1), "Stacker 1 Door Open", NONE},
    {6, 6, eq(2), eq(1), "Stacker 2 Door Open", NONE},
    {6, 6, eq(3), eq(1), "Stacker 3 Door Open", NONE},
    {6, 7, either(1, 3), eq(1), "Finisher Paper Wall Open", NONE},
    {6, 7, eq(2), eq(1), "Finisher Top Cover Open", NONE},
    {6, 7, eq(4), eq(1), "Staple Cover Open (Cover L)", NONE},
    {6, 7, eq(5), eq(1), "Finisher Cover Open (Cover M)", NONE},
    {6, 7, eq(6), eq(1), "Finisher Bin Cover Open (Cover N)", NONE},
    {6, 7, eq(1), eq(255), "Check Finisher/Mailbox Alignment", NONE},
    {6, 7, either(2, 3), eq(255), "Check Power to Finisher", NONE},
    {6, 8, eq(1), eq(1), "Toner Cover Open", NONE},
    {6, 8, eq(1), eq(255), "Wrong Toner Cartridge Installed", NONE},
    {6, 8, eq(2), eq(255), "Defective Toner Cartridge Installed", NONE},
    {6, 8, eq(3), eq(255), "Toner Cartridge Eject Handle Pulled", NONE},
    {6, 8, eq(4), eq(255), "Photo Drum Life Warning", NONE},
    {6, 8, eq(5), eq(255), "Photo Drum Life Exhausted", NONE},
    {6, 8, eq(6), eq(255), "Fuser Life Exhausted", NONE},
    {6, 8, eq(7), eq(255), "Toner Cart Not Installed Correctly", NONE},
    {6, 9, eq(1), eq(255), "Data Transmission Error", NONE},
    {6, 9, eq(2), eq(255), "Resolution Detection", NONE},
    {6, 9, eq(3), eq(255), "PS Memory Shortage", NONE},
    {6, 9, eq(4), eq(255), "PS Job Timeout", NONE},
    {6, 9, eq(5), eq(255), "PS Manual Timeout", NONE},
    // areas 7 to 10: supplies, hard errors, configuration changes,
    // finisher and colour supplies
    {7, 1, any, eq(3), "Paper Input Low (ID: %d) ", ID},
    {7, 1, any, eq(11), "Paper Input Empty - NON OIR (ID: %d) ", ID},
    {7, 2, any, eq(4), "Output Bin Nearly Full (ID: %d) ", ID},
    {7, 2, any, eq(8), "Output Bin Nearly Full (ID: %d) (Non-OIR)", ID},
    {7, 3, eq(1), eq(7), "Resolution Reduced ", NONE},
    {7, 3, eq(22), eq(255), "Output Bin Nearly Full (ID: %d) ", ID},
    {7, 7, any, eq(7), "Staple Supply Low (ID: %d) ", ID},
    {7, 7, any, eq(12), "Staple Supply Empty (%d) ", ID},
    {7, 7, any, eq(255), "Other ", NONE},
    {7, 8, not255, eq(1), "Toner Supply Low (%d) ", ID},
    {7, 8, eq(255), eq(1), "Toner Low ", NONE},
    {7, 8, any, eq(2), "Ink Supply Low (%d)", ID},
    {7, 8, eq(5), eq(6), "Oil Low (supply ID 5) ", NONE},
    {7, 8, eq(6), eq(6), "Photo Drum Exhausted Warning ", NONE},
    {7, 8, any, eq(8), "Supply is full/Hole Punch Box (ID:%d)", ID},
    {7, 8, any, eq(13), "Photo Drum/Transfer/Fuser Warning (ID:%d)", ID},
    {7, 8, any, eq(14), "Photo Drum/Transfer/Fuser Exhausted (Empty) (ID:%d)", ID},
    {7, 8, eq(1), eq(255), "Maintenance Request", NONE},
    {8, 3, eq(255), eq(1), "Hard Error, 9XX ERROR", NONE},
    {9, 1, any, eq(4), "Paper Size Changed, source id:%d ", ID},
    {9, 1, any, eq(9), "Input Unattached, source id:%d ", ID},
    {9, 1, any, eq(10), "Input Attached, source id:%d ", ID},
    {9, 2, any, eq(255), "Non-remarkable Output Level Change, source id:%d ", ID},
    {9, 3, eq(255), eq(5), "Font card/cartridge removed", NONE},
    {9, 3, eq(255), eq(6), "Font card/cartridge inserted", NONE},
    {9, 4, eq(255), eq(9), "Duplex Option Uninstalled", NONE},
    {9, 4, eq(255), eq(10), "Option added. Duplex option installed", NONE},
    {9, 6, eq(1), eq(10), "Stacker 1 Attached", NONE},
    {9, 6, eq(255), eq(9), "Stacker 1 UnAttached", NONE},
    {10, 7, any, eq(5), "Staple Empty (ID: %d) ", ID},
    {10, 7, any, eq(255), "Staple Jam (ID: %d) ", ID},
    {10, 8, not255, eq(1), "Out of toner: %s ", COLOR},
    {10, 8, eq(255), eq(1), "Toner Low", NONE},
    {10, 8, any, eq(2), "Out of ink: %s ", COLOR},
    {10, 8, any, eq(4), "Supply missing: %s ", COLOR},
    {10, 8, any, eq(5), "Supply empty: %s ", COLOR},
    {10, 8, any, eq(6), "Supply full: %s ", COLOR},
    {10, 8, any, eq(255), "Ink Cartridge removed: %s ", COLOR},
};

// Consulted only for area 7 of informational reports; the same location can read differently here,
// e.g. location 7 with code 7 gives "Other " instead of a staple text.
const Row info_rows[] = {
    {7, 1, any, eq(3), "Paper Input Low (ID: %d) ", ID},
    {7, 1, any, eq(11), "Paper Input Empty - NON OIR (ID: %d) ", ID},
    {7, 2, any, eq(4), "Output Bin Nearly Full (ID: %d) ", ID},
    {7, 3, eq(22), eq(255), "Output Bin Nearly Full (ID: %d) ", ID},
    {7, 7, any, eq(7), "Other ", NONE},
    {7, 7, any, eq(255), "Staple Supply Low (ID: %d) ", ID},
    {7, 8, any, eq(1), "Toner Supply Low (%d) ", ID},
    {7, 8, any, eq(2), "Ink Supply Low ", NONE},
    {7, 8, eq(5), eq(6), "Oil Low (supply ID 5) ", NONE},
    {7, 8, eq(6), eq(6), "Photo Drum Exhausted Warning ", NONE},
    {7, 8, eq(1), eq(255), "Maintenance Request", NONE},
};

// Area 6, location 3 (printer conditions), alert code 255, ids 4 to 34.
const char* const printer_conditions[] = {
    "Defective font card", "Font card removed", "51 Defective Flash card", "52 Flash Full",
    "53 Unformatted Flash", "54 Serial Error", "62 Disk full", "63 Unformatted Disk",
    "64 Defective Disk", "7X (any INA IRM)", "80 Scheduled Maintenance", "Insufficent Memory",
    "Insufficent Collation Memory", "Serial Disabled(and received data)",
    "Parallel Disabled(and received data)", "Locak Talk Disabled(and received data)",
    "Paper Feed Mechanism Missing", "Print Jobs on Disk at (POR)", "80 Scheduled Maintenance",
    "SIMM Checksum Error", "No Fuser or Coating Roll", "81 Scheduled Maintenance",
    "Resource Save Disabled", "Port Disabled (ID: %d)", "Insufficient Defrag Memory",
    "Disk Lost", "Engine CRC failure", "Printer went Offline due to a Warning Condition",
    "Fan Stall", "Insufficient Fax Memory", "Held Job Lost",
};

// Pairs a number with its text; lookup compares the number exactly.
struct CodeText {
    int code;
    const char* text;
};

// Text of a kind-5 status code; a code not listed, such as 48, falls back to "Unknown status ".
const CodeText snmp_codes[] = {
    {0, "Ready"}, {1, "Unknown printer error "}, {2, "Service software "},
    {3, "Engine software error "}, {4, "Service fontcard "}, {5, "Service transfer roller "},
    {6, "Service fuser "}, {7, "Fan Has stalled "}, {8, "Service printhead "},
    {9, "Service base memory "}, {10, "Service optionaL memory "}, {11, "Service duplexer "},
    {12, "Service duplex card "}, {13, "Service duplex motor "}, {14, "Service duplex commo "},
    {15, "Short paper"}, {16, "Feed failure"}, {17, "Change paper"}, {18, "Outout bin full "},
    {19, "Memory overrun "}, {20, "Print overrun "}, {21, "Nvram error "},
    {22, "Font missing 41 "}, {23, "Font missing 42 "}, {24, "Rom defective "},
    {25, "Card defective "}, {26, "Invalid dfid "}, {27, "Invalid chdr "}, {28, "Flash full "},
    {29, "Flash defective "}, {30, "Serial error "}, {31, "Invalid outline "},
    {32, "Maintenance error "}, {33, "Disk write failure "}, {34, "Disk full "},
    {35, "Disk defective "}, {36, "Disk unformatted "}, {37, "Insuffichient memory "},
    {38, "Duplex unattached"}, {39, "Paper jam "}, {40, "Input paper jam "},
    {41, "Exit paper jam "}, {42, "Duplex paper jam "}, {43, "Load paper "}, {44, "Toner low "},
    {45, "Input "}, {46, "Cover open "}, {47, "Offline "}, {64, "Unknown adapter error "},
    {112, "Programming flash "},
};

// Tested in this order, not by bit value, so a word's conditions come out in table order; a set
// bit absent here, such as 0x0040, prints nothing.
const CodeText snmp_bits[] = {
    {0x0100, "Service Request"}, {0x0200, "Operator Intervention Required"},
    {0x4000, "Cover Open"}, {0x0008, "Paper Jam"}, {0x0010, "Output Error"},
    {0x0020, "Input Error"}, {0x2000, "Ink Low"}, {0x0001, "Offline"}, {0x0002, "Busy"},
    {0x0080, "Warning"}, {0x0004, "Printer Supplies"},
};

// Names of the alert codes of kind-4 reports, keyed by the alert's alert_code field.
const CodeText alert_names[] = {
    {0, "Ready"}, {1, "Other"}, {2, "unknown"}, {3, "coverOpen"}, {4, "coverClosed"},
    {5, "interlockOpen"}, {6, "interlockClosed"}, {7, "configurationChange"}, {8, "jam"},
    {501, "doorOpen"}, {502, "doorClosed"}, {503, "powerUp"}, {504, "powerDown"},
    {801, "inputMediaTrayMissing"}, {802, "inputMediaSizeChange"},
    {803, "inputMediaWeightChange"}, {804, "inputMediaTypeChange"},
    {805, "inputMediaColorChange"}, {806, "inputMediaFormPartsChange"},
    {807, "inputMediaSupplyLow"}, {808, "inputMediaSupplyEmpty"},
    {901, "outputMediaTrayMissing"}, {902, "outputMediaTrayAlmostFull"},
    {903, "outputMediaTrayFull"}, {1001, "markerFuserUnderTemperature"},
    {1002, "markerFuserOverTemperature"}, {1003, "markerTonerEmpty"}, {1004, "markerInkEmpty"},
};

// Each label has one %d, filled with the alert's group_index; a group not listed adds no label.
const CodeText group_labels[] = {
    {1, " :other %d"}, {5, " :General Printer %d"}, {6, " :Cover #%d"}, {8, " :Input #%d"},
    {9, " :Output #%d"}, {10, " :Marker Supplies #%d"}, {12, " :Marker Colorant #%d"},
    {13, " :Media Path #%d"}, {14, " :Channel #%d"}, {15, " :Interpreter #%d"},
};

// Linear scan; returns the first entry with an equal code, or nullptr when there is none. The long
// parameter takes both 16-bit codes and 32-bit alert fields.
template <size_t N>
const char* lookup(const CodeText (&table)[N], long code)
{
    for (const CodeText& c : table)
        if (c.code == code)
            return c.text;
    return nullptr;
}

// For a block at a location the tables know but no row matched; a 16-bit value is shown as well.
void unmatched(Text& t, const StatusBlock* b)
{
    if (b->value_kind == STATUS_VALUE_WORD)
        t.add("%sUNKNOWN (area:%d, location:%d, Id:%d, alert code:%d, value: %d )", CONDITION,
              b->area, b->location, b->id, b->alert_code, (int)(b->value & 0xFFFF));
    else
        t.add("%sUNKNOWN (area:%d, location:%d, Id:%d, alert code:%d)", CONDITION, b->area,
              b->location, b->id, b->alert_code);
}

// For a block whose area or location has no text at all; never shows the value.
void unplaced(Text& t, const StatusBlock* b)
{
    t.add("%sUNKNOWN (area:%d, location:%d, Id:%d, Alert Code:%d)", CONDITION, b->area,
          b->location, b->id, b->alert_code);
}

// The condition prefix goes out first, then the row's text with its argument: the block's id, the
// colour name for that id, or nothing.
void row_line(Text& t, const Row& row, const StatusBlock* b)
{
    t.raw(CONDITION);
    switch (row.arg) {
    case ID: t.add(row.text, b->id); break;
    case COLOR: t.add(row.text, supply_color_name(b->id)); break;
    case NONE: t.raw(row.text); break;
    }
}

// True when any row of the table names this area and location, whatever its tests.
template <size_t N>
bool location_has_rows(const Row (&rows)[N], int area, int location)
{
    for (const Row& r : rows)
        if (r.area == area && r.location == location)
            return true;
    return false;
}

// The first matching row of the block's area and location; false when none.
template <size_t N>
bool table_line(Text& t, const Row (&rows)[N], const StatusBlock* b)
{
    // Stops at the first row whose four tests all pass; later rows that would also match are never
    // used.
    for (const Row& r : rows)
        if (r.area == b->area && r.location == b->location && r.id.test(b->id) &&
            r.code.test(b->alert_code)) {
            row_line(t, r, b);
            return true;
        }
    return false;
}

// The block's row; else UNKNOWN, in the words for a known location when
// known_location is set or the table has rows for it.
template <size_t N>
void rows_or_unknown(Text& t, const Row (&rows)[N], const StatusBlock* b, bool known_location)
{
    if (table_line(t, rows, b))
        return;
    // A miss at a known location goes to unmatched, which shows a word value; a miss elsewhere
    // goes to unplaced.
    if (known_location || location_has_rows(rows, b->area, b->location))
        unmatched(t, b);
    else
        unplaced(t, b);
}

// Area 6 location 3 in place of a table. With alert code 255 and id 4 to 34 the id indexes the 31
// texts; id 27 gives index 23, "Port Disabled (ID: 27)", the one text with a conversion, while the
// others leave the id argument unused. Any other alert code or id becomes a head text.
void printer_condition(Text& t, const StatusBlock* b)
{
    t.raw(CONDITION);
    if (b->alert_code == 255 && b->id >= 4 && b->id <= 34)
        t.add(printer_conditions[b->id - 4], b->id);
    else if (b->id == 0)
        t.raw("Unknown Head ID");
    else if (b->id == 255)
        t.raw("No Head Installed");
    else
        t.add("Head Id (%d)", b->id);
}

// Adds one block of an extended report. Some areas print nothing for some blocks, so a report can
// add fewer lines than it has blocks.
void extended_block(Text& t, const StatusBlock* b)
{
    int area = b->area;
    switch (area) {
    case 0:
        t.add("%sReady", CONDITION);
        return;
    case 64:
        t.add("%sOffline", CONDITION);
        return;
    case 1:
    case 3:
        // Only a 16-bit value with its top bit set reports a missing source; e.g. 0x8003 gives
        // "Inp src N is Missing", where N is the block's id, and 0x0003 adds nothing.
        if (b->value_kind == STATUS_VALUE_WORD && (b->value & 0x8000))
            t.add("%sInp src %d is Missing", CONDITION, b->id);
        return;
    case 2:
    case 4:
        // The low four bits of a 16-bit value, 7 meaning full; a byte, long or no value with any
        // other level adds nothing, while a text or unknown value kind goes to unplaced.
        if (b->value_kind == STATUS_VALUE_WORD && (b->value & 0x0F) == 7)
            t.add("%sOutput BIN # %d is 100%%", CONDITION, b->id);
        else if (b->value_kind > STATUS_VALUE_LONG)
            unplaced(t, b);
        return;
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
        // Checked before the table, which holds no area-6 location-3 rows.
        if (area == 6 && b->location == 3) {
            printer_condition(t, b);
            return;
        }
        // Every area-5 location counts as known, so an unmatched jam always uses the unmatched
        // wording; areas 6 to 9 count as known only where the table has rows.
        rows_or_unknown(t, extended_rows, b, area == 5);
        return;
    case 10:
        // Other area-10 locations add nothing.
        if (b->location == 7 || b->location == 8)
            rows_or_unknown(t, extended_rows, b, true);
        return;
    default:
        unplaced(t, b);
        return;
    }
}

// Adds one block of an informational report; its areas and texts differ from the extended ones.
void info_block(Text& t, const StatusBlock* b)
{
    switch (b->area) {
    case 1:
    case 3:
        if (b->value_kind == STATUS_VALUE_NONE || b->value_kind == STATUS_VALUE_BYTE)
            return;
        if (b->value_kind != STATUS_VALUE_WORD) {
            unplaced(t, b);
            return;
        }
        // Low four bits of the 16-bit value as a fill level: e.g. 0x0025 has low bits 5 and gives
        // "70%"; levels 3, 4, 6 and 8 to 15 go to unplaced.
        switch (b->value & 0x0F) {
        case 0: t.add("%sInput ID %d is 0%%", CONDITION, b->id); return;
        case 1: t.add("%sInput ID %d is 10%% ", CONDITION, b->id); return;
        case 2: t.add("%sInput ID %d is 30%% ", CONDITION, b->id); return;
        case 5: t.add("%sInput ID %d is 70%% ", CONDITION, b->id); return;
        case 7: t.add("%sInput ID %d is 100%%", CONDITION, b->id); return;
        default: unplaced(t, b); return;
        }
    case 2:
    case 4:
        if (b->value_kind == STATUS_VALUE_NONE || b->value_kind == STATUS_VALUE_BYTE)
            return;
        if (b->value_kind != STATUS_VALUE_WORD)
            unplaced(t, b);
        else if ((b->value & 0x0F) == 7)
            t.add("%sOutput BIN # %d is full", CONDITION, b->id);
        else
            unmatched(t, b);
        return;
    case 7:
        rows_or_unknown(t, info_rows, b, false);
        return;
    // A text value names the toner, shown through qv_visible, with the colour for the block's id;
    // a null text is shown as empty.
    case 224:
        if (b->value_kind == STATUS_VALUE_TEXT)
            t.add("%sToner: %s (%s)", CONDITION, qv_visible(b->text.bytes() ? b->text.bytes() : ""), supply_color_name(b->id));
        else
            unmatched(t, b);
        return;
    default:
        unplaced(t, b);
        return;
    }
}

}  // namespace

// Colour of supply ids 1 to 4; any other id, 0 included, gives "Unknown".
const char* supply_color_name(unsigned id)
{
    switch (id) {
    case 1: return "Black";
    case 2: return "Cyan";
    case 3: return "Magenta";
    case 4: return "Yellow";
    default: return "Unknown";
    }
}

// Writes the status text of a decoded report into buffer and returns buffer, so the result can go
// straight into a printf argument. Long texts are cut to size - 1 characters.
char* trace_status_text(const StatusReport* report, char* buffer, size_t size)
{
    Text t{buffer, size, 0};
    // Nothing may be written, not even the NUL.
    if (size == 0)
        return buffer;
    buffer[0] = 0;
    // The event word is compared whole and before the kind, so a down or changed event hides any
    // status body.
    if (report->event == PRINTER_DOWN) {
        t.raw("| Printer Down");
        return buffer;
    }
    if (report->event == PRINTER_CHANGED) {
        t.raw("| Printer Changed");
        return buffer;
    }
    switch (report->kind) {
    case STATUS_KIND_SNMP_CODE: {
        const char* text = lookup(snmp_codes, report->code);
        t.add("| SNMP Status:\n|        %s", text ? text : "Unknown status ");
        break;
    }
    // Example: 0x0208 gives "Operator Intervention Required" and then "Paper Jam", one line each;
    // 0 alone gives "Ready".
    case STATUS_KIND_SNMP_BITS:
        t.raw("| SNMP Status:\n");
        if (report->code == 0)
            t.raw("|        Ready\n");
        for (const CodeText& c : snmp_bits)
            if (report->code & c.code)
                t.add("|        %s\n", c.text);
        break;
    case STATUS_KIND_ESCAPE:
        t.raw("| SNMP (ESCAPE) Status: \n|         ");
        // Alerts come in reply order; an alert code without a name is shown as its number in
        // parentheses.
        for (const EscapeAlert* a = report->alerts; a; a = a->next) {
            const char* name = lookup(alert_names, (long)a->alert_code);
            t.raw(CONDITION);
            if (name)
                t.raw(name);
            else
                t.add("(%d)", (int)a->alert_code);
            const char* label = lookup(group_labels, (long)a->group);
            if (label)
                t.add(label, (int)a->group_index);
        }
        break;
    case STATUS_KIND_NPA_EXTENDED:
        t.raw("| NPA Extended Status: \n|         ");
        // Blocks come in the reverse of their reply order, as decode_blocks builds its list newest
        // first.
        for (const StatusBlock* b = report->blocks; b; b = b->next)
            extended_block(t, b);
        break;
    case STATUS_KIND_NPA_INFO:
        t.raw("|   NPA Informational Status: \n|         ");
        for (const StatusBlock* b = report->blocks; b; b = b->next)
            info_block(t, b);
        break;
    default:
        // Kinds without a renderer write an empty status text.
        break;
    }
    return buffer;
}

// Does nothing when no trace file is open. Otherwise writes a header, a hex dump for the
// recognised kinds, the decoded text, and a closing rule.
void trace_current_status(const unsigned char* data, size_t length)
{
    FILE* f = qv_trace();
    if (f == nullptr)
        return;
    std::fputs("| process_response: CURRENT STATUS received:\n", f);
    // The kind is read from the raw bytes before decoding, so the dump appears even when decoding
    // fails; empty data counts as kind 0, which gets no dump.
    uint8_t kind = length > 0 ? data[0] : 0;
    const char* raw = nullptr;
    switch (kind) {
    case 1: case 4: case 5: case 6: case 255: raw = "| Raw SNMP status packet : \n"; break;
    case 2: raw = "| Raw NPA extended status packet : \n"; break;
    case 3: raw = "| Raw NPA informational status packet : \n"; break;
    default: break;
    }
    if (raw) {
        std::fputs(raw, f);
        std::fputs("|\n", f);
        trace_hex_dump(data, length, 1);
        std::fputs("|\n", f);
    }
    StatusReport report;
    int result = decode_status_report(data, length, &report);
    // A block list of zero length ends the trace here, without the closing rule.
    if (result == -2) {
        std::fputs("| Ooops !! block size of zero - ignoring\n|\n", f);
        return;
    }
    // Only a successful decode owns a block or alert list; after a failure the report holds just
    // its kind and event word and nothing is freed, but the closing lines still follow.
    if (result == 0) {
        // A longer status text is cut by Text at 1023 characters.
        char text[1024];
        std::fprintf(f, "%s\n", trace_status_text(&report, text, sizeof text));
        free_status_report(&report);
    }
    std::fputs("|\n", f);
    std::fputs("+-----------------------------------------------\n", f);
}
