// The common adapter's link operations on a simulated gigabit port: speed
// texts into the access layer's link settings, the 1000BASE-T master/slave
// and receiver bits of PHY registers 9 and 10, autonegotiation, link modes,
// and a settings record that could not be read.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gigabit_port_support.h"
#include "zel_link_calls.h"

namespace {

using zkt::test::GigabitPortTest;

class LinkSettingsTest : public GigabitPortTest {};

// Each speed text leaves its codes in both the advertised and the forced
// speed-duplex code; the link state before is 1000 Mb/s full duplex.
TEST_F(LinkSettingsTest, SpeedTextsLeaveTheirCodesInTheLinkSettings)
{
    AddPort();
    struct Case {
        const char *text;
        bool bothAtOnce;  // setSpeedDuplex rather than setSpeed
        u32 duplex;       // for setSpeedDuplex: 0 half
        u32 code;         // 0: the codes stay as they were
        u32 speed;        // currentSpeed afterwards
    };
    const Case cases[] = {
        {"auto", false, 0, 0x8000, 0},
        {"1000000", false, 0, 0x0080, 10000},  // matches "10000", full from the link state
        {"40000", true, 0, 0, 40000},          // half duplex: no 40000 code
        {"20000", true, 0, 0x0100, 20000},
        {"5000", true, 0, 0x0800, 5000},
        {"2500", true, 0, 0x0400, 2500},
        {"100", true, 1, 0x0008, 100},
        {"10", true, 0, 0x0001, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // A known record before each case, so "unchanged" can be seen.
        LINK_SETTINGS before = Settings();
        before.AutoNegAdvertisedSpeedDuplex = 0x0020;
        before.ForcedSpeedDuplex = 0x0020;
        ZelResetLink(adapter_->Handle(), &before, nullptr);  // answers that the link is renegotiating
        adapter_->currentSpeed = 0;
        char text[16];
        std::strcpy(text, c.text);
        const u32 status = c.bothAtOnce ? adapter_->setSpeedDuplex(text, ModeType{c.duplex}) : adapter_->setSpeed(text);
        EXPECT_EQ(status, 0u);
        const LINK_SETTINGS after = Settings();
        const u32 expected = c.code ? c.code : 0x0020u;
        EXPECT_EQ(after.AutoNegAdvertisedSpeedDuplex, expected);
        EXPECT_EQ(after.ForcedSpeedDuplex, expected);
        EXPECT_EQ(adapter_->currentSpeed, c.speed);
    }
}

// The 40-gigabit family's speed register reads 3 (40000 Mb/s).
STATUS_CODE FortyGigSpeedRegister(ADAPTER_HANDLE, u32 offset, u32 *value)
{
    *value = offset == 0x1E2420 ? 3 : 0;
    return ZEL_SUCCESS;
}

TEST_F(LinkSettingsTest, DuplexFollowsTheCurrentSpeed)
{
    AddPort();
    // The link is at 1000 Mb/s: half duplex gives 0x0010.
    EXPECT_EQ(adapter_->setDuplex(ModeType{0}), 0u);
    EXPECT_EQ(adapter_->currentSpeed, 1000u);
    EXPECT_EQ(Settings().ForcedSpeedDuplex, 0x0010u);
    // At 40000 Mb/s half duplex leaves the codes (the 40-gigabit speed comes
    // from a MAC register on that family).
    adapter_->macType = 0x50001;
    SetSlot(adapter_, ZEL_SLOT_ReadMacRegister32, FortyGigSpeedRegister);
    EXPECT_EQ(adapter_->setDuplex(ModeType{0}), 0u);
    EXPECT_EQ(adapter_->currentSpeed, 40000u);
    EXPECT_EQ(Settings().ForcedSpeedDuplex, 0x0010u);
    EXPECT_EQ(adapter_->setDuplex(ModeType{1}), 0u);
    EXPECT_EQ(Settings().ForcedSpeedDuplex, 0x0200u);
}

TEST_F(LinkSettingsTest, MasterSlaveBitsOfRegisterNine)
{
    AddPort();
    struct Case {
        u32 choice;
        u16 setBits;
        u16 clearBits;
    };
    const Case cases[] = {
        {1, 0x1800, 0},       // manual, master
        {2, 0x1000, 0x0800},  // manual, slave
        {3, 0x1000, 0},       // only manual configuration
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.choice);
        ASSERT_EQ(adapter_->WritePhy(0, 9, 0x0B00), 0u);  // bit 11 set, manual off
        EXPECT_EQ(adapter_->setMasterSlave(_IEEE_MASTER_SLAVE{c.choice}), 0u);
        const u16 reg9 = PhyRegister(9);
        EXPECT_EQ(reg9 & c.setBits, c.setBits);
        EXPECT_EQ(reg9 & c.clearBits, 0);
        EXPECT_EQ(reg9 & 0x0300, 0x0300);  // the advertisement bits stay
    }
    EXPECT_EQ(PhyRegister(9) & 0x0800, 0x0800);  // choice 3 left bit 11 as it was
}

// Register 10 as the simulated PHY resolves it: the getters' flags.
TEST_F(LinkSettingsTest, GigabitStatusFlagsFollowThePhy)
{
    AddPort({"ms-fault on"});
    // Automatic configuration resolves as master; both receivers are good.
    EXPECT_EQ(adapter_->getMasterSlave(), 0u);
    EXPECT_EQ(adapter_->ieeeSettings.MasterSlave, 1u);
    EXPECT_EQ(adapter_->getMSFault(), 0u);
    EXPECT_TRUE(adapter_->msFault);
    EXPECT_EQ(adapter_->getLocalReceiver(), 0u);
    EXPECT_TRUE(adapter_->localReceiverOk);
    EXPECT_EQ(adapter_->getRemoteReceiver(), 0u);
    EXPECT_TRUE(adapter_->remoteReceiverOk);
    // Manual slave.
    EXPECT_EQ(adapter_->setMasterSlave(_IEEE_MASTER_SLAVE{2}), 0u);
    EXPECT_EQ(adapter_->getMasterSlave(), 0u);
    EXPECT_EQ(adapter_->ieeeSettings.MasterSlave, 2u);
}

TEST_F(LinkSettingsTest, LinkStateSpeedAndAutonegotiation)
{
    AddPort();
    EXPECT_EQ(adapter_->getLinkStatus(), 0u);
    EXPECT_TRUE(adapter_->linkUp);
    EXPECT_EQ(adapter_->ieeeSettings.SpeedDuplex, 0x0020u);
    EXPECT_EQ(adapter_->getSpeed(), 0u);
    EXPECT_EQ(adapter_->currentSpeed, 1000u);
    EXPECT_EQ(adapter_->getDuplex(), 0u);
    EXPECT_EQ(adapter_->duplexMode, 1u);

    // setANE answers the reset's status (the link is renegotiating).
    adapter_->setANE(_IEEE_ANE{1});
    EXPECT_EQ(Settings().AutoNegEnabled, 0);
    adapter_->getANE();
    EXPECT_EQ(adapter_->ieeeSettings.Ane, 1u);
    // Neither 1 nor 2: the record goes back unchanged.
    adapter_->setANE(_IEEE_ANE{0});
    EXPECT_EQ(Settings().AutoNegEnabled, 0);
    adapter_->setANE(_IEEE_ANE{2});
    EXPECT_EQ(Settings().AutoNegEnabled, 1);
    adapter_->getANE();
    EXPECT_EQ(adapter_->ieeeSettings.Ane, 2u);
    // The 40-gigabit family keeps its autonegotiation state in the link flag.
    adapter_->macType = 0x50001;
    adapter_->linkUp = false;
    adapter_->getANE();
    EXPECT_EQ(adapter_->ieeeSettings.Ane, 1u);
    adapter_->linkUp = true;
    adapter_->getANE();
    EXPECT_EQ(adapter_->ieeeSettings.Ane, 2u);
}

// A link state whose speed-duplex code a test sets.
u32 g_stateCode = 0;
STATUS_CODE StateWithCode(ADAPTER_HANDLE, LINK_STATE *state)
{
    state->LinkEstablished = 1;
    state->SpeedDuplex = g_stateCode;
    return ZEL_SUCCESS;
}

TEST_F(LinkSettingsTest, SpeedAndDuplexOfEachLinkStateCode)
{
    AddPort();
    SetSlot(adapter_, ZEL_SLOT_GetLinkState, StateWithCode);
    struct Case {
        u32 code;
        u32 speed;   // 0: currentSpeed stays as it was
        u32 duplex;  // 0 half, 1 full
    };
    const Case cases[] = {{0x0001, 10, 0},    {0x0002, 10, 1},    {0x0004, 100, 0}, {0x0008, 100, 1},
                          {0x0010, 1000, 0},  {0x0020, 1000, 1},  {0x0040, 10000, 0}, {0x0080, 10000, 1},
                          {0x0200, 40000, 1}, {0x0100, 0, 1},     {0x0400, 0, 1},   {0x0800, 0, 1},
                          {0x8000, 0, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        g_stateCode = c.code;
        adapter_->currentSpeed = 7;
        EXPECT_EQ(adapter_->getSpeed(), 0u);
        EXPECT_EQ(adapter_->currentSpeed, c.speed ? c.speed : 7u);
        EXPECT_EQ(adapter_->getDuplex(), 0u);
        EXPECT_EQ(adapter_->duplexMode, c.duplex);
        EXPECT_EQ(adapter_->getSpeedDuplex(), 0u);
        EXPECT_EQ(adapter_->ieeeSettings.SpeedDuplex, c.code);
    }
}

// Recording replacements of the link-settings slots.
int g_resets = 0;
LINK_MODE g_modeSet = 0xFFFFFFFF;

STATUS_CODE FailingGetLinkSettings(ADAPTER_HANDLE, LINK_SETTINGS *settings)
{
    settings->ForcedSpeedDuplex = 0xDEAD;  // what a failed read may leave
    return ZEL_HARDWARE_FAILURE;
}

STATUS_CODE CountingResetLink(ADAPTER_HANDLE, LINK_SETTINGS *, LINK_STATE *)
{
    g_resets++;
    return ZEL_SUCCESS;
}

STATUS_CODE RecordingSetLinkMode(ADAPTER_HANDLE, LINK_MODE mode)
{
    g_modeSet = mode;
    return ZEL_SUCCESS;
}

// A family that can do every registered mode and is in none of them now.
STATUS_CODE EveryLinkMode(ADAPTER_HANDLE, LINK_MODE *modes, u32 *count)
{
    for (u32 i = 0; i < 64; i++)
        modes[i] = i;
    *count = 64;
    return ZEL_SUCCESS;
}

LINK_MODE NoCurrentLinkMode(ADAPTER_HANDLE)
{
    return 99;
}

// A record that could not be read is never applied: the link would be reset
// with whatever the failed read left in it. Each setter returns the status.
TEST_F(LinkSettingsTest, UnreadSettingsAreNeverApplied)
{
    AddPort();
    SetSlot(adapter_, ZEL_SLOT_GetLinkSettings, FailingGetLinkSettings);
    SetSlot(adapter_, ZEL_SLOT_ResetLink, CountingResetLink);
    g_resets = 0;
    char text[] = "1000";
    EXPECT_EQ(adapter_->setANE(_IEEE_ANE{2}), ZEL_HARDWARE_FAILURE);
    EXPECT_EQ(adapter_->setSpeed(text), ZEL_HARDWARE_FAILURE);
    EXPECT_EQ(adapter_->setDuplex(ModeType{1}), ZEL_HARDWARE_FAILURE);
    EXPECT_EQ(adapter_->setSpeedDuplex(text, ModeType{1}), ZEL_HARDWARE_FAILURE);
    EXPECT_EQ(g_resets, 0);
    EXPECT_EQ(adapter_->lastStatus, ZEL_HARDWARE_FAILURE);
}

TEST_F(LinkSettingsTest, LinkModeByName)
{
    AddPort();
    SetSlot(adapter_, ZEL_SLOT_SetLinkMode, RecordingSetLinkMode);
    SetSlot(adapter_, ZEL_SLOT_GetSupportedLinkModes, EveryLinkMode);
    SetSlot(adapter_, ZEL_SLOT_GetLinkMode, NoCurrentLinkMode);
    struct Case {
        const char *name;
        u32 mode;
    };
    // The look-up is exact and case-sensitive.
    const Case cases[] = {{"SFI-1G", 14}, {"1GBASE-KX", 24}, {"1000BASE-BX", 10}, {"sfi-1g", 0}, {"SFI", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        capture_->Clear();
        EXPECT_EQ(adapter_->SetLinkModeZKT(c.name), 0u);
        EXPECT_EQ(g_modeSet, c.mode);
        EXPECT_EQ(capture_->Text(), "Setting link mode...\r\n");
    }
    // A value without a registered name gives an empty name.
    u32 mode = 0;
    std::string name = "old";
    EXPECT_EQ(adapter_->getLinkMode(mode, name), 0u);
    EXPECT_EQ(mode, 99u);
    EXPECT_EQ(name, "");
    // On the 40-gigabit family the mode goes to the diagnostics library's
    // forcing routine instead of the module's link-mode call; this node is
    // not a 40-gigabit port, so the routine refuses it.
    adapter_->macType = 0x50001;
    g_modeSet = 0xFFFFFFFF;
    const u32 status = adapter_->SetLinkModeZKT("XLPPI");
    EXPECT_NE(status, 0u);
    EXPECT_NE(status, ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(g_modeSet, 0xFFFFFFFFu);
}

} // namespace
