// SerDes test patterns of the system-on-chip platform ports: the 10 GbE
// platform port's Ravesk block and MeroPhy lane (simulated WQ72EM_x), the
// 40 GbE platform port's Ravesk block by function and its external Vantri
// PHY (simulated 40-gigabit platform function), and the stops.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "../zel/module5/brenmoor_topology.h"
#include "dorv_ieee.h"
#include "dulme_port_support.h"
#include "sim/brenmoor/brenmoor_model.h"
#include "ulvo_port_support.h"
#include "zel_link_mode.h"

namespace {

using zkt::sim::TeskSpace;

constexpr u8 kEmX = 4; // WQ72EM_x, MAC type 0x30005
// Offsets within block 0. Block 1 has the same registers 0x4000 higher, so the pattern select of
// block 1 is at 0x4E3C + 0x4000 = 0x8E3C. kWords is the first of eleven 32-bit pattern words, the
// last one at 0x4EA8 + 40 = 0x4ED0.
constexpr u32 kLaneControl = 0x4224, kPrepare = 0x420C, kPatternSelect = 0x4E3C, kPatternEnable = 0x4E08,
              kGenerator = 0x4E50, kWords = 0x4EA8, kPrbsA = 0x4264, kPrbsB = 0x4294;
// The side-band target number that the MeroPhy tests pass to WritesTo; the Ravesk checks above use
// target 0.
constexpr u32 kMeroPhy = 2;

class IeeePlatformTest : public zkt::test::DulmePortFixture {
protected:
    // The WQ72EM_x function, with the device ID given.
    _ADAPTER_NODE *OpenPlatform(u16 device_id = 0x2A60)
    {
        // Swaps the device ID in the topology text before the host starts. Both strings are six
        // characters long, so the length 6 fits, and just the first occurrence changes. The text
        // must contain 0x2A60: otherwise find returns npos and replace throws.
        std::string text = Topology();
        char from[16], to[16];
        snprintf(from, sizeof(from), "0x%04x", 0x2A60);
        snprintf(to, sizeof(to), "0x%04x", device_id);
        text.replace(text.find(from), 6, to);
        StartHost(text);
        _ADAPTER_NODE *node = Open(kEmX);
        // Drops the writes logged while the port was opened, so that WritesTo shows what the
        // routine under test wrote.
        Space().ClearLog();
        return node;
    }
    static TeskSpace &Space() { return Model(kEmX).ravesk().space(); }
    static u32 Reg(u32 target, u32 offset) { return Space().Peek(target, offset); }
    static std::vector<std::pair<u32, u32>> WritesTo(u32 target)
    {
        // The pairs keep the order of the log and hold the register's value after each write,
        // which lets a test compare a whole sequence, repeated writes included.
        std::vector<std::pair<u32, u32>> out;
        for (const TeskSpace::Write &w : Space().writes())
            if (w.device == target)
                out.push_back({w.offset, w.after});
        return out;
    }
    // A generator left running by an earlier pattern.
    static void DirtyGenerator()
    {
        // The values are chosen so that a skipped clearing shows: 0x117 has the bits of mask 0x114
        // set as well as bits 1:0, and a clearing that removes just the mask leaves 0x003, the
        // value setting 57 ends with. All eleven pattern words are filled, so stale words show
        // too.
        Space().Poke(0, kPatternSelect, 0xFF);
        Space().Poke(0, kPatternEnable, 0x01000000);
        Space().Poke(0, kGenerator, 0x117);
        for (u32 word = 0; word < 11; word++)
            Space().Poke(0, kWords + 4 * word, 0x55);
    }
};

// Each row starts from a dirty generator on the same open port, so the expected values are what
// the clearing leaves plus what the setting adds. Setting 55 ends at 0x2900 | 3 = 0x2903, while
// the PRBS settings 59, 60 and 62 replace bits 1:0 with their own kind. The word 0x07C1F07C is
// runs of five ones and five zeros.
TEST_F(IeeePlatformTest, RaveskPatternsOfTheTenGigabitPlatform)
{
    const struct {
        u32 setting;
        u32 generator, select, enable, word0, word4;
    } rows[] = {
        // The clearing leaves the generator's bits 1:0 (the PRBS kind).
        {55, 0x2903, 0x80, 0, 0x07C1F07C, 0xC1F07C1F},
        {56, 0x0903, 0x80, 0, 0xAAAAAAAA, 0},
        {57, 0x0003, 0x08, 0x01000000, 0, 0},
        {59, 0x0010, 0x80, 0, 0, 0},
        {60, 0x0011, 0x80, 0, 0, 0},
        {62, 0x0013, 0x80, 0, 0, 0},
        // Outside 55-62: the clearing still runs, and bit 21 is set.
        {64, 0x0003, 0x80, 0, 0, 0},
        {53, 0x0003, 0x80, 0, 0, 0},
    };
    _ADAPTER_NODE *node = OpenPlatform();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.setting);
        DirtyGenerator();
        // Without this the bit 21 set by the previous row would satisfy the check on the lane
        // control below.
        Space().Poke(0, kLaneControl, 0);
        IEEE_ADAPTER_SETTINGS settings = {};
        EXPECT_EQ(IeeeSetupTest(node, row.setting, &settings), ZEL_SUCCESS);
        EXPECT_EQ(Reg(0, kGenerator), row.generator);
        EXPECT_EQ(Reg(0, kPatternSelect), row.select);
        EXPECT_EQ(Reg(0, kPatternEnable), row.enable);
        EXPECT_EQ(Reg(0, kWords), row.word0);
        EXPECT_EQ(Reg(0, kWords + 16), row.word4);
        // The last of the eleven words. No listed setting fills it, so zero proves that the
        // clearing reaches the end of the array.
        EXPECT_EQ(Reg(0, kWords + 40), 0u);
        // Compared as a whole value, so this also proves that bit 22, the KR preparation, stays
        // clear when the settings carry no link mode.
        EXPECT_EQ(Reg(0, kLaneControl), 1u << 21);
        EXPECT_EQ(Reg(0x4000 >> 14, kLaneControl + 0x4000) & (1u << 21), 0u) << "block 1 untouched";
    }
    // The PRBS patterns also prepare the PRBS controls.
    EXPECT_EQ(Reg(0, kPrbsA) & 0x100, 0x100u);
    // Read once after the loop. DirtyGenerator touches neither PRBS control, so the values written
    // by the PRBS rows must survive the later rows 64 and 53.
    EXPECT_EQ(Reg(0, kPrbsB), 0x00120100u);
}

// The preparation is two ordered writes to kPrepare, the second adding bit 31 to the first
// (0x40000400, then 0xC0000400), and bit 22 of the lane control. The KR4 row shows that a name
// beginning with KR is not enough: the 10G KR mode is needed.
TEST_F(IeeePlatformTest, KrPreparationOnlyInTheKrLinkMode)
{
    const struct {
        u32 mode;
        const char *name;
        bool prepared;
    } rows[] = {{LINK_MODE_KR_10G, "KR 10gb Serial No Backplane AN", true},
                {LINK_MODE_SFI_10G, "SFI 10gb Serial No Backplane AN", false},
                {LINK_MODE_KR4_40G, "KR4 40gb Serial No Backplane AN", false},
                {LINK_MODE_UNKNOWN, "Unknown", false}};
    _ADAPTER_NODE *node = OpenPlatform();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Space().ClearLog();
        IEEE_ADAPTER_SETTINGS settings = {};
        settings.LinkMode = _ZelMakeLinkMode(row.mode, row.name);
        EXPECT_EQ(_IeeeKestrolmRaveskSetupTest(node, 56, &settings), ZEL_SUCCESS);
        std::vector<u32> prepares;
        for (const auto &[offset, value] : WritesTo(0))
            if (offset == kPrepare)
                prepares.push_back(value);
        EXPECT_EQ(prepares, row.prepared ? (std::vector<u32>{0x40000400, 0xC0000400}) : std::vector<u32>{});
        EXPECT_EQ(Reg(0, kLaneControl) & (1u << 22), row.prepared ? 1u << 22 : 0u);
        // Bit 22 outlives a set-up, so it is cleared here; otherwise the SFI row would find the
        // bit that the KR row set.
        Space().Poke(0, kLaneControl, 0);
    }
}

TEST_F(IeeePlatformTest, FailingSideBandIsReported)
{
    _ADAPTER_NODE *node = OpenPlatform();
    IEEE_ADAPTER_SETTINGS settings = {};
    // The routine goes on, but answers the first failing access.
    Model(kEmX).side_band().FailNext(1, 0x11);
    EXPECT_NE(_IeeeKestrolmRaveskSetupTest(node, 57, &settings), ZEL_SUCCESS);
    // Bit 21 is set in spite of the failed access, which shows that the sequence ran on and did
    // not stop at the error.
    EXPECT_EQ(Reg(0, kLaneControl) & (1u << 21), 1u << 21);
    // The failure was armed for one access, and the routine keeps no memory of it: the same
    // setting now succeeds.
    EXPECT_EQ(_IeeeKestrolmRaveskSetupTest(node, 57, &settings), ZEL_SUCCESS);
}

TEST_F(IeeePlatformTest, StopClearsTheRaveskGenerator)
{
    // A stopped port must not keep sending the square wave.
    _ADAPTER_NODE *node = OpenPlatform();
    IEEE_ADAPTER_SETTINGS settings = {};
    ASSERT_EQ(IeeeSetupTest(node, 57, &settings), ZEL_SUCCESS);
    // Checks that the pattern is really running first; the zeros after the stop would prove
    // nothing on an idle generator.
    ASSERT_EQ(Reg(0, kPatternEnable), 0x01000000u);
    IeeeStopTest(node);
    EXPECT_EQ(Reg(0, kPatternEnable), 0u);
    EXPECT_EQ(Reg(0, kPatternSelect), 0u);
    // Just the bits in mask 0x114 must be clear. Bits 1:0 are left out because the clearing does
    // not touch them.
    EXPECT_EQ(Reg(0, kGenerator) & 0x114, 0u);
}

// Sequences are compared whole, so order and repeats count. In settings 55 and 56 a ten-bit unit
// fills two registers: 0x110 holds it three times and 0x114 once. For 0x3E0 that is 0x3E0 << 20 |
// 0x3E0 << 10 | 0x3E0 = 0x3E0F83E0. Setting 60 builds up register 0x10C a few bits per write, and
// writes the final value again after 0x104.
TEST_F(IeeePlatformTest, MeroPhySequences)
{
    using Writes = std::vector<std::pair<u32, u32>>;
    const Writes tail = {{0x104, 0x8F000800}, {0x10C, 0xF00003FF}};
    const struct {
        u32 setting;
        Writes writes;
        bool withTail;
    } rows[] = {
        {53, {{0x100, 0xBF000000}}, true},
        {54, {{0x100, 0xAF000000}}, true},
        {55, {{0x100, 0x8F000000}, {0x110, 0x3E0F83E0}, {0x114, 0x3E0}}, true},
        {56, {{0x100, 0x8F000000}, {0x110, 0x2AAAAAAA}, {0x114, 0x2AA}}, true},
        {60,
         {{0x100, 0x8F000000}, {0x10C, 0xF00000AA}, {0x10C, 0xF00300AA}, {0x10C, 0xF00310AA}, {0x10C, 0xF00330AA},
          {0x10C, 0xF00370AA}, {0x10C, 0xF003F0AA}, {0x104, 0x8F000800}, {0x10C, 0xF003F0AA}},
         false},
        {61, {}, false},
    };
    _ADAPTER_NODE *node = OpenPlatform();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.setting);
        Space().ClearLog();
        EXPECT_EQ(_IeeeKestrolmMeroPhySetupTest(&node->AdapterHandle, row.setting), ZEL_SUCCESS);
        // Every setting opens with this write, even 61, which has no sequence of its own and still
        // answers success.
        Writes expected = {{0x6C, 1}};
        expected.insert(expected.end(), row.writes.begin(), row.writes.end());
        if (row.withTail)
            expected.insert(expected.end(), tail.begin(), tail.end());
        EXPECT_EQ(WritesTo(kMeroPhy), expected);
    }
    // A null handle is answered with 1 instead of being dereferenced.
    EXPECT_EQ(_IeeeKestrolmMeroPhySetupTest(nullptr, 53), 1u);
}

// The stop is called with no set-up before it, so the clearing depends on the device ID and not on
// a test having run. Register 0x104 is written three times: cleared, then set to 0xF000 and
// cleared again at the end.
TEST_F(IeeePlatformTest, BackplanePortStopClearsTheMeroPhy)
{
    const std::vector<std::pair<u32, u32>> cleared = {{0x6C, 0},  {0x10C, 0},     {0x104, 0},
                                                      {0x100, 0}, {0x104, 0xF000}, {0x104, 0}};
    _ADAPTER_NODE *node = OpenPlatform(0x2A65);
    IeeeStopTest(node);
    EXPECT_EQ(WritesTo(kMeroPhy), cleared);
    TearDown();
    // Another device ID of the same platform: no MeroPhy clearing.
    node = OpenPlatform(0x2A60);
    IeeeStopTest(node);
    EXPECT_TRUE(WritesTo(kMeroPhy).empty());
}

// The 40 GbE platform function at 01:00.<function>, with functions 0 to
// `function` present.
class IeeeDunHollowTest : public zkt::test::SimulatedHostFixture {
protected:
    static constexpr u16 kPlatformDevice = 0x4E30;
    _ADAPTER_NODE *OpenFunction(u8 function, const std::string &settings = "")
    {
        const std::string base =
            zkt::test::BrenmoorTopology("capability both:241:0:0:0\n" + settings, kPlatformDevice, "ulvo");
        std::string text = base;
        // The copies start at the function's own text, leaving out whatever precedes it in the
        // topology. Opening function 2 thus appends 01:00.1 and 01:00.2 with the same settings.
        const size_t at = base.find("function 01:00.0");
        for (u8 f = 1; f <= function; f++) {
            std::string copy = base.substr(at);
            copy.replace(copy.find("01:00.0"), 7, "01:00." + std::to_string(f));
            text += "\n" + copy;
        }
        StartHost(text);
        // Must be set before the first call to Model(), which builds the address to look up from
        // it.
        function_ = function;
        _ADAPTER_NODE *node = OpenNode(Location(1, 0, function), DORV_INIT_TXRX);
        zkt::test::ClearUlvoCommandLogs(Model());
        return node;
    }
    zkt::sim::BrenmoorModel &Model() const
    {
        const std::string address = "01:00." + std::to_string(function_);
        return *static_cast<zkt::sim::BrenmoorModel *>(zkt::sim::Current()->Function(address)->model());
    }
    // The side-band register at (target, offset), whatever the LAN port bit.
    u32 SideBand(u32 target, u32 offset)
    {
        // The top four bits of a key are the target and the low sixteen the offset; the bits
        // between are ignored. A register with no entry reads as 0, so an expected 0 does not by
        // itself prove a write.
        for (const auto &[key, value] : Model().i2c_ports().side_band())
            if ((key >> 28) == target && (key & 0xFFFF) == offset)
                return value;
        return 0;
    }
    std::vector<u8> DebugModes() { return zkt::test::UlvoPhyDebugModes(Model()); }
    u8 function_ = 0;
};

// Bit 1 of the function number picks the target and bit 0 the block. Function 3 therefore uses
// target 1 and offset 0x4E3C + 0x4000 = 0x8E3C.
TEST_F(IeeeDunHollowTest, BlockAndTargetByFunction)
{
    const struct {
        u8 function;
        u32 target, select;
    } rows[] = {{0, 0, kPatternSelect}, {1, 0, kPatternSelect + 0x4000}, {2, 1, kPatternSelect},
                {3, 1, kPatternSelect + 0x4000}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.function);
        _ADAPTER_NODE *node = OpenFunction(row.function);
        IEEE_ADAPTER_SETTINGS settings = {};
        EXPECT_EQ(IeeeSetupTest(node, 57, &settings), ZEL_SUCCESS);
        EXPECT_EQ(SideBand(row.target, row.select), 8u);
        // Subtracting kPatternSelect leaves the block offset, 0 or 0x4000, which is then added to
        // the other register's block 0 offset.
        EXPECT_EQ(SideBand(row.target, row.select - kPatternSelect + kPatternEnable), 0x01000000u);
        EXPECT_EQ(SideBand(row.target, row.select - kPatternSelect + kPrepare), 0x40048400u);
        // After the Vantri search's reads: the PHY debug mode on, twice.
        const std::vector<u8> modes = DebugModes();
        ASSERT_GE(modes.size(), 2u);
        EXPECT_EQ(std::vector<u8>(modes.end() - 2, modes.end()), (std::vector<u8>{0x10, 0x10}));
        TearDown();
    }
}

// Each row opens a fresh port, so no old PRBS kind remains: setting 55 gives 0x2900 here, against
// 0x2903 on the dirty generator of the 10 GbE port. Setting 61 succeeds but leaves the generator
// at zero.
TEST_F(IeeeDunHollowTest, PrbsAndFrequencyPatterns)
{
    const struct {
        u32 setting, generator, word0;
    } rows[] = {{55, 0x2900, 0x07C1F07C}, {56, 0x0900, 0xAAAAAAAA}, {59, 0x10, 0}, {60, 0x11, 0}, {62, 0x13, 0},
                {61, 0, 0}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.setting);
        _ADAPTER_NODE *node = OpenFunction(0);
        IEEE_ADAPTER_SETTINGS settings = {};
        EXPECT_EQ(_IeeeDunHollowRavesk73SetupTest(node, row.setting, &settings), ZEL_SUCCESS);
        EXPECT_EQ(SideBand(0, kGenerator), row.generator);
        EXPECT_EQ(SideBand(0, kWords), row.word0);
        EXPECT_EQ(SideBand(0, kPatternEnable) & 0x01000000, 0u);
        TearDown();
    }
}

TEST_F(IeeeDunHollowTest, VantriPhyPatternsAndReset)
{
    using Writes = std::vector<std::pair<u16, u16>>;
    // Each pattern is these four writes, its own middle part, then the three start writes, so
    // setting 62 makes 4 + 2 + 3 = 9 writes. The middle part first writes 0x1896 without its low
    // enable bits and sets them in its last write, after any pattern words.
    const Writes head = {{0x12B4, 0x0259}, {0x1298, 0x0B84}, {0x1298, 0x0B04}, {0x1892, 0x0022}};
    const Writes start = {{0x188E, 0x0018}, {0x188E, 0x0019}, {0x1892, 0x0022}};
    auto sequence = [&](const Writes &middle) {
        Writes all = head;
        all.insert(all.end(), middle.begin(), middle.end());
        all.insert(all.end(), start.begin(), start.end());
        return all;
    };
    const Writes square = {{0x1896, 0x2000}, {0x1898, 0xFF00}, {0x1899, 0xFF00}, {0x189A, 0},
                           {0x189B, 0},      {0x189C, 1},      {0x1896, 0x2002}};
    const struct {
        u32 setting;
        Writes writes;
    } rows[] = {
        {57, sequence(square)},
        {70, sequence(square)},
        {59, sequence({{0x1896, 0x2040}, {0x1896, 0x2041}})},
        {62, sequence({{0x1896, 0x2000}, {0x1896, 0x2001}})},
        {58, {}},
    };
    // Only at 0xB0: the search tries 0xBE first.
    _ADAPTER_NODE *node = OpenFunction(0, "vantri-phy 0xB0\n");
    auto *vantri = Model().vantri().phy();
    ASSERT_NE(vantri, nullptr);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.setting);
        // The PHY's write log grows across the rows, so each row compares only the entries added
        // after this point.
        const size_t before = vantri->writes().size();
        IEEE_ADAPTER_SETTINGS settings = {};
        EXPECT_EQ(IeeeSetupTest(node, row.setting, &settings), ZEL_SUCCESS);
        // The settings are new in each row, so the address found by the search is filled in every
        // time, even for setting 58, which writes nothing to the PHY.
        EXPECT_EQ(settings.PhyAddress, 0xB0);
        EXPECT_EQ(Writes(vantri->writes().begin() + before, vantri->writes().end()), row.writes);
    }
    // The stop resets the PHY and gives the PHY back to the firmware.
    EXPECT_EQ(IeeeStopTest(node), ZEL_SUCCESS);
    EXPECT_EQ(vantri->writes().back(), (std::pair<u16, u16>{13, 0xDEAD}));
    // A count of one shows that none of the set-ups above reloaded the EEPROM; the stop did.
    EXPECT_EQ(vantri->eeprom().reloads(), 1u);
    EXPECT_EQ(DebugModes().back(), 0x00);
}

// A write the Vantri PHY refuses (here the generator's pattern register,
// the fifth write of the PRBS31 sequence) is the set-up's answer and ends
// the sequence: the generator is not started on a half-written set-up, and
// the writes that would follow cannot turn the refusal into a pass.
TEST_F(IeeeDunHollowTest, AWriteTheVantriPhyRefusesEndsTheSetUp)
{
    _ADAPTER_NODE *node = OpenFunction(0, "vantri-phy 0xBE\n");
    auto *vantri = Model().vantri().phy();
    ASSERT_NE(vantri, nullptr);
    vantri->SetWriteAnswerFor(0x1896, 0xFE);
    const size_t before = vantri->writes().size();
    IEEE_ADAPTER_SETTINGS settings = {};
    EXPECT_NE(IeeeSetupTest(node, 62, &settings), ZEL_SUCCESS);
    using Writes = std::vector<std::pair<u16, u16>>;
    // The refused write to 0x1896 is not in the log, so the list ends with the four opening
    // writes, and none of the start writes to 0x188E follows.
    EXPECT_EQ(Writes(vantri->writes().begin() + before, vantri->writes().end()),
              (Writes{{0x12B4, 0x0259}, {0x1298, 0x0B84}, {0x1298, 0x0B04}, {0x1892, 0x0022}}));
    vantri->SetWriteAnswerFor(0x1896, 0);
    // Once the register accepts writes again the same setting passes, so a refused set-up leaves
    // nothing behind that blocks the next one.
    EXPECT_EQ(IeeeSetupTest(node, 62, &settings), ZEL_SUCCESS);
}

// With no Vantri PHY in the topology the set-up still succeeds, as the Ravesk block sends the
// pattern. The stop answers the failed search, so a caller must not read this status as a port
// that is still sending.
TEST_F(IeeeDunHollowTest, StopWithoutVantriAnswersTheSearch)
{
    _ADAPTER_NODE *node = OpenFunction(0);
    IEEE_ADAPTER_SETTINGS settings = {};
    ASSERT_EQ(IeeeSetupTest(node, 57, &settings), ZEL_SUCCESS);
    EXPECT_EQ(IeeeStopTest(node), ZEL_NOT_IMPLEMENTED);
    // Even so the port stops sending its pattern.
    EXPECT_EQ(SideBand(0, kPatternEnable) & 0x01000000, 0u);
    EXPECT_EQ(SideBand(0, kPatternSelect), 0u);
}

} // namespace
