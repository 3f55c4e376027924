// The parts of the operator-panel window that its files share: the board's
// widgets and their search, the updates of screens and lights on every
// board of a printer, and the blink timer.
#pragma once

#include <string>

#include <X11/Intrinsic.h>
#include <Xm/Xm.h>

struct NodePtr;
struct PanelNode;
struct ScreenDef;
struct LedDef;
struct KeyDef;
struct OpPanelDef;
struct ScreenState;
struct LedState;

constexpr int PANEL_PICTURE_LAYOUT = 0;
constexpr int PANEL_CELL_LAYOUT = 1;
// The area a picture-layout board is centred in.
constexpr int PANEL_AREA_WIDTH = 405;
constexpr int PANEL_AREA_HEIGHT = 280;
constexpr unsigned long BLINK_MILLISECONDS = 400;

// ---- board (panel_board.cpp) ---------------------------------------------------------
// Depth first: the widget whose userData is key (through submenus and
// children); null when none.
Widget findWidgetByUserData(Widget widget, const void* key);
void createScreenLabel(Widget board, int layout, NodePtr* printer, const ScreenDef* def);
void createLed(Widget board, int layout, NodePtr* printer, const LedDef* def);
void createPanelKey(Widget board, int layout, NodePtr* printer, const KeyDef* def);
void reportNoSound();
// The definitions of screen or light i as the board was built with them
// (with "-nocache" every read of oppanel.def makes new ones); null when the
// board has none.
const ScreenDef* board_screen_def(Widget board, int i);
const LedDef* board_led_def(Widget board, int i);

// ---- screens and lights (panel_refresh.cpp) ---------------------------------------------
// The tag of the screen labels' rendition of control cells in the screen
// font of font_tag ("normal", "underline").
std::string panel_control_tag(const char* font_tag);
// A compound string of a text in segments (panel_text.h); the caller
// frees it.
XmString segments_to_compound_string(const char* segments);
void updateScreen(PanelNode* panel, ScreenState* state, int index);
void setLedState(Widget gadget, int state, LedState* led);
void updateLed(PanelNode* panel, LedState* led, int index);
void armBlinkTimer(NodePtr* printer);
ScreenState* findScreenState(NodePtr* printer, int index);
LedState* findLedState(NodePtr* printer, int index);
