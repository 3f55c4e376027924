// Help topics: a topic is the run of lines between "))Begin: <topic>" and
// "))End: <topic>" in a help file of the catalog directory of the user's
// language; the topic of the current page is its node's help field. The
// current page comes from the navigation engine through a seam that the
// main program fills at start-up.
#pragma once

#include <string>

#include "runtime/string_vector.h"

struct NodePtr;

// The engine's current node and its page stack (both may be null).
struct HelpPageHooks {
    NodePtr* (*current_node)();
    NodePtr* (*path_stack)();
};
void SetHelpPageHooks(const HelpPageHooks& hooks);

// The file of the default help topics.
constexpr const char* DEFAULT_HELP_FILE = "corvane.help";

// The path of a help file: the install-root prefix, "/usr/corvane",
// "/etc/catalogs", the language and the name. When the language's
// directory has no such file and the language is not "C", the file of the
// "C" catalog serves, as the built-in messages do for the catalog.
std::string help_file_path(const char* name);

// Appends the topic's lines (cut into pieces of at most 80 characters, one
// trailing line end removed) to lines. 0 after reading, -1 for a null or
// empty topic or a file that cannot be opened.
int read_help_topic(const char* path, const char* topic, StringVector* lines);

// A new copy of the current page's help topic (the caller frees it): the
// help field of the current node, the front end's top-level tag without a
// node, null when the node has no help field.
char* current_help_topic();

// Shows a topic as a help node (kind 2) through ShowNode: a null file is
// the default help file, a null topic the current page's (or
// "Not_Available"); messages 2457 to 2459 when nothing is found.
void show_help_topic(const char* file, const char* topic);

// A new path (the caller frees it) of the help document of the operation in
// progress, under the product's "docs" directory: "qv.help" for the printer
// manager and the print-server commands, "pdd.help" for the change of queues
// or a page with a definition database, "ddd.help" for the change of devices
// or a page with a transport, "vntprt.help" otherwise.
char* help_document_path();
