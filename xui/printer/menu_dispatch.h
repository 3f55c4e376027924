// The menu dispatcher: every menu item, action-bar button and page button
// ends in menuDispatch with its MenuButtonId as client data; the id chooses
// a step of the navigation engine, a program, a dialog, an action on one
// printer, help, About or the exit.
#pragma once

#include <X11/Intrinsic.h>

// MenuButtonIds the shell itself names.
enum MenuButtonId : int {
    MENU_EXIT = 1,
    MENU_DELETE_SELECTION = 5,
    MENU_CLEAR = 6,
    MENU_ABOUT = 40,
    MENU_FORWARD = 41,
    MENU_APPLY = 42,
    MENU_RETURN = 43,
    MENU_DONE = 44,
    MENU_BACK = 45,
    MENU_NEXT_PAGE = 46,
    MENU_PREVIOUS_PAGE = 47,
    MENU_HELP = 57,
    MENU_RESTART = 68,
};

// The activate callback (client data: the id); also called directly with
// an id whose action is wanted.
void menuDispatch(Widget widget, XtPointer id, XtPointer call_data);
// The About dialog over the main window's ScrolledWindow (id 40).
void openAboutFromMenu();
