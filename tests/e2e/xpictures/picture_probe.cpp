// Test driver of the picture cache and the IconLabel widget: starts the
// toolkit without the product's main window and reports, one line each,
// what the cache and the widget did.
//
//   picture_probe [-nocache] cache DIR   the cache on DIR/sample.xpm (20 x 20,
//                                         one transparent pixel) and on a
//                                         picture that does not exist
//   picture_probe stack DIR               a window "Pictures" of IconLabels:
//                                         "lower" (DIR/lower.xpm) under the
//                                         shaped "upper" (DIR/upper.xpm), the
//                                         sample plain and armed, labelled
//                                         sensitive and insensitive
//
// "stack" stays in its event loop and reports "press NAME" for each button
// press an IconLabel receives.
#include <cstdio>
#include <cstring>
#include <string>

#include <X11/Intrinsic.h>
#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <Xm/BulletinB.h>
#include <Xm/Xm.h>

#include "program/display/display_layer.h"
#include "runtime/startup_state.h"
#include "xui/shell/icon_label.h"
#include "xui/shell/pictures.h"

namespace {

// Flushes after every line so that a test reading the pipe sees each report as soon as it is made,
// even while the stack mode sits in its event loop.
void say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Reads the whole pixmap back from the X server in ZPixmap form with all planes, so XGetPixel can
// compare single pixels; the caller frees the result with XDestroyImage.
XImage* image_of(Widget w, Pixmap p, int width, int height)
{
    return XGetImage(XtDisplay(w), p, 0, 0, width, height, AllPlanes, ZPixmap);
}

// The derived pictures against the source, pixel by pixel.
void check_variants(Widget shell, const char* dir)
{
    // The sizes come back through the pointers, height before width, and are reported as width x
    // height.
    int h = 0, w = 0;
    Pixmap plain = picture_pixmap(shell, dir, "sample", &h, &w);
    say("size " + std::to_string(w) + "x" + std::to_string(h));
    // With the sizes not asked for, the same pixmap handle coming back shows that the cache
    // answered instead of loading the file again.
    Pixmap again = picture_pixmap(shell, dir, "sample", nullptr, nullptr);
    say(std::string("again ") + (again == plain ? "same" : "new"));
    say(std::string("mask ") + (picture_mask(shell, dir, "sample", nullptr, nullptr) ? "yes" : "no"));
    // The pixel comparison needs a loaded picture, so a zero pixmap ends the check after the size,
    // again and mask lines.
    if (plain == 0)
        return;
    // The shell's background is the colour the derived pictures are expected to show wherever they
    // carry no picture pixel.
    Pixel background = 0;
    XtVaGetValues(shell, XtNbackground, &background, nullptr);
    Pixmap armed = picture_armed_pixmap(shell, dir, "sample", nullptr, nullptr);
    Pixmap insensitive = picture_insensitive_pixmap(shell, dir, "sample", nullptr, nullptr);
    XImage* src = image_of(shell, plain, w, h);
    XImage* arm = image_of(shell, armed, w, h);
    XImage* grey = image_of(shell, insensitive, w, h);
    std::string armed_state = "ok", grey_state = "ok";
    // Only the first wrong pixel of each variant is recorded, because the state is replaced only
    // while it still reads "ok".
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            // The armed picture is the source moved two pixels up and left: with w = 20, pixel
            // (17,17) must equal source (19,19), while (18,0) falls in the last two columns and
            // must be background.
            Pixel want = x < w - 2 && y < h - 2 ? XGetPixel(src, x + 2, y + 2) : background;
            if (XGetPixel(arm, x, y) != want && armed_state == "ok")
                armed_state = "wrong at " + std::to_string(x) + "," + std::to_string(y);
            // The insensitive picture keeps even columns and blanks odd ones: x = 2 must equal the
            // source at (2,y), x = 1 must be background.
            want = x % 2 == 1 ? background : XGetPixel(src, x, y);
            if (XGetPixel(grey, x, y) != want && grey_state == "ok")
                grey_state = "wrong at " + std::to_string(x) + "," + std::to_string(y);
        }
    XDestroyImage(src);
    XDestroyImage(arm);
    XDestroyImage(grey);
    say("armed " + armed_state);
    say("insensitive " + grey_state);
    // Asking again must return the same armed and insensitive handles, which shows each variant is
    // made once per picture.
    bool once = picture_armed_pixmap(shell, dir, "sample", nullptr, nullptr) == armed &&
                picture_insensitive_pixmap(shell, dir, "sample", nullptr, nullptr) == insensitive;
    say(std::string("variants ") + (once ? "made once" : "made again"));
}

void check_missing(Widget shell, const char* dir)
{
    // Starting at -1 shows in the report whether the call wrote any size for a file that does not
    // exist.
    int h = -1, w = -1;
    Pixmap a = picture_pixmap(shell, dir, "missing", &h, &w);
    Pixmap b = picture_armed_pixmap(shell, dir, "missing", nullptr, nullptr);
    Pixmap c = picture_insensitive_pixmap(shell, dir, "missing", nullptr, nullptr);
    say("missing " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) +
        " size " + std::to_string(w) + "x" + std::to_string(h));
}

void pressed(Widget w, XtPointer, XEvent*, Boolean*) { say(std::string("press ") + XtName(w)); }

// Creates an IconLabel with the parent's background and no border, reports the size it chose from
// its picture and label, and returns it.
Widget icon_label(Widget parent, const char* name, int x, int y, Pixmap pixmap, Pixmap mask,
                  const char* label, bool shape)
{
    Pixel background = 0;
    XtVaGetValues(parent, XtNbackground, &background, nullptr);
    Widget w = XtVaCreateManagedWidget(name, iconLabelWidgetClass, parent, XtNx, x, XtNy, y,
                                       XtNborderWidth, 0, XtNbackground, background,
                                       XtNpixmap, pixmap, IconLabelNmask, mask, XtNlabel, label,
                                       IconLabelNshape, shape, nullptr);
    // Each press on the widget prints "press NAME" through pressed, which the stack mode's tests
    // wait for.
    XtAddEventHandler(w, ButtonPressMask, False, pressed, nullptr);
    Dimension width = 0, height = 0;
    XtVaGetValues(w, XtNwidth, &width, XtNheight, &height, nullptr);
    say(std::string("widget ") + name + " " + std::to_string(width) + "x" + std::to_string(height));
    return w;
}

void build_stack(Widget shell, const char* dir)
{
    Widget board = XtVaCreateManagedWidget("board", xmBulletinBoardWidgetClass, shell,
                                           XmNmarginWidth, 0, XmNmarginHeight, 0, XmNwidth, 260,
                                           XmNheight, 90, XmNresizePolicy, XmRESIZE_NONE, nullptr);
    // The board keeps its fixed 260 x 90 size because of XmRESIZE_NONE, so the labels cannot
    // resize it.
    Pixmap lower = picture_pixmap(board, dir, "lower", nullptr, nullptr);
    Pixmap upper = picture_pixmap(board, dir, "upper", nullptr, nullptr);
    Pixmap upper_mask = picture_mask(board, dir, "upper", nullptr, nullptr);
    Pixmap sample = picture_pixmap(board, dir, "sample", nullptr, nullptr);
    Pixmap armed = picture_armed_pixmap(board, dir, "sample", nullptr, nullptr);
    // Xt realizes the children of a composite last to first: the first is on top.
    icon_label(board, "upper", 10, 10, upper, upper_mask, nullptr, true);
    // "lower" takes the same position as "upper" but is created second, so it lies beneath it and
    // shows wherever upper's mask leaves upper transparent.
    icon_label(board, "lower", 10, 10, lower, None, nullptr, false);
    icon_label(board, "plain", 80, 10, sample, None, nullptr, false);
    icon_label(board, "armed", 120, 10, armed, None, nullptr, false);
    icon_label(board, "labelled", 160, 10, sample, None, "Tray", true);
    Widget off = icon_label(board, "greyed", 210, 10, sample, None, "Tray", false);
    // Made insensitive only after creation, so the reported size is that of the sensitive widget.
    XtSetSensitive(off, False);
}

}  // namespace

int main(int argc, char** argv)
{
    InstallDisplayLayer();  // the front ends, output and ShowMessage of vntprt.X
    // "-nocache" is accepted only as the first argument; it moves the mode and DIR one place on.
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "-nocache") == 0) {
        SetNoCache();
        first = 2;
    }
    if (argc != first + 2) {
        std::fputs("usage: picture_probe [-nocache] cache|stack DIR\n", stderr);
        return 2;
    }
    std::string mode = argv[first];
    const char* dir = argv[first + 1];
    XtAppContext app;
    // The toolkit sees only the program name, so the mode and DIR are never taken as toolkit
    // options.
    int count = 1;
    char* args[] = {argv[0], nullptr};
    Widget shell = XtVaOpenApplication(&app, "Corvane", nullptr, 0, &count, args, nullptr,
                                       applicationShellWidgetClass, XtNtitle, "Pictures",
                                       nullptr);
    // Cache mode never realizes the shell: the pixmaps are read back from the server without a
    // window on screen.
    if (mode == "cache") {
        check_variants(shell, dir);
        check_missing(shell, dir);
        say("done");
        return 0;
    }
    build_stack(shell, dir);
    XtRealizeWidget(shell);
    say("shown");
    // Never returns; from here on the only output is the press reports.
    XtAppMainLoop(app);
}
