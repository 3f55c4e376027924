// The static menu tables of the X front end: the menu bars of the full
// manager and of the commands, their pulldowns, the message window's popup,
// a printer row's popup and the web pages table. Each row becomes one
// gadget (menu_build.h); item rows carry the MenuButtonId that menuDispatch
// performs and whether the item's widget goes into the menu registry.
#pragma once

enum MenuRowKind : int {
    MENU_ROW_ITEM = 0,
    MENU_ROW_SEPARATOR = 1,
    MENU_ROW_CASCADE = 2,
    MENU_ROW_TITLE = 3,
};

// Registry kinds of a row: 0 the item's widget is stored under its id; 4
// the id's slot is emptied (it later holds a selection dialog); separators
// carry 1, cascades 2, titles 3.
enum MenuRegistryKind : int {
    MENU_REGISTER = 0,
    MENU_SEPARATOR_ROW = 1,
    MENU_CASCADE_ROW = 2,
    MENU_TITLE_ROW = 3,
    MENU_EMPTY_SLOT = 4,
};

constexpr int MENU_NO_MNEMONIC = 1;

struct MenuItemSpec {
    const char* name;  // the gadget's name; null ends the table
    int label;         // message number of the text
    int mnemonic;      // message whose first character is the mnemonic; 1 none
    int kind;          // MenuRowKind
    int id;            // MenuButtonId (items only)
    unsigned char privileged;
    int registry;      // MenuRegistryKind
    const MenuItemSpec* submenu;
};

extern const MenuItemSpec kMainMenuBar[];
extern const MenuItemSpec kCommandMenuBar[];
extern const MenuItemSpec kHelpMenu[];
extern const MenuItemSpec kMessageWindowPopup[];
extern const MenuItemSpec kPrinterPopup[];
extern const MenuItemSpec kWebPagesMenu[];
