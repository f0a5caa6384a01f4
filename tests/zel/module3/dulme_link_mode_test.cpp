// Link modes of the ZV58 and ZV59 through the access layer and the module's
// slots: every listed mode set and read back, the registers it leaves, the
// lists and names, unlisted modes clearing only the mode select, the read-back of register states
// no mode sets, and the PHY address.
#include <string.h>

#include <vector>

#include "dulme_test_support.h"
#include "zel_link_calls.h"
#include "zel_phy_calls.h"

namespace zkt::test {
namespace dulme_link_mode {

constexpr u32 kAutoc = 0x42A0, kAutoc2 = 0x42A8;
constexpr u8 kZv59 = 0, kZv58 = 2, kWq70 = 1;

class DulmeLinkModeTest : public DulmeHostTest {
protected:
    std::vector<u32> Supported()
    {
        u32 count = ZEL_SUPPORTED_LINK_MODES_MAX;
        std::vector<u32> modes(count);
        EXPECT_EQ(_ZelDulmeGetSupportedLinkMode(handle_, modes.data(), &count), ZEL_SUCCESS);
        modes.resize(count);
        return modes;
    }
};

TEST_F(DulmeLinkModeTest, ListsAndNames)
{
    ASSERT_EQ(Open(kZv59), ZEL_SUCCESS);
    EXPECT_EQ(Supported(), (std::vector<u32>{6, 7, 22, 23, 24, 25, 14, 15, 16, 17, 18, 19, 20, 21, 12}));
    u32 count = 15;
    u32 modes[15] = {};
    ASSERT_EQ(ZelGetSupportedLinkModes(handle_, modes, &count), ZEL_SUCCESS);
    EXPECT_STREQ(ZelGetLinkModeString(22), "SGMII KX 100mb/1gb");
    EXPECT_STREQ(ZelGetLinkModeString(16), "SFI 10gb Serial No Backplane AN");
    Release();

    ASSERT_EQ(Open(kZv58), ZEL_SUCCESS);
    EXPECT_EQ(Supported(), (std::vector<u32>{6, 7, 8, 9, 10, 11, 12, 13}));
    EXPECT_STREQ(ZelGetLinkModeString(9), "KX/KX4 1g/10g with Clause 37 1gb AN ") << "the trailing blank stays";
    Release();

    ASSERT_EQ(Open(kWq70), ZEL_SUCCESS);
    count = 5;
    EXPECT_EQ(_ZelDulmeGetSupportedLinkMode(handle_, modes, &count), ZEL_FEATURE_NOT_SUPPORTED);
    EXPECT_EQ(count, 0u);
}

// Every listed mode written through ZelSetLinkMode reads back as itself,
// with the restart bit written and the values kept as the saved ones.
TEST_F(DulmeLinkModeTest, EveryListedModeReadsBack)
{
    for (u8 device : {kZv59, kZv58}) {
        ASSERT_EQ(Open(device), ZEL_SUCCESS);
        for (u32 mode : Supported()) {
            // Start from a register state that is none of the modes.
            Model(device).registers().Poke(kAutoc, 0x0180 | 0xE000);
            hw().mac.orig_link_settings_stored = false;
            ASSERT_EQ(ZelSetLinkMode(handle_, mode), ZEL_SUCCESS) << (int)device << " mode " << mode;
            EXPECT_EQ(ZelGetLinkMode(handle_), mode) << (int)device << " mode " << mode;
            EXPECT_TRUE(hw().mac.orig_link_settings_stored);
            EXPECT_EQ(hw().mac.orig_autoc | 0x1000, Model(device).registers().Peek(kAutoc) | 0x1000);
        }
        Release();
    }
}

TEST_F(DulmeLinkModeTest, SerialFieldAndUnlistedModes)
{
    ASSERT_EQ(Open(kZv59), ZEL_SUCCESS);
    Model(kZv59).registers().Poke(kAutoc2, 0x30000 | 0x5);
    ASSERT_EQ(ZelSetLinkMode(handle_, 16), ZEL_SUCCESS);
    EXPECT_EQ(Model(kZv59).registers().Peek(kAutoc2), 0x20005u);
    EXPECT_EQ(ZelGetLinkMode(handle_), 16u);
    ASSERT_EQ(ZelSetLinkMode(handle_, 17), ZEL_SUCCESS);
    EXPECT_EQ(Model(kZv59).registers().Peek(kAutoc2), 0x00005u) << "bits 16-17 cleared";
    EXPECT_EQ(ZelGetLinkMode(handle_), 17u);

    // Modes the ZV59 does not list: the access layer leaves them alone; the
    // slot itself, called directly, clears the mode select, makes the mode's
    // own change (a ZV58 mode's as on the ZV58, none for a mode of no MAC)
    // and writes the control with its restart bit.
    const struct {
        u32 mode, clear, set;
    } kUnlisted[] = {{8, 0x8380, 0x8280}, {26, 0, 0}};
    for (const auto &c : kUnlisted) {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(ZelSetLinkMode(handle_, 17), ZEL_SUCCESS);
        const u32 autoc = Model(kZv59).registers().Peek(kAutoc), autoc2 = Model(kZv59).registers().Peek(kAutoc2);
        ASSERT_NE(autoc & 0xE000u, 0u);
        EXPECT_EQ(ZelSetLinkMode(handle_, c.mode), ZEL_SUCCESS);
        EXPECT_EQ(Model(kZv59).registers().Peek(kAutoc), autoc);
        EXPECT_EQ(_ZelDulmeSetLinkMode(handle_, c.mode), ZEL_SUCCESS);
        const u32 expected = (autoc & ~0xF000u & ~c.clear) | c.set;
        EXPECT_EQ(Model(kZv59).registers().Peek(kAutoc) | 0x1000u, expected | 0x1000u);
        EXPECT_EQ(hw().mac.orig_autoc, expected);
        EXPECT_EQ(Model(kZv59).registers().Peek(kAutoc2), autoc2);
    }
}

// Register states no mode writes read back as the rules say; on a ZV58
// h = 1 with p = 3 is "Unknown".
TEST_F(DulmeLinkModeTest, ReadBackOfOtherStates)
{
    struct Case {
        u8 device;
        u32 autoc, autoc2, mode;
    } cases[] = {
        {kZv58, 0x2180, 0, 0},       {kZv59, 0x2180, 0, 0},        {kZv59, 0x6000, 0x30000, 0},
        {kZv59, 0x8200, 0, 0},       {kZv59, 0x8280, 0x10000, 0},  {kZv58, 0xC200, 0, 0},
        {kZv58, 0x4200, 0, 0},       {kZv58, 0x6000, 0, 0},        {kZv59, 0x0280, 0, 24},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(Open(c.device), ZEL_SUCCESS);
        Model(c.device).registers().Poke(kAutoc, c.autoc);
        Model(c.device).registers().Poke(kAutoc2, c.autoc2);
        EXPECT_EQ(_ZelDulmeGetLinkMode(handle_), c.mode) << std::hex << c.autoc << " " << c.autoc2;
        Release();
    }
    EXPECT_STREQ(ZelGetLinkModeString(0), "Unknown");
}

// A control that could not be read is no mode: read back it is "Unknown"
// (all-zero controls would read as SFI or BX 1gb), and a mode set over it
// writes and saves nothing (built from nothing, the control's other settings
// would be wiped and every later reset would write that back).
TEST_F(DulmeLinkModeTest, ControlsThatCouldNotBeReadShowAndSetNoMode)
{
    using Access = zkt::sim::Faults::Access;
    constexpr u32 kEvery = zkt::sim::Faults::kEvery;
    const struct {
        u8 device;
        u32 unread;
    } cases[] = {{kZv59, kAutoc}, {kZv59, kAutoc2}, {kZv58, kAutoc}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << (int)c.device << " unread 0x" << std::hex << c.unread);
        ASSERT_EQ(Open(c.device), ZEL_SUCCESS);
        auto &registers = Model(c.device).registers();
        registers.Poke(kAutoc, 0x0180 | 0xE000 | 0x30);
        registers.Poke(kAutoc2, 0x10005);
        hw().mac.orig_link_settings_stored = false;
        Model(c.device).injected_faults().FailRegisters(0, c.unread, c.unread + 3, Access::Read, kEvery);
        EXPECT_EQ(_ZelDulmeGetLinkMode(handle_), 0u);
        EXPECT_EQ(_ZelDulmeSetLinkMode(handle_, 12), ZEL_SUCCESS);
        EXPECT_EQ(registers.Peek(kAutoc), 0x0180u | 0xE000 | 0x30);
        EXPECT_EQ(registers.Peek(kAutoc2), 0x10005u);
        EXPECT_FALSE(hw().mac.orig_link_settings_stored);
        Model(c.device).injected_faults().Clear();
        Release();
    }
}

TEST_F(DulmeLinkModeTest, PhyAddress)
{
    ASSERT_EQ(Open(kZv59), ZEL_SUCCESS);
    EXPECT_EQ(ZelSetPhyAddress(handle_, 31), ZEL_SUCCESS);
    EXPECT_EQ(hw().phy.addr, 31u);
    EXPECT_EQ(ZelSetPhyAddress(handle_, 32), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(hw().phy.addr, 31u);
}

} // namespace dulme_link_mode
} // namespace zkt::test
