// Status tables of status.def and the interpretation of the server's status
// reports into a printer's status entries, its shown status, status texts
// and supply levels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/nodes.h"

// Records of the client library's Current status reply.
struct StatusReport;
struct StatusBlock;
struct EscapeAlert;

constexpr int SUPPLY_PRINTERS = 900;
constexpr int SUPPLY_INDEXES = 11;  // supply index 1 to 10
constexpr int SUPPLY_FIELDS = 4;
constexpr int SUPPLY_TEXT = 20;     // at most 19 characters
extern char SupplyLevels[SUPPLY_PRINTERS][SUPPLY_INDEXES][SUPPLY_FIELDS][SUPPLY_TEXT];

// Reads the general table and every printer type's table, once; the tables
// are read when status is first needed (status_tables() calls it), not at
// start-up.
void load_status_tables();
// The status tables, read on first use.
NodeList* status_tables();
// Reads the lines of one status.def (read_def_file's array) into a table.
void fill_status_table(NodeList* entries, char** lines);
NodePtr* parse_status_entry(const char* definition, const char* text1, const char* text2);
StatusEntry* find_status_entry(const char* key, unsigned model_class);

void apply_status_report(PrinterNode* printer, const StatusReport* report);
void add_code_statuses(NodeList* list, unsigned code, PrinterNode* printer);
void add_block_statuses(NodeList* list, const StatusBlock* first, char kind, PrinterNode* printer);
void add_esc_statuses(NodeList* list, const EscapeAlert* first, char kind, PrinterNode* printer);
int add_status_by_key(NodeList* list, const char* key, unsigned model_class);
// The key of one block or alert (the id part needs the printer).
char* status_block_key(const StatusBlock* block, char kind, const PrinterNode* printer);
char* status_alert_key(const EscapeAlert* alert);
// The class of a block by its area, location, id and alert code: what the
// id part of its key names.
enum class BlockClass { Plain = 0, Input = 1, Output = 2, Supply = 3 };
BlockClass status_block_class(const StatusBlock* block);

void sort_status_list(NodeList* list);
StatusEntry* choose_shown_status(const StatusNode* status);
int status_severity(const StatusNode* status);
// The shown entry's text (a status table's, or a printer's alert
// description), or the text of the down or retrieving state.
OutsideRef status_text(const StatusNode* status);
// Whether the printer's status is watched: its registration made, or its
// first report awaited. The full managers keep the registration of every
// printer on view while the client library has kept sessions to spare; a
// printer past them has no status to show, neither an error nor "Down".
bool status_watched(const StatusNode* status);
// A printer's status changed (its changed byte set): the printer lists are
// drawn again. status_changes_pending tells whether any may have changed
// since a look over the printers found none changed (status_changes_drawn).
void mark_status_changed(StatusNode* status);
bool status_changes_pending();
void status_changes_drawn();
// The severity the printer lists mark and order by: 0 for a status not
// watched, else status_severity.
int shown_status_severity(const StatusNode* status);
int status_entry_flag(const StatusEntry* entry);

char* supply_name(int index, const NodePtr* full_gui);
void store_supply_levels(const char* text, int supply_index, const PrinterNode* printer);

// One (id, error flag) pair of set_status_states.
struct StatusState {
    int id;
    unsigned char error_flag;
};
// Sets the error flag of every entry with each id in every table, then
// re-sorts the entry lists and chooses the shown entry again for every
// printer of printers (the shown printers). The caller tells the front ends
// (PrinterWindowEvent::RefreshPrinterList).
void set_status_states(const StatusState* items, int n, NodeList* printers);

// Register and unregister the server's status reports for a printer (the
// callback is the printer lists' status callback).
void start_status_monitor(PrinterNode* printer, RequestCallback callback);
void stop_status_monitor(PrinterNode* printer, RequestCallback callback);
// The full managers' printers on view whose registration was refused for
// room (the registrations the library keeps, or request numbers held by
// registrations still ending) are asked for again, a window at a time, as
// room comes free: called after the server's datagrams are taken in and
// after the timer passes. Once no registration is ending and printers on
// view are still unwatched, the user is told how many, once after each
// choice of printers (watch_selection_applied).
void watch_refused_printers();
void watch_selection_applied();
// Printers waiting for room (tests).
size_t refused_printers();
// Printers wait for room that may come with time alone (request numbers
// at rest come free on whole seconds, with no datagram or timer of the
// library to tell): the caller looks again within kRefusedLookMs.
bool refused_printers_wait_for_time();
constexpr unsigned kRefusedLookMs = 500;

// The printer's child of that kind, or null.
StatusNode* get_status_node(const PrinterNode* printer);
FullGuiNode* get_full_gui_node(const PrinterNode* printer);

// Tests: drops every table and generated-entry counter; the next use reads
// the tables again.
void reset_status_tables();
