// The Ondel PHY's PCIe link and receive components over the 40-gigabit
// family adapter's own LCB and analog windows, against the simulated Ondel
// PCIe core: the error lists with the first error marked and their clears,
// counters cleared by their clear words, the width change reaching the core,
// and the sixteen-shot margin measurement from a scripted table, its mean
// checked by Python.
#include <gtest/gtest.h>

#include <list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "brenmoor_family_support.h"
#include "json_writer.h"
#include "pcie_link_ondel.h"
#include "pcie_rx.h"
#include "tests/support/program_output.h"
#include "tests/support/test_paths.h"

namespace zkt::test {
namespace {

class BrenmoorPcieCoreTest : public BrenmoorFamilyTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Open()); }
    zkt::sim::OndelPcieCore &lcb() { return model().windows().lcb(); }
};

TEST_F(BrenmoorPcieCoreTest, ErrorsCountersAndWidthThroughTheLcbWindow)
{
    PCIeLinkOndel link(adapter_);
    lcb().Poke(0, 0x7184, 26u << 27);
    lcb().Poke(0, 0x7180, 3u << 26);
    lcb().Poke(0, 0x71EC, 1u | 1u << 11 | 11u << 27);
    lcb().Poke(0, 0x3320, 0x8000 | 42);
    lcb().Poke(0, 0x3110, 1u << 6 | 1u << 12);
    std::list<std::string> ltssm, framing, correctable;
    EXPECT_EQ(link.GetLTSSMErrorInfo(ltssm), 0u);
    EXPECT_EQ(ltssm, (std::list<std::string>{"*EQSEVASYNC_TO*", "EQSEVA_TO"}));
    EXPECT_EQ(link.GetFramingErrorInfo(framing), 0u);
    EXPECT_EQ(framing, (std::list<std::string>{"RDOK", "*FCRC*"}));
    EXPECT_EQ(link.GetAERCorrectableErrorInfo(correctable), 0u);
    EXPECT_EQ(correctable, (std::list<std::string>{"BAD-TLP-ERROR", "REPLAY-TIMER-TIMEOUT-ERROR"}));
    int crc = 0;
    EXPECT_EQ(link.GetCRCError(crc), 0);
    EXPECT_EQ(crc, 42);

    // The clears empty the lists and the count; the bit above the count stays.
    EXPECT_EQ(link.ClearPhyLogicErrors(), 0u);
    EXPECT_EQ(link.ClearAERErrors(), 0u);
    EXPECT_EQ(link.ClearCRCError(), 0u);
    ltssm.clear(), framing.clear(), correctable.clear();
    EXPECT_EQ(link.GetLTSSMErrorInfo(ltssm), 0u);
    EXPECT_EQ(link.GetFramingErrorInfo(framing), 0u);
    EXPECT_EQ(link.GetAERCorrectableErrorInfo(correctable), 0u);
    EXPECT_TRUE(framing.empty());
    EXPECT_TRUE(correctable.empty());
    EXPECT_EQ(link.GetCRCError(crc), 0u);
    EXPECT_EQ(crc, 0);
    EXPECT_EQ(lcb().Peek(0, 0x3320), 0x8000u);

    // Width 4 from a cleared register: the core trains to the new width.
    lcb().Poke(0, 0x70B8, 0);
    lcb().ClearLog();
    EXPECT_EQ(link.SetPCIeLinkWidth(4), 0u);
    EXPECT_EQ(lcb().width(), 4u);
    std::vector<u32> written;
    for (const auto &w : lcb().writes())
        if (w.offset == 0x70B8)
            written.push_back(w.value);
    // The apply bit clears itself once the core took the width.
    EXPECT_EQ(written, (std::vector<u32>{0x80, 0x88, 0x89, 0x08}));
    // A refused width writes nothing.
    lcb().ClearLog();
    EXPECT_EQ(link.SetPCIeLinkWidth(2), 1u);
    EXPECT_TRUE(lcb().writes().empty());
}

TEST_F(BrenmoorPcieCoreTest, MarginIsTheMeanOfTheEighthAndNinthScriptedMeasurement)
{
    std::vector<std::pair<u32, u32>> pairs;  // (a: 0x634, b: 0x630)
    for (u32 k = 0; k < 16; k++)
        pairs.emplace_back((40 + 3 * k) << 8, (90 + 5 * k) << 8);
    pairs[3] = {200u << 8, 100u << 8};  // p not above q: 0
    // The block's margin registers take 0x630 from the first of each
    // reading and 0x634 from the second.
    auto &block = model().windows().serdes();
    block.pcieReadings.clear();
    for (const auto &[a, b] : pairs)
        block.pcieReadings.emplace_back(b, a);
    block.pcieSamples = 0;
    PCIeRxOndel rx(adapter_);
    JSONWriter json;
    EXPECT_EQ(rx.GetVOM(2, json), 0u);
    EXPECT_EQ(block.pcieSamples, 16u);

    std::ostringstream script;
    script << "pairs = [";
    for (const auto &[a, b] : pairs)
        script << "(" << a << "," << b << "),";
    script << "]\nresults = []\nfor a, b in pairs:\n"
              "    p = (b >> 8) * 0.125\n    q = (a >> 8) * 0.125\n"
              "    if p > q:\n        d = p - q\n        r = (21 * p - 18 * q) / d\n"
              "        results.append((r - 40) / (3 / d))\n    else:\n        results.append(0.0)\n"
              "print('%.6g' % ((results[7] + results[8]) / 2))\n";
    const std::string program = UniqueTempPath("vom.py"), out = UniqueTempPath("vom.txt");
    std::ofstream(program) << script.str();
    ASSERT_EQ(RunWithOutputTo(out, "/usr/bin/python3", {program}, "/dev/null"), 0);
    std::string expected;
    std::ifstream(out) >> expected;
    EXPECT_NE(json.GetJsonString().find("\"VOM\":" + expected), std::string::npos)
        << json.GetJsonString() << " vs " << expected;
    std::remove(program.c_str());
    std::remove(out.c_str());
}

} // namespace
} // namespace zkt::test
