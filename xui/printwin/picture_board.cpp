// The picture boards of the graphical printer window: a framed board with
// the logo and the model label, and the tiled board on which the printer
// picture is laid out as shaped IconLabel pieces, laid out again whenever
// the printer's status or configuration changes.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <Xm/BulletinB.h>
#include <Xm/Label.h>
#include <Xm/ScrolledW.h>
#include <Xm/Xm.h>

#include "model/fullgui_def.h"
#include "model/gengui.h"
#include "model/picture_place.h"
#include "model/printer_records.h"
#include "model/status.h"
#include "runtime/nls.h"
#include "runtime/nls_names.h"
#include "runtime/startup_state.h"
#include "xui/printwin/printwin_state.h"
#include "xui/shell/compound_string.h"
#include "xui/shell/fonts.h"
#include "xui/shell/icon_label.h"
#include "xui/shell/pictures.h"
#include "xui/shell/resource_args.h"
#include "xui/shell/screen_text.h"

namespace {

// The logo place of the last picture board built.
int logoX = 0, logoY = 0;
// Set while restackPictureWindows runs, so a nested call made during the restack returns at once
// instead of restacking again.
bool restacking = false;

unsigned model_of(const PrinterNode* p)
{
    // Model 0 stands in when the printer or its info is absent, so the size and logo choices below
    // fall to their defaults.
    return p && p->info ? p->info->model_class : 0;
}

Pixel white_pixel(Widget widget)
{
    Display* display = XtDisplay(widget);
    Colormap map = DefaultColormapOfScreen(XtScreen(widget));
    XColor exact, screen;
    // Allocates "white" in the default colormap and falls back to the screen's white pixel when
    // the allocation fails.
    if (XAllocNamedColor(display, map, "white", &screen, &exact))
        return screen.pixel;
    return WhitePixelOfScreen(XtScreen(widget));
}

void add_background(ResourceArgs& args, Widget parent, unsigned model)
{
    // Boards of other models set no background and take the default.
    if (has_white_background(static_cast<int>(model)))
        args.add(XmNbackground, white_pixel(parent));
}

Widget create_board(Widget parent, const char* name, ResourceArgs& args)
{
    return XmCreateBulletinBoard(parent, const_cast<char*>(name), args.data(), args.size());
}

// The "LOGO" label with the "qv" or "vantrel" picture of the 20-pixel size.
void add_logo(Widget parent, unsigned model)
{
    // Models 8 to 22 show the "qv" logo and every other model the "vantrel" one. The grey pixmap
    // is what the label shows when insensitive.
    const char* name = model >= 8 && model <= 22 ? "qv" : "vantrel";
    std::string dir = picture_size_directory(20);
    Pixmap face = picture_pixmap(parent, dir.c_str(), name, nullptr, nullptr);
    Pixmap grey = picture_insensitive_pixmap(parent, dir.c_str(), name, nullptr, nullptr);
    ResourceArgs args;
    // Placed at the logo place the latest buildPictureBoard stored, also when buildPrinterPicture
    // adds the logo again.
    args.add(XmNx, logoX).add(XmNy, logoY).add(XmNshadowThickness, 0).add(XmNborderWidth, 0)
        .add(XmNmarginWidth, 0).add(XmNmarginHeight, 0).add(XmNresizePolicy, XmRESIZE_GROW)
        .add(XmNlabelType, XmPIXMAP);
    if (face)
        args.add(XmNlabelPixmap, face);
    if (grey)
        args.add(XmNlabelInsensitivePixmap, grey);
    Widget logo = XmCreateLabel(parent, const_cast<char*>("LOGO"), args.data(), args.size());
    XtManageChild(logo);
}

// The model label's font list as the label uses it.
XmFontList label_fonts(Widget label)
{
    XmFontList fonts = nullptr;
    XtVaGetValues(label, XmNfontList, &fonts, nullptr);
    return fonts;
}

// The label's box grows to show its whole text within its parent.
void fit_model_label(Widget label, const GuiItemDef* row, const std::string& text)
{
    XmFontList fonts = label_fonts(label);
    // Without a font list nothing can be measured, so the label keeps its defined box.
    if (fonts == nullptr)
        return;
    Widget parent = XtParent(label);
    Dimension parentWidth = 0, shadow = 0;
    XtVaGetValues(parent, XmNwidth, &parentWidth, XmNshadowThickness, &shadow, nullptr);
    CompoundString letter("W");
    // The height of one "W" is used as the line height when the wrapped text's box height is
    // computed.
    int lineHeight = XmStringHeight(fonts, letter);
    auto width_of = [fonts](const std::string& line) {
        CompoundString s(line.c_str());
        return int(XmStringWidth(fonts, s));
    };
    LabelBox defined;
    defined.x = row->label_x;
    defined.y = row->label_y;
    defined.width = row->label_width;
    // The 10 extra pixels match the height the label was created with, so an unchanged box
    // compares equal.
    defined.height = row->label_height + 10;
    defined.text = text;
    // The room to the right is the parent's width less its shadow, so text does not run under the
    // frame.
    LabelBox box = fit_label_box(defined, int(parentWidth) - int(shadow), lineHeight, width_of);
    // The label is left as created when the text fits its defined width.
    if (box.text == text && box.width == defined.width)
        return;
    CompoundString lines(box.text.c_str());
    XtVaSetValues(label, XmNx, box.x, XmNwidth, box.width, XmNheight, box.height,
                  XmNlabelString, static_cast<XmString>(lines), nullptr);
}

void add_model_label(Widget window_board, Widget picture_board, const GuiItemDef* row,
                     const PrinterNode* p)
{
    unsigned model = model_of(p);
    // Models 0 to 7 and 22 to 999 put the label on the picture board; models 8 to 21 and from 1000
    // up put it on the window board.
    bool on_picture = model <= 7 || (model >= 22 && model <= 999);
    // One line: the label breaks it only where it must.
    std::string text = model_label_text(p);
    XmString string = make_compound_string(text.c_str());
    ResourceArgs args;
    args.add(XmNlabelString, string).add(XmNx, row->label_x).add(XmNy, row->label_y)
        .add(XmNwidth, row->label_width).add(XmNheight, row->label_height + 10)
        .add(XmNmarginWidth, 0).add(XmNmarginHeight, 0).add(XmNalignment, XmALIGNMENT_CENTER)
        .add(XmNborderWidth, 0).add(XmNrecomputeSize, False);
    if (XmFontList fonts = row->label_font ? font_list_by_name(row->label_font) : nullptr)
        args.add(XmNfontList, fonts);
    Widget label = XmCreateLabel(on_picture ? picture_board : window_board,
                                 const_cast<char*>(text.c_str()), args.data(), args.size());
    // The label keeps its own copy of the compound string, so this one is freed right away.
    XmStringFree(string);
    // Fitted before managing, so the label is first shown with its final box.
    fit_model_label(label, row, text);
    XtManageChild(label);
}

Widget create_picture_board(Widget window_board, const GuiItemDef* row, unsigned model)
{
    ResourceArgs args;
    // Unscrolled rows get a framed board at the row's own geometry.
    if (!row->scrolled) {
        args.add(XmNx, row->x).add(XmNy, row->y).add(XmNwidth, row->width)
            .add(XmNheight, row->height).add(XmNshadowThickness, 5)
            .add(XmNshadowType, XmSHADOW_ETCHED_IN).add(XmNborderWidth, 0)
            .add(XmNmarginWidth, 0).add(XmNmarginHeight, 0)
            .add(XmNresizePolicy, XmRESIZE_NONE).add(XmNuserData, 0);
        add_background(args, window_board, model);
        return create_board(window_board, "Printer_board", args);
    }
    args.add(XmNx, row->x).add(XmNy, row->y).add(XmNwidth, row->width)
        .add(XmNheight, row->height).add(XmNscrollBarDisplayPolicy, XmAS_NEEDED)
        .add(XmNscrollingPolicy, XmAUTOMATIC);
    Widget scrolled = XmCreateScrolledWindow(window_board, const_cast<char*>("Printer_board1"),
                                             args.data(), args.size());
    XtManageChild(scrolled);
    ResourceArgs inner;
    // The scrolled variant's inner board is 270 by 570, widened to 370 for model 18 and heightened
    // to 620 for model 20.
    inner.add(XmNx, 1).add(XmNy, 1).add(XmNwidth, model == 18 ? 370 : 270)
        .add(XmNheight, model == 20 ? 620 : 570).add(XmNshadowThickness, 5)
        .add(XmNshadowType, XmSHADOW_ETCHED_IN).add(XmNresizePolicy, XmRESIZE_NONE)
        .add(XmNuserData, 0);
    add_background(inner, window_board, model);
    return create_board(scrolled, "Printer_board", inner);
}

Widget create_tiled_board(Widget parent, int x, int y, int width, int height, unsigned model)
{
    ResourceArgs args;
    args.add(XmNx, x).add(XmNy, y).add(XmNwidth, width).add(XmNheight, height)
        .add(XmNresizePolicy, XmRESIZE_NONE).add(XmNshadowThickness, 0).add(XmNborderWidth, 0)
        .add(XmNmarginWidth, 0).add(XmNmarginHeight, 0);
    add_background(args, parent, model);
    return create_board(parent, "Tiled_PIX_board", args);
}

// The condition's long description as the piece's bubble help, while the
// Status page or the extended-status window shows the printer's lists.
void add_piece_bubble(Widget piece, const char* key, const StatusNode* status)
{
    if (!status || !key || !std::strchr("EIU", key[0]))
        return;
    const StatusEntry* entry = nullptr;
    // The error list is searched first; the information list is tried only when no error entry
    // matched and its list is shown.
    if (status_word(status, EXT_STATUS_ERROR_LIST))
        entry = status_entry_for_piece(status->primary, key);
    if (!entry && status_word(status, EXT_STATUS_INFO_LIST))
        entry = status_entry_for_piece(status->informational, key);
    // A copy of the description is handed to the bubble help.
    if (entry && entry->text2.bytes())
        attach_bubble_help(piece, strdup(entry->text2.bytes()), false);
}

void add_piece(Widget tiled, const NodePtr* item, const NodeList* items, const char* dir,
               const StatusNode* status)
{
    const auto* piece = static_cast<const PicturePiece*>(item->data);
    if (!piece)
        return;
    // With caching off, each piece's key and picture name is printed to standard output as it is
    // drawn.
    if (IsNoCache())
        std::printf("Displaying key: %s Picture: %s\n", item->name, piece->picture);
    int height = 0, width = 0;
    // When the picture loads, its size fills height and width, and the piece takes that size.
    // Otherwise no size or pixmap is set.
    Pixmap face = picture_pixmap(tiled, dir, piece->picture, &height, &width);
    Pixmap mask = picture_mask(tiled, dir, piece->picture, nullptr, nullptr);
    ResourceArgs args;
    args.add(XmNx, pieceX(item)).add(XmNy, pieceY(item, items)).add(XtNborderWidth, 0)
        .add(IconLabelNisBitmap, False).add(IconLabelNshape, True);
    if (face)
        args.add(XtNwidth, width).add(XtNheight, height).add(XtNpixmap, face);
    if (mask)
        args.add(IconLabelNmask, mask);
    Widget w = XtCreateManagedWidget(item->name, iconLabelWidgetClass, tiled, args.data(),
                                     args.size());
    add_piece_bubble(w, item->name, status);
}

}  // namespace

// The model name alone (message 584 cut at its first line feed); for a
// print server without a printer model at most its first four words.
std::string model_label_text(const PrinterNode* p)
{
    // The message's first line with a mark where the model goes, which
    // takes the model in one line by the titles' rule: the label draws its
    // text in one look, so what is written out is written as its bytes and
    // a typed backslash doubled, and a typed "^J" never passes for a line
    // feed.
    char* text = NLSFormat(msg::QVAddInfo, "\x01");
    // A null catalog text yields an empty label.
    std::string label = text ? text : "";
    NLSFree(text);
    // Without a line feed, find returns npos and the whole message is kept.
    label = label.substr(0, label.find('\n'));
    size_t mark = label.find('\x01');
    // The \x01 placeholder is replaced by the model's title text. If the message has no
    // placeholder, the label is the message's first line alone.
    if (mark != std::string::npos)
        label.replace(mark, 1, screen_title(get_printer_model(p)));
    if (model_of(p) > 1000) {
        int blanks = 0;
        for (size_t at = 0; at < label.size(); ++at)
            if (label[at] == ' ' && ++blanks == 4) {
                label.resize(at);
                break;
            }
    }
    return label;
}

LabelBox fit_label_box(const LabelBox& defined, int room_right, int line_height,
                       const std::function<int(const std::string&)>& width_of)
{
    LabelBox box = defined;
    int whole = width_of(defined.text);
    // There are three cases: the text fits the defined width, it fits on one widened line, or it
    // is wrapped.
    if (whole <= defined.width)
        return box;
    // The limit is the wider of the defined width and the room from x to the right edge. With
    // width 100, x 20 and room 300, the limit is 280: a text 150 wide gets width 150 on one line,
    // and a text 400 wide is wrapped.
    int limit = std::max(defined.width, room_right - defined.x);
    if (whole <= limit) {
        box.width = whole;
        return box;
    }
    // Lines of whole words, each as long as the limit lets it be.
    std::vector<std::string> lines;
    size_t at = 0;
    // The first word always starts a line, and a word wider than the limit stays alone on its own
    // line. A trailing blank yields an empty last word.
    while (at <= defined.text.size()) {
        size_t end = defined.text.find(' ', at);
        std::string word = defined.text.substr(at, end == std::string::npos ? end : end - at);
        if (!lines.empty() && width_of(lines.back() + " " + word) <= limit)
            lines.back() += " " + word;
        else
            lines.push_back(word);
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    box.text.clear();
    box.width = defined.width;
    for (const std::string& line : lines) {
        box.text += (box.text.empty() ? "" : "\n") + line;
        // The width is that of the widest line, but never less than the defined width.
        box.width = std::max(box.width, width_of(line));
    }
    if (box.x + box.width > room_right)
        box.x = std::max(0, room_right - box.width);
    // The height grows to the number of lines times the line height, but never drops below the
    // defined height.
    box.height = std::max(defined.height, int(lines.size()) * line_height);
    return box;
}

// The entry of list whose status key is key, or key less "#250", "#500" or
// "#2000"; null.
const StatusEntry* status_entry_for_piece(const NodeList* list, const char* key)
{
    // The empty suffix comes first, so an entry key "E12" matches pieces "E12", "E12#250",
    // "E12#500" and "E12#2000". Across entries, list order decides.
    static const char* const kCapacities[] = {"", "#250", "#500", "#2000"};
    for (int i = 0; list && i <= list->last; ++i) {
        const auto* entry = static_cast<const StatusEntry*>(list->items[i]->data);
        if (!entry || !entry->key)
            continue;
        for (const char* capacity : kCapacities)
            if (std::string(entry->key) + capacity == key)
                return entry;
    }
    return nullptr;
}

void buildPictureBoard(NodePtr* row_node, const GuiItemDef* row, int i)
{
    PrinterNode* p = printer_of(row_node);
    FullGuiNode* gui = get_full_gui_node(p);
    if (!row || !gui || !gui->board)
        return;
    Widget window_board = static_cast<Widget>(gui->board);
    XtPointer recorded = nullptr;
    XtVaGetValues(window_board, XmNuserData, &recorded, nullptr);
    // A widget recorded in the window board's user data is destroyed, and the record cleared,
    // before the new board is made.
    if (recorded) {
        XtDestroyWidget(static_cast<Widget>(recorded));
        XtVaSetValues(window_board, XmNuserData, nullptr, nullptr);
    }
    unsigned model = model_of(p);
    Widget picture_board = create_picture_board(window_board, row, model);
    // Stored before add_logo, which reads these globals; buildPrinterPicture's later logos reuse
    // them.
    logoX = row->logo_x;
    logoY = row->logo_y;
    if (model <= 1000)
        add_logo(picture_board, model);
    add_model_label(window_board, picture_board, row, p);
    // Model 18's tiled board is 100 pixels wider, matching its inner board widened from 270 to
    // 370.
    int width = row->tiled_width + (model == 18 ? 100 : 0);
    gui->tiled_board = create_tiled_board(picture_board, row->tiled_x, row->tiled_y, width,
                                          row->tiled_height, model);
    // The tiled board must exist first: buildPrinterPicture reads its geometry, replaces it with a
    // fresh one and updates gui->tiled_board, which is what gets managed next.
    buildPrinterPicture(row_node, i);
    XtManageChild(static_cast<Widget>(gui->tiled_board));
    XtManageChild(picture_board);
}

void buildPrinterPicture(NodePtr* row_node, int i)
{
    PrinterNode* p = printer_of(row_node);
    FullGuiNode* gui = get_full_gui_node(p);
    if (!gui || !gui->tiled_board)
        return;
    // The picture items are composed before drawing, so the pieces below come from the printer's
    // current state.
    composePictureItems(p, i);
    Widget old = static_cast<Widget>(gui->tiled_board);
    Position x = 0, y = 0;
    Dimension width = 0, height = 0;
    XtVaGetValues(old, XmNx, &x, XmNy, &y, XmNwidth, &width, XmNheight, &height, nullptr);
    unsigned model = model_of(p);
    Widget parent = XtParent(old);
    // The new board is made in the old board's parent at its geometry, and swapped into gui before
    // the old one is destroyed at the end.
    Widget tiled = create_tiled_board(parent, x, y, width, height, model);
    gui->tiled_board = tiled;
    XtManageChild(tiled);
    switch (model) {
    // Models 8 and 17 to 21 get a logo on the parent board again with each rebuild of the picture.
    case 8: case 17: case 18: case 19: case 20: case 21:
        add_logo(parent, model);
        break;
    default:
        break;
    }
    const char* dir = get_printer_type_dir(static_cast<uint16_t>(model));
    const StatusNode* status = get_status_node(p);
    const NodeList* items = gui->pictures;
    // Pieces are created in list order. Without a picture folder for the model, or without items,
    // the board stays empty.
    for (int k = 0; dir && items && k <= items->last; ++k)
        add_piece(tiled, items->items[k], items, dir, status);
    // On each exposure the pieces are restacked, passing the board itself as the client data.
    XtAddEventHandler(tiled, ExposureMask, False, restackOnExpose, tiled);
    XtDestroyWidget(old);
}

void restackOnExpose(Widget, XtPointer board, XEvent* event, Boolean*)
{
    // Only the last event of an exposure series (count 0) triggers the restack, so one series
    // restacks once.
    if (event && event->type == Expose && event->xexpose.count == 0)
        restackPictureWindows(static_cast<Widget>(board));
}

void restackPictureWindows(Widget board)
{
    if (restacking || !board || !XtIsRealized(board))
        return;
    restacking = true;
    WidgetList children = nullptr;
    Cardinal count = 0;
    XtVaGetValues(board, XmNchildren, &children, XmNnumChildren, &count, nullptr);
    std::vector<Window> windows;
    // Walks the children from last to first. XRestackWindows puts the first window of the array on
    // top, so the last child ends up on top and the first at the bottom. Unrealized children have
    // no window and are skipped.
    for (Cardinal k = count; k > 0; --k)
        if (XtIsRealized(children[k - 1]))
            windows.push_back(XtWindow(children[k - 1]));
    if (!windows.empty())
        XRestackWindows(XtDisplay(board), windows.data(), static_cast<int>(windows.size()));
    restacking = false;
}
