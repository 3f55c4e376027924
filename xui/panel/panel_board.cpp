// buildPanelBoard and the widgets of a board: screen labels, lights and
// keys in the picture layout (over the type's panel picture) or in
// character cells; the search of a board by userData.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include <X11/Xresource.h>
#include <Xm/BulletinB.h>
#include <Xm/CascadeB.h>
#include <Xm/CascadeBG.h>
#include <Xm/Label.h>
#include <Xm/LabelG.h>
#include <Xm/PushBG.h>
#include <Xm/ToggleBG.h>

#include "model/nodes.h"
#include "model/oppanel.h"
#include "model/printer_callbacks.h"
#include "model/printer_records.h"
#include "runtime/nls.h"
#include "xui/panel/panel_board.h"
#include "xui/panel/panel_colors.h"
#include "xui/panel/panel_picture.h"
#include "xui/panel/panel_text.h"
#include "xui/panel/panel_window.h"
#include "xui/shell/fonts.h"
#include "xui/shell/main_window.h"
#include "xui/shell/resource_args.h"

namespace {

// The definition each board was built from.
std::map<Widget, const OpPanelDef*> boardDefinitions;

void forget_board(Widget board, XtPointer, XtPointer)
{
    boardDefinitions.erase(board);
}

const OpPanelDef* board_definition(Widget board)
{
    auto hit = boardDefinitions.find(board);
    return hit == boardDefinitions.end() ? nullptr : hit->second;
}

// A key's activate callback: presses the key (client data) on the printer
// kept in the button's userData.
void sendPanelKey(Widget button, XtPointer key, XtPointer)
{
    XtPointer printer = nullptr;
    XtVaGetValues(button, XmNuserData, &printer, nullptr);
    if (printer != nullptr)
        pressPanelButton(static_cast<PrinterNode*>(printer), int(reinterpret_cast<intptr_t>(key)));
}

// A light changes only through setLedState: a click is undone.
void restoreLedState(Widget gadget, XtPointer, XtPointer)
{
    Boolean set = XmToggleButtonGadgetGetState(gadget);
    XmToggleButtonGadgetSetState(gadget, !set, False);
}

// The Japanese screen font of the picture layout: the first font of the
// resource "Corvane*FrontPanelGUI.fontList"; null when there is none.
XmFontList japanese_screen_fonts(Widget board)
{
    if (std::strcmp(NLSLanguage(), "ja") != 0)
        return nullptr;
    XrmDatabase db = XtDatabase(XtDisplay(board));
    char* type = nullptr;
    XrmValue value = {};
    if (!XrmGetResource(db, "Corvane.FrontPanelGUI.fontList", "Corvane.FrontPanelGUI.FontList",
                        &type, &value) ||
        value.addr == nullptr)
        return nullptr;
    std::string name(value.addr, strnlen(value.addr, value.size));
    name = name.substr(0, name.find(','));
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name.empty() ? nullptr : font_list_by_name(name.c_str());
}

uint16_t printer_type_of(NodePtr* printer)
{
    const PanelNode* panel = get_panel_node(printer_of(printer));
    return panel ? panel->printer_type : 0;
}

}  // namespace

const ScreenDef* board_screen_def(Widget board, int i)
{
    const OpPanelDef* def = board_definition(board);
    if (def == nullptr || def->screens == nullptr || i < 0 || i >= def->screens->count)
        return nullptr;
    return &def->screens->items[i];
}

const LedDef* board_led_def(Widget board, int i)
{
    const OpPanelDef* def = board_definition(board);
    if (def == nullptr || def->leds == nullptr || i < 0 || i >= def->leds->count)
        return nullptr;
    return &def->leds->items[i];
}

Widget findWidgetByUserData(Widget widget, const void* key)
{
    if (widget == nullptr)
        return nullptr;
    XtPointer data = nullptr;
    XtVaGetValues(widget, XmNuserData, &data, nullptr);
    if (data == key)
        return widget;
    Widget submenu = nullptr;
    if (XmIsCascadeButton(widget) || XmIsCascadeButtonGadget(widget))
        XtVaGetValues(widget, XmNsubMenuId, &submenu, nullptr);
    if (submenu != nullptr)
        return findWidgetByUserData(submenu, key);
    if (!XtIsComposite(widget))
        return nullptr;
    WidgetList children = nullptr;
    Cardinal count = 0;
    XtVaGetValues(widget, XmNchildren, &children, XmNnumChildren, &count, nullptr);
    for (Cardinal i = 0; i < count; ++i) {
        if (Widget hit = findWidgetByUserData(children[i], key))
            return hit;
    }
    return nullptr;
}

namespace {

// The font of the table's entry of the tag, else of its first entry; null
// when it has none. (Font-list entries: the screens' font lists are made
// without a display, which a rendition taken out of the table would need.)
XtPointer entry_font(XmRenderTable table, const char* tag, XmFontType* type)
{
    XmFontContext context = nullptr;
    if (!XmFontListInitFontContext(&context, table))
        return nullptr;
    XtPointer first = nullptr, tagged = nullptr;
    XmFontType firstType = XmFONT_IS_FONT;
    while (XmFontListEntry entry = XmFontListNextEntry(context)) {
        XmFontType entryType = XmFONT_IS_FONT;
        XtPointer font = XmFontListEntryGetFont(entry, &entryType);
        char* name = XmFontListEntryGetTag(entry);
        if (first == nullptr) {
            first = font;
            firstType = entryType;
        }
        if (tagged == nullptr && name != nullptr && std::strcmp(name, tag) == 0) {
            tagged = font;
            *type = entryType;
        }
        XtFree(name);
    }
    XmFontListFreeFontContext(context);
    if (tagged == nullptr)
        *type = firstType;
    return tagged != nullptr ? tagged : first;
}

// The label's renditions of control cells (panel_control_tag): each screen
// font struck through, in blue where the colormap has it, so that such a
// cell passes neither for a blank nor for the letter it shows, on any
// display, and keeps its size.
void add_control_renditions(Widget label)
{
    XmRenderTable table = nullptr;
    XtVaGetValues(label, XmNrenderTable, &table, nullptr);
    if (table == nullptr)
        return;
    XmRenderTable copy = XmRenderTableCopy(table, nullptr, 0);
    for (const char* font_tag : {"normal", "underline"}) {
        XmFontType type = XmFONT_IS_FONT;
        XtPointer font = entry_font(table, font_tag, &type);
        if (font == nullptr)
            continue;
        ResourceArgs made;
        made.add(XmNfontType, type)
            .add(XmNfont, font)
            .add(XmNstrikethruType, XmSINGLE_LINE)
            .add(XmNrenditionForeground, colorByName("blue"));
        std::string tag = panel_control_tag(font_tag);
        XmRendition control = XmRenditionCreate(label, const_cast<char*>(tag.c_str()),
                                                made.data(), made.size());
        copy = XmRenderTableAddRenditions(copy, &control, 1, XmMERGE_REPLACE);
        XmRenditionFree(control);
    }
    XtVaSetValues(label, XmNrenderTable, copy, nullptr);
    XmRenderTableFree(copy);
}

}  // namespace

void createScreenLabel(Widget board, int layout, NodePtr* printer, const ScreenDef* def)
{
    ResourceArgs args;
    args.add(XmNforeground, colorByName("black"))
        .add(XmNbackground, colorByName("green"))
        .add(XmNlabelType, XmSTRING)
        .add(XmNborderWidth, 0)
        .add(XmNmarginWidth, 2)
        .add(XmNmarginHeight, 2)
        .add(XmNhighlightThickness, 0)
        .add(XmNshadowThickness, 0)
        .add(XmNuserData, const_cast<ScreenDef*>(def));
    XmFontList fonts = nullptr;
    if (layout == PANEL_PICTURE_LAYOUT) {
        args.add(XmNx, def->picture_x).add(XmNy, def->picture_y);
        fonts = japanese_screen_fonts(board);
        if (fonts == nullptr) {
            char key[32];
            std::snprintf(key, sizeof key, "Printer#%d", int(printer_type_of(printer)));
            fonts = font_list_by_pairs(key, def->font, "normal", def->underline_font, "underline");
        }
        if (fonts != nullptr)
            args.add(XmNfontList, fonts);
    } else {
        args.add(XmNx, cell_middle(get_char_width(), def->grid_column))
            .add(XmNy, cell_middle(get_char_height(), def->grid_row));
    }
    XmString blank = XmStringCreateLocalized(const_cast<char*>(" "));
    args.add(XmNlabelString, blank);
    Widget label = XmCreateLabel(board, const_cast<char*>("FrontPanel"), args.data(), args.size());
    XmStringFree(blank);
    add_control_renditions(label);
    XtManageChild(label);
}

void createLed(Widget board, int layout, NodePtr*, const LedDef* def)
{
    XmString empty = XmStringCreateLocalized(const_cast<char*>(""));
    ResourceArgs args;
    args.add(XmNlabelType, XmSTRING)
        .add(XmNlabelString, empty)
        .add(XmNindicatorType, def->indicator ? XmONE_OF_MANY : XmN_OF_MANY)
        .add(XmNfillOnSelect, True)
        .add(XmNuserData, const_cast<LedDef*>(def))
        .add(XmNborderWidth, 0)
        .add(XmNhighlightThickness, 0)
        .add(XmNshadowThickness, 0)
        .add(XmNsensitive, False);
    const char* name = "FrontPanel";
    int cw = get_char_width(), ch = get_char_height();
    if (layout == PANEL_PICTURE_LAYOUT) {
        // Picture numbers of a light: size %, label width %, x, y, width, height.
        name = "LED";
        int width = def->picture[4], height = def->picture[5];
        args.add(XmNx, def->picture[2]).add(XmNy, def->picture[3]);
        if (width > 0 && height > 0) {
            args.add(XmNwidth, width)
                .add(XmNheight, height)
                .add(XmNindicatorSize, width < height ? width : height)
                .add(XmNmarginWidth, 0)
                .add(XmNmarginHeight, 0)
                .add(XmNspacing, 0)
                .add(XmNrecomputeSize, False);
        }
    } else {
        int size = def->picture[0];
        int width = cell_percent(cw, size), height = cell_percent(ch, size);
        // A square indicator as tall as the light's cells, as on the panel
        // picture: a light sized by its font outgrows its widget, and each
        // new colour then clears the keys and labels beside it.
        if (height > 0)
            args.add(XmNindicatorSize, height)
                .add(XmNmarginWidth, 0)
                .add(XmNmarginHeight, 0)
                .add(XmNspacing, 0);
        args.add(XmNx, cw * def->grid_column)
            .add(XmNy, ch * def->grid_row)
            .add(XmNwidth, width > height ? width : height)
            .add(XmNheight, height)
            .add(XmNrecomputeSize, False);
    }
    Widget led = XmCreateToggleButtonGadget(board, const_cast<char*>(name), args.data(), args.size());
    XmStringFree(empty);
    XtAddCallback(led, XmNvalueChangedCallback, restoreLedState, nullptr);
    XtManageChild(led);
    if (layout != PANEL_CELL_LAYOUT || def->label == nullptr || def->label[0] == '*')
        return;
    XmString text = XmStringCreateLocalized(def->label);
    ResourceArgs labelArgs;
    labelArgs.add(XmNlabelString, text)
        .add(XmNx, cw * def->label_column)
        .add(XmNy, ch * def->label_row)
        .add(XmNwidth, cell_percent(cw, def->picture[1]))
        .add(XmNheight, cell_percent(ch, def->picture[0]))
        .add(XmNrecomputeSize, False)
        .add(XmNborderWidth, 0)
        .add(XmNhighlightThickness, 0)
        .add(XmNshadowThickness, 0)
        .add(XmNmarginWidth, 0)  // the name fills its cells, uncut
        .add(XmNmarginHeight, 0)
        .add(XmNuserData, const_cast<LedDef*>(def));
    Widget label = XmCreateLabelGadget(board, const_cast<char*>("FrontPanel"), labelArgs.data(),
                                       labelArgs.size());
    XmStringFree(text);
    XtManageChild(label);
}

// In character cells a key is at least as tall as its label needs: the
// text, the shadow and the focus highlight (its margin height is 0, so that
// keys on every other row keep apart).
void fit_key_height(Widget key, const char* label)
{
    Dimension height = 0, shadow = 0, highlight = 0, top = 0, bottom = 0;
    XmFontList fonts = nullptr;
    XtVaGetValues(key, XmNheight, &height, XmNshadowThickness, &shadow, XmNhighlightThickness,
                  &highlight, XmNmarginTop, &top, XmNmarginBottom, &bottom, XmNfontList, &fonts,
                  nullptr);
    if (fonts == nullptr)
        return;
    XmString text = XmStringCreateLocalized(const_cast<char*>(*label ? label : " "));
    Dimension needed = XmStringHeight(fonts, text) + 2 * (shadow + highlight) + top + bottom;
    XmStringFree(text);
    if (height < needed)
        XtVaSetValues(key, XmNheight, needed, nullptr);
}

void createPanelKey(Widget board, int layout, NodePtr* printer, const KeyDef* def)
{
    ResourceArgs args;
    args.add(XmNlabelType, XmSTRING).add(XmNuserData, printer_of(printer));
    const char* label = "";
    if (layout == PANEL_PICTURE_LAYOUT) {
        // Picture numbers of a key: height %, width %, x, y, height, width.
        args.add(XmNx, def->picture[2])
            .add(XmNy, def->picture[3])
            .add(XmNheight, def->picture[4])
            .add(XmNwidth, def->picture[5])
            .add(XmNrecomputeSize, False);
    } else {
        int cw = get_char_width(), ch = get_char_height();
        args.add(XmNx, cell_middle(cw, def->grid_column))
            .add(XmNy, cell_middle(ch, def->grid_row))
            .add(XmNheight, cell_percent(ch, def->picture[0]))
            .add(XmNwidth, cell_percent(cw, def->picture[1]))
            .add(XmNmarginHeight, 0)
            .add(XmNrecomputeSize, False);
        if (def->label != nullptr && std::strcmp(def->label, "*") != 0)
            label = def->label;
    }
    XmString text = XmStringCreateLocalized(const_cast<char*>(label));
    args.add(XmNlabelString, text);
    Widget key = XmCreatePushButtonGadget(board, const_cast<char*>("FrontPanel"), args.data(),
                                          args.size());
    XmStringFree(text);
    if (layout == PANEL_CELL_LAYOUT)
        fit_key_height(key, label);
    XtAddCallback(key, XmNactivateCallback, sendPanelKey,
                  reinterpret_cast<XtPointer>(intptr_t(def->code)));
    XtManageChild(key);
}

void reportNoSound()
{
    NLSShow(msg::QVnoSound, MESSAGE_INFO, "No Sounds", nullptr);
}

Widget buildPanelBoard(Widget parent, NodePtr* printer, int layout, int x, int y)
{
    const PanelNode* panel = get_panel_node(printer_of(printer));
    if (parent == nullptr || panel == nullptr)
        return nullptr;
    uint16_t type = panel->printer_type;
    const OpPanelDef* definition = get_oppanel_def(type);
    if (definition == nullptr)
        return nullptr;
    ResourceArgs args;
    args.add(XmNborderWidth, 0)
        .add(XmNmarginWidth, 0)
        .add(XmNmarginHeight, 0)
        .add(XmNhighlightThickness, 0)
        .add(XmNshadowThickness, 0);
    Widget board = XmCreateBulletinBoard(parent, const_cast<char*>("FrontPanel"), args.data(),
                                         args.size());
    if (layout == PANEL_PICTURE_LAYOUT) {
        int width = 0, height = 0;
        Pixmap picture = panel_picture(board, type, &width, &height);
        ResourceArgs more;
        more.add(XmNresizePolicy, XmRESIZE_GROW).add(XmNuserData, 0);
        if (picture != 0)
            more.add(XmNbackgroundPixmap, picture).add(XmNwidth, width).add(XmNheight, height);
        if (x >= 0 && y >= 0)
            more.add(XmNx, centred_offset(PANEL_AREA_WIDTH, width))
                .add(XmNy, centred_offset(PANEL_AREA_HEIGHT, height));
        XtSetValues(board, more.data(), more.size());
    }
    // One read of the definition for the whole board ("-nocache" reads
    // again at every accessor call).
    boardDefinitions[board] = definition;
    XtAddCallback(board, XmNdestroyCallback, forget_board, nullptr);
    for (int i = 0; definition->screens && i < definition->screens->count; ++i)
        createScreenLabel(board, layout, printer, &definition->screens->items[i]);
    for (int i = 0; definition->leds && i < definition->leds->count; ++i)
        createLed(board, layout, printer, &definition->leds->items[i]);
    for (int i = 0; definition->keys && i < definition->keys->count; ++i)
        createPanelKey(board, layout, printer, &definition->keys->items[i]);
    for (int i = 0; definition->sounds && i < definition->sounds->count; ++i)
        reportNoSound();
    XtManageChild(board);
    return board;
}
