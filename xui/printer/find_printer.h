// Find Printer: a small window in which the user names a printer by host
// name, nick name or IP address and port, and which opens or raises that
// printer's operator panel and graphical window and makes it current. The
// search runs over the printers on view only.
#pragma once

#include <array>
#include <string>

#include <X11/Intrinsic.h>

struct NodeList;
struct NodePtr;

// Builds and pops up a new Find Printer window (each activation makes one).
void PrinterSearchCallback(Widget activated);

// What is wrong with four typed IP parts: a part empty or not made of
// digits, or a part above 255.
enum class IpKeyFault { Valid = 0, NotDigits = 1, AboveByte = 2 };
// The dotted key of four typed IP parts and its fault; the joined text in
// key either way.
IpKeyFault ip_search_key(const std::array<std::string, 4>& parts, std::string* key);

// The first printer on view whose address equals the key's (the key is
// resolved once; the printers' addresses are those the server gave) or
// whose name equals the key, on the chosen port; null when none. A match
// that is only on another port does not count.
NodePtr* find_printer_match(NodeList* printers, const char* key, char port);
