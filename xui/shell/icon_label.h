// IconLabel: a picture with an optional one-line text under (or over) it,
// whose window can take the shape of the picture's mask plus the text's
// rectangle, so that pictures with transparent parts stack over each other.
// A subclass of the Athena Simple widget; created with the toolkit's widget
// creation and the resources below (besides Core's and Simple's).
#pragma once

#include <X11/Intrinsic.h>

extern WidgetClass iconLabelWidgetClass;

// Resource names (the classes in parentheses):
//   "foreground" (Foreground, Pixel)     "font" (Font, FontStruct)
//   "shape" (Shape, Boolean, False)      "resize" (Resize, Boolean, True)
//   "pixmap" (Pixmap, Pixmap, None)      "mask" (Mask, Bitmap, None)
//   "isBitmap" (IsBitmap, Boolean)       "label" (Label, String, null)
//   "labelTop" (LabelTop, Boolean)       "internalWidth" (Width, 2)
//   "internalHeight" (Height, 1)         "labelGap" (Height, 1)
//   "infoPtr" (InfoPtr, Pointer, null)
constexpr const char* IconLabelNshape = "shape";
constexpr const char* IconLabelNmask = "mask";
constexpr const char* IconLabelNisBitmap = "isBitmap";
constexpr const char* IconLabelNlabelTop = "labelTop";
constexpr const char* IconLabelNlabelGap = "labelGap";
constexpr const char* IconLabelNinfoPtr = "infoPtr";

// The widget's infoPtr, written and read without the resource machinery.
void iconLabelSetInfo(Widget widget, XtPointer info);
XtPointer iconLabelGetInfo(Widget widget);
