// What the X front end does not hold yet: the printer's web page chooser.
// It says that it is not available yet, on standard error and in the
// message window, and the program goes on. The real code replaces this
// definition here.
#include "xui/front_end.h"

#include "xui/printer/menu_actions.h"

// ---- menu actions of the later parts ------------------------------------------------

void open_printer_web_page() { note_not_available("the printer's web page"); }
