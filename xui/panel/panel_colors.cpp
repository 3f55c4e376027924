// allocNamedColor, colorByName and the light colours.
#include "xui/panel/panel_colors.h"

#include <map>

#include "runtime/nls.h"
#include "xui/panel/panel_text.h"
#include "xui/shell/main_window.h"

namespace {

// One cache for the whole process. Black is tried once. The five light colours are allocated on
// the first ledStatePixel call. Each combination of colour bits maps to one pixel, so a given mix
// is allocated at most once.
struct ColourState {
    bool started = false;
    bool haveBlack = false;
    XColor black = {};
    bool ledsAllocated = false;
    PanelRgb leds[5] = {};
    std::map<int, Pixel> mixed;  // by colour bits
} colours;

Display* display()
{
    return XtDisplay(get_main_shell());
}

Colormap colormap()
{
    Display* d = display();
    return DefaultColormap(d, DefaultScreen(d));
}

// Black, allocated once; false (after message 772) when it cannot be.
bool ensure_black()
{
    // started limits the attempt to one. A failed black is never retried, so after it every
    // allocNamedColor returns 0 without touching the colormap.
    if (colours.started)
        return colours.haveBlack;
    colours.started = true;
    XColor exact;
    if (XAllocNamedColor(display(), colormap(), "black", &colours.black, &exact)) {
        colours.haveBlack = true;
    } else {
        NLSShow(msg::QVbadColor, MESSAGE_INFO, "Bad Color", nullptr, "Black");
        colours.black = XColor{};
    }
    return colours.haveBlack;
}

}  // namespace

int allocNamedColor(const char* name, XColor* colour)
{
    if (!ensure_black())
        return 0;
    // Without a name, the exact red, green and blue the caller put in colour are allocated, as
    // ledStatePixel does for a mix.
    if (name == nullptr)
        return XAllocColor(display(), colormap(), colour) ? 1 : 0;
    XColor exact;
    if (XAllocNamedColor(display(), colormap(), name, colour, &exact))
        return 1;
    *colour = colours.black;
    return 0;
}

Pixel colorByName(const char* name)
{
    XColor colour = {};
    if (allocNamedColor(name, &colour))
        return colour.pixel;
    // Reached when the name failed; if black failed too, the pixel is 0.
    return colours.haveBlack ? colours.black.pixel : 0;
}

Pixel ledStatePixel(int state)
{
    // The flag is set before allocating, so a failing name is not retried: its entry keeps black's
    // RGB, or zeros when black failed as well.
    if (!colours.ledsAllocated) {
        colours.ledsAllocated = true;
        static const char* const names[5] = {"white", "red", "green", "blue", "orange"};
        for (int i = 0; i < 5; ++i) {
            XColor c = {};
            allocNamedColor(names[i], &c);
            colours.leds[i] = {c.red, c.green, c.blue};
        }
    }
    // Only the five colour bits key the cache; any other bit of the state word is dropped, so
    // states differing only there share one pixel.
    int bits = state & (LED_WHITE | LED_RED | LED_GREEN | LED_BLUE | LED_ORANGE);
    auto hit = colours.mixed.find(bits);
    if (hit != colours.mixed.end())
        return hit->second;
    PanelRgb rgb = mix_led_colour(bits, colours.leds);
    XColor c = {};
    c.red = rgb.red;
    c.green = rgb.green;
    c.blue = rgb.blue;
    c.flags = DoRed | DoGreen | DoBlue;
    // A mix that cannot be allocated is cached as black, so it is not retried.
    Pixel pixel = allocNamedColor(nullptr, &c) ? c.pixel : colorByName("black");
    colours.mixed[bits] = pixel;
    return pixel;
}
