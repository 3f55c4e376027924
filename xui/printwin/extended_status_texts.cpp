// The items of the extended status lists: the long descriptions of the
// printer's error and information entries, in list order.
#include "xui/printwin/extended_status.h"

#include "model/nodes.h"
#include "model/status.h"
#include "runtime/nls.h"
#include "runtime/nls_names.h"

namespace {

void add_entries(const NodeList* list, std::vector<std::string>& out)
{
    if (!list)
        return;
    for (int i = 0; i <= list->last; ++i) {
        const NodePtr* node = list->items[i];
        const auto* entry = node ? static_cast<const StatusEntry*>(node->data) : nullptr;
        if (entry)
            out.push_back(entry->text2.bytes() ? entry->text2.bytes() : "");
    }
}

// The text of message "Down", fetched once.
const char* down_text()
{
    static char* down = NLSFormat(msg::STAPrinterDown);
    return down ? down : "Down";
}

}  // namespace

bool has_information_list(int model_class)
{
    return model_class == 7 || model_class == 251;
}

ExtStatusTexts extended_status_texts(const PrinterNode* printer)
{
    ExtStatusTexts texts;
    const StatusNode* status = get_status_node(printer);
    if (!status)
        return texts;
    add_entries(status->primary, texts.errors);
    if (texts.errors.empty() && !status->down && status->shown) {
        // The printer's entry changed (a rename): its lists wait for the next
        // report, and its row still shows the condition last reported.
        const char* shown = status->shown->text2.bytes();
        texts.errors.push_back(shown ? shown : "");
    } else if (texts.errors.empty()) {
        // A print server without a known printer model says why it is down.
        bool server = printer->info && printer->info->model_class > 1000;
        texts.errors.push_back(server && printer->error_text.bytes() ? printer->error_text.bytes()
                                                                       : down_text());
    }
    add_entries(status->informational, texts.information);
    return texts;
}
