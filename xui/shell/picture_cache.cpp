// The picture cache: entries (node kind 19) in one node list named by their
// paths, read with libXpm onto the root window of the asking widget's
// screen, each colour allocated once; the derived armed and insensitive
// pixmaps; the size folders and the stock slots.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <tuple>

#include <X11/IntrinsicP.h>
#include <X11/StringDefs.h>
#include <X11/xpm.h>

#include "model/memory.h"
#include "model/nodes.h"
#include "runtime/startup_state.h"
#include "runtime/trace_file.h"
#include "xui/shell/pictures.h"
#include "xui/shell/resources.h"

namespace {

NodeList* cache = nullptr;

struct StockSlot {
    Pixmap pixmap;
    int width;
    int height;
};
StockSlot stock[8] = {};

// The widget that supplies display, screen, depth and colours (a gadget
// asks through its parent).
Widget showing_widget(Widget widget)
{
    while (widget != nullptr && !XtIsWidget(widget))
        widget = XtParent(widget);
    return widget;
}

void colours_of(Widget widget, Pixel* foreground, Pixel* background)
{
    *foreground = BlackPixelOfScreen(XtScreen(widget));
    *background = widget->core.background_pixel;
    XtVaGetValues(widget, XtNforeground, foreground, nullptr);
}

// The colours the pictures were given, by display, colour map and red,
// green and blue: the pictures share a few dozen colours, and every
// XAllocColor waits for the server's answer.
std::map<std::tuple<Display*, Colormap, unsigned short, unsigned short, unsigned short>, XColor>
    allocated;

// libXpm's colour allocation (parse, then XAllocColor; -1 for a name it
// cannot parse, 0 for a colour the map has no room for) with each colour
// asked of the server once.
int allocate_colour(Display* display, Colormap map, char* name, XColor* colour, void*)
{
    if (name != nullptr && !XParseColor(display, map, name, colour))
        return -1;
    auto key = std::make_tuple(display, map, colour->red, colour->green, colour->blue);
    auto known = allocated.find(key);
    if (known != allocated.end()) {
        *colour = known->second;
        return 1;
    }
    if (!XAllocColor(display, map, colour))
        return 0;
    allocated.emplace(key, *colour);
    return 1;
}

// The colours stay with the process, as the pictures do: one that a
// picture shares is never freed under another.
int keep_colours(Display*, Colormap, Pixel*, int, void*)
{
    return 1;
}

// XpmReadFileToPixmap from the file's text read whole: the library's
// reader of files takes it a locked character at a time.
int read_xpm(Display* display, Drawable drawable, const std::string& path, Pixmap* pixmap,
             Pixmap* mask, XpmAttributes* attributes)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return XpmOpenFailed;
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad())
        return XpmOpenFailed;
    return XpmCreatePixmapFromBuffer(display, drawable, &text[0], pixmap, mask, attributes);
}

// Reads the file; pixmap and mask 0 after a failure, which is reported.
PictureCacheEntry* read_picture(Widget widget, const std::string& path)
{
    Pixel foreground = 0, background = 0;
    colours_of(widget, &foreground, &background);
    XpmColorSymbol symbols[2] = {
        {const_cast<char*>("foreground"), nullptr, foreground},
        {const_cast<char*>("background"), nullptr, background},
    };
    XpmAttributes attributes = {};
    attributes.valuemask = XpmDepth | XpmColorSymbols | XpmExactColors | XpmCloseness |
                           XpmAllocColor | XpmFreeColors;
    attributes.alloc_color = allocate_colour;
    attributes.free_colors = keep_colours;
    attributes.depth = widget->core.depth;
    attributes.colorsymbols = symbols;
    attributes.numsymbols = 2;
    attributes.exactColors = False;
    attributes.closeness = 65535;
    Pixmap pixmap = 0, mask = 0;
    int rc = read_xpm(XtDisplay(widget), RootWindowOfScreen(XtScreen(widget)), path, &pixmap,
                      &mask, &attributes);
    if (rc != XpmSuccess) {
        char* name = xpm_error_name(rc);
        std::printf("Xpm failure %d: %s\n", rc, name ? name : "");
        std::printf("   For picture: %s\n", path.c_str());
        std::fflush(stdout);
        free_memory(name);
    }
    auto* entry = static_cast<PictureCacheEntry*>(alloc_memory(sizeof(PictureCacheEntry)));
    if (entry == nullptr) {
        if (DebugLevel != 0)
            std::printf("Malloc failed in file %s at line %d\n", "xvnpixmap", 689);
        if (rc >= 0) {
            XFreePixmap(XtDisplay(widget), pixmap);
            if (mask != 0)
                XFreePixmap(XtDisplay(widget), mask);
        }
        XpmFreeAttributes(&attributes);
        return nullptr;
    }
    // A positive result is a warning: the library still made the picture.
    if (rc >= 0) {
        entry->pixmap = pixmap;
        entry->mask = mask;
        entry->width = static_cast<int>(attributes.width);
        entry->height = static_cast<int>(attributes.height);
    }
    XpmFreeAttributes(&attributes);
    return entry;
}

// A new pixmap of the picture's size and depth, filled with the widget's
// background; gc (returned) draws in that background.
Pixmap background_copy(Widget widget, const PictureCacheEntry* e, GC* gc)
{
    Display* display = XtDisplay(widget);
    XGCValues values;
    values.foreground = widget->core.background_pixel;
    values.graphics_exposures = False;
    Pixmap out = XCreatePixmap(display, RootWindowOfScreen(XtScreen(widget)), e->width,
                               e->height, widget->core.depth);
    *gc = XCreateGC(display, out, GCForeground | GCGraphicsExposures, &values);
    XFillRectangle(display, out, *gc, 0, 0, e->width, e->height);
    return out;
}

// The pressed look: the picture 2 pixels up and left, background in the
// band left at the right and the bottom.
Pixmap make_armed(Widget widget, const PictureCacheEntry* e)
{
    GC gc;
    Pixmap out = background_copy(widget, e, &gc);
    if (e->width > 2 && e->height > 2)
        XCopyArea(XtDisplay(widget), e->pixmap, out, gc, 2, 2, e->width - 2, e->height - 2, 0, 0);
    XFreeGC(XtDisplay(widget), gc);
    return out;
}

// The greyed look: the picture with every other pixel column painted in
// the background through an 8 x 8 stipple of rows 0xAA.
Pixmap make_insensitive(Widget widget, const PictureCacheEntry* e)
{
    static const char rows[8] = {'\xAA', '\xAA', '\xAA', '\xAA',
                                 '\xAA', '\xAA', '\xAA', '\xAA'};
    Display* display = XtDisplay(widget);
    GC gc;
    Pixmap out = background_copy(widget, e, &gc);
    Pixmap stipple = XCreateBitmapFromData(display, out, rows, 8, 8);
    XCopyArea(display, e->pixmap, out, gc, 0, 0, e->width, e->height, 0, 0);
    XSetStipple(display, gc, stipple);
    XSetFillStyle(display, gc, FillStippled);
    XFillRectangle(display, out, gc, 0, 0, e->width, e->height);
    XFreeGC(display, gc);
    XFreePixmap(display, stipple);
    return out;
}

enum class Variant { Plain, Armed, Insensitive, Mask };

Pixmap variant(Widget widget, const char* directory, const char* name, int* height, int* width,
               Variant which)
{
    PictureCacheEntry* e = load_picture(widget, directory, name, height, width);
    if (e == nullptr || e->pixmap == 0)
        return 0;
    Widget w = showing_widget(widget);
    switch (which) {
    case Variant::Plain: return e->pixmap;
    case Variant::Mask: return e->mask;
    case Variant::Armed:
        if (e->armed == 0)
            e->armed = make_armed(w, e);
        return e->armed;
    case Variant::Insensitive:
        if (e->insensitive == 0)
            e->insensitive = make_insensitive(w, e);
        return e->insensitive;
    }
    return 0;
}

}  // namespace

PictureCacheEntry* load_picture(Widget widget, const char* directory, const char* name,
                                int* height, int* width)
{
    widget = showing_widget(widget);
    if (widget == nullptr || name == nullptr)
        return nullptr;
    std::string key = std::string(directory ? directory : "") + "/" + name + ".xpm";
    if (cache == nullptr)
        cache = create_node_list(100);
    PictureCacheEntry* entry = nullptr;
    if (!IsNoCache())
        entry = static_cast<PictureCacheEntry*>(find_named_data(cache, key.c_str()));
    if (entry == nullptr) {
        entry = read_picture(widget, key);
        if (entry == nullptr)
            return nullptr;
        if (cache != nullptr)
            append_node_list(cache, create_node_ptr(PICTURE_ENTRY, entry, key.c_str()));
    }
    if (height != nullptr)
        *height = entry->height;
    if (width != nullptr)
        *width = entry->width;
    return entry;
}

Pixmap picture_pixmap(Widget widget, const char* directory, const char* name, int* height,
                      int* width)
{
    return variant(widget, directory, name, height, width, Variant::Plain);
}

Pixmap picture_armed_pixmap(Widget widget, const char* directory, const char* name, int* height,
                            int* width)
{
    return variant(widget, directory, name, height, width, Variant::Armed);
}

Pixmap picture_insensitive_pixmap(Widget widget, const char* directory, const char* name,
                                  int* height, int* width)
{
    return variant(widget, directory, name, height, width, Variant::Insensitive);
}

Pixmap picture_mask(Widget widget, const char* directory, const char* name, int* height,
                    int* width)
{
    return variant(widget, directory, name, height, width, Variant::Mask);
}

const char* picture_size_directory(int size)
{
    static char buffer[300];
    std::snprintf(buffer, sizeof buffer, "%s/%d", get_picture_dir(), size);
    return buffer;
}

int icon_size_for_char_height(int height)
{
    for (int size : {10, 15, 20, 25})
        if (height <= size)
            return size;
    return 30;
}

void load_stock_logo(Widget widget, int char_height)
{
    std::string directory = picture_size_directory(icon_size_for_char_height(char_height));
    StockSlot& slot = stock[STOCK_LOGO];
    slot.pixmap = picture_pixmap(widget, directory.c_str(), "logo", &slot.height, &slot.width);
}

Pixmap stock_picture_pixmap(int slot)
{
    if (slot < 0 || slot >= static_cast<int>(sizeof stock / sizeof stock[0]))
        return 0;
    return stock[slot].pixmap;
}

char* xpm_error_name(int code)
{
    switch (code) {
    case XpmColorFailed: return dup_string("XpmColorFailed");
    case XpmNoMemory: return dup_string("XpmNoMemory");
    case XpmFileInvalid: return dup_string("XpmFileInvalid");
    case XpmOpenFailed: return dup_string("XpmOpenFailed");
    case XpmSuccess: return dup_string("XpmSuccess");
    case XpmColorError: return dup_string("XpmColorError");
    default: return nullptr;
    }
}
