// The request callbacks of the printer lists. Every callback finds its
// printer again by the number it was sent with; replies for printers that
// no list holds any more only reach the error handling.
#include "model/printer_callbacks.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "client/status_report.h"
#include "model/oppanel.h"
#include "model/printer_lists.h"
#include "model/printer_load.h"
#include "model/printer_records.h"
#include "model/status.h"
#include "runtime/command_table.h"
#include "runtime/display.h"
#include "runtime/nls.h"
#include "runtime/program_exit.h"
#include "runtime/startup_state.h"
#include "runtime/outside_text.h"

namespace {

unsigned char replyArrivedFlag = 0;
unsigned char requestDoneFlag = 0;
int adapterTypeFound = -1;
PrinterNode* queried = nullptr;

const ReturnInfo* infoOf(void* reply)
{
    return static_cast<const ReturnInfo*>(reply);
}

// The printer's port character for messages; a blank for an address
// without one.
ShownChar portOf(const PrinterNode* printer)
{
    char port = printer && printer->info ? get_port_char(&printer->info->address) : 0;
    return ShownChar(port ? port : ' ');
}

// The server's error text, as it came.
OutsideText errorText(const ReturnInfo* info)
{
    return OutsideText(info->error.text);
}

// The printer's request is answered (or given up): no longer outstanding.
void settleRequest(PrinterNode* printer)
{
    if (printer && printer->request_state != 0) {
        printer->request_state = 0;
        decrement_pending_requests();
    }
}

// The server no longer knows this client (it was restarted). The full
// manager, and a command on its pages, ask whether to restart; a command
// running from its flags cannot ask, and ends at once with the question's
// text instead of waiting for replies that will not come.
void serverForgotClient()
{
    if (RunningCommand().full_manager || GetDisplayMode() != DISPLAY_STDERR) {
        NLSShow(msg::GENServNotReg, MESSAGE_CONFIRM, "NR", "restart()");
        return;
    }
    NLSShow(msg::GENServNotReg, MESSAGE_ERROR, "NR", nullptr);
    ProgramExit(-1);
}

// After an error the printer leaves the pending list (its add failed).
void dropPending(PrinterNode* printer)
{
    if (!printer)
        return;
    settleRequest(printer);
    NodePtr* row = remove_printer_by_id(pendingPrinters(), printer->number);
    if (row)
        free_node_ptr(row, 0);
}

// Registers the printer's panel for updates unless it is registered.
void registerPanel(PrinterNode* printer, PanelNode* panel)
{
    if (!panel || panel->registered)
        return;
    // Not made (no request number free): registered at the next ask.
    panel->registered =
        qv_register_panel(&printer->info->address, qvCallback, intptr_t(printer->number)) >= 0;
}

PanelNode* ensurePanel(PrinterNode* printer)
{
    PanelNode* panel = get_panel_node(printer);
    if (panel)
        return panel;
    NodePtr* node = create_panel_node(printer->info->model_class);
    if (!node)
        return nullptr;
    if (append_node_list(printer->children, node) != 0) {
        free_node_ptr(node, 0);
        return nullptr;
    }
    return static_cast<PanelNode*>(node->data);
}

// Model classes 2 and 7 with a certain input tray are models of their own.
void refineModelClass(PrinterNode* printer)
{
    FullGuiNode* gui = get_full_gui_node(printer);
    PrinterConfig* config = gui ? gui->config : nullptr;
    if (!config || !config->inputs)
        return;
    uint16_t& model = printer->info->model_class;
    uint16_t from = model;
    for (int i = 0; i < config->inputs->count && i < CONFIG_MAX_INPUTS; ++i) {
        const ConfigInput* in = config->inputs->items[i];
        if (!in || in->bytes[0] != 1)
            continue;
        if (from == 2 && in->bytes[2] == 2 && in->capacity == 200)
            model = 250;
        if (from == 7 && in->bytes[2] == 3 && in->capacity == 2000)
            model = 251;
    }
}

void entryArrived(PrinterNode* printer, uint32_t number, const PrinterEntry& entry)
{
    if (!printer) {
        NodePtr* row = remove_printer_by_id(pendingPrinters(), number);
        if (!row)
            return;
        printer = printer_of(row);
        append_node_list(allPrinters(), row);
        append_node_list(shownPrinters(), row);
        if (printer->request_state == 2) {
            OutsideText name(!entry.name.empty() ? entry.name.bytes() : printer_host_bytes(printer));
            char port = get_port_char(&entry.address);
            NLSShow(msg::QVSuccessPrinterAdded, MESSAGE_INFO, "ADD", nullptr, name.terminal(),
                    ShownChar(port ? port : ' '));
        }
    }
    settleRequest(printer);
    copy_printer_info(printer->info, &entry);
    unsigned type = printer->info->server_type;
    int multiPort = type == 3 || type == 4 || type == 8 || type == 9 || type == 10;
    FullGuiNode* gui = get_full_gui_node(printer);
    bool guiOpen = gui && gui->board;
    if (!gui) {
        NodePtr* node = create_full_gui_node(entry.general, multiPort);
        if (node && append_node_list(printer->children, node) != 0)
            free_node_ptr(node, 0);
    } else {
        refresh_full_gui_config(entry.general, gui, multiPort);
    }
    if (printer->info->model_class == 2 || printer->info->model_class == 7)
        refineModelClass(printer);
    if (printer->info->features & ADAPTER_NEEDS_FLASHING)
        NLSShow(msg::GENAdapterNeedsFlashing, MESSAGE_INFO, "ANF", nullptr,
                get_printer_label(printer).terminal());
    NodePtr* row = printer_row(printer);
    if (!directPortsAdded() && addDirectHostPorts(printer))
        setDirectPortsAdded();
    if (matchesDirectHost(printer, true))
        NotifyPrinterWindows(row, PrinterWindowEvent::OpenPrinterWindow);
    StatusNode* status = get_status_node(printer);
    if (!status) {
        NodePtr* node = create_status_node(printer);
        status = node ? static_cast<StatusNode*>(node->data) : nullptr;
    }
    mark_status_changed(status);
    if (!list_holds(shownPrinters(), printer))
        return;
    PanelNode* panel = get_panel_node(printer);
    start_status_monitor(printer, qvCallback);
    if (status && !status_watched(status))
        countUnwatchedPrinter(printer);
    unsigned features = printer->info->features;
    if (guiOpen && (printer->info->model_class > 1000 || (features & EXTENDED_PRINTER_INFO))) {
        // The graphical window shows the panel: it needs the panel's reports.
        panel = ensurePanel(printer);
        registerPanel(printer, panel);
        NotifyPrinterWindows(row, PrinterWindowEvent::PrinterWindowSensitive);
        NotifyPrinterWindows(row, PrinterWindowEvent::PanelModelChanged);
    } else if (guiOpen) {
        NotifyPrinterWindows(row, PrinterWindowEvent::PrinterWindowInsensitive);
    }
    if (panel && panel->open_on_screen && (features & REG_OPPANEL)) {
        registerPanel(printer, panel);
        NotifyPrinterWindows(row, PrinterWindowEvent::PanelSensitive);
        NotifyPrinterWindows(row, PrinterWindowEvent::PanelModelChanged);
    } else if (panel && panel->open_on_screen) {
        NotifyPrinterWindows(row, PrinterWindowEvent::PanelInsensitive);
    }
}

// A time-out of a printer's request: sent again, at most kTimeoutRetries
// times in a row; then given up with message 400.
void requestTimedOut(PrinterNode* printer)
{
    StatusNode* status = get_status_node(printer);
    bool retry = printer && printer->retries < kTimeoutRetries;
    if (printer && retry) {
        if (status && status->refresh_requested) {
            ++printer->retries;
            refreshPrinter(printer);
            return;
        }
        if (status && status->pending >= 1 && status->pending <= 9999) {
            ++printer->retries;
            status->registered = 0;
            start_status_monitor(printer, qvCallback);
            return;
        }
        if (printer->request_state == 2 || printer->request_state == 1) {
            ++printer->retries;
            if (printer->request_state == 2)
                request_printer_add(printer, qvCallback);
            else
                request_printer_entry(printer, qvCallback);
            return;
        }
    }
    if (printer) {
        if (status)
            status->refresh_requested = 0;
        printer->retries = 0;
        if (list_holds(pendingPrinters(), printer)) {
            NLSShow(msg::GENServTransTimeOut, MESSAGE_INFO, "TT", nullptr);
            dropPending(printer);
            return;
        }
        settleRequest(printer);
    }
    NLSShow(msg::GENServTransTimeOut, MESSAGE_INFO, "TT", nullptr);
}

}  // namespace

// ---- flags ---------------------------------------------------------------------------

void setReplyArrived(unsigned char arrived) { replyArrivedFlag = arrived; }
unsigned char replyArrived() { return replyArrivedFlag; }
void setRequestDone(unsigned char done) { requestDoneFlag = done; }
unsigned char requestDone() { return requestDoneFlag; }
void setAdapterType(int type) { adapterTypeFound = type; }
int adapterType() { return adapterTypeFound; }

void setQueriedPrinter(PrinterNode* printer)
{
    if (queried != printer)
        free_printer_node(queried);
    queried = printer;
}

PrinterNode* queriedPrinter()
{
    return queried;
}

NodePtr* printer_row(const PrinterNode* printer)
{
    for (NodeList* list : {allPrinters(), pendingPrinters(), removedPrinters()})
        if (NodePtr* row = find_row_of(list, printer))
            return row;
    return nullptr;
}

// ---- the printer callback ------------------------------------------------------------

void qvCallback(void* reply, intptr_t user)
{
    if (IsExiting() || reply == nullptr)
        return;
    const ReturnInfo* info = infoOf(reply);
    uint32_t number = uint32_t(user);
    startLoadAccounting();
    PrinterNode* printer = find_printer_by_number(number, allPrinters());
    setRequestDone(1);
    if (printerAdded() && !HostListGiven)
        setLastReplyPrinter(number);
    if (info->type != QV_ERROR) {
        if (PrinterNode* any = printer ? printer : find_printer_by_number(number, pendingPrinters()))
            any->retries = 0;
    }
    switch (info->type) {
    case QV_OP_PANEL:
        if (printer)
            updatePrinterPanel(printer, &info->panel);
        break;
    case QV_ERROR:
        countErrorReply(printer);
        qvErrors(reply, user);
        break;
    case QV_PRINTER_ENTRY:
        entryArrived(printer, number, info->printer_entry);
        break;
    case QV_STATUS_CODE:
        if (printer) {
            countStatusReply(printer);
            updatePrinterStatus(printer, &info->status);
        }
        break;
    default:
        break;
    }
}

void qvErrors(void* reply, intptr_t user)
{
    if (IsExiting() || reply == nullptr)
        return;
    const ReturnInfo* info = infoOf(reply);
    uint32_t number = uint32_t(user);
    PrinterNode* printer = find_printer_by_number(number, allPrinters());
    if (!printer)
        printer = find_printer_by_number(number, pendingPrinters());
    StatusNode* status = get_status_node(printer);
    int code = info->error.code;
    if (!printer && code != 0 && code != 2)
        code = 25;  // handled as an unknown code
    bool statusPending = status && status->pending >= 1 && status->pending <= 9999;
    if (code == 12 && !statusPending)
        code = 1;
    switch (code) {
    case 0:
        requestTimedOut(printer);
        return;
    case 2:
        serverForgotClient();
        return;
    case 7:
        request_printer_entry(printer, qvCallback);
        return;
    case 12:
        status->registered = 0;
        start_status_monitor(printer, qvCallback);
        return;
    default:
        break;
    }
    if (code <= 24 && code != 20)
        NLSShow(msg::GENServerHostPortInternalError, MESSAGE_INFO, "SHIE", nullptr,
                int(info->error.code), get_printer_label(printer).terminal(), portOf(printer),
                errorText(info).terminal());
    else
        NLSShow(msg::GENServerInternalError, MESSAGE_INFO, "SIE", nullptr, int(info->error.code),
                errorText(info).terminal());
    dropPending(printer);
}

void checkSuccessCallback(void* reply, intptr_t user)
{
    if (reply == nullptr)
        return;
    const ReturnInfo* info = infoOf(reply);
    uint32_t number = uint32_t(user);
    PrinterNode* printer = find_printer_by_number(number, removedPrinters());
    if (info->type == QV_ERROR) {
        if (NodePtr* row = printer ? remove_printer_by_id(removedPrinters(), number) : nullptr)
            free_node_ptr(row, 0);
        qvErrors(reply, user);
        return;
    }
    if (info->type != QV_SUCCESS || !printer)
        return;
    switch (info->success_code) {
    case 1: {
        NLSShow(msg::QVSuccessPrinterRemoved, MESSAGE_INFO, "RM", nullptr,
                get_printer_label(printer).terminal(), portOf(printer));
        if (NodePtr* row = remove_printer_by_id(removedPrinters(), number))
            free_node_ptr(row, 0);
        break;
    }
    case 5:
    case 12: {
        // One registration is undone; the removal goes on once both are.
        PanelNode* panel = get_panel_node(printer);
        StatusNode* status = get_status_node(printer);
        unsigned char* undone = info->success_code == 5 ? (panel ? &panel->registered : nullptr)
                                                        : (status ? &status->registered : nullptr);
        if (undone)
            *undone = 0;
        if (!(panel && panel->registered) && !(status && status->registered))
            removePrinter(printer);
        break;
    }
    default:
        break;
    }
}

// ---- panel lock, resets and the type query ---------------------------------------------

namespace {

// A message of a printer of the list of all printers by the reply: the
// success message (only for success code, or any code when it is 0), the
// error message, with the host and, when port is set, the port. Nothing
// for a printer no longer listed.
void reportOutcome(void* reply, intptr_t user, uint16_t code, int success, const char* successTag,
                   int failure, const char* failureTag, bool port)
{
    PrinterNode* printer = find_printer_by_number(uint32_t(user), allPrinters());
    if (!reply || !printer)
        return;
    const ReturnInfo* info = infoOf(reply);
    int message = 0;
    const char* tag = nullptr;
    if (info->type == QV_SUCCESS && (code == 0 || info->success_code == code)) {
        message = success;
        tag = successTag;
    } else if (info->type == QV_ERROR) {
        message = failure;
        tag = failureTag;
    }
    if (message && port)
        NLSShow(message, MESSAGE_INFO, tag, nullptr, get_printer_host(printer).terminal(),
                portOf(printer));
    else if (message)
        NLSShow(message, MESSAGE_INFO, tag, nullptr, get_printer_host(printer).terminal());
}

}  // namespace

void lockPanelCallback(void* reply, intptr_t user)
{
    const ReturnInfo* info = infoOf(reply);
    if (info && info->type == QV_SUCCESS && info->success_code == 3)
        reportOutcome(reply, user, 3, msg::QVSuccessfulUnLock, "UNLOCK", msg::QVErrorLock, "SIE",
                      true);
    else
        reportOutcome(reply, user, 2, msg::QVSuccessfulLock, "LOCK", msg::QVErrorLock, "SIE", true);
}

void resetPrinterCallback(void* reply, intptr_t user)
{
    reportOutcome(reply, user, 0, msg::GENSuccessResetPrinter, "ResetPrinter",
                  msg::GENErrorResetPrinter, "ErrorResetPrinter", true);
}

void resetAdapterCallback(void* reply, intptr_t user)
{
    setRequestDone(1);
    reportOutcome(reply, user, 0, msg::GENSuccessResetAdapter, "ResetAdapter",
                  msg::GENErrorResetAdapter, "ErrorResetAdapter", false);
}

void adapterTypeCallback(void* reply, intptr_t user)
{
    setAdapterType(-1);
    if (!reply)
        return;
    const ReturnInfo* info = infoOf(reply);
    if (info->type == QV_ERROR && info->error.code == 4 && queried && queried->info) {
        // The server does not know the print server yet: it is added, and the
        // answer to the add comes back here.
        std::string name(printer_host_bytes(queried), 0, 80);
        qv_add_printer(&queried->info->address, name.c_str(), get_read_community(queried).bytes(),
                       get_write_community(queried).bytes(), adapterTypeCallback,
                       intptr_t(nextPrinterNumber()));
        return;
    }
    if (info->type == QV_ERROR) {
        qvErrors(reply, user);
        setReplyArrived(1);
        return;
    }
    if (info->type == QV_PRINTER_ENTRY) {
        setAdapterType(info->printer_entry.adapter_type);
        setReplyArrived(1);
        return;
    }
    std::printf("Error in file %s line %d code %d.\n", "printers", __LINE__, int(info->type));
}

// ---- applying reports ---------------------------------------------------------------------

void updatePrinterPanel(PrinterNode* printer, const CurrentPanel* data)
{
    if (!printer || !printer->info)
        return;
    PanelNode* panel = ensurePanel(printer);
    if (panel)
        update_panel_node(panel, data, printer);
}

void updatePrinterStatus(PrinterNode* printer, const StatusReport* report)
{
    if (!printer || !report)
        return;
    PanelNode* panel = get_panel_node(printer);
    StatusNode* status = get_status_node(printer);
    FullGuiNode* gui = get_full_gui_node(printer);
    bool guiOpen = gui && gui->board;
    NodePtr* row = printer_row(printer);
    if (report->event == PRINTER_CHANGED) {
        // The entry is asked for again. The server keeps the printer's
        // registrations across a change (its status ones too): the panel
        // stays registered, so that the entry's answer does not register
        // it a second time, which its closing would undo only once.
        request_printer_entry(printer, qvCallback);
        if (guiOpen)
            NotifyPrinterWindows(row, PrinterWindowEvent::PrinterWindowBusy);
    }
    if (report->event == PRINTER_DOWN) {
        if (status)
            status->down = 1;
        if (printer->info)
            printer->info->features &= (REG_STATUS | RESET_ADAPTER);
        if (guiOpen)
            NotifyPrinterWindows(row, PrinterWindowEvent::PrinterWindowInsensitive);
        if (panel) {
            if (panel->open_on_screen)
                NotifyPrinterWindows(row, PrinterWindowEvent::PanelInsensitive);
            // The printer's return registers the panel again: the
            // registration the server may keep meanwhile is undone now, so
            // that the window's closing undoes the new one only.
            if (panel->registered) {
                qv_unregister_panel(&printer->info->address, qvCallback,
                                    intptr_t(printer->number));
                panel->registered = 0;
            }
        }
    }
    if (status) {
        apply_status_report(printer, report);
        if (status->refresh_requested) {
            status->refresh_requested = 0;
            NLSShow(msg::QVSuccessPrinterRefreshed, MESSAGE_INFO, "RefreshSuccssful", nullptr,
                    get_printer_label(printer).terminal(), portOf(printer));
        }
    }
}

void pressPanelButton(PrinterNode* printer, int button)
{
    if (!printer || !printer->info)
        return;
    qv_press_button(&printer->info->address, button & 0xFFFF, qvCallback,
                    intptr_t(printer->number));
}
