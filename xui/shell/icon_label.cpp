// The IconLabel widget class: resources, class record and methods. It draws
// with plain Xlib calls, takes its shape from the picture's mask plus the
// label's rectangle (X Shape extension) and greys its text through a
// stippled tile (libXmu) when insensitive.
#include <cstring>

#include <X11/StringDefs.h>
#include <X11/Xmu/Drawing.h>
#include <X11/extensions/shape.h>

#include "xui/shell/icon_label_p.h"

namespace {

using IconLabelWidget = IconLabelRec*;

// The cast holds because Xt allocates each widget as a whole IconLabelRec (the class's
// widget_size), with the Core part first.
IconLabelWidget self(Widget w) { return reinterpret_cast<IconLabelWidget>(w); }

// Each offset points into the icon part, so Xt writes the fetched resource values straight into
// the IconLabelPart fields.
#define OFFSET(field) XtOffsetOf(IconLabelRec, icon.field)
// Immediate defaults are stored as they stand, while foreground and font are converted from
// strings. A null label means no text; Initialize and SetValues replace any given label with the
// widget's own copy.
XtResource resources[] = {
    {const_cast<char*>(XtNforeground), const_cast<char*>(XtCForeground),
     const_cast<char*>(XtRPixel), sizeof(Pixel), OFFSET(foreground),
     const_cast<char*>(XtRString), const_cast<char*>(XtDefaultForeground)},
    {const_cast<char*>(XtNfont), const_cast<char*>(XtCFont), const_cast<char*>(XtRFontStruct),
     sizeof(XFontStruct*), OFFSET(font), const_cast<char*>(XtRString),
     const_cast<char*>(XtDefaultFont)},
    {const_cast<char*>("shape"), const_cast<char*>("Shape"), const_cast<char*>(XtRBoolean),
     sizeof(Boolean), OFFSET(shape), const_cast<char*>(XtRImmediate), (XtPointer)False},
    {const_cast<char*>(XtNresize), const_cast<char*>(XtCResize), const_cast<char*>(XtRBoolean),
     sizeof(Boolean), OFFSET(resize), const_cast<char*>(XtRImmediate), (XtPointer)True},
    {const_cast<char*>(XtNpixmap), const_cast<char*>(XtCPixmap), const_cast<char*>(XtRPixmap),
     sizeof(Pixmap), OFFSET(pixmap), const_cast<char*>(XtRImmediate), (XtPointer)None},
    {const_cast<char*>("mask"), const_cast<char*>("Mask"), const_cast<char*>(XtRBitmap),
     sizeof(Pixmap), OFFSET(mask), const_cast<char*>(XtRImmediate), (XtPointer)None},
    {const_cast<char*>("isBitmap"), const_cast<char*>("IsBitmap"),
     const_cast<char*>(XtRBoolean), sizeof(Boolean), OFFSET(is_bitmap),
     const_cast<char*>(XtRImmediate), (XtPointer)False},
    {const_cast<char*>(XtNlabel), const_cast<char*>(XtCLabel), const_cast<char*>(XtRString),
     sizeof(String), OFFSET(label), const_cast<char*>(XtRImmediate), nullptr},
    {const_cast<char*>("labelTop"), const_cast<char*>("LabelTop"),
     const_cast<char*>(XtRBoolean), sizeof(Boolean), OFFSET(label_top),
     const_cast<char*>(XtRImmediate), (XtPointer)False},
    {const_cast<char*>(XtNinternalWidth), const_cast<char*>(XtCWidth),
     const_cast<char*>(XtRDimension), sizeof(Dimension), OFFSET(internal_width),
     const_cast<char*>(XtRImmediate), (XtPointer)2},
    {const_cast<char*>(XtNinternalHeight), const_cast<char*>(XtCHeight),
     const_cast<char*>(XtRDimension), sizeof(Dimension), OFFSET(internal_height),
     const_cast<char*>(XtRImmediate), (XtPointer)1},
    {const_cast<char*>("labelGap"), const_cast<char*>(XtCHeight),
     const_cast<char*>(XtRDimension), sizeof(Dimension), OFFSET(label_gap),
     const_cast<char*>(XtRImmediate), (XtPointer)1},
    {const_cast<char*>("infoPtr"), const_cast<char*>("InfoPtr"),
     const_cast<char*>(XtRPointer), sizeof(XtPointer), OFFSET(info),
     const_cast<char*>(XtRImmediate), nullptr},
};
#undef OFFSET

// ---- geometry -------------------------------------------------------------------

// Width, height and depth of the picture as the server has them; all 0
// without a picture or when the server cannot tell.
void picture_geometry(IconLabelWidget w)
{
    // The sizes and depth are reset first, so every early return leaves "no picture" (depth 0),
    // which the other methods test for.
    IconLabelPart& p = w->icon;
    p.picture.width = p.picture.height = 0;
    p.depth = 0;
    // XtUnspecifiedPixmap counts as no picture, the same as None.
    if (p.pixmap == None || p.pixmap == XtUnspecifiedPixmap)
        return;
    Window root;
    int x, y;
    unsigned width, height, border, depth;
    if (XGetGeometry(XtDisplay(reinterpret_cast<Widget>(w)), p.pixmap, &root, &x, &y, &width,
                     &height, &border, &depth) == 0)
        return;
    // The values are narrowed to unsigned short because that is the width of XRectangle's size
    // fields.
    p.picture.width = static_cast<unsigned short>(width);
    p.picture.height = static_cast<unsigned short>(height);
    p.depth = static_cast<int>(depth);
}

void label_geometry(IconLabelWidget w)
{
    IconLabelPart& p = w->icon;
    if (p.label == nullptr) {
        p.label_length = 0;
        p.text.width = p.text.height = 0;
        return;
    }
    p.label_length = static_cast<int>(std::strlen(p.label));
    // text.width includes internal_width on both sides. For example, a 40-pixel string with
    // internal_width 2 gives 44.
    int text_width = p.font ? XTextWidth(p.font, p.label, p.label_length) : 0;
    p.text.width = static_cast<unsigned short>(text_width + 2 * p.internal_width);
    // The height is the font's tallest ascent plus descent plus 1, for example 11 + 3 + 1 = 15.
    // Without a font it is 1.
    p.text.height = static_cast<unsigned short>(
        p.font ? p.font->max_bounds.ascent + p.font->max_bounds.descent + 1 : 1);
}

// Makes the shared GCs used for drawing. Graphics exposures are off, as the copies come from
// pixmaps. The insensitive GC tiles with a stipple of foreground and background, which greys what
// it draws. Each call must be matched by release_gcs.
void make_gcs(IconLabelWidget w)
{
    Widget widget = reinterpret_cast<Widget>(w);
    IconLabelPart& p = w->icon;
    XGCValues values;
    values.foreground = p.foreground;
    values.background = w->core.background_pixel;
    values.graphics_exposures = False;
    XtGCMask mask = GCForeground | GCBackground | GCGraphicsExposures;
    if (p.font != nullptr) {
        values.font = p.font->fid;
        mask |= GCFont;
    }
    p.normal_gc = XtGetGC(widget, mask, &values);
    p.stipple = XmuCreateStippledPixmap(XtScreen(widget), p.foreground,
                                        w->core.background_pixel, w->core.depth);
    values.fill_style = FillTiled;
    values.tile = p.stipple;
    p.insensitive_gc = XtGetGC(widget, mask | GCFillStyle | GCTile, &values);
}

// Gives back the two GCs and the stipple made by make_gcs. SetValues calls it when colours or the
// font change, and Destroy calls it.
void release_gcs(IconLabelWidget w)
{
    Widget widget = reinterpret_cast<Widget>(w);
    XtReleaseGC(widget, w->icon.normal_gc);
    XtReleaseGC(widget, w->icon.insensitive_gc);
    XmuReleaseStippledPixmap(XtScreen(widget), w->icon.stipple);
}

// Sets the window's bounding shape from the shape resource.
void apply_shape(IconLabelWidget w)
{
    Widget widget = reinterpret_cast<Widget>(w);
    IconLabelPart& p = w->icon;
    // There is no window before realization. Realize calls this again once the window exists.
    if (!XtIsRealized(widget))
        return;
    Display* display = XtDisplay(widget);
    Window window = XtWindow(widget);
    // With shaping off, the shape is cleared only if one was applied. Combining the mask None
    // resets the bounding shape to the window's rectangle.
    if (!p.shape) {
        if (p.shaped)
            XShapeCombineMask(display, window, ShapeBounding, 0, 0, None, ShapeSet);
        p.shaped = False;
        return;
    }
    p.shaped = True;
    // There are three cases. A picture with a mask uses the mask at the picture's position. A
    // picture without a mask uses its rectangle. No picture gives an empty region, so only the
    // label's rectangle, if any, remains.
    if (p.depth != 0 && p.mask != None)
        XShapeCombineMask(display, window, ShapeBounding, p.picture.x, p.picture.y, p.mask,
                          ShapeSet);
    else if (p.depth != 0)
        XShapeCombineRectangles(display, window, ShapeBounding, 0, 0, &p.picture, 1, ShapeSet,
                                Unsorted);
    else
        XShapeCombineRectangles(display, window, ShapeBounding, 0, 0, nullptr, 0, ShapeSet,
                                Unsorted);
    // The label's rectangle is added to whatever the picture gave.
    if (p.label != nullptr)
        XShapeCombineRectangles(display, window, ShapeBounding, 0, 0, &p.text, 1, ShapeUnion,
                                Unsorted);
}

bool has_shape_extension(Widget widget)
{
    int event_base, error_base;
    return XShapeQueryExtension(XtDisplay(widget), &event_base, &error_base) != 0;
}

// ---- methods ----------------------------------------------------------------------

void Initialize(Widget, Widget created, ArgList, Cardinal*)
{
    IconLabelWidget w = self(created);
    IconLabelPart& p = w->icon;
    // The label is copied so the caller's string may go away. Destroy and SetValues free this
    // copy.
    if (p.label != nullptr)
        p.label = XtNewString(p.label);
    p.shaped = False;
    // Shaping is dropped when the server lacks the Shape extension, so apply_shape never sends
    // shape requests to it.
    if (p.shape && !has_shape_extension(created))
        p.shape = False;
    // The GCs and both geometries must exist before the preferred size is taken, since that size
    // is built from picture.width, text.width and depth.
    make_gcs(w);
    picture_geometry(w);
    label_geometry(w);
    Dimension width, height;
    iconLabelPreferredSize(p, &width, &height);
    // Only sizes the creator left at 0 are filled. The class's resize method then runs, so the
    // layout is set before the first expose.
    if (w->core.width == 0)
        w->core.width = width;
    if (w->core.height == 0)
        w->core.height = height;
    (*XtClass(created)->core_class.resize)(created);
}

void Realize(Widget widget, XtValueMask* mask, XSetWindowAttributes* attributes)
{
    (*simpleWidgetClass->core_class.realize)(widget, mask, attributes);
    // The window is shaped right after the superclass creates it, since apply_shape did nothing
    // before realization.
    apply_shape(self(widget));
}

void Resize(Widget widget)
{
    IconLabelWidget w = self(widget);
    // Shaping must follow the layout, because the mask offset and the rectangles move with the
    // picture and text positions.
    iconLabelLayout(&w->icon, w->core.width, w->core.height);
    apply_shape(w);
}

void Redisplay(Widget widget, XEvent*, Region)
{
    IconLabelWidget w = self(widget);
    IconLabelPart& p = w->icon;
    Display* display = XtDisplay(widget);
    Window window = XtWindow(widget);
    // The insensitive GC greys both the text and the picture.
    GC gc = XtIsSensitive(widget) ? p.normal_gc : p.insensitive_gc;
    // The text is drawn on its baseline: internal_width inside the label's rectangle, and ascent
    // below its top.
    if (p.label != nullptr && p.label_length > 0 && p.font != nullptr)
        XDrawString(display, window, gc, p.internal_width + p.text.x,
                    p.text.y + p.font->max_bounds.ascent, p.label, p.label_length);
    if (p.depth == 0)
        return;
    // A depth-1 bitmap flagged isBitmap is copied as a plane, so set bits take the foreground and
    // clear bits the background. Other pictures are drawn only when their depth equals the
    // window's, as XCopyArea requires; pictures of any other depth are not drawn.
    if (p.is_bitmap && p.depth == 1)
        XCopyPlane(display, p.pixmap, window, gc, 0, 0, p.picture.width, p.picture.height,
                   p.picture.x, p.picture.y, 1);
    else if (p.depth == static_cast<int>(w->core.depth))
        XCopyArea(display, p.pixmap, window, gc, 0, 0, p.picture.width, p.picture.height,
                  p.picture.x, p.picture.y);
}

// Whether the argument list names the resource.
bool names(ArgList args, Cardinal count, const char* name)
{
    // Arguments are matched by name with exact string comparison. SetValues uses this to tell
    // whether the caller set width or height explicitly.
    for (Cardinal i = 0; i < count; i++)
        if (std::strcmp(args[i].name, name) == 0)
            return true;
    return false;
}

Boolean SetValues(Widget current_widget, Widget request_widget, Widget new_widget, ArgList args,
                  Cardinal* count)
{
    IconLabelWidget cur = self(current_widget);
    IconLabelWidget req = self(request_widget);
    IconLabelWidget now = self(new_widget);
    IconLabelPart& c = cur->icon;
    IconLabelPart& n = now->icon;
    Boolean redisplay = False;
    bool geometry = false;

    // A changed pointer means the caller passed a new string. The old copy is freed and the new
    // one copied, so n.label still differs from c.label below.
    if (c.label != n.label) {
        XtFree(c.label);
        if (n.label != nullptr)
            n.label = XtNewString(n.label);
    }
    if (c.label != n.label || c.font != n.font) {
        label_geometry(now);
        geometry = true;
    }
    if (c.pixmap != n.pixmap) {
        picture_geometry(now);
        geometry = true;
        redisplay = True;
    }
    // The preferred size is taken only when the text or picture geometry changed. Each dimension
    // is adopted only when the caller neither requested it nor named it in the arguments. For
    // example, setting label with width 100 keeps 100 but takes the preferred height.
    if (n.resize && geometry) {
        Dimension width, height;
        iconLabelPreferredSize(n, &width, &height);
        if (cur->core.width == req->core.width && !names(args, *count, XtNwidth))
            now->core.width = width;
        if (cur->core.height == req->core.height && !names(args, *count, XtNheight))
            now->core.height = height;
    }
    // The extension is checked only when shaping is newly turned on.
    if (n.shape && !c.shape && !has_shape_extension(new_widget))
        n.shape = False;
    // The GCs hold foreground, background and font. When any of these changes, the current GCs are
    // released and new ones made for the new widget.
    if (c.foreground != n.foreground || cur->core.background_pixel != now->core.background_pixel ||
        c.font != n.font) {
        release_gcs(cur);
        make_gcs(now);
        redisplay = True;
    }
    // A change in padding, gap or geometry redoes the layout and the shape. Otherwise only a mask
    // or shape change reshapes, and a change in sensitivity or isBitmap just redraws with the
    // other GC or copy.
    if (c.internal_width != n.internal_width || c.internal_height != n.internal_height ||
        c.label_gap != n.label_gap || geometry) {
        iconLabelLayout(&n, now->core.width, now->core.height);
        apply_shape(now);
        redisplay = True;
    } else {
        if (c.mask != n.mask || c.shape != n.shape)
            apply_shape(now);
        if (cur->core.sensitive != now->core.sensitive ||
            cur->core.ancestor_sensitive != now->core.ancestor_sensitive ||
            c.is_bitmap != n.is_bitmap)
            redisplay = True;
    }
    // True asks Xt to clear the window and call Redisplay.
    return redisplay;
}

// Returns Yes only when the parent proposes exactly the preferred width and height, and No when
// the current size already is the preferred one. Otherwise it returns Almost, with the preferred
// size filled in. For example, with a preferred size of 54 x 40 and a proposal of only width 54: a
// widget already at 54 x 40 gets No.
XtGeometryResult QueryGeometry(Widget widget, XtWidgetGeometry* intended,
                               XtWidgetGeometry* preferred)
{
    IconLabelWidget w = self(widget);
    Dimension width, height;
    iconLabelPreferredSize(w->icon, &width, &height);
    preferred->request_mode = CWWidth | CWHeight;
    preferred->width = width;
    preferred->height = height;
    if ((intended->request_mode & (CWWidth | CWHeight)) == (CWWidth | CWHeight) &&
        intended->width == width && intended->height == height)
        return XtGeometryYes;
    if (width == w->core.width && height == w->core.height)
        return XtGeometryNo;
    return XtGeometryAlmost;
}

void Destroy(Widget widget)
{
    IconLabelWidget w = self(widget);
    // The label copy is freed and the pointer cleared before the GCs and stipple are released.
    XtFree(w->icon.label);
    w->icon.label = nullptr;
    release_gcs(w);
}

}  // namespace

// The class record extends Athena's Simple class and has no actions. Series of exposures are
// compressed into one Redisplay.
IconLabelClassRec iconLabelClassRec = {
    {
        /* superclass */ reinterpret_cast<WidgetClass>(&simpleClassRec),
        /* class_name */ const_cast<char*>("IconLabel"),
        /* widget_size */ sizeof(IconLabelRec),
        /* class_initialize */ nullptr,
        /* class_part_initialize */ nullptr,
        /* class_inited */ False,
        /* initialize */ Initialize,
        /* initialize_hook */ nullptr,
        /* realize */ Realize,
        /* actions */ nullptr,
        /* num_actions */ 0,
        /* resources */ resources,
        /* num_resources */ XtNumber(resources),
        /* xrm_class */ NULLQUARK,
        /* compress_motion */ True,
        /* compress_exposure */ XtExposeCompressSeries,
        /* compress_enterleave */ True,
        /* visible_interest */ False,
        /* destroy */ Destroy,
        /* resize */ Resize,
        /* expose */ Redisplay,
        /* set_values */ SetValues,
        /* set_values_hook */ nullptr,
        /* set_values_almost */ XtInheritSetValuesAlmost,
        /* get_values_hook */ nullptr,
        /* accept_focus */ nullptr,
        /* version */ XtVersion,
        /* callback_private */ nullptr,
        /* tm_table */ nullptr,
        /* query_geometry */ QueryGeometry,
        /* display_accelerator */ XtInheritDisplayAccelerator,
        /* extension */ nullptr,
    },
    {
        /* change_sensitive */ XtInheritChangeSensitive,
#ifndef OLDXAW
        /* extension */ nullptr,
#endif
    },
    {
        /* extension */ nullptr,
    },
};

WidgetClass iconLabelWidgetClass = reinterpret_cast<WidgetClass>(&iconLabelClassRec);

// The info pointer is stored and read directly, so no SetValues pass runs.
void iconLabelSetInfo(Widget widget, XtPointer info) { self(widget)->icon.info = info; }

XtPointer iconLabelGetInfo(Widget widget) { return self(widget)->icon.info; }

void iconLabelPreferredSize(const IconLabelPart& p, Dimension* width, Dimension* height)
{
    // text.width already includes the horizontal padding, so it competes with the padded picture
    // width as it stands.
    int w = p.picture.width + 2 * p.internal_width;
    if (p.label != nullptr && p.text.width > w)
        w = p.text.width;
    // With a label, the gap counts only when there is a picture. Example: a 32 x 32 picture,
    // internal sizes 2 and 1, a 44 x 15 label and gap 1 give a width of max(36, 44) = 44 and a
    // height of 1 + 15 + 1 + 32 = 49.
    int h = p.label == nullptr ? 2 * p.internal_height
                               : p.internal_height + p.text.height + (p.depth ? p.label_gap : 0);
    if (p.depth != 0)
        h += p.picture.height;
    *width = static_cast<Dimension>(w);
    *height = static_cast<Dimension>(h);
}

void iconLabelLayout(IconLabelPart* p, int width, int height)
{
    // The picture is centred and may start left of 0 in a narrow widget, while the text's x is
    // kept at 0 or more.
    p->picture.x = static_cast<short>((width - p->picture.width) / 2);
    int label_x = (width - p->text.width) / 2;
    p->text.x = static_cast<short>(label_x < 0 ? 0 : label_x);
    if (p->label == nullptr) {
        p->picture.y = static_cast<short>((height - p->picture.height) / 2);
        return;
    }
    // spare is half of the height left after everything else. For the 49-pixel example it is 0:
    // with the label below, the picture is at y 1 and the text at y 34; with the label on top, the
    // text is at y 0 and the picture at y 16.
    int spare =
        (height - p->picture.height - p->internal_height - p->text.height - p->label_gap) / 2;
    if (!p->label_top) {
        p->picture.y = static_cast<short>(p->internal_height + spare);
        p->text.y = static_cast<short>(height - p->text.height);
    } else {
        p->text.y = 0;
        p->picture.y = static_cast<short>(p->label_gap + p->text.height + spare);
    }
}
