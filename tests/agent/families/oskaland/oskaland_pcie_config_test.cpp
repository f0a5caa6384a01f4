// The 100-gigabit adapter's configuration-space commands by capability name
// on itself and on the simulated root port above it: the words, the dword
// keys, AER at 0x100, missing capabilities and the refused writes into the
// root port's header.
#include <gtest/gtest.h>

#include <cstdio>
#include <list>
#include <string>

#include "oskaland_pcie_support.h"

namespace zkt::test {
namespace {

using Words = std::list<std::string>;

class OskalandPcieConfigTest : public OskalandRootedTest {
protected:
    std::string Hex(sim::SimFunction &function, u32 dword)
    {
        char text[16];
        std::snprintf(text, sizeof text, "%08X", function.config().Get(4 * dword, 4));
        return text;
    }
};

TEST_F(OskalandPcieConfigTest, ReadsDwordsRelativeToTheCapability)
{
    const u32 pcie = function_->config().FindCapability(0x10) / 4;
    std::string result;
    Words words = {"C:PCIE", "O:4", "E:5", "S:UP"};
    ASSERT_EQ(adapter_->AccessPCIe(words, result, false), 0u);
    const auto tree = ParseJson(result);
    EXPECT_EQ(TopKeys(tree), (std::vector<std::string>{"4", "5"}));
    EXPECT_EQ(tree.get<std::string>("4"), Hex(*function_, pcie + 4));
    EXPECT_EQ(tree.get<std::string>("5"), Hex(*function_, pcie + 5));

    function_->config().Set(0x104, 4, 0x10);
    words = {"C:AER", "O:1", "S:UP"};
    ASSERT_EQ(adapter_->AccessPCIe(words, result, false), 0u);
    EXPECT_EQ(ParseJson(result).get<std::string>("1"), "00000010");

    words = {"C:RAW", "O:0", "S:DOWN"};
    ASSERT_EQ(adapter_->AccessPCIe(words, result, false), 0u);
    EXPECT_EQ(ParseJson(result).get<std::string>("0"), Hex(*root_, 0));

    // A write within a named capability of the root port goes through.
    const u32 control3 = root_->config().FindExtendedCapability(0x19) + 4;
    words = {"C:PCIE2", "O:1", "V:1", "S:DOWN"};
    ASSERT_EQ(adapter_->AccessPCIe(words, result, true), 0u);
    EXPECT_EQ(root_->config().Get(control3, 4) & 1, 1u);
    EXPECT_EQ(result, "{\r\n}");
}

TEST_F(OskalandPcieConfigTest, RefusesBadWordsAndMissingCapabilities)
{
    const struct {
        Words words;
        bool write;
        u32 status;
        bool looksUpName = false; // past the words: the name lookup refuses it
    } kCases[] = {
        {{"C:PCIE", "O:4", "E:5", "V:1", "S:UP"}, true, 1},
        {{"C:PCIE", "O:4", "V:1", "S:UP"}, false, 1},
        {{"C:PCIE", "O:4", "S:UP"}, true, 1},
        {{"C:PCIE", "O:5", "E:4", "S:UP"}, false, 1},
        {{"C:PCIE", "O:123456789", "S:UP"}, false, 1},
        {{"C:PCIE", "O:G", "S:UP"}, false, 1},
        {{"C:PCIE", "O:4", "S:SIDE"}, false, 1},
        {{"C:PCIE", "O:4"}, false, 1},
        {{"O:4", "S:UP"}, false, 1},
        {{"C:PCIE", "S:UP"}, false, 1},
        {{"C:PCIE", "O:4", "S:UP", ""}, false, 1},
        {{"C:PCIE", "O::4", "S:UP"}, false, 1},
        {{"C:PCIE", "X:4", "O:4", "S:UP"}, false, 1},
        {{"C:XYZ", "O:0", "S:UP"}, false, 1, true},
        {{"C:pcie", "O:0", "S:UP"}, false, 1, true},
        {{"C:MSI", "O:0", "S:UP"}, false, kNotImplemented},
        // The root port's header stays as the host set it up.
        {{"C:RAW", "O:1", "V:0", "S:DOWN"}, true, 1},
        {{"C:RAW", "O:6", "V:0", "S:DOWN"}, true, 1},
    };
    const u32 command = root_->config().Get(4, 4), buses = root_->config().Get(0x18, 4);
    for (const auto &c : kCases) {
        std::string result = "untouched";
        Words words = c.words;
        EXPECT_EQ(adapter_->AccessPCIe(words, result, c.write), c.status) << *c.words.begin() << c.words.size();
        if (c.status == 1 && !c.looksUpName) {
            EXPECT_EQ(result, "untouched");
        }
    }
    EXPECT_EQ(root_->config().Get(4, 4), command);
    EXPECT_EQ(root_->config().Get(0x18, 4), buses);
}

} // namespace
} // namespace zkt::test
