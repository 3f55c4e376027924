// Helpers of the graphical-window definition tests.
#include "tests/unit/fullgui/fixture.h"

#include <sys/stat.h>

#include <cstdlib>

#include "model/fullgui_def.h"
#include "model/gengui.h"
#include "model/status.h"
#include "runtime/nls.h"
#include "tests/unit/model/support.h"

// Builds root/usr/corvane/etc/pixmap with one directory for each of the three types named in
// printers.def; each test writes its own fullgui.def with writeDef.
void FullGuiFixture::SetUp()
{
    NLSFillTable();
    root = makeTempDir();
    std::string path = root;
    // path grows one level per pass, since mkdir makes a single level.
    for (const char* part : {"/usr", "/corvane", "/etc", "/pixmap"}) {
        path += part;
        mkdir(path.c_str(), 0755);
    }
    for (const char* dir : {"laser", "dotmatrix", "missing"})
        mkdir((path + "/" + dir).c_str(), 0755);
    writeFile(path + "/printers.def",
              "{ \"3\"\n"
              "\"8 laser l0 l1 l2\"\n"
              "\"3 dotmatrix d0 d1 d2\"\n"
              "\"9 missing m0 m1 m2\" }\n");
    // The model root is set once the files exist, and shown messages are cleared so each test sees
    // only its own.
    set_model_root(root.c_str());
    clearShownMessages();
}

void FullGuiFixture::TearDown()
{
    // The loaded definitions are freed and the def-file reader and model root reset before the
    // tree they came from is deleted.
    free_full_gui_defs();
    read_def_file(nullptr);
    set_model_root(nullptr);
    removeTree(root);
}

std::string FullGuiFixture::typeDir(const std::string& name) const
{
    return root + "/usr/corvane/etc/pixmap/" + name;
}

// Each line is wrapped in double quotes, as given and without escaping, between braces after a
// comment line; returns the written path.
std::string FullGuiFixture::writeDef(const std::string& name,
                                     const std::vector<std::string>& lines) const
{
    std::string text = "/* test */\n{\n";
    for (const std::string& line : lines)
        text += "\"" + line + "\"\n";
    text += "}\n";
    std::string path = typeDir(name) + "/fullgui.def";
    writeFile(path, text);
    return path;
}

std::vector<std::string> shownTexts()
{
    std::vector<std::string> out;
    for (const ShownMessage& m : shownMessages())
        out.push_back(m.tag + ": " + m.text);
    return out;
}

// Trays, bins and heads are numbered from 1 by position. hasTrays and hasBins can pass null lists
// even when the spec holds items, and hasConfig false passes no general info at all. Heads are
// passed only when the spec has some.
PrinterNode* makePrinter(uint16_t model_class, const ConfigSpec& spec)
{
    PrinterNode* printer = alloc_printer_node();
    printer->info->model_class = model_class;
    std::vector<PrinterInput> inputs(spec.trays.size());
    PrinterInputList inputList = {};
    for (size_t i = 0; i < spec.trays.size(); ++i) {
        const Tray& t = spec.trays[i];
        inputs[i] = {{t.kind, uint8_t(i + 1), t.number, t.media}, 0, t.capacity, "tray"};
        inputList.entries[inputList.count++] = &inputs[i];
    }
    std::vector<PrinterOutput> outputs(spec.bins.size());
    PrinterOutputList outputList = {};
    for (size_t i = 0; i < spec.bins.size(); ++i) {
        outputs[i] = {uint8_t(i + 1), spec.bins[i], "bin"};
        outputList.entries[outputList.count++] = &outputs[i];
    }
    std::vector<PrintHead> heads(spec.heads.size());
    PrintHeadList headList = {};
    for (size_t i = 0; i < spec.heads.size(); ++i) {
        heads[i] = {spec.heads[i].first, spec.heads[i].second, "head"};
        headList.entries[headList.count++] = &heads[i];
    }
    PrinterGeneralInfo general = {};
    general.duplex = spec.duplex;
    general.inputs = spec.hasTrays ? &inputList : nullptr;
    general.outputs = spec.hasBins ? &outputList : nullptr;
    general.print_heads = spec.heads.empty() ? nullptr : &headList;
    NodePtr* gui = create_full_gui_node(spec.hasConfig ? &general : nullptr, 0);
    append_node_list(printer->children, gui);
    create_status_node(printer);
    return printer;
}

// Builds a status definition from the key and flag with fixed remaining fields, parses it with two
// fixed texts, and keeps the node for the destructor to free.
NodePtr* TestEntries::add(const std::string& key, int flag)
{
    std::string definition = key + " 3 200 " + std::to_string(flag) + " 1";
    NodePtr* node = parse_status_entry(definition.c_str(), "text 1", "text 2");
    nodes.push_back(node);
    return node;
}

// Each entry's strings and the entry itself are freed here, and data is set to null so
// free_node_ptr finds no data left on the node.
TestEntries::~TestEntries()
{
    for (NodePtr* node : nodes) {
        StatusEntry* entry = static_cast<StatusEntry*>(node->data);
        free(entry->key);
        free(entry->text1.bytes());
        free(entry->text2.bytes());
        free(entry);
        node->data = nullptr;
        free_node_ptr(node, 0);
    }
}

NodePtr* piece(const char* key, const char* size, const char* x, const char* y)
{
    return createPicturePiece(key, size, x, y, "pic");
}

// A null node is ignored; otherwise the picture and piece are freed before the node, as the
// destructor above does for entries.
void freePiece(NodePtr* node)
{
    if (!node)
        return;
    PicturePiece* p = static_cast<PicturePiece*>(node->data);
    free(p->picture);
    free(p);
    node->data = nullptr;
    free_node_ptr(node, 0);
}

// Reads items 0 to last inclusive; a null list gives an empty vector, and a missing item or name
// shows as "?".
std::vector<std::string> namesOf(const NodeList* list)
{
    std::vector<std::string> out;
    for (int i = 0; list && i <= list->last; ++i)
        out.push_back(list->items[i] && list->items[i]->name ? list->items[i]->name : "?");
    return out;
}
