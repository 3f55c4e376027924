// Help topics: reading a topic from a help file of the user's language,
// the current page's topic, the help screen built from a topic, and the
// help document of the operation in progress (chosen by its command).
#include "model/help_topics.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "model/node_values.h"
#include "model/nodes.h"
#include "model/show_node.h"
#include "runtime/command_table.h"
#include "runtime/display.h"
#include "runtime/install_paths.h"
#include "runtime/nls.h"
#include "runtime/program_mode.h"
#include "runtime/system_files.h"

namespace {

// Stays empty until SetHelpPageHooks is called; with null hooks there is no current node and no
// page stack, so the top-level tag is used as the topic and no page has a value.
HelpPageHooks hooks{nullptr, nullptr};

const char* const BEGIN_MARK = "))Begin: ";
const char* const END_MARK = "))End: ";
const char* const NOT_AVAILABLE = "Not_Available";

// Pieces of at most this many characters make one help line each.
constexpr int HELP_PIECE = 80;

std::string catalog_file(const char* language, const char* name)
{
    return std::string(InstallRootPrefix()) + "/usr/corvane" + "/etc/catalogs" + "/" + language +
           "/" + name;
}

// The mark must open the line and the topic must follow it at once; the rest of the line only has
// to begin with the topic, so a trailing line end does not stop the match.
bool starts_with(const char* line, const char* mark, const char* topic)
{
    size_t m = std::strlen(mark);
    return std::strncmp(line, mark, m) == 0 &&
           std::strncmp(line + m, topic, std::strlen(topic)) == 0;
}

// A null formatted text still adds an empty line, so each call adds exactly one line.
void add_message(StringVector* lines, int number, const char* argument)
{
    char* text = NLSFormat(number, argument);
    StringVectorAdd(lines, text ? text : "");
    NLSFree(text);
}

// The help field of a page's record, or null.
const char* help_field(const NodePtr* node)
{
    if (node == nullptr || node->data == nullptr)
        return nullptr;
    switch (node->kind) {
    case MENU: return static_cast<const MenuNode*>(node->data)->help;
    case SCLIST:
    case DYNLIST: return static_cast<const ListNode*>(node->data)->help;
    case STRING: return static_cast<const StringNode*>(node->data)->help;
    case NUMBER: return static_cast<const NumberNode*>(node->data)->help;
    default: return nullptr;
    }
}

// Whether a page of the stack has a non-empty value of the tag.
bool page_has_value(const char* tag)
{
    // Looks the tag up across the whole page stack, not only the current page; a missing stack, a
    // missing value and an empty value all count as none.
    NodePtr* stack = hooks.path_stack ? hooks.path_stack() : nullptr;
    const char* value = stack ? getNodeValue(stack, tag) : nullptr;
    return value != nullptr && value[0] != '\0';
}

}  // namespace

void SetHelpPageHooks(const HelpPageHooks& h)
{
    hooks = h;
}

std::string help_file_path(const char* name)
{
    std::string path = catalog_file(NLSLanguage(), name);
    // The "C" catalog is tried only when the user's language is not "C" and its own file cannot be
    // read; if neither file can be read, the language's path is returned, so the messages name
    // that file.
    if (std::strcmp(NLSLanguage(), "C") != 0 && access(path.c_str(), R_OK) != 0) {
        std::string fallback = catalog_file("C", name);
        if (access(fallback.c_str(), R_OK) == 0)
            return fallback;
    }
    return path;
}

int read_help_topic(const char* path, const char* topic, StringVector* lines)
{
    if (topic == nullptr || topic[0] == '\0' || path == nullptr || lines == nullptr)
        return -1;
    FILE* file = OpenSystemStream(path, kSystemFileLimit);
    if (file == nullptr)
        return -1;
    // fgets reads at most 80 characters into this buffer, so a longer line comes in several
    // pieces. For example, a 100-character line gives a piece of 80 with no line end, then a piece
    // of 20 plus its line end. lineOpen records that the next piece continues a line.
    char piece[HELP_PIECE + 1];
    bool started = false;
    bool lineOpen = false;  // the previous piece ended inside its line
    while (std::fgets(piece, sizeof piece, file) != nullptr) {
        size_t n = std::strlen(piece);
        bool ended = n > 0 && (piece[n - 1] == '\n' || piece[n - 1] == '\r');
        bool continued = lineOpen;
        lineOpen = !ended;
        // Only a piece that starts a line can be a mark. Every Begin line is dropped from the
        // output, including those of other topics, and reading starts at the first Begin line that
        // matches.
        if (!continued && std::strncmp(piece, BEGIN_MARK, std::strlen(BEGIN_MARK)) == 0) {
            if (!started && starts_with(piece, BEGIN_MARK, topic))
                started = true;
            continue;
        }
        if (!continued && std::strncmp(piece, END_MARK, std::strlen(END_MARK)) == 0) {
            // Reading stops at the End line of the same topic; End lines of other topics are
            // skipped.
            if (started && starts_with(piece, END_MARK, topic))
                break;
            continue;
        }
        if (!started)
            continue;
        // Exactly one line-end character is removed, the last one.
        if (ended)
            piece[--n] = '\0';
        // The line end of a line of exactly a piece's length is no line.
        if (continued && n == 0 && ended)
            continue;
        StringVectorAdd(lines, piece);
    }
    std::fclose(file);
    // Returns 0 even when the topic was never found; the caller tells that case by the count of
    // lines.
    return 0;
}

char* current_help_topic()
{
    NodePtr* node = hooks.current_node ? hooks.current_node() : nullptr;
    // With no current node, the topic falls back to the top-level tag for the display mode in use.
    if (node == nullptr)
        return strdup(GetDisplayMode() == DISPLAY_X ? "corvane_help_X_tag"
                                                    : "corvane_help_char_tag");
    const char* help = help_field(node);
    return help ? strdup(help) : nullptr;
}

void show_help_topic(const char* file, const char* topic)
{
    std::string path = help_file_path(file ? file : DEFAULT_HELP_FILE);
    char* own = topic ? nullptr : current_help_topic();
    const char* name = topic ? topic : (own && own[0] != '\0' ? own : NOT_AVAILABLE);
    StringVector* lines = nullptr;
    if (!StringVectorCreate(&lines)) {
        std::free(own);
        return;
    }
    // A failed read appends nothing.
    if (read_help_topic(path.c_str(), name, lines) != 0 || lines->count == 0) {
        // Three message lines stand in for the topic: not found, the tag, and the file path.
        add_message(lines, msg::HLPHelpNotFound, nullptr);
        add_message(lines, msg::HLPHelpTag, name);
        add_message(lines, msg::HLPHelpFile, path.c_str());
    }
    // own is freed only after the messages, because name may point into it.
    std::free(own);
    NodePtr* node = create_node_ptr(TEXT_LINES, lines, "");
    if (node != nullptr) {
        ShowNode(node);
        // data is cleared before free_node_ptr, so the node is not handed the lines;
        // StringVectorFree frees them below.
        node->data = nullptr;
        free_node_ptr(node, 0);
    }
    StringVectorFree(&lines);
}

char* help_document_path()
{
    int operation = validatorOperation();
    const char* name = "vntprt.help";
    // The first test that holds wins, so a printer or print-server command takes qv.help even when
    // the page stack has a pdd value.
    if (CommandOn(operation, OBJECT_PRINTERS) || CommandOn(operation, OBJECT_PRINT_SERVERS))
        name = "qv.help";
    else if (CommandDoes(operation, OBJECT_QUEUE, VERB_CHANGE) || page_has_value("pdd"))
        name = "pdd.help";
    else if (CommandDoes(operation, OBJECT_DEVICE, VERB_CHANGE) ||
             page_has_value("transport_type"))
        name = "ddd.help";
    std::string path = InstalledPath("/docs", name);
    return strdup(path.c_str());
}
