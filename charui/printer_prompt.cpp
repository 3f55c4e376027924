// The prompt of the full manager's screens (printer list, panel page, help
// screen and the printer dialogues): keys and the server's packets are
// taken through one wait, so that status and panel reports redraw the
// screen while the user types.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "charui/charui.h"
#include "charui/keys.h"
#include "charui/message_area.h"
#include "charui/pages.h"
#include "charui/printer_screen.h"
#include "charui/prompt.h"
#include "charui/screen.h"
#include "charui/server_notice.h"
#include "charui/terminal.h"
#include "client/qvapi.h"
#include "engine/navigation.h"
#include "model/nodes.h"
#include "model/printer_lists.h"
#include "model/printer_load.h"
#include "model/printer_selection.h"
#include "model/server_watch.h"
#include "model/show_node.h"
#include "model/status.h"
#include "runtime/display.h"
#include "runtime/nls.h"
#include "runtime/privilege.h"

namespace {

// The node of the prompt: the help placeholder while a help screen is
// open, else the current node, else the placeholder standing for the panel
// page or the printer list.
NodePtr* printerPageNode()
{
    NodePtr* placeholder = placeholderNode();
    if (openHelpLines() != nullptr) {
        placeholder->kind = TEXT_LINES;
        return placeholder;
    }
    if (NodePtr* node = currentNode())
        return node;
    placeholder->kind = panelOpen() ? PANEL : PRINTERS;
    return placeholder;
}

// Where the cursor stood: a message written over the page moves it.
struct CursorMark {
    int line = cursorLine();
    int column = cursorColumn();
    bool moved() const { return cursorLine() != line || cursorColumn() != column; }
};

// Draws the prompt's page again with its entry.
void redrawEntryPage(PromptEntry& entry)
{
    entry.node = printerPageNode();
    redrawCurrentPage(entry.node, false);
    writeText(entry.buffer, true);
}

// The server's packets were taken (a message may have been written while
// they were, mark tells): redraw what changed, and put the entry back on a
// screen drawn anew. A page that a reply brought (a question) becomes the
// prompt's page with an empty entry.
void afterServerPackets(PromptEntry& entry, const CursorMark& mark)
{
    unsigned draws = printerScreenDraws();
    refreshPrinterScreen(0);
    bool notice = takeServerNoticeChange();
    NodePtr* node = printerPageNode();
    if (node != entry.node) {
        entry.buffer = newEditBuffer(node);
        entry.width = fieldWidth(node);
        redrawEntryPage(entry);
    } else if (notice) {
        redrawEntryPage(entry);
    } else if (printerScreenDraws() != draws) {
        writeText(entry.buffer, true);
    } else if (mark.moved()) {
        redrawEntryPage(entry);
    }
}

// Messages kept for the area since the printer screen was drawn: the
// screen is drawn again with them (laid out anew when the area is new).
void showMessageArea(PromptEntry& entry)
{
    if (entry.node != placeholderNode() ||
        (entry.node->kind != PANEL && entry.node->kind != PRINTERS))
        return;
    switch (messageAreaChange()) {
    case AREA_RELAYOUT:
        redrawCurrentPage(entry.node, true);
        writeText(entry.buffer, true);
        break;
    case AREA_REDRAW: redrawEntryPage(entry); break;
    case AREA_UNCHANGED: break;
    }
}

void showListFirstTime()
{
    if (printerListDrawn() || openHelpLines() != nullptr || currentNode() != nullptr ||
        panelOpen())
        return;
    static NodePtr* list = create_node_ptr(PRINTERS, nullptr, "PRINTERS");
    if (list != nullptr) {
        list->data = shownPrinters();
        ShowNode(list);
    }
}

}  // namespace

void waitForPrinterChoice()
{
    watchServerForNotice();
    refreshPrinterScreen(0);
    showListFirstTime();
    int formerKind = placeholderNode()->kind;
    NodePtr* node = printerPageNode();
    if (node != placeholderNode() && !promptReadsInput(node))
        return;
    PromptEntry entry{node, newEditBuffer(node), fieldWidth(node), 0};
    writeText(entry.buffer, true);
    entry.erase = setRawMode();
    for (;;) {
        // The client's timers run here: their callbacks may report a
        // time-out over the page, or that the server no longer answers
        // the probe sent when it is due.
        CursorMark timers;
        uint32_t probe = probeServerWhenDue();
        uint32_t ms = 0;
        qv_next_timeout_ms(&ms);
        // Refused printers asked again as room comes free, also where no
        // datagram or timer would bring it (numbers at rest).
        watch_refused_printers();
        if (refused_printers_wait_for_time() && (ms == 0 || ms > kRefusedLookMs))
            ms = kRefusedLookMs;
        if (timers.moved() || takeServerNoticeChange())
            redrawEntryPage(entry);
        showMessageArea(entry);
        uint32_t wait = std::min<uint32_t>(ms == 0 ? probe : std::min(ms, probe), INT_MAX);
        int ready = waitForKeyOrDescriptor(qv_client_socket(), int(wait));
        if (ready == INPUT_REDRAW) {
            takePromptKey(entry, INPUT_REDRAW, true, printerPageNode);
            continue;
        }
        if (ready == DESCRIPTOR_READY) {
            CursorMark mark;
            if (qv_process_events(-1, 0, 1) == PumpResult::Datagram)
                afterServerPackets(entry, mark);
            else if (mark.moved())
                redrawEntryPage(entry);
            continue;
        }
        if (ready != KEY_READY)
            continue;
        if (takePromptKey(entry, nextInputCharacter(true), true, printerPageNode))
            break;
    }
    // The printer list and the panel page stay up after a number (a panel
    // key is pressed, a panel waits for its first report): the number leaves
    // the entry, so that the next one is typed into an empty entry.
    if (entry.node == placeholderNode())
        for (size_t i = 0; i < entry.buffer.size(); ++i)
            eraseLastCharacter();
    restoreTerminalMode();
    node = entry.node;
    if (openHelpLines() == nullptr && currentNode() == nullptr)
        selectPrinterChoice();
    else
        placeholderNode()->kind = formerKind;
    if (node->kind == MESSAGE && node->data != nullptr) {
        if (static_cast<MessageNode*>(node->data)->kind == MESSAGE_CONFIRM) {
            if (GetNodeStatus() == 1)
                doNext();
            else
                goBack();
            if (currentNode() == nullptr && openHelpLines() == nullptr)
                redrawPrinterScreen();
        }
        resetActionMask();
    }
    disableForwardKey();
    disableBackwardKey();
}
