// The menu tables. Columns: name, label message, mnemonic message, row kind,
// MenuButtonId, privileged, registry kind, submenu.
#include "xui/printer/menu_tables.h"

#include "runtime/nls.h"

namespace {

// One-letter aliases keep each row on one line: the row kinds item, separator, cascade and title,
// and the registry kinds register and empty slot.
constexpr int I = MENU_ROW_ITEM;
constexpr int S = MENU_ROW_SEPARATOR;
constexpr int C = MENU_ROW_CASCADE;
constexpr int T = MENU_ROW_TITLE;
constexpr int R = MENU_REGISTER;
constexpr int E = MENU_EMPTY_SLOT;
constexpr int NONE = MENU_NO_MNEMONIC;
// A null name ends a table for fill_menu and buildMenuBar, so every table must end with this row.
constexpr MenuItemSpec END = {nullptr, 0, 0, 0, 0, 0, 0, nullptr};
// The empty name is not null, so it does not end a table. The row gets id 0 and no callback.
constexpr MenuItemSpec SEPARATOR = {"", 0, NONE, S, 0, 0, MENU_SEPARATOR_ROW, nullptr};

using namespace msg;

// SaveView (59) opens a printer-selection dialog; Restart (68) asks the restart question. Only
// Exit keeps its gadget in the registry.
const MenuItemSpec kMainFileMenu[] = {
    {"SaveView", QVSavePrtView, QVSavePrtViewMnenonic, I, 59, 0, E, nullptr},
    {"Restart", QVRestart, QVRestartMnenonic, I, 68, 0, E, nullptr},
    SEPARATOR,
    {"Exit", GENExit, GENExitMnenonic, I, 1, 0, R, nullptr},
    END,
};

// The three privileged rows are insensitive for unprivileged users. PrinterSearch is registered,
// so its gadget stays in slot 53.
const MenuItemSpec kMainEditMenu[] = {
    {"AddPrinter", QVAddPrinter, QVAddPrinterMnenonic, I, 12, 0, E, nullptr},
    {"ViewRefresh", QVViewRefresh, QVViewRefreshMnenonic, I, 24, 0, E, nullptr},
    {"ChangePrinterName", QVChangePrinterName, QVChangePrinterNameMnenonic, I, 16, 1, E, nullptr},
    {"ChangeAdapterComm", QVChangeAdapterComm, QVChangeAdapterCommMnenonic, I, 18, 1, E, nullptr},
    {"RemovePrinter", QVRemovePrinter, QVRemovePrinterMnenonic, I, 14, 1, E, nullptr},
    {"PrinterSearch", QVFindPrinter, QVFindPrinterMnenonic, I, 53, 0, R, nullptr},
    SEPARATOR,
    {"Clear", GENClear, GENClearMnenonic, I, 6, 0, R, nullptr},
    END,
};

// Here 19 and 20 start programs; 26, 28, 30 and 31 open selection dialogs; 54 chooses a printer
// for its web page.
const MenuItemSpec kViewMenu[] = {
    {"ViewPrinter", QVPrinterSettings, QVPrinterSettingsMnenonic, I, 20, 0, E, nullptr},
    {"ViewAdapter", QVAdapterSettings, QVAdapterSettingsMnenonic, I, 19, 0, E, nullptr},
    {"ViewPrinters", QVViewPrinters, QVViewPrintersMnenonic, I, 31, 0, E, nullptr},
    {"ViewPrinterGraph", QVPrinterGraph, QVPrinterGraphMnenonic, I, 28, 0, E, nullptr},
    {"ViewPrinterOpPanel", QVPrinterOppanel, QVPrinterOppanelMnenonic, I, 30, 0, E, nullptr},
    {"ExtendedStatus", QVStatus, QVStatusMnenonic, I, 26, 0, E, nullptr},
    {"ViewPrinterBrowser", QVPrinterSpecificBrowser, QVPrinterSpecificBrowserMnenonic, I, 54, 0,
     E, nullptr},
    END,
};

// Every row is privileged, and so is the Change cascade in kMainMenuBar. An unprivileged user
// therefore gets an insensitive cascade.
const MenuItemSpec kChangeMenu[] = {
    {"ChangePrinter", QVPrinterSettings, QVPrinterSettingsMnenonic, I, 10, 1, E, nullptr},
    {"ChangeAdapter", QVAdapterSettings, QVAdapterSettingsMnenonic, I, 11, 1, E, nullptr},
    {"LockPanel", QVLockPanels, QVLockPanelsMnenonic, I, 37, 1, E, nullptr},
    {"UnlockPanel", QVUnlockPanels, QVUnlockPanelsMnenonic, I, 39, 1, E, nullptr},
    END,
};

// Like the Change menu: privileged rows under a privileged Reset cascade.
const MenuItemSpec kResetMenu[] = {
    {"ResetPrinters", QVResetPrinters, QVResetPrintersMnenonic, I, 35, 1, E, nullptr},
    {"ResetAdapters", QVResetAdapters, QVResetAdaptersMnenonic, I, 33, 1, E, nullptr},
    END,
};

// Four of these labels are the ones menu_item_sensitive checks, so in this pulldown those items
// also need their program file. All rows are registered, so pages can switch them.
const MenuItemSpec kUtilitiesMenu[] = {
    {"Queue", QVQueueVntprt, QVQueueMnenonic, I, 48, 0, R, nullptr},
    {"Resource", QVResource, QVResourceMnenonic, I, 50, 0, R, nullptr},
    {"PrinterSetup", QVPrinterSetup, QVPrinterSetupMnenonic, I, 52, 1, R, nullptr},
    {"QVaction", QVAction, QVActionMnenonic, I, 55, 1, R, nullptr},
    {"QVpnp", QVpnp, QVpnpMnenonic, I, 56, 1, R, nullptr},
    {"QVlanscout", QVlanscout, QVlanscoutMnenonic, I, 67, 1, R, nullptr},
    END,
};

// Ids 41, 42, 45 and 43 go through the one-at-a-time navigation guard in menuDispatch. They are
// registered so pages can sensitise them with their buttons.
const MenuItemSpec kCommandFileMenu[] = {
    {"Accept", VNTAccept, VNTAcceptMnenonic, I, 41, 0, R, nullptr},
    {"SetEntries", VNTSetEntries, VNTSetEntriesMnenonic, I, 42, 0, R, nullptr},
    {"Cancel", GENCancel, GENCancelMnenonic, I, 45, 0, R, nullptr},
    {"Return", VNTReturnToMainScreen, VNTReturnToMainScreenMnenonic, I, 43, 0, R, nullptr},
    SEPARATOR,
    {"Exit", GENExit, GENExitMnenonic, I, 1, 0, R, nullptr},
    END,
};

// The printer popup uses Title labels and ids that act on the current printer (23, 13) where the
// main Edit menu opens selection dialogs (24, 14). Ids 16 and 18 are the same in both.
const MenuItemSpec kPrinterEditMenu[] = {
    {"ViewRefresh", QVViewRefreshTitle, QVViewRefreshMnenonic, I, 23, 0, E, nullptr},
    {"ChangePrinterName", QVChangePrinterName, QVChangePrinterNameMnenonic, I, 16, 1, E, nullptr},
    {"ChangeAdapterComm", QVChangeAdapterComm, QVChangeAdapterCommMnenonic, I, 18, 1, E, nullptr},
    {"RemovePrinter", QVRemovePrinterTitle, QVRemovePrinterMnenonic, I, 13, 1, E, nullptr},
    END,
};

// Ids 36 and 38 act on the current printer; the main Change menu's 37 and 39 open dialogs.
const MenuItemSpec kPrinterLockMenu[] = {
    {"LockPanel", QVLockPanelsTitle, QVLockPanelsMnenonic, I, 36, 1, E, nullptr},
    {"UnlockPanel", QVUnlockPanelsTitle, QVUnlockPanelsMnenonic, I, 38, 1, E, nullptr},
    END,
};

// Ids 34 and 32 act on the current printer; the main Reset menu's 35 and 33 open dialogs.
const MenuItemSpec kPrinterResetMenu[] = {
    {"ResetPrinters", QVResetPrintersTitle, QVResetPrintersMnenonic, I, 34, 1, E, nullptr},
    {"ResetAdapters", QVResetAdaptersTitle, QVResetAdaptersMnenonic, I, 32, 1, E, nullptr},
    END,
};

// Ids 27 and 29 act on the current printer; the View menu's 28 and 30 open dialogs.
const MenuItemSpec kPrinterGraphicsMenu[] = {
    {"ViewPrinterGraph", QVPrinterGraphTitle, QVPrinterGraphMnenonic, I, 27, 0, E, nullptr},
    {"ViewPrinterOppanel", QVPrinterOppanelTitle, QVPrinterOppanelMnenonic, I, 29, 0, E, nullptr},
    END,
};

// Every id here acts on the current printer, whereas the main menu's Resource (50) and
// PrinterSetup (52) start programs.
const MenuItemSpec kPrinterUtilitiesMenu[] = {
    {"Resource", QVResource, QVResourceMnenonic, I, 49, 0, R, nullptr},
    {"PrinterSetup", QVPrinterSetup, QVPrinterSetupMnenonic, I, 51, 1, R, nullptr},
    {"PrinterSettings", QVPrinterSettings, QVPrinterSettingsMnenonic, I, 22, 0, R, nullptr},
    {"AdapterSettings", QVAdapterSettings, QVAdapterSettingsMnenonic, I, 21, 0, R, nullptr},
    {"ExtendedStatus", QVStatus, QVStatusMnenonic, I, 25, 0, R, nullptr},
    END,
};

}  // namespace

// Both menu bars end with this table's cascade, which buildMenuBar makes the help cascade.
const MenuItemSpec kHelpMenu[] = {
    {"About", GENAbout, GENAboutMnenonic, I, 40, 0, E, nullptr},
    {"HELP", GENHelp, GENHelpMnenonic, I, 57, 0, E, nullptr},
    END,
};

// This is also the command menu bar's Edit submenu. Its Clear registers slot 6, as the main Edit
// menu's does.
const MenuItemSpec kMessageWindowPopup[] = {
    {"Clear", GENClear, GENClearMnenonic, I, 6, 0, R, nullptr},
    END,
};

// One cascade per row. Change and Reset are privileged, and MBHelp, being last, goes to the right
// end.
const MenuItemSpec kMainMenuBar[] = {
    {"File", GENFile, GENFileMnenonic, C, 0, 0, MENU_CASCADE_ROW, kMainFileMenu},
    {"Edit", GENEdit, GENEditMnenonic, C, 0, 0, MENU_CASCADE_ROW, kMainEditMenu},
    {"View", QVView, QVViewMnenonic, C, 0, 0, MENU_CASCADE_ROW, kViewMenu},
    {"Change", QVChange, QVChangeMnenonic, C, 0, 1, MENU_CASCADE_ROW, kChangeMenu},
    {"Reset", QVReset, QVResetMnenonic, C, 0, 1, MENU_CASCADE_ROW, kResetMenu},
    {"Manage", QVManage, QVManageMnenonic, C, 0, 0, MENU_CASCADE_ROW, kUtilitiesMenu},
    {"MBHelp", GENHelp, GENHelpMnenonic, C, 0, 0, MENU_CASCADE_ROW, kHelpMenu},
    END,
};

// Only File, Edit and Help: the navigation items and Exit.
const MenuItemSpec kCommandMenuBar[] = {
    {"File", GENFile, GENFileMnenonic, C, 0, 0, MENU_CASCADE_ROW, kCommandFileMenu},
    {"Edit", GENEdit, GENEditMnenonic, C, 0, 0, MENU_CASCADE_ROW, kMessageWindowPopup},
    {"MBHelp", GENHelp, GENHelpMnenonic, C, 0, 0, MENU_CASCADE_ROW, kHelpMenu},
    END,
};

// Built by buildPopupMenu, so its title and separator are direct rows. Its items are all reached
// through cascades and so get the pulldown checks.
const MenuItemSpec kPrinterPopup[] = {
    {"", QVPrinterOptions, NONE, T, 0, 0, MENU_TITLE_ROW, nullptr},
    SEPARATOR,
    {"Edit", GENEdit, GENEditMnenonic, C, 0, 0, MENU_CASCADE_ROW, kPrinterEditMenu},
    {"Lock", GENLock, QVLockMnenonic, C, 0, 1, MENU_CASCADE_ROW, kPrinterLockMenu},
    {"Reset", QVReset, QVResetMnenonic, C, 0, 1, MENU_CASCADE_ROW, kPrinterResetMenu},
    {"Graphic", QVGraphics, QVGraphicsMnenonic, C, 0, 0, MENU_CASCADE_ROW, kPrinterGraphicsMenu},
    {"Manage", QVManage, QVManageMnenonic, C, 0, 0, MENU_CASCADE_ROW, kPrinterUtilitiesMenu},
    END,
};

// Ids 61 to 66 become pages 1 to 6 through id − 60 in the dispatcher. These rows have no
// mnemonics.
const MenuItemSpec kWebPagesMenu[] = {
    {"site1", GENVantrelSite1, NONE, I, 61, 0, E, nullptr},
    {"site2", GENVantrelSite2, NONE, I, 62, 0, E, nullptr},
    {"site3", GENVantrelSite3, NONE, I, 63, 0, E, nullptr},
    {"site4", GENVantrelSite4, NONE, I, 64, 0, E, nullptr},
    {"site5", GENVantrelSite5, NONE, I, 65, 0, E, nullptr},
    {"site6", GENVantrelSite6, NONE, I, 66, 0, E, nullptr},
    END,
};
