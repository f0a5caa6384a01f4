// The IEEE test modes of a 10 GbE port on the simulated ZV59: the copper PHY's
// test-mode registers (Lodric-code PHY), the MAC's pattern generator words
// as the register write log shows them, the analog lane of the square wave
// and PRBS patterns, the stop and the SerDes lane selection.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dorv_ieee.h"
#include "dulme_port_support.h"
#include "zel_link_calls.h"
#include "zel_link_mode.h"

namespace {

using zkt::sim::DulmePhy;

constexpr u8 kZv59 = 0;
constexpr u32 kLinkControl = 0x42A0, kPatternControl = 0x42B8, kPattern0 = 0x42C4, kPattern1 = 0x42C8;

class IeeeDulmeTest : public zkt::test::DulmePortFixture {
protected:
    _ADAPTER_NODE *OpenWith(const std::string &phy)
    {
        log_ = scratch_.file("registers.log");
        Start(kZv59, "  setting phy " + phy + "\n  setting register-write-log " + log_ + "\n");
        return Open(kZv59);
    }
    static DulmePhy &Phy() { return Model(kZv59).phy(); }
    // The PHY's writes to one register, in order.
    static std::vector<u16> PhyWrites(u32 device, u32 reg)
    {
        std::vector<u16> values;
        for (const DulmePhy::Write &w : Phy().write_log())
            if (w.device == device && w.reg == reg)
                values.push_back(w.value);
        return values;
    }
    // The MAC register writes to one offset since the last Mark().
    std::string MacWrites(u32 offset) const { return WritesTo(Slurp(log_).substr(mark_), offset); }
    void Mark() { mark_ = Slurp(log_).size(); }
    std::string log_;
    size_t mark_ = 0;
};

TEST_F(IeeeDulmeTest, CopperTestModeWordsBySpeed)
{
    const struct {
        u32 setting;
        u16 word;
        u16 provisioning; // MMD 7 0xC400 bits 11:10
        u16 pma;          // MMD 1 0xC412 bits 15:14
    } rows[] = {
        {20, 0x2000, 0, 0},           {23, 0x8400, 0, 0},          {30, 0xE000, 0, 0},
        {31, 0x2000, 0x0400, 0x8000}, {41, 0xE000, 0x0400, 0x8000}, {42, 0x2000, 0x0800, 0x4000},
        {47, 0x9000, 0x0800, 0x4000}, {52, 0xE000, 0x0800, 0x4000},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.setting);
        _ADAPTER_NODE *node = OpenWith("lodric");
        Phy().Poke(7, 0xC400, 0x0C01); // both speed bits set: the routine clears the other
        Phy().ClearWriteLog();
        IEEE_ADAPTER_SETTINGS settings = {};
        EXPECT_EQ(IeeeSetupTest(node, row.setting, &settings), ZEL_SUCCESS);
        EXPECT_EQ(settings.TestMode, row.setting);
        EXPECT_EQ(PhyWrites(1, 0x0084).back(), row.word);
        EXPECT_EQ(Phy().Peek(7, 0xC400), 0x0001 | row.provisioning);
        EXPECT_EQ(Phy().Peek(1, 0xC412) & 0xC000, row.pma);
        TearDown();
    }
}

TEST_F(IeeeDulmeTest, UnsupportedAndGigabitSettings)
{
    _ADAPTER_NODE *node = OpenWith("lodric");
    IEEE_ADAPTER_SETTINGS settings = {};
    for (u32 setting = 1; setting <= 9; setting++)
        EXPECT_EQ(_IeeeDulmeSetupTest(node, setting, &settings), DORV_TEST_MODE_NOT_SUPPORTED) << setting;
    // 100 Mb/s settings on a copper PHY of another MAC type than the
    // platform's: the register is written and the answer is unsupported.
    const struct {
        u32 setting;
        u16 bits;
    } fast[] = {{10, 3}, {11, 1}, {12, 2}, {13, 1}, {14, 0}};
    for (const auto &row : fast) {
        Phy().Poke(29, 0xC501, 0x0400);
        EXPECT_EQ(_IeeeDulmeSetupTest(node, row.setting, &settings), DORV_TEST_MODE_NOT_SUPPORTED);
        EXPECT_EQ(Phy().Peek(29, 0xC501), 0x0400 | row.bits) << row.setting;
    }
    // 1000BASE-T settings through MMD 29 register 0xC501 of the copper PHY.
    for (u32 setting = 15; setting <= 19; setting++) {
        Phy().Poke(29, 0xC501, 0xE400);
        EXPECT_EQ(_IeeeDulmeSetupTest(node, setting, &settings), ZEL_SUCCESS);
        EXPECT_EQ(Phy().Peek(29, 0xC501), (setting - 15) << 13 | 0x0400) << setting;
    }
}

TEST_F(IeeeDulmeTest, OtherPhyGigabitSettingUsesVendorRegister)
{
    _ADAPTER_NODE *node = OpenWith("tn");
    IEEE_ADAPTER_SETTINGS settings = {};
    Phy().ClearWriteLog();
    EXPECT_EQ(_IeeeDulmeSetupTest(node, 17, &settings), ZEL_SUCCESS);
    // Written 0x8000, then the bits (bits 15:13 replaced).
    EXPECT_EQ(PhyWrites(30, 0x013B), (std::vector<u16>{0x0000, 0x8000, 0x4000})) << "the stop clears it first";
    // 100 Mb/s settings on a PHY that is not copper answer at once.
    EXPECT_EQ(_IeeeDulmeSetupTest(node, 12, &settings), ZEL_SUCCESS);
    EXPECT_TRUE(PhyWrites(29, 0xC501).empty());
}

// The generator's words after each pattern setting: the stop clears A bit 0
// and T bits 31:29 first (the "0" written before the pattern's own value).
TEST_F(IeeeDulmeTest, PatternSettingsWriteTheGeneratorWords)
{
    const struct {
        u32 setting;
        const char *a, *t, *p0, *p1;
    } rows[] = {
        {53, "00000001 ", "e0000000 ", "00000000 ", "00000000 "},
        {54, "00000001 ", "c0000000 ", "00000000 ", "00000000 "},
        {55, "00000001 ", "80000000 ", "307c1f07 ", "00000307 "},
        {56, "00000001 ", "80000000 ", "15555555 ", "00000155 "},
        {57, "00000000 ", "80000000 ", "00000000 ", "00000000 "},
        {58, "00000000 ", "00000000 ", "00000000 ", "00000000 "},
        {59, "00000000 ", "80000000 ", "00000000 ", "00000000 "},
        {60, "00000000 ", "80000000 ", "00000000 ", "00000000 "},
        {61, "00000000 ", "00000000 ", "00000000 ", "00000000 "},
        {62, "00000000 ", "80000000 ", "00000000 ", "00000000 "},
        {63, "00000000 ", "00000000 ", "00000000 ", "00000000 "},
        {64, "00000001 ", "80000000 ", "00ffffff ", "00000fff "},
        {65, "00000001 ", "80000000 ", "00000000 ", "00000000 "},
        {66, "00000001 ", "80000000 ", "0faaab05 ", "00000155 "},
        {67, "00000001 ", "80000000 ", "0fac14fa ", "00000305 "},
        {68, "00000001 ", "80000000 ", "12345678 ", "00000000 "},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.setting);
        _ADAPTER_NODE *node = OpenWith("none");
        Mark();
        IEEE_ADAPTER_SETTINGS settings = {};
        settings.FifoPattern[0] = 0x12345678; // word 1 stays: 0 keeps the register's value
        EXPECT_EQ(IeeeSetupTest(node, row.setting, &settings), ZEL_SUCCESS);
        const std::string cleared = "00000000 ";
        EXPECT_EQ(MacWrites(kLinkControl), cleared + row.a);
        const std::string cjpat = row.setting == 53 ? "80000000 " : "";
        EXPECT_EQ(MacWrites(kPatternControl), cleared + cjpat + row.t);
        EXPECT_EQ(MacWrites(kPattern0), row.p0);
        EXPECT_EQ(MacWrites(kPattern1), row.p1);
        TearDown();
    }
}

TEST_F(IeeeDulmeTest, SerialLinkPatternsUseTheAnalogLane)
{
    _ADAPTER_NODE *node = OpenWith("none");
    zkt::sim::CoreAnalog &analog = Model(kZv59).analog();
    IEEE_ADAPTER_SETTINGS settings = {};
    // In the KR link mode the low-frequency pattern is the square wave; bit 7
    // of the transmit register is kept. The high-frequency one in SFI.
    const struct {
        u32 mode, setting;
        u8 transmit;
    } rows[] = {
        {LINK_MODE_KR_10G, 55, 0x88}, {LINK_MODE_KR_10G, 57, 0x88}, {LINK_MODE_SFI_10G, 56, 0x81},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.setting);
        ASSERT_EQ(ZelSetLinkMode(node->AdapterHandle, row.mode), ZEL_SUCCESS);
        ASSERT_EQ(ZelGetLinkMode(node->AdapterHandle), row.mode);
        analog.Poke(1, 0x03, 0x80);
        analog.Poke(3, 0x00, 0x01);
        EXPECT_EQ(_IeeeDulmeSetupTest(node, row.setting, &settings), ZEL_SUCCESS);
        EXPECT_EQ(analog.Peek(1, 0x03), row.transmit);
        EXPECT_EQ(analog.Peek(3, 0x00), 0x21);
        u32 t = 0, p0 = 0;
        ZelReadMacRegister32(node->AdapterHandle, kPatternControl, &t);
        ZelReadMacRegister32(node->AdapterHandle, kPattern0, &p0);
        EXPECT_EQ(t >> 29, 4u);
        EXPECT_EQ(p0, 0u);
    }
    // PRBS9 and PRBS31: the pattern bits of (2, 0x13), (3, 0x00) bit 5 off,
    // (1, 0x1E) bits 5:4; PRBS31 also sets bit 19 of 0x42F0.
    analog.Poke(2, 0x13, 0x18);
    analog.Poke(1, 0x1E, 0x31);
    EXPECT_EQ(_IeeeDulmeSetupTest(node, 59, &settings), ZEL_SUCCESS);
    EXPECT_EQ(analog.Peek(2, 0x13), 0x58);
    EXPECT_EQ(analog.Peek(3, 0x00), 0x01);
    EXPECT_EQ(analog.Peek(1, 0x1E), 0x01);
    EXPECT_EQ(_IeeeDulmeSetupTest(node, 62, &settings), ZEL_SUCCESS);
    EXPECT_EQ(analog.Peek(2, 0x13), 0x40);
    EXPECT_EQ(analog.Peek(1, 0x1E), 0x21);
    u32 prbs = 0;
    ZelReadMacRegister32(node->AdapterHandle, 0x42F0, &prbs);
    EXPECT_EQ(prbs & (1u << 19), 1u << 19);
}

TEST_F(IeeeDulmeTest, StopByPhyVendor)
{
    const struct {
        const char *phy;
        bool clearsGenerator, resetsPma;
    } rows[] = {{"lodric", true, true}, {"aq", false, true}, {"tn", false, false}, {"none", true, false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.phy);
        _ADAPTER_NODE *node = OpenWith(row.phy);
        const ADAPTER_HANDLE handle = node->AdapterHandle;
        ZelWriteMacRegister32(handle, kLinkControl, 0x3);
        ZelWriteMacRegister32(handle, kPatternControl, 0xFFFFFFFF);
        Phy().Poke(1, 0x0084, 0xFFFF);
        Phy().Poke(29, 0xC501, 0xFFFF);
        Phy().Poke(30, 0x013B, 0xFFFF);
        Phy().ClearWriteLog();
        EXPECT_EQ(IeeeStopTest(node), ZEL_SUCCESS);
        u32 a = 0, t = 0;
        ZelReadMacRegister32(handle, kLinkControl, &a);
        ZelReadMacRegister32(handle, kPatternControl, &t);
        EXPECT_EQ(a, row.clearsGenerator ? 0x2u : 0x3u);
        EXPECT_EQ(t, row.clearsGenerator ? 0x1FFFFFFFu : 0xFFFFFFFFu);
        const bool copper = std::string(row.phy) == "lodric" || std::string(row.phy) == "aq";
        EXPECT_EQ(Phy().Peek(1, 0x0084), copper ? 0x03FF : 0xFFFF);
        EXPECT_EQ(Phy().Peek(29, 0xC501), copper ? 0x1FFC : 0xFFFF);
        EXPECT_EQ(Phy().Peek(30, 0x013B), std::string(row.phy) == "tn" ? 0x1FFF : 0xFFFF);
        EXPECT_EQ(PhyWrites(1, 0) == std::vector<u16>{0x8000}, row.resetsPma);
        TearDown();
    }
}

TEST_F(IeeeDulmeTest, HssLanesSetAndClearTheirBits)
{
    _ADAPTER_NODE *node = OpenWith("none");
    ZelWriteMacRegister32(node->AdapterHandle, kPatternControl, 0x0C000000);
    EXPECT_EQ(IeeeHssSetLanes(&node->AdapterHandle, 0x01000001), ZEL_SUCCESS);
    u32 t = 0;
    ZelReadMacRegister32(node->AdapterHandle, kPatternControl, &t);
    EXPECT_EQ(t, 0x12000000u);
    u8 lanes[4] = {};
    EXPECT_EQ(IeeeHssGetLanes(&node->AdapterHandle, lanes), ZEL_SUCCESS);
    EXPECT_EQ(std::vector<u8>(lanes, lanes + 4), (std::vector<u8>{1, 0, 0, 1}));
}

// A lane register that cannot be read is not written back from nothing: the
// selection fails with the read's status and the register keeps its other
// bits, as the reading of the lanes reports the failure too.
TEST_F(IeeeDulmeTest, HssLanesThatCannotBeReadAreLeftAlone)
{
    using Faults = zkt::sim::Faults;
    _ADAPTER_NODE *node = OpenWith("none");
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    ZelWriteMacRegister32(handle, kPatternControl, 0x0C000005);
    Model(kZv59).injected_faults().FailRegisters(0, kPatternControl, kPatternControl, Faults::Access::Read);
    EXPECT_NE(DorvSetIeeeHssLanes(node, 0x01000001), ZEL_SUCCESS);
    Model(kZv59).injected_faults().FailRegisters(0, kPatternControl, kPatternControl, Faults::Access::Read);
    u8 lanes[4] = {};
    EXPECT_NE(DorvGetIeeeHssLanes(node, lanes), ZEL_SUCCESS);
    Model(kZv59).injected_faults().Clear();
    u32 value = 0;
    ASSERT_EQ(ZelReadMacRegister32(handle, kPatternControl, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0x0C000005u);
}

} // namespace

namespace {

// The node's public IEEE calls on the 10 GbE port: the lane selection, the
// SerDes run with the caller's two pattern words and the one-call run of a
// pattern setting, each ended by the stop routine, which turns the generator
// off and keeps the lanes.
TEST_F(IeeeDulmeTest, PublicCallsOnTheTenGigabitPort)
{
    _ADAPTER_NODE *node = OpenWith("none");
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    auto lanes = [node] {
        u8 bytes[4] = {9, 9, 9, 9};
        EXPECT_EQ(DorvGetIeeeHssLanes(node, bytes), ZEL_SUCCESS);
        return std::vector<u8>(bytes, bytes + 4);
    };
    auto read = [handle](u32 offset) {
        u32 value = 0;
        EXPECT_EQ(ZelReadMacRegister32(handle, offset, &value), ZEL_SUCCESS);
        return value;
    };
    ZelWriteMacRegister32(handle, kPatternControl, 0);
    EXPECT_EQ(DorvSetIeeeHssLanes(node, 0x00010100), ZEL_SUCCESS);
    EXPECT_EQ(lanes(), (std::vector<u8>{0, 1, 1, 0}));
    EXPECT_EQ(DorvGetIeeeHssLanes(node, nullptr), 1u);

    // Without a stop word nothing is set up.
    Mark();
    EXPECT_EQ(DorvPerformIeeeHssTest(node, 68, 1, 2, nullptr), 1u);
    EXPECT_EQ(DorvPerformIeeeTest(node, 64, nullptr, 0, 0, 0), 1u);
    EXPECT_EQ(MacWrites(kPatternControl), "");

    const struct {
        const char *name;
        std::function<STATUS_CODE(_DORV_EVENT *)> run;
        const char *p0, *p1;
    } runs[] = {
        {"user pattern words", [node](_DORV_EVENT *stop) { return DorvPerformIeeeHssTest(node, 68, 0x12345678, 0x9ABC, stop); },
         "12345678 ", "00009abc "},
        {"all ones", [node](_DORV_EVENT *stop) { return DorvPerformIeeeTest(node, 64, stop, 1, 2, 3); }, "00ffffff ",
         "00000fff "},
    };
    for (const auto &run : runs) {
        SCOPED_TRACE(run.name);
        Mark();
        _DORV_EVENT stop = 1; // one pass: set up, then stopped
        EXPECT_EQ(run.run(&stop), ZEL_SUCCESS);
        EXPECT_EQ(MacWrites(kPattern0), run.p0);
        EXPECT_EQ(MacWrites(kPattern1), run.p1);
        // Set-up clears the generator, turns it on (mode 100) with the link
        // forced up; the stop turns both off; lanes 1 and 2 stay on.
        EXPECT_EQ(MacWrites(kPatternControl), "0c000000 8c000000 0c000000 ");
        EXPECT_EQ(MacWrites(kLinkControl), "00000000 00000001 00000000 ");
        EXPECT_EQ(read(kPatternControl), 0x0C000000u);
        EXPECT_EQ(lanes(), (std::vector<u8>{0, 1, 1, 0}));
    }
}

// The 2.5G set-up selects its speed in MMD 7 register 0xC400 by clearing
// and setting bits of the word as read. A read that failed had the speed bit
// written over 0 (bit 0 of the word lost); the word is now left as it was.
// The MDIO command's twelfth read is the first of that register's read (the
// PHY identifier and the stop's registers come before it).
TEST_F(IeeeDulmeTest, AProvisioningWordThatCannotBeReadIsLeftAsItWas)
{
    constexpr u64 kMdioCommand = 0x425C;
    _ADAPTER_NODE *node = OpenWith("lodric");
    Phy().Poke(7, 0xC400, 0x0C01);
    zkt::sim::Faults &faults = Model(kZv59).injected_faults();
    faults.FailRegisters(0, kMdioCommand, kMdioCommand, zkt::sim::Faults::Access::Read, 1, 12);
    IEEE_ADAPTER_SETTINGS settings = {};
    _IeeeDulmeSetupTest(node, 31, &settings);
    EXPECT_EQ(faults.RegisterFaultsLeft(0, kMdioCommand), 0u) << "the fault was not reached";
    EXPECT_EQ(Phy().Peek(7, 0xC400), 0x0C01);
}

// The stop clears the generator bits of the link and pattern control words
// as read, and the pattern set-up writes the four generator words back as
// read with its bits. A read that failed had 0 written (the link control's
// other bits, its mode among them, wiped); the word is now left as it was.
// The stop's read of the link control comes first, the set-up's second.
// Setting 62 sets bit 19 of the PRBS control word the same way.
TEST_F(IeeeDulmeTest, GeneratorWordsThatCannotBeReadAreLeftAsTheyWere)
{
    constexpr u32 kModeBits = 0x0000A0C0, kPrbsControl = 0x42F0;
    const struct {
        const char *name;
        u32 setting, offset, spared;
        u32 expected;
    } rows[] = {
        {"the stop's read", 54, kLinkControl, 0, kModeBits | 1}, // the set-up still starts the generator
        {"the set-up's read", 54, kLinkControl, 1, kModeBits},
        {"the PRBS control's read", 62, kPrbsControl, 0, kModeBits},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = OpenWith("none");
        Model(kZv59).registers().Poke(row.offset, kModeBits);
        zkt::sim::Faults &faults = Model(kZv59).injected_faults();
        faults.FailRegisters(0, row.offset, row.offset + 3, zkt::sim::Faults::Access::Read, 1, row.spared);
        IEEE_ADAPTER_SETTINGS settings = {};
        IeeeSetupTest(node, row.setting, &settings);
        EXPECT_EQ(faults.RegisterFaultsLeft(0, row.offset), 0u) << "the fault was not reached";
        EXPECT_EQ(Model(kZv59).registers().Peek(row.offset), row.expected);
        TearDown();
    }
}

// The serial-link patterns set and clear bits of analog lane registers as
// read. A register read that failed had the bits written over 0 (the
// register's other bits wiped); it is now left as it was. Setting 59 reads
// (2, 0x13), (3, 0x00) and (1, 0x1E) in that order; the square wave of
// setting 57 reads (3, 0x00), then (1, 0x03) whose bit 7 it keeps.
TEST_F(IeeeDulmeTest, AnalogRegistersThatCannotBeReadAreLeftAsTheyWere)
{
    constexpr u64 kAnalogAccess = 0x14F00;
    const struct {
        u32 setting, spared;
        u8 lane13, lane0, lane1e, lane03; // (2, 0x13), (3, 0x00), (1, 0x1E), (1, 0x03) afterwards
    } rows[] = {
        {59, 0, 0x81, 0x41, 0x4C, 0x85},
        {59, 1, 0xD9, 0x61, 0x4C, 0x85},
        {59, 2, 0xD9, 0x41, 0x7C, 0x85},
        {57, 1, 0x81, 0x61, 0x7C, 0x85},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << row.setting << "/" << row.spared);
        _ADAPTER_NODE *node = OpenWith("none");
        zkt::sim::CoreAnalog &analog = Model(kZv59).analog();
        analog.Poke(2, 0x13, 0x81);
        analog.Poke(3, 0x00, 0x61);
        analog.Poke(1, 0x1E, 0x7C);
        analog.Poke(1, 0x03, 0x85);
        zkt::sim::Faults &faults = Model(kZv59).injected_faults();
        faults.FailRegisters(0, kAnalogAccess, kAnalogAccess + 3, zkt::sim::Faults::Access::Read, 1, row.spared);
        IEEE_ADAPTER_SETTINGS settings = {};
        IeeeSetupTest(node, row.setting, &settings);
        EXPECT_EQ(faults.RegisterFaultsLeft(0, kAnalogAccess), 0u) << "the fault was not reached";
        EXPECT_EQ(analog.Peek(2, 0x13), row.lane13);
        EXPECT_EQ(analog.Peek(3, 0x00), row.lane0);
        EXPECT_EQ(analog.Peek(1, 0x1E), row.lane1e);
        EXPECT_EQ(analog.Peek(1, 0x03), row.lane03);
        TearDown();
    }
}

} // namespace
