// Link modes, the physical-layer mask, FEC setting, the QSM advertisement,
// link events, and every loopback mode of a simulated 40-gigabit port on
// the device roles that serve it: firmware command, MAC registers, the QSM,
// LDRV, BASE-T and Halvik PHYs, the internal switch and a slow platform,
// and the firmware refusing the abilities or the configuration.
#include <gtest/gtest.h>

#include <functional>

#include "brenmoor_test_support.h"
#include "sim/blocks/link_retrain.h"
#include "zel/adapters/module5/ulvo_ext_phy.h"
#include "zel/adapters/module5/ulvo_phy.h"
#include "zel_link_calls.h"
#include "zel_phy_calls.h"

namespace zkt::test {
namespace {

constexpr u16 kQsm = 0x4E11, kLdrv = 0x4E0D, kBaseT1 = 0x4E0E, kBaseT2 = 0x4E0F, kFirstHalvik = 0x4E34,
              kSlowPlatform = 0x4E15;
constexpr u32 kMacLinkStatus = 0x1E2420;

class LinkModesTest : public BrenmoorTest {
protected:
    // The PHY sits on the MDIO interface the function's capabilities name.
    void Open(const std::string &settings, u16 device)
    {
        Build(settings + "\nmdio-interface 1", device);
        ASSERT_EQ(Reopen(0x10000000), ZEL_SUCCESS);
        hw_->dev_caps.flex10_enable = false;
        pf_queue().ClearLog();
    }
    zkt::sim::BrenmoorPortState &port() { return firmware().port.state; }
    size_t Sent(u16 opcode)
    {
        size_t count = 0;
        for (const auto &entry : pf_queue().log())
            count += zkt::sim::DescGet16(entry.written, 2) == opcode;
        return count;
    }
    u32 Mode()
    {
        u32 mode = 0xFF;
        EXPECT_EQ(_ZelUlvoGetLoopbackMode(handle_, &mode), ZEL_SUCCESS);
        return mode;
    }
    const zkt::sim::BrenmoorSwitch &Switch() { return firmware().switch_state; }
    size_t Vebs()
    {
        size_t count = 0;
        for (const auto &element : Switch().elements())
            count += element.second.type == zkt::sim::BrenmoorSwitch::kVeb;
        return count;
    }
};

TEST_F(LinkModesTest, ModesFromThePhyTypeAndTheSupportedList)
{
    Open("", kFirstGeneration);
    struct Case {
        u8 phy_type;
        const char *name;
    };
    for (const Case &c : {Case{24, "CR4 40gb"}, Case{10, "CR4 40gb"}, Case{22, "CR1 10gb"}, Case{49, "Copper"},
                          Case{31, "KR 25gb"}, Case{36, "ACC 25gb"}, Case{50, "Unknown"}, Case{27, "Unknown"}}) {
        port().phy_type = c.phy_type;
        EXPECT_STREQ(ZelGetLinkModeString(_ZelUlvoGetLinkMode(handle_)), c.name) << (int)c.phy_type;
    }
    struct Supported {
        u64 phy_types;
        std::vector<std::string> names;
    };
    const Supported lists[] = {
        {0x400, {"CR4 40gb"}}, // once, though two rows share the bit set
        {0x1000400, {"CR4 40gb"}},
        {0x0000000011ull | 0x4000000000ull, {"SGMII", "KR4 40gb Serial No Backplane AN", "Copper"}},
        {0x0100000000ull | 0x0800000000ull, {"KR 25gb", "LR 25gb"}},
    };
    for (const Supported &l : lists) {
        port().phy_types = l.phy_types;
        LINK_MODE modes[ZEL_SUPPORTED_LINK_MODES_MAX] = {};
        u32 count = 0;
        ASSERT_EQ(_ZelUlvoGetSupportedLinkMode(handle_, modes, &count), ZEL_SUCCESS);
        std::vector<std::string> names;
        for (u32 i = 0; i < count; i++)
            names.push_back(ZelGetLinkModeString(modes[i]));
        EXPECT_EQ(names, l.names) << std::hex << l.phy_types;
    }
    firmware().SetReturnCode(0x0600, 14);
    u32 count = 0;
    LINK_MODE modes[ZEL_SUPPORTED_LINK_MODES_MAX] = {};
    EXPECT_EQ(_ZelUlvoGetSupportedLinkMode(handle_, modes, &count), 0xC86A0A02u);
}

TEST_F(LinkModesTest, SettingAModeSendsItsPhyTypesAndRefusesOthers)
{
    Open("firmware-version 6.0", kFirstGeneration);
    port().abilities = 0x18;
    port().speeds = 0x3C;
    ASSERT_EQ(_ZelUlvoSetLinkMode(handle_, LINK_MODE_CR4_40G), ZEL_SUCCESS);
    EXPECT_EQ(port().phy_types & 0xFFFFFFFFull, 0x1000400u);
    EXPECT_EQ(port().abilities, 0x28); // atomic, without autonegotiation on firmware 6
    EXPECT_EQ(port().fec_config & 0x1F, 0);
    ASSERT_EQ(_ZelUlvoSetLinkMode(handle_, LINK_MODE_LR_25G), ZEL_SUCCESS);
    EXPECT_EQ(port().phy_types, 0x0800000000ull);
    // A mode outside the table (or one not offered) answers 1 and sends
    // nothing: a PHY type of 0 would take every type off the port.
    pf_queue().ClearLog();
    for (LINK_MODE refused : {(LINK_MODE)LINK_MODE_FIBER, (LINK_MODE)LINK_MODE_AOC_25G, 9999u})
        EXPECT_EQ(_ZelUlvoSetLinkMode(handle_, refused), 1u) << refused;
    EXPECT_EQ(Sent(0x0601), 0u);
    hw_->dev_caps.flex10_enable = true;
    EXPECT_EQ(_ZelUlvoSetLinkMode(handle_, LINK_MODE_CR4_40G), 0xC86A0007u);
}

TEST_F(LinkModesTest, PhysicalLayerMaskAndFec)
{
    Open("firmware-version 6.0", kQsm);
    struct Case {
        u64 phy_types;
        u64 mask;
    };
    const Case cases[] = {{0x1, 0x100000},
                          {0x400 | 0x1000000, 0x8000},
                          {0x40000000 | 0x80000, 0x80000 | 0x1},
                          {0x0100000000ull | 0x0800000000ull, 0x2000000},
                          {0xC000000000ull, 0x300000000ull}};
    for (const Case &c : cases) {
        port().phy_types = c.phy_types;
        u64 mask = 0;
        ASSERT_EQ(_ZelUlvoGetSupportedPhyLayerType(handle_, &mask), ZEL_SUCCESS);
        EXPECT_EQ(mask, c.mask) << std::hex << c.phy_types;
    }
    // FEC: capabilities from the ability bits; word 0xC asks for automatic.
    port().fec_config = 0x03;
    u32 value = 0;
    ASSERT_EQ(ZelGetFecCapabilities(handle_, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0xDu);
    struct Fec {
        u32 word;
        u8 byte;
    };
    for (const Fec &f : {Fec{0xC, 0x10}, Fec{2, 0x10}, Fec{4, 0x04}, Fec{8, 0x08}, Fec{1, 0x00}}) {
        port().fec_config = 0x1F;
        port().abilities = 0x18;
        ASSERT_EQ(ZelSetFecMode(handle_, f.word), ZEL_SUCCESS);
        EXPECT_EQ(port().fec_config & 0x1F, 0x03 | f.byte) << f.word;
        EXPECT_EQ(port().abilities & 0x10, 0) << "firmware 6 of the first MAC leaves autonegotiation out";
        EXPECT_EQ(_ZelHandleToStructurePtr(handle_)->LinkSettings.FecRequest, f.word);
    }
    firmware().SetReturnCode(0x0601, 14);
    EXPECT_EQ(ZelSetFecMode(handle_, 4), 0xC86A0A02u);
}

TEST_F(LinkModesTest, RefusedAbilitiesAndConfigurationReachTheCaller)
{
    // Each operation over the abilities or the set-PHY-config command, the
    // firmware refusing it: 0xC86A0A02 and the operation's message.
    Open("firmware-version 6.0", kQsm);
    LINK_MODE modes[64];
    u32 count = 0, fec = 0;
    u64 mask = 0;
    struct Case {
        const char *name;
        u16 opcode;
        std::function<STATUS_CODE()> call;
        const char *message;
    };
    const Case cases[] = {
        {"set mode, abilities", 0x0600, [&] { return _ZelUlvoSetLinkMode(handle_, LINK_MODE_CR4_40G); },
         "ERROR: Failed to get PHY capabilities\n"},
        {"set mode, configuration", 0x0601, [&] { return _ZelUlvoSetLinkMode(handle_, LINK_MODE_CR4_40G); },
         "ERROR: AQ set link settings failed\n"},
        {"supported modes", 0x0600, [&] { return _ZelUlvoGetSupportedLinkMode(handle_, modes, &count); }, ""},
        {"physical layers", 0x0600, [&] { return _ZelUlvoGetSupportedPhyLayerType(handle_, &mask); }, ""},
        {"FEC capabilities", 0x0600, [&] { return ZelGetFecCapabilities(handle_, &fec); },
         "_ZelUlvoGetFecCapabilities: ERROR: Failed to get PHY capabilities\n"},
        {"set FEC, abilities", 0x0600, [&] { return ZelSetFecMode(handle_, 4); },
         "_ZelUlvoSetFecMode: AQ ERROR: Failed to get PHY capabilities\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        firmware().SetReturnCode(c.opcode, ULVO_AQ_RC_EINVAL, -1);
        const std::string text = DebugOutput(ZEL_DEBUG_LINK_RESET, [&] { EXPECT_EQ(c.call(), 0xC86A0A02u); });
        firmware().SetReturnCode(c.opcode, 0, 0);
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
        EXPECT_EQ(c.call(), ZEL_SUCCESS) << "answered again once the firmware does";
    }
    // A slow platform of the first MAC has no physical-layer list.
    Open("", kSlowPlatform);
    EXPECT_EQ(_ZelUlvoGetSupportedPhyLayerType(handle_, &mask), ZEL_NOT_IMPLEMENTED);
}

// A refused link-information refresh and an answer that names no media are
// two things: the refusal tells nothing of the port, so every device's
// media is unknown; an answer without a media type on a copper-only PHY
// (AQPHY, LDRV, BASE-T2) is copper, as nothing else can be on its cable,
// while other ports stay unknown.
TEST_F(LinkModesTest, MediaTypeWithoutALinkInformationAnswer)
{
    struct Case {
        const char *settings;
        u16 device;
        bool refused; // the firmware refuses the link information
        u32 media;
        const char *message;
    };
    const Case cases[] = {
        {"ext-phy ldrv\nfirmware-version 5.0", kLdrv, true, ZEL_MEDIA_UNKNOWN, "Media type unknown.\n"},
        {"ext-phy baset2\nfirmware-version 5.0", kBaseT2, true, ZEL_MEDIA_UNKNOWN, "Media type unknown.\n"},
        {"", kFirstGeneration, true, ZEL_MEDIA_UNKNOWN, "Media type unknown.\n"},
        {"ext-phy ldrv\nfirmware-version 5.0", kLdrv, false, ZEL_MEDIA_COPPER, "Media type is copper.\n"},
        {"ext-phy baset2\nfirmware-version 5.0", kBaseT2, false, ZEL_MEDIA_COPPER, "Media type is copper.\n"},
        {"", kFirstGeneration, false, ZEL_MEDIA_UNKNOWN, "Media type unknown.\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.message) + (c.refused ? " refused" : " answered") + " " + std::to_string(c.device));
        Open(c.settings, c.device);
        // An answer naming no PHY type, from a PHY set that names no media.
        port().phy_type = 50;
        port().phy_types = 0;
        if (c.refused)
            firmware().SetReturnCode(0x0607, ULVO_AQ_RC_EINVAL, -1);
        const std::string text = DebugOutput(ZEL_DEBUG_GET_LINK, [&] { EXPECT_EQ(ZelGetMediaType(handle_), c.media); });
        firmware().SetReturnCode(0x0607, 0, 0);
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
        EXPECT_EQ(hw_->tools_aq_refcount, 0u);
    }
}

TEST_F(LinkModesTest, QsmAdvertisementModes)
{
    Open("ext-phy qsm", kQsm);
    zkt::sim::QuillonPhyModel &phy = *model().mdio().quillon();
    struct Read {
        u16 advertisement, extra;
        u32 mode;
    };
    for (const Read &r : {Read{0xFFE0, 0x330, 5}, Read{0x00A0, 0x010, 3}, Read{0x00A0, 0, 0}, Read{0, 0x300, 2},
                          Read{0, 0, 4}, Read{0x0400, 0x20, 3}, Read{0x0400, 0, 1}}) {
        phy.Poke(7, 0x11, r.advertisement);
        phy.Poke(7, 0x8014, r.extra);
        u32 mode = 0xFF;
        ASSERT_EQ(_ZelUlvoGetAutoNegAdvertisedMode(handle_, &mode), ZEL_SUCCESS);
        EXPECT_EQ(mode, r.mode) << std::hex << r.advertisement << " " << r.extra;
    }
    struct Write {
        u32 mode;
        u16 advertisement, extra;
    };
    for (const Write &w : {Write{1, 0xFFFF, 0x0C00}, Write{2, 0x001F, 0x0F30}, Write{5, 0xFFFF, 0x0F30},
                           Write{0, 0x00BF, 0x0C00}, Write{3, 0x001F, 0x0C00}}) {
        phy.Poke(7, 0x0000, 0x1000);
        phy.Poke(7, 0x11, 0x041F);
        phy.Poke(7, 0x8014, 0x0F30 & ~0x0300);
        ASSERT_EQ(_ZelUlvoSetAutoNegAdvertisedMode(handle_, w.mode), ZEL_SUCCESS);
        EXPECT_EQ(phy.Peek(7, 0x11), w.advertisement) << w.mode;
        EXPECT_EQ(phy.Peek(7, 0x8014), w.extra) << w.mode;
        EXPECT_EQ(phy.Peek(7, 0x0000), 0x1200) << w.mode; // restarted
    }
    // The link state carries the mode; other devices report 0.
    phy.Poke(7, 0x11, 0xFFE0);
    phy.Poke(7, 0x8014, 0x330);
    LINK_STATE state = {};
    ASSERT_EQ(ZelGetLinkState(handle_, &state), ZEL_SUCCESS);
    EXPECT_EQ(state.Reserved[0], 5u);
    Open("", kFirstGeneration);
    u32 mode = 0xFF;
    ASSERT_EQ(_ZelUlvoGetAutoNegAdvertisedMode(handle_, &mode), ZEL_SUCCESS);
    EXPECT_EQ(mode, 0u);
}

TEST_F(LinkModesTest, LinkChangeFromPendingEvents)
{
    Open("", kFirstGeneration);
    EXPECT_FALSE(ZelHasLinkChanged(handle_));
    ASSERT_EQ(ulvo_aq_get_link_info(hw_, true, nullptr, nullptr), ULVO_SUCCESS); // link events on
    firmware().port.SetLink(false);
    clock().Advance(1000000);
    EXPECT_TRUE(ZelHasLinkChanged(handle_));
    EXPECT_FALSE(ZelHasLinkChanged(handle_)); // taken
}

// A cable pulled for 300 ms of virtual time: the firmware's link status
// reads down from the pull on and through the port's retrain time after the
// cable is back, then the link is up again.
TEST_F(LinkModesTest, APulledCableReadsDownUntilTheLinkHasRetrained)
{
    constexpr u64 kMs = 1000000ull;
    Open("", kFirstGeneration);
    firmware().port.SetLink(true);
    const auto up = [this] {
        LINK_STATE state = {};
        EXPECT_EQ(ZelGetLinkState(handle_, &state), ZEL_SUCCESS);
        return state.LinkEstablished;
    };
    ASSERT_EQ(up(), 1);
    const u64 retrain =
        zkt::sim::LinkRetrainMs(zkt::sim::LinkMedia::Serdes,
                                zkt::sim::BrenmoorPort::SpeedMbps(firmware().port.state.link_speed)) * kMs;
    model().injected_faults().DropLink(0, clock().Peek() + 10 * kMs, 300 * kMs);
    EXPECT_EQ(up(), 1) << "the cable is still in";
    clock().Advance(10 * kMs);
    EXPECT_EQ(up(), 0);
    clock().Advance(300 * kMs);
    EXPECT_EQ(up(), 0) << "the cable is back, the link still retrains";
    clock().Advance(retrain);
    EXPECT_EQ(up(), 1);
}

TEST_F(LinkModesTest, LinkComesUpAfterTheDelayAtTheResolvedSpeed)
{
    Open("firmware-version 5.0\nlink-up-delay 50", kFirstGeneration);
    struct Case {
        u8 autoneg;
        u32 speeds, fec;
        bool up;
        u32 speed;    // access-layer speed of the link
        u32 code;     // speed code of the link status register
        u8 fec_bits;  // link-information FEC bits
    };
    const Case cases[] = {
        {1, 0x80 | 0x200, 8, true, 0x80, 2, 0x2}, // the fastest asked for, RS
        {0, 0x200, 4, true, 0x200, 3, 0x1},       // forced, KR
        {1, 0x20 | 0x8, 1, true, 0x20, 1, 0x0},
        {0, 0x80 | 0x200, 1, false, 0, 0, 0},     // two forced speeds never link
    };
    for (const Case &c : cases) {
        LINK_SETTINGS settings = {};
        settings.Size = sizeof(settings);
        settings.AutoNegEnabled = c.autoneg;
        (c.autoneg ? settings.AutoNegAdvertisedSpeedDuplex : settings.ForcedSpeedDuplex) = c.speeds;
        settings.FecRequest = c.fec;
        LINK_STATE state = {};
        ASSERT_EQ(ZelResetLink(handle_, &settings, &state), ZEL_SUCCESS);
        EXPECT_EQ(state.LinkEstablished, 0) << "down until the delay passed";
        clock().Advance(49000000);
        ASSERT_EQ(ZelGetLinkState(handle_, &state), ZEL_SUCCESS);
        EXPECT_EQ(state.LinkEstablished, 0);
        clock().Advance(2000000);
        ASSERT_EQ(ZelGetLinkState(handle_, &state), ZEL_SUCCESS);
        EXPECT_EQ(state.LinkEstablished, c.up ? 1 : 0) << std::hex << c.speeds;
        if (!c.up)
            continue;
        EXPECT_EQ(state.SpeedDuplex, c.speed);
        EXPECT_EQ(model().registers().Peek(kMacLinkStatus), 0x40000000u | c.code << 27);
        EXPECT_EQ(port().config & 0x3, c.fec_bits);
    }
}

// Without the link model the link stays up, but it runs at the speed the
// last configuration resolves to, as the frames do; a configuration that
// resolves to none leaves the speed it had.
TEST_F(LinkModesTest, WithoutALinkDelayTheLinkTakesTheResolvedSpeedAtOnce)
{
    Open("firmware-version 5.0", kFirstGeneration);
    const struct {
        u8 autoneg;
        u32 speeds;
        u32 speed; // the link's speed afterwards
    } cases[] = {
        {1, 0x20, 0x20},
        {0, 0x80, 0x80},
        {1, 0x80 | 0x200, 0x80}, // the fastest asked for
        {0, 0x20 | 0x200, 0x80}, // two forced speeds: the speed it had
    };
    for (const auto &c : cases) {
        LINK_SETTINGS settings = {};
        settings.Size = sizeof(settings);
        settings.AutoNegEnabled = c.autoneg;
        (c.autoneg ? settings.AutoNegAdvertisedSpeedDuplex : settings.ForcedSpeedDuplex) = c.speeds;
        ASSERT_EQ(ZelResetLink(handle_, &settings, nullptr), ZEL_SUCCESS);
        LINK_STATE state = {};
        ASSERT_EQ(ZelGetLinkState(handle_, &state), ZEL_SUCCESS);
        EXPECT_EQ(state.LinkEstablished, 1) << std::hex << c.speeds;
        EXPECT_EQ(state.SpeedDuplex, c.speed) << std::hex << c.speeds;
    }
}

TEST_F(LinkModesTest, LoopbackModesByDeviceRole)
{
    struct Case {
        const char *name;
        const char *settings;
        u16 device;
        u32 mode;
        u32 read_back; // what the getter reports while on
    };
    const Case cases[] = {
        {"QSM PMA", "ext-phy qsm", kQsm, 2, 2},
        {"QSM PCS", "ext-phy qsm", kQsm, 7, 7},
        {"LDRV PHY", "ext-phy ldrv\nfirmware-version 5.0", kLdrv, 2, 2},
        {"LDRV external", "ext-phy ldrv\nfirmware-version 5.0", kLdrv, 4, 4},
        {"BASE-T external", "ext-phy baset1\nfirmware-version 5.0", kBaseT1, 4, 4},
        {"BASE-T2 external", "ext-phy baset2\nfirmware-version 5.0", kBaseT2, 4, 4},
        {"Halvik PHY", "ext-phy halvik", kFirstHalvik, 2, 7}, // value 5 reads back as PCS
        {"Halvik external", "ext-phy halvik", kFirstHalvik, 4, 4},
        {"Halvik PCS", "ext-phy halvik", kFirstHalvik, 7, 7},
        {"switch", "firmware-version 6.1", kFirstGeneration, 6, 6},
        {"switch on 5.x", "firmware-version 5.0", kFirstGeneration, 6, 6},
    };
    for (const Case &c : cases) {
        Open(c.settings, c.device);
        model().registers().Poke(kMacLinkStatus, 0x40000000u); // the MAC-PHY link is up
        ASSERT_EQ(Mode(), 0u) << c.name;
        ASSERT_TRUE(_ZelUlvoSetLoopbackMode(handle_, c.mode)) << c.name;
        EXPECT_EQ(Mode(), c.read_back) << c.name;
        EXPECT_TRUE(model().LoopedBack()) << c.name << ": the port loops its frames";
        ASSERT_TRUE(_ZelUlvoSetLoopbackMode(handle_, 0)) << c.name;
        EXPECT_EQ(Mode(), 0u) << c.name;
        EXPECT_FALSE(model().LoopedBack()) << c.name;
        EXPECT_EQ(port().phy_debug, 0) << c.name << ": link management given back";
        EXPECT_EQ(Vebs(), 0u) << c.name;
    }
}

TEST_F(LinkModesTest, QsmLoopbacksSetTheLaneBitsAndWaitForTheLink)
{
    Open("ext-phy qsm", kQsm);
    zkt::sim::QuillonPhyModel &phy = *model().mdio().quillon();
    model().registers().Poke(kMacLinkStatus, 0);
    const u64 before = clock().Peek();
    EXPECT_FALSE(_ZelUlvoQsmSetPmaLoopback(handle_, 1)); // no link in 200 reads
    EXPECT_GE(clock().Peek() - before, 39000000000ull);
    EXPECT_EQ(phy.Peek(3, 0xF000), 0x8024); // the forced link
    // The loopback without a link is undone: the lane bits cleared and the
    // link management given back to the firmware.
    for (u16 reg : {0x0000, 0x2000, 0x4000, 0x6000})
        EXPECT_EQ(phy.Peek(1, reg) & 1, 0) << reg;
    EXPECT_EQ(port().phy_debug, 0);
    model().registers().Poke(kMacLinkStatus, 0x40000000u);
    ASSERT_TRUE(_ZelUlvoQsmSetPmaLoopback(handle_, 1));
    for (u16 reg : {0x0000, 0x2000, 0x4000, 0x6000})
        EXPECT_EQ(phy.Peek(1, reg) & 1, 1) << reg;
    EXPECT_EQ(port().phy_debug, 0x10);
    ASSERT_TRUE(_ZelUlvoQsmSetPmaLoopback(handle_, 0));
    EXPECT_EQ(phy.Peek(1, 0x2000) & 1, 0);
    EXPECT_EQ(port().phy_debug, 0);
    ASSERT_TRUE(_ZelUlvoQsmSetPcsLoopback(handle_, 1));
    for (u16 reg : {0x0000, 0x1000, 0x2000, 0x2200, 0x2400, 0x2600, 0x3000, 0x3200, 0x3400, 0x3600})
        EXPECT_EQ(phy.Peek(3, reg) & 0x4000, 0x4000) << reg;
    ASSERT_TRUE(_ZelUlvoQsmSetPcsLoopback(handle_, 0));
    // Line loopback: 1 sets bits 12-15 of 3.F010, anything else clears them.
    phy.Poke(3, 0xF010, 0x0005);
    ASSERT_EQ(ZelSetLineLoopback(handle_, 1), ZEL_SUCCESS);
    EXPECT_EQ(phy.Peek(3, 0xF010), 0xF005);
    ASSERT_EQ(ZelSetLineLoopback(handle_, 2), ZEL_SUCCESS);
    EXPECT_EQ(phy.Peek(3, 0xF010), 0x0005);
    // Other devices loop the line in the MAC registers.
    Open("", kFirstGeneration);
    ASSERT_EQ(ZelSetLineLoopback(handle_, 1), ZEL_SUCCESS);
    EXPECT_EQ(model().registers().Peek(0x1E24E0), 0x2u);
    EXPECT_EQ(model().registers().Peek(0x1E3550), 0x1u);
    ASSERT_EQ(ZelSetLineLoopback(handle_, 0), ZEL_SUCCESS);
    EXPECT_EQ(model().registers().Peek(0x1E24E0), 0u);
}

// The line loopback bits and the slow platform's MAC loopback bit are set
// over what their registers hold: a register the OS layer cannot read is
// left as it was (its other bits would be lost), and the switch answers the
// failure. The line loopback's second register is its own change.
TEST_F(LinkModesTest, LoopbackBitsOverARegisterThatCannotBeReadChangeNothing)
{
    Open("", kFirstGeneration);
    model().registers().Poke(0x1E24E0, 0xF0);
    model().injected_faults().FailRegisters(0, 0x1E24E0, 0x1E24E0, zkt::sim::Faults::Access::Read, 1);
    EXPECT_NE(ZelSetLineLoopback(handle_, 1), ZEL_SUCCESS);
    EXPECT_EQ(model().registers().Peek(0x1E24E0), 0xF0u);
    EXPECT_EQ(model().registers().Peek(0x1E3550), 0x1u);

    Open("", kSlowPlatform);
    model().registers().Poke(0x1E2000, 0x11);
    model().injected_faults().FailRegisters(0, 0x1E2000, 0x1E2000, zkt::sim::Faults::Access::Read, 1);
    EXPECT_FALSE(_ZelUlvoSetLoopbackModeFpga(handle_, 1));
    EXPECT_EQ(model().registers().Peek(0x1E2000), 0x11u);
}

TEST_F(LinkModesTest, LdrvLoopbackThatNeverReportsItsModeWord)
{
    Open("ext-phy ldrv\nfirmware-version 5.0", kLdrv);
    model().mdio().ldrv()->stuck = true;
    model().registers().Poke(kMacLinkStatus, 0x40000000u);
    const u64 before = clock().Peek();
    EXPECT_FALSE(_ZelUlvoSetLoopbackMode(handle_, 2));
    EXPECT_GE(clock().Peek() - before, 4000000000ull); // five tests, a second apart
    EXPECT_EQ(model().mdio().ldrv()->Peek(4, 0xC444), 0); // undone
    EXPECT_EQ(port().phy_debug, 0);
}

// An LDRV PHY whose registers cannot be reached: the loopback is refused with
// the failing call named, and the firmware gets its link management back
// although the undo's own write failed too (it was left taken away, the port
// without link management until the next ownership).
TEST_F(LinkModesTest, LdrvLoopbackOnAnUnreachablePhyGivesTheLinkManagementBack)
{
    for (u32 mode : {2u, 4u}) {
        Open("ext-phy ldrv\nfirmware-version 5.0", kLdrv);
        model().registers().Poke(kMacLinkStatus, 0x40000000u);
        // The firmware's PHY-register commands, the way to this PHY, all fail.
        firmware().SetReturnCode(0x0628, ULVO_AQ_RC_EIO, -1);
        firmware().SetReturnCode(0x0629, ULVO_AQ_RC_EIO, -1);
        u8 switched = 1;
        const std::string lines =
            DebugOutput(ZEL_DEBUG_ALL, [&] { switched = _ZelUlvoSetLoopbackMode(handle_, mode); });
        EXPECT_EQ(switched, 0) << mode;
        EXPECT_NE(lines.find("failed with error"), std::string::npos) << mode << lines;
        EXPECT_EQ(port().phy_debug, 0) << mode << ": link management given back";
        firmware().faults->Clear();
        EXPECT_EQ(Mode(), 0u) << mode;
    }
}

// A QSM loopback whose PHY registers cannot all be read: the switch gives 0,
// and the firmware gets the port's link management back on each road (it was
// left taken away, the port without link management until the next owner
// gave it back). A failed enable also clears the lane bits it had set.
TEST_F(LinkModesTest, QsmLoopbackOnAPhyThatFailsGivesTheLinkManagementBack)
{
    struct Case {
        const char *name;
        u32 mode;
        bool on_enable; // else the enable passes and the disable meets the fault
        u32 skip;       // PHY reads that pass before the one that fails
        const char *failed; // the register it reads
    };
    const Case cases[] = {
        {"PMA, forced link unreadable", 2, true, 2, "page 0x0004, offset 0x0000f085"},
        {"PCS, forced link unreadable", 7, true, 2, "page 0x0004, offset 0x0000f085"},
        {"PMA, lane 1 unreadable", 2, true, 10, "page 0x0001, offset 0x00002000"},
        {"PCS, lane 1 unreadable", 7, true, 10, "page 0x0003, offset 0x00001000"},
        {"PMA off, lane 1 unreadable", 2, false, 3, "page 0x0001, offset 0x00002000"},
        {"PCS off, lane 1 unreadable", 7, false, 2, "page 0x0003, offset 0x00001000"},
    };
    const u64 data = ULVO_GLGEN_MSRWD(1);
    for (const Case &c : cases) {
        // Over the MAC's MDIO registers, whose data reads can fail one by one.
        Open("ext-phy qsm\napi-version 1.8\nfirmware-version 5.0", kQsm);
        model().registers().Poke(kMacLinkStatus, 0x40000000u);
        if (!c.on_enable) {
            ASSERT_TRUE(_ZelUlvoSetLoopbackMode(handle_, c.mode)) << c.name;
        }
        model().injected_faults().FailRegisters(0, data, data, zkt::sim::Faults::Access::Read, 1, c.skip);
        u8 switched = 1;
        const std::string said = DebugOutput(ZEL_DEBUG_ALL, [&] {
            switched = _ZelUlvoSetLoopbackMode(handle_, c.on_enable ? c.mode : 0);
        });
        model().injected_faults().Clear();
        EXPECT_EQ(switched, 0) << c.name;
        EXPECT_NE(said.find(std::string("FAILED to read PHY Register ") + c.failed), std::string::npos)
            << c.name << said;
        EXPECT_EQ(port().phy_debug, 0) << c.name << ": link management given back";
        if (c.on_enable) {
            EXPECT_EQ(Mode(), 0u) << c.name << ": the lane bits set before the fault are cleared";
            EXPECT_FALSE(model().LoopedBack()) << c.name;
        }
    }
}

TEST_F(LinkModesTest, SwitchingBetweenModesPassesThroughNone)
{
    // 6 -> 1 on firmware 5.x: the VEB goes first, then the switch for mode 1
    // and the register MAC loopback.
    Open("firmware-version 5.0", kFirstGeneration);
    ASSERT_TRUE(_ZelUlvoSetLoopbackMode(handle_, 6));
    EXPECT_EQ(Vebs(), 1u);
    ASSERT_TRUE(_ZelUlvoSetLoopbackMode(handle_, 1));
    EXPECT_EQ(Vebs(), 0u);
    EXPECT_EQ(model().registers().Peek(0x1E2000) & 0x8000, 0x8000u);
    EXPECT_EQ(Mode(), 1u);
    // The current mode again touches nothing.
    pf_queue().ClearLog();
    EXPECT_TRUE(_ZelUlvoSetLoopbackMode(handle_, 1));
    EXPECT_EQ(Sent(0x0618) + Sent(0x0211) + Sent(0x0230), 0u);
    // Modes outside the tables are refused.
    ASSERT_TRUE(_ZelUlvoSetLoopbackMode(handle_, 0));
    for (u32 refused : {3u, 5u, 8u})
        EXPECT_FALSE(_ZelUlvoSetLoopbackMode(handle_, refused)) << refused;
    EXPECT_EQ(Mode(), 0u);
    // A slow platform has MAC loopback in one register only.
    Open("", kSlowPlatform);
    ASSERT_TRUE(hw_->slow_platform);
    EXPECT_TRUE(_ZelUlvoSetLoopbackMode(handle_, 1));
    EXPECT_EQ(Mode(), 1u);
    EXPECT_TRUE(_ZelUlvoSetLoopbackMode(handle_, 0));
    for (u32 refused : {2u, 4u, 6u, 7u})
        EXPECT_FALSE(_ZelUlvoSetLoopbackMode(handle_, refused)) << refused;
}

// Leaving the switch loopback when the firmware keeps its VEB: the frames
// still loop, so the switch is refused and the mode stays what it is.
TEST_F(LinkModesTest, LeavingTheSwitchLoopbackFailsWhenItsVebStays)
{
    Open("firmware-version 5.0", kFirstGeneration);
    ASSERT_TRUE(_ZelUlvoSetLoopbackMode(handle_, 6));
    ASSERT_EQ(Vebs(), 1u);
    firmware().SetReturnCode(0x0243, 13); // the VEB is not deleted
    const std::string said = DebugOutput(ZEL_DEBUG_ALL, [&] { EXPECT_FALSE(_ZelUlvoSetLoopbackMode(handle_, 0)); });
    EXPECT_NE(said.find("ERROR: Can't disable VEB with SEID: 0x"), std::string::npos) << said;
    EXPECT_EQ(Vebs(), 1u);
    EXPECT_EQ(Mode(), 6u) << "the mode still shows the loop";
    // The next attempt deletes it.
    ASSERT_TRUE(_ZelUlvoSetLoopbackMode(handle_, 0));
    EXPECT_EQ(Vebs(), 0u);
    EXPECT_EQ(Mode(), 0u);
    // Changing to another mode does not pass a switch that stayed.
    ASSERT_TRUE(_ZelUlvoSetLoopbackMode(handle_, 6));
    firmware().SetReturnCode(0x0243, 13);
    EXPECT_FALSE(_ZelUlvoSetLoopbackMode(handle_, 1));
    EXPECT_EQ(Mode(), 6u);
}

TEST_F(LinkModesTest, RegisterMacLoopbackOfTheQsmDeviceAnswersTrueWhateverFails)
{
    // The QSM device uses the alternative loopback register and its own
    // link-control bits.
    Open("firmware-version 5.0\next-phy qsm", kQsm);
    model().windows().serdes().Poke(zkt::sim::BrenmoorHssModel::kMac, 0x8C260, 0xFFFFFFFFu);
    ASSERT_TRUE(_ZelUlvoSetLoopbackModeMac(handle_, 1));
    EXPECT_EQ(model().registers().Peek(0x1E3050) & 1, 1u);
    EXPECT_EQ(model().registers().Peek(0x8C260), ((((0xFFFFFFFFu & ~(1u << 29) & ~0x700u) & 0xDFC0F8FCu) + 0x80002u) |
                                                   5u << 8) & ~(1u << 23));
    EXPECT_EQ(Mode(), 1u);
    ASSERT_TRUE(_ZelUlvoSetLoopbackModeMac(handle_, 0));
    EXPECT_EQ(model().registers().Peek(0x1E3050) & 1, 0u);
    // A failing register access still answers true.
    firmware().SetReturnCode(0xFF03, 14, 100);
    firmware().SetReturnCode(0xFF04, 14, 100);
    EXPECT_TRUE(_ZelUlvoSetLoopbackModeMac(handle_, 1));
}

TEST_F(LinkModesTest, AnOpenWithQueuesPicksTheMacLoopbackRegistersByTheAdvertisedSpeeds)
{
    // Default link settings that advertise speed 0x200 (the firmware's
    // speed bit 0x10) select the other MAC loopback and link-control
    // registers for the rest of the adapter's life.
    const struct {
        u8 firmware_speeds;
        bool variant;
    } cases[] = {{0x3C, true}, {0x0C, false}};
    for (const auto &c : cases) {
        Build("firmware-version 5.0\nmdio-interface 1", kFirstGeneration);
        port().speeds = c.firmware_speeds;
        ASSERT_EQ(Reopen(0x80000000u | 0x10000000u), ZEL_SUCCESS);
        const ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(handle_);
        ASSERT_NE(interface, nullptr);
        EXPECT_EQ(interface->mac_link_control_variant != 0, c.variant) << (int)c.firmware_speeds;
        ASSERT_TRUE(_ZelUlvoSetLoopbackModeMac(handle_, 1));
        EXPECT_EQ(model().registers().Peek(0x1E3050) & 1, c.variant ? 1u : 0u) << (int)c.firmware_speeds;
        EXPECT_EQ((model().registers().Peek(0x1E2000) >> 15) & 1, c.variant ? 0u : 1u) << (int)c.firmware_speeds;
        EXPECT_EQ(Mode(), 1u);
        ASSERT_TRUE(_ZelUlvoSetLoopbackModeMac(handle_, 0));
    }
}

} // namespace
} // namespace zkt::test
