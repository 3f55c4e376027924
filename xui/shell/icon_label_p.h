// The IconLabel widget's class and instance records (private to the widget
// and its tests). IntrinsicP.h comes before the Athena private header.
#pragma once

#include <X11/IntrinsicP.h>
#include <X11/Xaw/SimpleP.h>

#include "xui/shell/icon_label.h"

struct IconLabelClassPart {
    XtPointer extension;
};

struct IconLabelClassRec {
    CoreClassPart core_class;
    SimpleClassPart simple_class;
    IconLabelClassPart icon_label_class;
};

extern IconLabelClassRec iconLabelClassRec;

struct IconLabelPart {
    // resources
    Pixel foreground;
    XFontStruct* font;
    Boolean shape;
    Boolean resize;
    Pixmap pixmap;
    Pixmap mask;
    Boolean is_bitmap;
    char* label;  // the widget's own copy
    Boolean label_top;
    Dimension internal_height;
    Dimension internal_width;
    Dimension label_gap;
    XtPointer info;
    // private
    GC normal_gc;
    GC insensitive_gc;
    Pixmap stipple;
    XRectangle picture;  // x, y, width, height
    XRectangle text;     // the label's rectangle
    int depth;           // of the picture; 0 without one
    int label_length;
    Boolean shaped;      // a shape is applied to the window
};

struct IconLabelRec {
    CorePart core;
    SimplePart simple;
    IconLabelPart icon;
};

// The preferred size for the picture and label geometry held in the part.
void iconLabelPreferredSize(const IconLabelPart& part, Dimension* width, Dimension* height);
// Places the picture and the label in a widget of width x height.
void iconLabelLayout(IconLabelPart* part, int width, int height);
