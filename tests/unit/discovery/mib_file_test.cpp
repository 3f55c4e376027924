// Compiled MIB file: record layout, damaged files and name resolution in the
// installed tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "discovery/mib_file.h"

namespace {

// One enumeration entry for record: a value written as two bytes and its label.
struct Enum {
    int value;
    std::string label;
};

// One node record as the file holds it.
std::string record(bool child, bool sibling, const std::string& label, uint32_t subid, int type,
                   const std::string& descr, const std::vector<Enum>& enums)
{
    // Layout: a child flag, a sibling flag and a zero byte, the label padded or cut to 64 bytes, a
    // four-byte subid with the high byte first (7 gives 00 00 00 07), two-byte type and
    // description length, the description, then a flag saying whether enums follow.
    std::string r;
    r += char(child);
    r += char(sibling);
    r += char(0);
    std::string l = label;
    l.resize(64, '\0');
    r += l;
    for (int s = 24; s >= 0; s -= 8)
        r += char((subid >> s) & 0xff);
    r += char(type >> 8);
    r += char(type & 0xff);
    r += char(descr.size() >> 8);
    r += char(descr.size() & 0xff);
    r += descr;
    r += char(enums.empty() ? 0 : 1);
    // Each enum entry opens with a flag saying whether another follows, so the last gets 0; value
    // and label length are two bytes, high byte first, which limits values to 16 bits.
    for (size_t i = 0; i < enums.size(); ++i) {
        r += char(i + 1 < enums.size());
        r += char((enums[i].value >> 8) & 0xff);
        r += char(enums[i].value & 0xff);
        r += char(enums[i].label.size() >> 8);
        r += char(enums[i].label.size() & 0xff);
        r += enums[i].label;
    }
    return r;
}

MibNode* parse(const std::string& data)
{
    return parse_compiled_mib(reinterpret_cast<const unsigned char*>(data.data()), data.size());
}

TEST(CompiledMib, RootWithTwoChildren)
{
    // Records come in order: iso's child flag makes org its first child, and org's sibling flag
    // makes status the next child of iso, not a child of org.
    std::string data = record(true, false, "iso", 1, 0, "", {}) +
                       record(false, true, "org", 3, 0, "the org", {}) +
                       record(false, false, "status", 7, 3, "",
                              {{1, "up"}, {2, "down"}, {3, "testing"}});
    MibNode* root = parse(data);
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->label, "iso");
    EXPECT_EQ(root->sibling, nullptr);
    ASSERT_NE(root->child, nullptr);
    EXPECT_STREQ(root->child->label, "org");
    EXPECT_STREQ(root->child->description, "the org");
    EXPECT_EQ(root->child->parent, root);
    MibNode* second = root->child->sibling;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->subid, 7u);
    EXPECT_EQ(second->type, 3);
    // An empty description is read back as a null pointer, not an empty string.
    EXPECT_EQ(second->description, nullptr);
    EXPECT_EQ(second->parent, root);
    std::vector<std::string> labels;
    for (MibEnum* e = second->enums; e != nullptr; e = e->next)
        labels.push_back(std::to_string(e->value) + e->label);
    EXPECT_EQ(labels, (std::vector<std::string>{"1up", "2down", "3testing"}));
    free_mib_tree(root);
}

TEST(CompiledMib, DamagedFilesGiveNoTree)
{
    std::string good = record(true, false, "iso", 1, 0, "", {}) +
                       record(false, false, "org", 3, 0, "text", {{1, "a"}});
    // Every shorter prefix, down to the empty data at cut 0, must give no tree rather than a
    // partial one.
    for (size_t cut = 0; cut < good.size(); ++cut)
        EXPECT_EQ(parse(good.substr(0, cut)), nullptr) << "cut at " << cut;
    // A child promised but never written.
    EXPECT_EQ(parse(record(true, false, "iso", 1, 0, "", {})), nullptr);
    // Nesting deeper than any MIB.
    std::string deep;
    // Each of the 1000 records promises a child, so they nest 1000 deep.
    for (int i = 0; i < 1000; ++i)
        deep += record(true, false, "n", 1, 0, "", {});
    EXPECT_EQ(parse(deep), nullptr);
    // A file that cannot be opened also gives no tree.
    EXPECT_EQ(load_compiled_mib("/nonexistent/corvaned.cmib"), nullptr);
}

TEST(CompiledMib, InstalledTreeResolvesTheProbeObjects)
{
    MibNode* root = load_compiled_mib(CORVANE_CMIB);
    ASSERT_NE(root, nullptr);
    struct Case {
        const char* name;
        std::string want;   // dotted numbers, "" for no resolution
    } cases[] = {
        {".iso.org.dod.internet.mgmt.mib-2.system.sysDescr.0", "1.3.6.1.2.1.1.1.0"},
        {".iso.org.dod.internet.private.enterprises.vantrel.adapter.vnthdwr.vnthdwrNumPorts.0",
         "1.3.6.1.4.1.32473.1.1.1.0"},
        {".iso.org.dod.internet.private.enterprises.vantrel.adapter.opsys.14.0",
         "1.3.6.1.4.1.32473.1.2.14.0"},
        {".iso.org.dod.internet.private.enterprises.vantrel.adapter.opsys.opsysCardEC.0",
         "1.3.6.1.4.1.32473.1.2.3.0"},
        {".iso.org.dod.internet.private.enterprises.hp.nm.hp_system.net_peripheral.net_printer."
         "generalDeviceStatus.gdStatusId.0",
         "1.3.6.1.4.1.11.2.3.9.1.1.7.0"},
        {".iso.org.dod.internet.private.enterprises.vantrel.printer.prtgen.prtgenInfoTable."
         "prtgenInfoEntry.prtgenPrinterName.1",
         "1.3.6.1.4.1.32473.2.1.1.1.2.1"},
        {".1.3.6.1.2.1.1.1.0", "1.3.6.1.2.1.1.1.0"},
        {".iso.org.dod.internet.mgmt.mib-2.system.noSuchObject.0", ""},
        {".iso.org.dod.internet.private.enterprises.vantrel.adapter.opsys.14.label", ""},
        {".iso..org", ""},
        {"", ""},
    };
    // mib_resolve returns 0 and sets len on success; on failure got stays empty, so an empty want
    // marks names that must not resolve, such as an unknown label, an empty component or a label
    // after a number.
    for (const Case& c : cases) {
        unsigned long oid[128];
        size_t len = 0;
        int rc = mib_resolve(root, c.name, oid, &len, 128);
        std::string got;
        if (rc == 0)
            for (size_t i = 0; i < len; ++i)
                got += (i ? "." : "") + std::to_string(oid[i]);
        EXPECT_EQ(got, c.want) << c.name;
    }
    unsigned long small[3];
    size_t len;
    // The name has five components but the buffer holds three, so resolution fails with -1 instead
    // of writing past small.
    EXPECT_EQ(mib_resolve(root, ".1.3.6.1.2", small, &len, 3), -1);
    free_mib_tree(root);
}

}  // namespace
