// The status line's form "parent" in the action bar and its labels, made as
// a phase needs them and destroyed when another phase takes their place.
#include <chrono>
#include <cstring>
#include <map>
#include <string>

#include <X11/Xresource.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/Xm.h>

#include "model/printer_lists.h"
#include "runtime/nls.h"
#include "runtime/trace_file.h"
#include "xui/printer/status_line.h"
#include "xui/shell/compound_string.h"
#include "xui/shell/event_loop.h"
#include "xui/shell/main_window.h"
#include "xui/shell/resource_args.h"

namespace {

// The Form that holds every status-line label; ensure_form creates it once, and it stays for the
// rest of the run, so later phases only add or drop labels inside it.
Widget form = nullptr;
// Stays null when load_status_font finds no usable font; label() then leaves the font to the
// widget's defaults.
XmFontList statusFont = nullptr;
// The server does not answer: its notice stands in place of the count.
bool serverSilent = false;
// Labels that exist now, keyed by widget name; a name's presence is how the code tells which phase
// is on screen. Every label made through label() is recorded here, and drop() is the only place
// that destroys one.
std::map<std::string, Widget> labels;
// The receiving count is drawn at most once per kReceivingPeriod while
// reports stream in; the count held back is drawn by a timer at the end of
// the period, or before the next phase if that comes first.
constexpr std::chrono::milliseconds kReceivingPeriod{100};
// When a receiving count was last drawn, or last let through; hold_receiving measures the period
// from it.
std::chrono::steady_clock::time_point receivingShown;
// The newest count held back; 0 means none is waiting.
int receivingHeld = 0;
// The pending Xt timer for the held count; 0 means none is set.
XtIntervalId receivingTimer = 0;

// Enumeration labels, named so the phases that replace them can drop all five together.
const char* const kEntryLabels[] = {"entryLab0", "entryLab1", "entryLab2", "entryLab3",
                                    "entryLab4"};
const char* const kStatusLabels[] = {"statusLab0", "statusLab1", "statusLab2"};

// The font of "Corvane*statusLine.fontList": its first font, tagged
// "normal"; none for the language "ja", without the resource, or when the
// server does not have the font.
void load_status_font(Widget widget)
{
    // Without a font, labels keep whatever font the widget would otherwise get.
    if (std::strcmp(NLSLanguage(), "ja") == 0)
        return;
    Display* display = XtDisplay(widget);
    XrmDatabase db = XrmGetDatabase(display);
    char* type = nullptr;
    XrmValue value;
    if (!db || !XrmGetResource(db, "Corvane.statusLine.fontList", "XmFontList", &type, &value) ||
        !value.addr)
        return;
    // Reads at most 207 bytes of the value. Only the text before the first comma is kept: "fixed,
    // other" becomes "fixed". With no comma, find gives npos and substr keeps the whole string.
    std::string name(value.addr, strnlen(value.addr, 207));
    name = name.substr(0, name.find(','));
    // Only trailing spaces are trimmed; leading spaces stay in the name passed to XLoadQueryFont.
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    XFontStruct* font = XLoadQueryFont(display, name.c_str());
    if (!font)
        return;
    XmFontListEntry entry =
        XmFontListEntryCreate(const_cast<char*>("normal"), XmFONT_IS_FONT, font);
    // A new list is made from a null one; the entry is freed once it is appended.
    statusFont = XmFontListAppendEntry(nullptr, entry);
    XmFontListEntryFree(&entry);
}

// The form is attached to the action bar's top, bottom and right edges. The font is loaded first
// so that the first label made already uses it.
void ensure_form()
{
    if (form)
        return;
    Widget bar = get_action_bar();
    load_status_font(bar);
    form = XtVaCreateManagedWidget("parent", xmFormWidgetClass, bar, XmNtopAttachment,
                                   XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM,
                                   XmNrightAttachment, XmATTACH_FORM, XmNshadowThickness, 0,
                                   nullptr);
}

// Returns null for a name not in labels, so callers can test whether a phase's labels exist.
Widget find(const char* name)
{
    auto it = labels.find(name);
    return it == labels.end() ? nullptr : it->second;
}

// The label named name, made once: at the form's right edge, or left of
// the label right_of, offset pixels apart.
Widget label(const char* name, const char* right_of, int offset, const std::string& text)
{
    // An existing label is returned as it is, and the new text is ignored; callers that need fresh
    // text follow with set_text.
    if (Widget w = find(name))
        return w;
    ResourceArgs args;
    args.add(XmNtopAttachment, XmATTACH_FORM)
        .add(XmNbottomAttachment, XmATTACH_FORM)
        .add(XmNrightOffset, offset);
    // If right_of names no existing label, the new label attaches to the form's right edge
    // instead.
    Widget neighbour = right_of ? find(right_of) : nullptr;
    if (neighbour)
        args.add(XmNrightAttachment, XmATTACH_WIDGET).add(XmNrightWidget, neighbour);
    else
        args.add(XmNrightAttachment, XmATTACH_FORM);
    if (statusFont)
        args.add(XmNfontList, statusFont);
    // s must outlive XmCreateLabel, which reads the XmString through args.
    CompoundString s(text.c_str());
    args.add(XmNlabelString, static_cast<XmString>(s));
    TraceLine("status line %s: %s\n", name, text.c_str());
    Widget w = XmCreateLabel(form, const_cast<char*>(name), args.data(), args.size());
    XtManageChild(w);
    labels[name] = w;
    return w;
}

// Changes only a label that already exists; it never creates one.
void set_text(const char* name, const std::string& text)
{
    Widget w = find(name);
    if (!w)
        return;
    TraceLine("status line %s: %s\n", name, text.c_str());
    CompoundString s(text.c_str());
    XtVaSetValues(w, XmNlabelString, static_cast<XmString>(s), nullptr);
}

// Names not present are ignored, so drop_all can run over whole name lists no matter which labels
// exist.
void drop(const char* name)
{
    auto it = labels.find(name);
    if (it == labels.end())
        return;
    XtDestroyWidget(it->second);
    labels.erase(it);
}

template <size_t N>
void drop_all(const char* const (&names)[N])
{
    for (const char* n : names)
        drop(n);
}

// The first enumeration call clears the receiving and sorting labels and builds five labels right
// to left. entryLab0 sits 25 pixels in from the form's right edge, and each following label sits
// left of the one before it.
void show_enumeration(int count, int total)
{
    if (!find("entryLab0")) {
        drop_all(kStatusLabels);
        drop("sorintgLabel");
        EnumerationTexts t = enumeration_texts(count, total);
        label("entryLab0", nullptr, 25, t.done);
        label("entryLab1", "entryLab0", 0, t.percent);
        label("entryLab2", "entryLab1", 0, t.of_total);
        label("entryLab3", "entryLab2", 0, t.range);
        label("entryLab4", "entryLab3", 1, t.word);
    }
    // Later calls change only the percentage and the range; the other three texts keep their first
    // values.
    EnumerationTexts t = enumeration_texts(count, total);
    set_text("entryLab1", t.percent);
    set_text("entryLab3", t.range);
}

// The labels are made on the first receiving call only. After that just the count is refreshed, so
// of_total keeps the total it had at that first call.
void show_receiving(int count, int total)
{
    drop("zeroLabel");
    ReceivingTexts t = receiving_texts(count, total);
    label("statusLab0", nullptr, 25, t.of_total);
    label("statusLab1", "statusLab0", 1, t.count);
    label("statusLab2", "statusLab1", 1, t.word);
    set_text("statusLab1", t.count);
}

// Cancels any pending timer and marks that none is set.
void stop_receiving_timer()
{
    if (receivingTimer != 0)
        remove_timeout(receivingTimer);
    receivingTimer = 0;
}

// Draws the receiving count held back, if any.
void show_held_receiving()
{
    // Called before drawing, so a count drawn now is not drawn again when the timer would have
    // fired.
    stop_receiving_timer();
    if (receivingHeld == 0)
        return;
    NodeList* all = allPrinters();
    // The total is read again here, because a timer-driven draw has no caller to pass it.
    show_receiving(receivingHeld, all ? all->last + 1 : 0);
    receivingHeld = 0;
    receivingShown = std::chrono::steady_clock::now();
}

// Xt has already removed a timer that fired, so receivingTimer is zeroed first;
// stop_receiving_timer then does not remove it a second time.
void held_receiving_due(XtPointer, XtIntervalId*)
{
    receivingTimer = 0;
    show_held_receiving();
    drainEvents();
}

// Whether this receiving count waits for a later one: the first count,
// the last and one per period are drawn.
bool hold_receiving(int count, int total)
{
    auto now = std::chrono::steady_clock::now();
    auto since = now - receivingShown;
    if (find("statusLab1") && count < total && since < kReceivingPeriod) {
        receivingHeld = count;
        if (receivingTimer == 0) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(kReceivingPeriod - since);
            // The extra millisecond makes up for duration_cast truncating down to whole
            // milliseconds.
            receivingTimer = add_timeout(left.count() + 1, held_receiving_due, nullptr);
        }
        return true;
    }
    // The count is drawn by the caller now, so any held count and its timer are discarded.
    stop_receiving_timer();
    receivingShown = now;
    receivingHeld = 0;
    return false;
}

void show_server_silent()
{
    // Every other label goes, so the notice stands alone until STATUS_SERVER_BACK.
    drop_all(kEntryLabels);
    drop_all(kStatusLabels);
    drop("sorintgLabel");
    drop("zeroLabel");
    drop("totalLabel");
    label("serverLabel", nullptr, 25, server_silent_text());
}

}  // namespace

void update_status_line(int count, int phase)
{
    // Without an action bar there is nowhere to draw, so no form is made either.
    if (get_action_bar() == nullptr)
        return;
    ensure_form();
    NodeList* all = allPrinters();
    int total = all ? all->last + 1 : 0;
    if (phase == STATUS_RECEIVING && hold_receiving(count, total))
        return;
    // A count still held back is drawn before the new phase takes over, so the last receiving
    // figure is not lost.
    if (phase != STATUS_RECEIVING)
        show_held_receiving();
    // While the server is silent, total and empty-list updates are ignored so the notice stays
    // visible.
    if (serverSilent && (phase == STATUS_TOTAL || phase == STATUS_NO_PRINTERS))
        return;
    switch (phase) {
    // The zero-count label is added without dropping other labels, and the phase returns without
    // drainEvents.
    case STATUS_NO_PRINTERS:
        label("zeroLabel", nullptr, 25, total_text(0));
        return;
    case STATUS_SERVER_SILENT:
        serverSilent = true;
        show_server_silent();
        break;
    case STATUS_SERVER_BACK:
        serverSilent = false;
        drop("serverLabel");
        // label() alone would keep an existing totalLabel's old text; set_text brings it up to
        // date.
        label("totalLabel", nullptr, 25, total_text(total));
        set_text("totalLabel", total_text(total));
        break;
    case STATUS_RECEIVING: show_receiving(count, total); break;
    case STATUS_TOTAL:
        // Other phases' labels are cleared only when the total first appears; while totalLabel
        // exists, later calls just update its count.
        if (!find("totalLabel")) {
            drop_all(kEntryLabels);
            drop_all(kStatusLabels);
            drop("sorintgLabel");
            drop("zeroLabel");
        }
        label("totalLabel", nullptr, 25, total_text(total));
        set_text("totalLabel", total_text(total));
        break;
    case STATUS_SORTING:
        if (!find("sorintgLabel"))
            drop_all(kStatusLabels);
        // A null result from NLSFormat gives an empty label text.
        label("sorintgLabel", nullptr, 25, [] {
            char* t = NLSFormat(msg::QVStatusLineSorting);
            std::string s = t ? t : "";
            NLSFree(t);
            return s;
        }());
        break;
    // Phases 0, 1 and 2 all draw the same enumeration labels.
    case 0:
    case 1:
    case 2: show_enumeration(count, total); break;
    // Unknown phases change nothing and skip drainEvents.
    default: return;
    }
    // Runs after every phase that changed labels, except STATUS_NO_PRINTERS, which returned early.
    drainEvents();
}
