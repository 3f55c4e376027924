// The status line of the full manager at the right of the action bar: the
// progress of enumerating the rows (phases 0 to 2), the printer count (3),
// receiving status while the list loads (4), sorting (5), an empty list
// (10), and that the server no longer answers (11) until it does again (12).
// The texts of each phase are computed apart from the widgets.
#pragma once

#include <string>

#include "model/server_watch.h"

enum StatusLinePhase : int {
    STATUS_ENUMERATING = 0,  // 0, 1, 2 all enumerate
    STATUS_TOTAL = 3,
    STATUS_RECEIVING = 4,
    STATUS_SORTING = 5,
    STATUS_NO_PRINTERS = 10,
    // While the server is silent the count (3, 10) gives way to its notice.
    STATUS_SERVER_SILENT = kStatusLineServerSilent,
    STATUS_SERVER_BACK = kStatusLineServerBack,
};

// Shows the phase with count (the row reached, the printers counted); total
// is the number of rows of AllPrinters.
void update_status_line(int count, int phase);

// The five labels of the enumeration, right to left: "% done)...", the
// percentage, "of N(", the range, "Enumerating".
struct EnumerationTexts {
    std::string done, percent, of_total, range, word;
};
EnumerationTexts enumeration_texts(int count, int total);
// "Receiving status of" | count | "of N printers...".
struct ReceivingTexts {
    std::string word, count, of_total;
};
ReceivingTexts receiving_texts(int count, int total);
// "Total printers: N".
std::string total_text(int total);
// That the server no longer answers: the rows' statuses are not current.
std::string server_silent_text();
