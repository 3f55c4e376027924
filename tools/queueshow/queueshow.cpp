// queueshow: prints the job and banner options that a printer definition
// database offers for each printer language, preceded by the printer's
// description line, for a queue of the suite (-P, through its virtual queue
// file) or a printer definition (-f). Exit status 0 after a listing, -1
// after any error. Messages go to standard error, the listing to standard
// output.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/store_dirs.h"
#include "engine/vstore.h"
#include "model/read_nodes.h"
#include "runtime/install_paths.h"
#include "runtime/nls.h"
#include "runtime/param_list.h"
#include "tools/queueshow/description_line.h"
#include "tools/queueshow/option_listing.h"

namespace {

const char* program = "queueshow";

[[noreturn]] void usage()
{
    NLSFPrint(stderr, msg::DSPUsage, program);
    std::exit(-1);
}

// A queue or definition name becomes a file name in a fixed directory: a
// "/" or a leading "." would reach another path.
void refuseUnsafeName(const std::string& name, const char* tag)
{
    char bad = name.find('/') != std::string::npos ? '/' : name[0] == '.' ? '.' : '\0';
    if (bad == '\0')
        return;
    NLSFPrint(stderr, msg::GENBigError, program);
    NLSFPrint(stderr, msg::GENBadChar, ShownChar(bad), OutsideText(name).terminal(), tag);
    std::exit(-1);
}

// A path in a message: it holds a queue's or a definition's name, which
// came from the command line or a queue file.
ShownForm shownPath(const std::string& path)
{
    return OutsideText(path).terminal();
}

// The width as atoi reads it, kept within an int.
long widthOf(const char* text)
{
    long v = std::strtol(text, nullptr, 10);
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : v;
}

struct Paths {
    std::string database;  // the printer definition database
    std::string text;      // the printer text file ("" when there is none)
};

// The database and text file of a queue, from the "pdd" value of its
// virtual queue file (the last "pdd" line counts).
Paths queuePaths(const std::string& queue)
{
    refuseUnsafeName(queue, "queue_name");
    std::string file = queueFilePath(queue.c_str());
    // The queue's directory is the spooler account's: its file is read only
    // when it is one as the commands write it (never a link, FIFO or device).
    std::string text;
    if (readStoreFile(file, DEFINITION_FILE_LIMIT - 1, text) != CHECKED_READ) {
        NLSFPrint(stderr, msg::GENCanNotOpenQueueDef, program, shownPath(file));
        usage();
    }
    ParamListFree();
    if (loadDefinitionFile(file.c_str()) != 0)
        usage();
    std::string pdd = ParamListGet("pdd");
    ParamListFree();
    if (pdd.empty()) {
        NLSFPrint(stderr, msg::GENBigError, program);
        NLSFPrint(stderr, msg::GENMissingField, "pdd", shownPath(file));
        std::exit(-1);
    }
    refuseUnsafeName(pdd, "pdd");
    Paths p;
    p.database = InstalledPath("/etc/pdd/bin", pdd.c_str());
    size_t dotB = pdd.find(".b");
    if (dotB != std::string::npos)
        p.text = InstalledPath("/etc/pdd/text", pdd.substr(0, dotB).c_str());
    return p;
}

Paths definitionPaths(const std::string& name)
{
    refuseUnsafeName(name, "printer_filename");
    Paths p;
    p.database = InstalledPath("/etc/pdd/bin", (name + ".b").c_str());
    p.text = InstalledPath("/etc/pdd/text", name.c_str());
    return p;
}

void printDescription(const std::string& path)
{
    struct stat st;
    std::string line;
    if (path.empty() || lstat(path.c_str(), &st) != 0 ||
        findDescriptionLine(path.c_str(), line) < 0) {
        NLSFPrint(stderr, msg::DSPCouldNotLstat, shownPath(path));
        return;
    }
    if (!line.empty())
        std::printf("\n%s\n", line.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    NLSOpenCatalog(1);
    if (argc > 0 && argv[0] != nullptr)
        program = argv[0];

    const char* queue = nullptr;
    const char* definition = nullptr;
    ListingOptions o;
    int c;
    while ((c = getopt(argc, argv, "f:P:w:jbl")) != -1) {
        switch (c) {
        case 'f': definition = optarg; break;
        case 'P': queue = optarg; break;
        case 'w': o.width = widthOf(optarg); break;
        case 'j': o.jobs = true; break;
        case 'b': o.banners = true; break;
        case 'l': o.longFormat = true; break;
        default: usage();
        }
    }
    if (!o.jobs && !o.banners)
        o.jobs = true;
    if (queue != nullptr && definition != nullptr) {
        NLSFPrint(stderr, msg::DSPOnlyOne);
        usage();
    }
    if ((queue == nullptr || *queue == '\0') && (definition == nullptr || *definition == '\0')) {
        NLSFPrint(stderr, msg::DSPOneArg);
        usage();
    }

    Paths p = queue != nullptr ? queuePaths(queue) : definitionPaths(definition);
    struct stat st;
    if (lstat(p.database.c_str(), &st) != 0) {
        NLSFPrint(stderr, msg::GENFileNotFound, program, shownPath(p.database));
        return -1;
    }
    NodePtr* top = read_node_file(p.database.c_str());
    if (top == nullptr || top->kind != MENU || top->data == nullptr ||
        std::strcmp(top->name ? top->name : "", "The Top Menu") != 0) {
        NLSFPrint(stderr, msg::GENBigError, program);
        NLSFPrint(stderr, msg::DSPReasons, shownPath(p.database));
        NLSFPrint(stderr, msg::DSPCorrectProblem, shownPath(p.database), "corvane");
        free_node_file(top);
        return -1;
    }
    printDescription(p.text);
    printQueueOptions(static_cast<const MenuNode*>(top->data), o);
    free_node_file(top);
    return 0;
}
