// Helpers of the graphical-window definition tests: a private install root
// with a printer-type table, fullgui.def files written from their lines,
// printers with a configuration and status entries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client/qvapi.h"
#include "model/nodes.h"

// A fresh install root whose printers.def lists the types 8 ("laser"),
// 3 ("dotmatrix") and 9 ("missing", which has no fullgui.def); torn down
// with the definitions cached from it.
struct FullGuiFixture : ::testing::Test {
    std::string root;
    void SetUp() override;
    void TearDown() override;
    std::string typeDir(const std::string& name) const;
    // Writes <type dir>/fullgui.def holding the quoted lines; returns its path.
    std::string writeDef(const std::string& name, const std::vector<std::string>& lines) const;
};

// The messages shown since the last clear, as "tag: text".
std::vector<std::string> shownTexts();

// One input tray (kind, number, media size code, capacity) and one bin.
struct Tray {
    uint8_t kind, number, media;
    uint16_t capacity;
};

// A printer of the model class with a "Full GUI" child holding the
// configuration (no configuration when trays and bins are both absent and
// hasConfig is false) and a "STATUS" child.
struct ConfigSpec {
    bool hasConfig = true;
    bool hasTrays = true;
    bool hasBins = true;
    std::vector<Tray> trays;
    std::vector<uint16_t> bins;
    bool duplex = false;
    std::vector<std::pair<uint8_t, uint8_t>> heads;
};
PrinterNode* makePrinter(uint16_t model_class, const ConfigSpec& spec);

// Status entries owned by the test (the status tables are not involved).
struct TestEntries {
    std::vector<NodePtr*> nodes;
    NodePtr* add(const std::string& key, int flag);
    ~TestEntries();
};

// A PICTURE_SIZE node made from a picture line's words; freed by the caller
// with freePiece.
NodePtr* piece(const char* key, const char* size, const char* x, const char* y);
void freePiece(NodePtr* node);
// Names of the nodes of a list, in order.
std::vector<std::string> namesOf(const NodeList* list);
