// The texts of the status line's phases.
#include <algorithm>
#include <cstdio>

#include "runtime/nls.h"
#include "xui/printer/status_line.h"

namespace {

// A number in three columns below 1000 printers, else four.
std::string number(int value, int total)
{
    char buffer[32];
    // Values wider than the column are not cut: 1234 with "%3d" stays four characters.
    std::snprintf(buffer, sizeof buffer, total < 1000 ? "%3d" : "%4d", value);
    return buffer;
}

}  // namespace

EnumerationTexts enumeration_texts(int count, int total)
{
    EnumerationTexts t;
    t.done = "% " + NLSString(msg::QVStatusLineDone) + ")...";
    // The enumeration passes the row reached counted from 1: the share never
    // goes above 100.
    t.percent = number(total == 0 ? 100 : std::min(100, (count * 100 + 100) / total), 0);
    t.of_total = "of " + number(total, total) + "(";
    // Under 175 rows the range is one row number, e.g. count 9, total 100 gives " 10". From 175
    // rows it spans 51 rows: count 0 gives 1 to 51, and count 100 of 300 gives 101 to 151. When
    // fewer than 51 rows remain past count, the range runs from count+1 to total.
    if (total < 175) {
        t.range = number(std::min(count + 1, total), total);
    } else {
        int from = count + 1, to = total;
        if (total >= count + 51) {
            from = count == 0 ? 1 : count + 1;
            to = count == 0 ? 51 : count + 51;
        }
        t.range = number(from, total) + " " + NLSString(msg::QVStatusLineto) + " " +
                  number(to, total);
    }
    t.word = NLSString(msg::QVStatusLineCreating);
    return t;
}

ReceivingTexts receiving_texts(int count, int total)
{
    ReceivingTexts t;
    t.word = NLSString(msg::QVStatusLineReceiving);
    t.count = number(count, total);
    t.of_total = NLSString(msg::QVStatusLineof) + " " + number(total, total) + " " +
                 NLSString(msg::QVStatusLinePrinters);
    return t;
}

std::string total_text(int total)
{
    char buffer[32];
    // The total always takes four columns here, unlike the other phases' numbers.
    std::snprintf(buffer, sizeof buffer, "%4d", total);
    return NLSString(msg::QVStatusLineTotal) + " " + buffer;
}

std::string server_silent_text()
{
    return NLSString(msg::QVStatusLineNoServer);
}
