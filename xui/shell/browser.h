// The user's web browser: its setting file (~/.corvane/.browser of the real
// user, the browser's path as the first word), the dialog that asks for
// that path, and opening a printer's home page or a page of the maker's web
// site in it.
#pragma once

#include <string>

#include <X11/Intrinsic.h>

// The home directory of the real user from the password database ("" when
// it has none) and "<home>/.corvane/.browser" ("" without a home).
std::string real_user_home();
std::string browser_setting_path(const std::string& home = real_user_home());
// The browser's path from the setting file under home: its first word;
// empty when the file cannot be read (a link there is not followed), is
// empty, or the word is longer than 1024 characters.
std::string read_browser_setting(const std::string& home = real_user_home());
// Writes browser and a line feed to the setting file under home, making
// "<home>/.corvane" (0700) when missing and following no link there; 0, or
// -1 with errno set.
int write_browser_setting(const char* browser, const std::string& home = real_user_home());

// Runs the browser path dialog on the top-level shell with its own event
// loop until a path is saved or "Ignore" is pressed; flag 1 clears the
// dialog's state word first.
void ask_browser_path(int flag);
// Activate callbacks of the dialog's "OK" (client data: the entry) and
// "Ignore".
void save_browser_path(Widget ok, XtPointer entry, XtPointer call_data);
void close_browser_dialog(Widget widget, XtPointer client_data, XtPointer call_data);
// Flips the dialog's state word between 0 and 1; the word (which nothing
// else reads).
void toggle_browser_state();
int browser_state();

// Opens "http://HOST/" in the browser, asking for the browser first when
// no setting file exists.
void launchBrowser(const char* host);
// Opens page 1 to 6 of the maker's web site: utilities and drivers, home
// page, technical support, supplies, product registration, firmware.
void openVendorPage(int page);
// The address of page 1 to 6; null for another number.
const char* vendor_page_address(int page);
