// refreshPanel: the screens and lights of a printer brought up to date on
// every board that shows them, and the 400 ms blink timer.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <Xm/ToggleBG.h>

#include "client/trace.h"
#include "model/nodes.h"
#include "model/oppanel.h"
#include "model/printer_callbacks.h"
#include "model/printer_lists.h"
#include "model/printer_records.h"
#include "runtime/nls.h"
#include "runtime/trace_file.h"
#include "xui/front_end.h"
#include "xui/panel/panel_board.h"
#include "xui/panel/panel_colors.h"
#include "xui/panel/panel_text.h"
#include "xui/shell/event_loop.h"
#include "xui/shell/labels.h"

namespace {

// The boards of a panel: stand-alone and embedded (either may be null).
Widget boards_of(const PanelNode* panel, int i)
{
    // Index 0 is the stand-alone board and index 1 the embedded one. Either may be null; a null
    // board has no definition, so the board_*_def lookups return null.
    return static_cast<Widget>(i == 0 ? panel->open_on_screen : panel->in_graphical_window);
}

// No board left: nothing to blink on until a board is built again (its
// refresh arms the timer anew).
bool shown_on_a_board(const PanelNode* panel)
{
    return panel->open_on_screen != nullptr || panel->in_graphical_window != nullptr;
}

// Sets a text in segments on the label of screen index on every board.
void show_screen(const PanelNode* panel, int index, const char* segments)
{
    // A null text leaves every board as it was.
    if (segments == nullptr)
        return;
    for (int i = 0; i < 2; ++i) {
        Widget board = boards_of(panel, i);
        const ScreenDef* def = board_screen_def(board, index);
        // The label's userData is the ScreenDef the board was built with, so the lookup goes
        // through board_screen_def. A freshly read definition could be a different pointer and
        // would match nothing.
        Widget label = def ? findWidgetByUserData(board, def) : nullptr;
        if (label == nullptr)
            continue;
        XmString text = segments_to_compound_string(segments);
        setLabelText(label, text);
        XmStringFree(text);
    }
}

// The gadget of light index on board i (the first widget with its
// definition; its name label comes after it).
Widget led_gadget(const PanelNode* panel, int i, int index)
{
    Widget board = boards_of(panel, i);
    const LedDef* def = board_led_def(board, index);
    Widget w = def ? findWidgetByUserData(board, def) : nullptr;
    // The gadget is created before its name label, which carries the same definition, so the
    // depth-first search meets the gadget first. The type check returns null if any other widget
    // matched.
    return w != nullptr && XmIsToggleButtonGadget(w) ? w : nullptr;
}

// The index in a child's name "SCREEN%d" or "LED%d"; -1 without one.
int index_of(const NodePtr* child, const char* prefix)
{
    size_t n = std::strlen(prefix);
    if (child->name == nullptr || std::strncmp(child->name, prefix, n) != 0)
        return -1;
    // atoi of the rest of the name: "SCREEN3" gives 3, and a rest without leading digits gives 0.
    return std::atoi(child->name + n);
}

NodePtr* timeout_node(PrinterNode* printer)
{
    // The printer's blink timer lives in a child node named SCREEN_TIMEOUT, created on first need.
    // Its data holds the pending timer id, or 0 when none is pending.
    NodePtr* node = find_named_node(printer->children, "SCREEN_TIMEOUT");
    if (node != nullptr)
        return node;
    node = create_node_ptr(SCREEN_TIMEOUT, nullptr, "SCREEN_TIMEOUT");
    // If appending fails, the fresh node is freed and null is returned, so armBlinkTimer does
    // nothing.
    if (node != nullptr && append_node_list(printer->children, node) != 0) {
        free_node_ptr(node, 0);
        node = nullptr;
    }
    return node;
}

XtIntervalId timer_of(const NodePtr* node)
{
    // The id is stored in the pointer-sized data field itself, not pointed to.
    return static_cast<XtIntervalId>(reinterpret_cast<uintptr_t>(node->data));
}

void set_timer(NodePtr* node, XtIntervalId id)
{
    node->data = reinterpret_cast<void*>(uintptr_t(id));
}

// With "-debug": the text that a board now shows on the screen, one line
// (its rows joined), as the tests read it.
void trace_screen(const PrinterNode* printer, const PanelNode* panel, const ScreenDef* def,
                  int index)
{
    // Nothing is traced without debugging, or when no board shows the panel.
    if (DebugLevel == 0 || !shown_on_a_board(panel))
        return;
    // The text is read again from the panel's raw bytes, not taken from the segmented label text.
    // It is freed after the trace line.
    char* text = get_screen_text(panel->text.bytes(), &def->text);
    TraceLine("panel screen %d of %u: %s\n", index, unsigned(printer->number), qv_visible(text));
    std::free(text);
}

void blinkTick(XtPointer number, XtIntervalId*);

XtIntervalId add_blink_timeout(const PrinterNode* printer)
{
    // The printer travels by number: a printer removed meanwhile is not
    // found, and the step does nothing.
    return add_timeout(BLINK_MILLISECONDS, blinkTick,
                       reinterpret_cast<XtPointer>(uintptr_t(printer->number)));
}

// One blink step: blinking screens show their blink-off text in phase 0
// and their full text in phase 1, blinking lights go clear and set.
void blinkTick(XtPointer number, XtIntervalId*)
{
    // The printer is looked up again by number, since it may be gone by now. A missing printer,
    // panel or timer node ends the blinking.
    PrinterNode* printer = find_printer_by_number(uint32_t(uintptr_t(number)), allPrinters());
    PanelNode* panel = printer ? get_panel_node(printer) : nullptr;
    NodePtr* timer = printer ? find_named_node(printer->children, "SCREEN_TIMEOUT") : nullptr;
    if (panel == nullptr || timer == nullptr)
        return;
    // The timeout has fired, so its id is stale. Clearing it first lets a later armBlinkTimer add
    // a new one if this step re-arms nothing.
    set_timer(timer, 0);
    bool blinked = false;
    NodeList* children = printer->children;
    for (int c = 0; children && c <= children->last; ++c) {
        NodePtr* child = children->items[c];
        if (child->kind == SCREEN) {
            auto* state = static_cast<ScreenState*>(child->data);
            if (state == nullptr || state->blink_off == nullptr)
                continue;
            blinked = true;
            // Phase 0 shows blink_off and any other phase the full text. Because the phase flips
            // at the end of every tick, successive 400 ms steps alternate: off, full, off.
            show_screen(panel, index_of(child, "SCREEN"),
                        panel->blink_phase == 0 ? state->blink_off : state->full);
        } else if (child->kind == LED) {
            auto* led = static_cast<LedState*>(child->data);
            if (led == nullptr || !led->blink)
                continue;
            blinked = true;
            for (int i = 0; i < 2; ++i)
                if (Widget gadget = led_gadget(panel, i, index_of(child, "LED")))
                    XmToggleButtonGadgetSetState(gadget, panel->blink_phase != 0, False);
        }
    }
    // The next step is armed only while something blinks and a board is shown. Otherwise the node
    // stays 0, and a later armBlinkTimer starts the timer again.
    if (blinked && shown_on_a_board(panel))
        set_timer(timer, add_blink_timeout(printer));
    // The phase flips even on the last tick, so the next run starts from the other phase.
    panel->blink_phase = panel->blink_phase == 0 ? 1 : 0;
}

}  // namespace

std::string panel_control_tag(const char* font_tag)
{
    return std::string("corvane-control-") + font_tag;
}

XmString segments_to_compound_string(const char* segments)
{
    XmString out = nullptr;
    const char* font = "normal";
    const char* p = segments;
    // Each pass takes one optional marker (normal, underline or control) and the run of text up to
    // the next byte of the strcspn set. Normal and underline set the font for all later runs,
    // while control affects only the run right after it.
    while (p != nullptr && *p != '\0') {
        bool control = *p == SEGMENT_CONTROL;
        if (*p == SEGMENT_NORMAL || *p == SEGMENT_UNDERLINE)
            font = *p == SEGMENT_UNDERLINE ? "underline" : "normal";
        if (*p == SEGMENT_NORMAL || *p == SEGMENT_UNDERLINE || control)
            ++p;
        size_t n = std::strcspn(p, "\x01\x02\x04");
        if (n > 0) {
            std::string text(p, n);
            // Control cells: the font in force, in the control cells' look.
            std::string tag = control ? panel_control_tag(font) : font;
            XmString part = XmStringCreateLtoR(const_cast<char*>(text.c_str()),
                                               const_cast<char*>(tag.c_str()));
            out = out == nullptr ? part : XmStringConcatAndFree(out, part);
        }
        p += n;
    }
    // A null or empty text gives a single blank, the same as a new screen label, so the result is
    // never null.
    return out != nullptr ? out : XmStringCreateLocalized(const_cast<char*>(" "));
}

void updateScreen(PanelNode* panel, ScreenState* state, int index)
{
    const ScreenDef* def = state->def;
    // A negative text length is treated as 0 bytes.
    int n = def->text.length > 0 ? def->text.length : 0;
    char* text = get_screen_text(panel->text.bytes(), &def->text);
    int* states = get_span_states(panel->attributes, &def->attributes, n);
    // Under the Japanese catalog the text is the printer's own, not ISO 8859-1.
    bool latin1 = std::strcmp(NLSLanguage(), "ja") != 0;
    // A null text or null state array is passed with size 0. The result holds the full text and,
    // when texts.blinks is set, a blink-off version.
    ScreenTexts texts = screen_segments(text, text ? n : 0, states, states ? n : 0, def->rows,
                                        def->columns, latin1);
    std::free(text);
    std::free(states);
    // The state owns both strings: the old ones are freed before the new copies are stored. A null
    // blink_off means the screen does not blink, and blinkTick and armBlinkTimer test exactly
    // that.
    std::free(state->full);
    std::free(state->blink_off);
    state->full = strdup(texts.full.c_str());
    state->blink_off = texts.blinks ? strdup(texts.blink_off.c_str()) : nullptr;
    show_screen(panel, index, state->full);
}

void setLedState(Widget gadget, int state, LedState* led)
{
    // The blink flag is kept even for a light that is off, so blinkTick still toggles it.
    led->blink = (state & LED_BLINK) ? 1 : 0;
    if (state & LED_OFF) {
        XmToggleButtonGadgetSetState(gadget, False, False);
        return;
    }
    // selectColor fills the indicator when it is set (fillOnSelect), using the cached mix of the
    // state's colour bits.
    XtVaSetValues(gadget, XmNselectColor, ledStatePixel(state), nullptr);
    XmToggleButtonGadgetSetState(gadget, True, False);
}

void updateLed(PanelNode* panel, LedState* led, int index)
{
    int* states = get_span_states(panel->attributes, &led->def->state, 1);
    // When no attribute states are read, the light falls back to state 1.
    int state = states ? states[0] : 1;
    std::free(states);
    bool shown = false;
    for (int i = 0; i < 2; ++i) {
        if (Widget gadget = led_gadget(panel, i, index)) {
            setLedState(gadget, state, led);
            shown = true;
        }
    }
    // With no board showing the light, only its blink flag is updated, so armBlinkTimer still
    // knows whether it blinks.
    if (!shown)
        led->blink = (state & LED_BLINK) ? 1 : 0;
}

ScreenState* findScreenState(NodePtr* printer, int index)
{
    char name[32];
    std::snprintf(name, sizeof name, "SCREEN%d", index);
    PrinterNode* p = printer_of(printer);
    // The state is the data of the printer's child named "SCREEN<index>", for example "SCREEN2".
    // It is null until refreshPanel creates that node.
    return p ? static_cast<ScreenState*>(find_named_data(p->children, name)) : nullptr;
}

LedState* findLedState(NodePtr* printer, int index)
{
    char name[32];
    std::snprintf(name, sizeof name, "LED%d", index);
    PrinterNode* p = printer_of(printer);
    return p ? static_cast<LedState*>(find_named_data(p->children, name)) : nullptr;
}

void armBlinkTimer(NodePtr* row)
{
    PrinterNode* printer = printer_of(row);
    NodePtr* timer = printer ? timeout_node(printer) : nullptr;
    if (timer == nullptr)
        return;
    bool blinks = false;
    NodeList* children = printer->children;
    // The scan stops at the first blinking screen or light.
    for (int c = 0; children && c <= children->last && !blinks; ++c) {
        NodePtr* child = children->items[c];
        if (child->kind == SCREEN && child->data)
            blinks = static_cast<ScreenState*>(child->data)->blink_off != nullptr;
        else if (child->kind == LED && child->data)
            blinks = static_cast<LedState*>(child->data)->blink != 0;
    }
    const PanelNode* panel = get_panel_node(printer);
    // Blinking with no board shown counts as not blinking, which cancels a pending timer.
    blinks = blinks && panel != nullptr && shown_on_a_board(panel);
    // Only two transitions act: a pending timer with nothing to blink is removed, and a blink with
    // none pending adds one. Otherwise the running timer is left alone, so repeated refreshes
    // never stack timeouts.
    XtIntervalId pending = timer_of(timer);
    if (!blinks && pending != 0) {
        remove_timeout(pending);
        set_timer(timer, 0);
    } else if (blinks && pending == 0) {
        set_timer(timer, add_blink_timeout(printer));
    }
}

void refreshPanel(NodePtr* row)
{
    PrinterNode* printer = printer_of(row);
    PanelNode* panel = printer ? get_panel_node(printer) : nullptr;
    // Only a panel marked dirty is refreshed, and the flag is cleared first, so each change is
    // refreshed once.
    if (panel == nullptr || !panel->dirty)
        return;
    panel->dirty = 0;
    uint16_t type = panel->printer_type;
    // The count and definitions come from the printer type at each refresh; a screen whose
    // definition is missing is skipped.
    for (int i = 0; i < get_screen_count(type); ++i) {
        const ScreenDef* def = get_screen_def(type, i);
        if (def == nullptr)
            continue;
        ScreenState* state = findScreenState(row, i);
        // A missing state node is created and appended. If creating or appending fails, the node
        // is freed (null when creation failed) and this screen is skipped until the next refresh.
        if (state == nullptr) {
            NodePtr* node = create_screen_state(def, i);
            if (node == nullptr || append_node_list(printer->children, node) != 0) {
                free_node_ptr(node, 0);
                continue;
            }
            state = static_cast<ScreenState*>(node->data);
        }
        // The definition is stored on an existing state too, since a new read of the type can give
        // new definition pointers.
        state->def = def;
        updateScreen(panel, state, i);
        trace_screen(printer, panel, def, i);
    }
    for (int i = 0; i < get_led_count(type); ++i) {
        const LedDef* def = get_led_def(type, i);
        if (def == nullptr)
            continue;
        LedState* led = findLedState(row, i);
        if (led == nullptr) {
            NodePtr* node = create_led_state(def, i);
            if (node == nullptr || append_node_list(printer->children, node) != 0) {
                free_node_ptr(node, 0);
                continue;
            }
            led = static_cast<LedState*>(node->data);
        }
        led->def = def;
        updateLed(panel, led, i);
    }
    // This runs last, once every blink flag and blink_off text is up to date.
    armBlinkTimer(row);
}
