// The named actions of the graphical printer window's button bar: toolkit
// callbacks with the printer's row (NodePtr) as client data, and the page
// switch of the button bars.
#pragma once

#include <X11/Intrinsic.h>

struct NodePtr;

void lockOppanel(Widget widget, XtPointer printer, XtPointer call_data);
void unlockOppanel(Widget widget, XtPointer printer, XtPointer call_data);
// Starts chvntprt (lsvntprt for an unprivileged user) for the printer: "-p",
// or "-a" when the call data's click count is 100.
void detailedSettings(Widget widget, XtPointer printer, XtPointer call_data);
void quickSetup(Widget widget, XtPointer printer, XtPointer call_data);
void resourceManager(Widget widget, XtPointer printer, XtPointer call_data);
void startQueueTool(Widget widget, XtPointer printer, XtPointer call_data);
void showButtonBarOne(Widget widget, XtPointer printer, XtPointer call_data);
void showButtonBarTwo(Widget widget, XtPointer printer, XtPointer call_data);
void showButtonBarThree(Widget widget, XtPointer printer, XtPointer call_data);
void showButtonBarFour(Widget widget, XtPointer printer, XtPointer call_data);
void resetAdapter(Widget widget, XtPointer printer, XtPointer call_data);
void resetPrinter(Widget widget, XtPointer printer, XtPointer call_data);
// The widget itself or its nearest window-manager shell ancestor; null.
Widget findShellAncestor(Widget widget);
