// The 10-gigabit module's link operations through the access layer's public
// calls against the model's link partner: links per medium and module, the
// link state and media, physical layers, capabilities, the reset with
// refused settings (which are not kept), the multispeed module's reset inside
// the link state, link change, PHY ID and firmware version, the SFP class.
#include "dulme_test_support.h"
#include "sim/blocks/link_retrain.h"
#include "zel_link_calls.h"
#include "zel_phy_calls.h"

namespace zkt::test {
namespace dulme_link {

constexpr u32 kAutoc = 0x42A0, kAutoc2 = 0x42A8, kLinks = 0x42A4;
constexpr u32 kKr = 0x10000, kKx = 0x40000000;
constexpr u64 kMs = 1000000;

class DulmeLinkTest : public DulmeHostTest {
protected:
    // A ZV59 port whose AN control is set (and settled) before the open.
    void OpenZv59(const char *module, const char *vendor, bool ten_g, bool one_g, u32 autoc, u32 autoc2)
    {
        zkt::sim::DulmeModel &model = Model(0);
        ASSERT_TRUE(model.i2c().SetModule(module, vendor));
        model.link().SetPartnerSpeeds(ten_g, one_g);
        model.registers().Poke(kAutoc2, autoc2);
        model.registers().Write32(kAutoc, autoc);
        sim_->clock.Advance(30 * kMs);
        ASSERT_EQ(Open(0), ZEL_SUCCESS);
    }
    static LINK_SETTINGS Settings(bool autoneg, u32 speed) { return DulmeLinkSettings(autoneg, speed); }
};

TEST_F(DulmeLinkTest, LinksPerMediumAndModule)
{
    struct Case {
        const char *name;
        const char *module;
        bool ten_g, one_g;
        u32 autoc, autoc2;
        bool autoneg;
        u32 speed;
        u32 media;
        u64 layers;
    } cases[] = {
        {"SFP+ SR at 10G", "sr", true, false, 0x6000, 0x20000, false, 0x80, ZEL_MEDIA_FIBER, 0x40},
        {"1000BASE-SX at 1G", "sx", false, true, 0x4000, 0x20000, true, 0x20, ZEL_MEDIA_FIBER, 0x80000000ull},
        {"1000BASE-T at 1G", "1000base-t", false, true, 0x4000, 0x20000, true, 0x20, ZEL_MEDIA_FIBER, 0x2},
    };
    for (const Case &c : cases) {
        OpenZv59(c.module, "corvane", c.ten_g, c.one_g, c.autoc, c.autoc2);
        LINK_SETTINGS settings = Settings(c.autoneg, c.speed);
        LINK_STATE state = {};
        EXPECT_EQ(ZelResetLink(handle_, &settings, &state), ZEL_SUCCESS) << c.name;
        sim_->clock.Advance(30 * kMs);
        ASSERT_EQ(ZelGetLinkState(handle_, &state), ZEL_SUCCESS) << c.name;
        EXPECT_EQ(state.Size, 36u);
        EXPECT_EQ(state.LinkEstablished, 1) << c.name;
        EXPECT_EQ(state.LinkEstablishedCopy, 1) << c.name;
        EXPECT_EQ(state.SpeedDuplex, c.speed) << c.name;
        EXPECT_EQ(state.MediaType, c.media) << c.name;
        EXPECT_EQ(state.LoopbackMode, 0u) << c.name;
        EXPECT_EQ(ZelGetMediaType(handle_), c.media) << c.name;
        u64 layers = 7;
        ASSERT_EQ(ZelGetSupportedPhysicalLayerType(handle_, &layers), ZEL_SUCCESS) << c.name;
        EXPECT_EQ(layers, c.layers) << c.name;
        Release();
    }

    // Backplane: KR and KX against a partner of both speeds.
    OpenZv59("sr", "corvane", true, true, 0x8000 | kKr | kKx, 0);
    hw().device_id = 0x2A17;
    dulme_init_mac_link_ops_ZV59(&hw());
    LINK_SETTINGS settings = Settings(true, 0xA0);
    LINK_STATE state = {};
    EXPECT_EQ(ZelResetLink(handle_, &settings, &state), ZEL_SUCCESS);
    sim_->clock.Advance(30 * kMs);
    ASSERT_EQ(ZelGetLinkState(handle_, &state), ZEL_SUCCESS);
    EXPECT_EQ(state.LinkEstablished, 1);
    EXPECT_EQ(state.SpeedDuplex, 0x80u);
    EXPECT_EQ(state.MediaType, ZEL_MEDIA_SERDES);
    Release();

    // QSFP+: the module is read over the bus shared with the other port
    // (request and grant on the SDP pins).
    OpenZv59("qsfp-sr", "corvane", true, false, 0x6000, 0x20000);
    hw().device_id = 0x2A21;
    hw().phy.type = dulme_phy_unknown;
    hw().phy.sfp_type = 0xFFFF;
    ASSERT_EQ(hw().phy.ops.init(&hw()), DULME_OK);
    EXPECT_TRUE(hw().phy.qsfp_shared_i2c_bus);
    EXPECT_EQ(hw().phy.type, (u32)dulme_phy_qsfp_corvane);
    settings = Settings(false, 0x80);
    EXPECT_EQ(ZelResetLink(handle_, &settings, nullptr), ZEL_SUCCESS);
    sim_->clock.Advance(30 * kMs);
    ASSERT_EQ(ZelGetLinkState(handle_, &state), ZEL_SUCCESS);
    EXPECT_EQ(state.LinkEstablished, 1);
    EXPECT_EQ(state.SpeedDuplex, 0x80u);
    EXPECT_EQ(state.MediaType, 2u) << "QSFP";
    u64 qsfp_layers = 0;
    ASSERT_EQ(ZelGetSupportedPhysicalLayerType(handle_, &qsfp_layers), ZEL_SUCCESS);
    EXPECT_EQ(qsfp_layers, 0x40u);
    Release();

    // Copper: the WQ70's PHY advertises, the partner answers at 10G.
    Model(1).link().SetPartnerSpeeds(true, true);
    ASSERT_EQ(Open(1), ZEL_SUCCESS);
    u32 capabilities = 0;
    ASSERT_EQ(ZelGetLinkCapabilities(handle_, &capabilities), ZEL_SUCCESS);
    EXPECT_EQ(capabilities, 0xA8u);
    settings = Settings(true, 0xA0);
    EXPECT_EQ(ZelResetLink(handle_, &settings, nullptr), ZEL_SUCCESS);
    sim_->clock.Advance(30 * kMs);
    ASSERT_EQ(ZelGetLinkState(handle_, &state), ZEL_SUCCESS);
    EXPECT_EQ(state.LinkEstablished, 1);
    EXPECT_EQ(state.SpeedDuplex, 0x80u);
    EXPECT_EQ(state.MediaType, ZEL_MEDIA_COPPER);
    u64 layers = 0;
    ASSERT_EQ(ZelGetSupportedPhysicalLayerType(handle_, &layers), ZEL_SUCCESS);
    EXPECT_EQ(layers, 0x7u);
}

// A cable pulled for 300 ms of virtual time: LINKS reads down from the pull
// on and through the SerDes retrain time after the cable is back, then the
// link state is up again.
TEST_F(DulmeLinkTest, APulledCableReadsDownUntilTheLinkHasRetrained)
{
    OpenZv59("sr", "corvane", true, false, 0x6000, 0x20000);
    LINK_SETTINGS settings = Settings(false, 0x80);
    LINK_STATE state = {};
    ASSERT_EQ(ZelResetLink(handle_, &settings, &state), ZEL_SUCCESS);
    sim_->clock.Advance(30 * kMs);
    const auto up = [this] {
        LINK_STATE now = {};
        EXPECT_EQ(ZelGetLinkState(handle_, &now), ZEL_SUCCESS);
        return now.LinkEstablished;
    };
    ASSERT_EQ(up(), 1);
    const u64 retrain = zkt::sim::LinkRetrainMs(zkt::sim::LinkMedia::Serdes, 10000) * kMs;
    Model(0).injected_faults().DropLink(0, sim_->clock.Peek() + 10 * kMs, 300 * kMs);
    EXPECT_EQ(up(), 1) << "the cable is still in";
    sim_->clock.Advance(10 * kMs);
    EXPECT_EQ(up(), 0);
    sim_->clock.Advance(300 * kMs);
    EXPECT_EQ(up(), 0) << "the cable is back, the link still retrains";
    sim_->clock.Advance(retrain);
    EXPECT_EQ(up(), 1);
}

TEST_F(DulmeLinkTest, EmptyCageAndNoPartner)
{
    OpenZv59("none", "corvane", true, true, 0x6000, 0x20000);
    u64 layers = 7;
    ASSERT_EQ(ZelGetSupportedPhysicalLayerType(handle_, &layers), ZEL_SUCCESS);
    EXPECT_EQ(layers, 0u);
    EXPECT_EQ(ZelGetSupportedPhysicalLayerType(handle_, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelGetSfpType(handle_), 2u);
    LINK_STATE state = {};
    state.SpeedDuplex = 0x1234;
    ASSERT_EQ(ZelGetLinkState(handle_, &state), ZEL_SUCCESS);
    EXPECT_EQ(state.LinkEstablished, 0);
    EXPECT_EQ(state.SpeedDuplex, 0u);
}

TEST_F(DulmeLinkTest, MultispeedModuleWithoutLinkIsResetInsideTheLinkState)
{
    OpenZv59("sx-sr", "corvane", false, false, 0x6000, 0x20000);
    ASSERT_EQ(hw().phy.multispeed_fiber, 1);
    const u32 settles = Model(0).link().settles();
    const u64 before = Now();
    LINK_STATE state = {};
    ASSERT_EQ(ZelGetLinkState(handle_, &state), ZEL_SUCCESS);
    EXPECT_EQ(state.LinkEstablished, 0);
    EXPECT_GT(Model(0).link().settles(), settles) << "the multispeed set-up tried the speeds";
    EXPECT_GE(Now() - before, 500 * kMs);
    // A port with link is not reset.
    Model(0).link().SetPartnerSpeeds(true, false);
    Model(0).registers().Write32(kAutoc, 0x6000);
    sim_->clock.Advance(30 * kMs);
    const u32 settled = Model(0).link().settles();
    ASSERT_EQ(ZelGetLinkState(handle_, &state), ZEL_SUCCESS);
    EXPECT_EQ(state.LinkEstablished, 1);
    EXPECT_EQ(Model(0).link().settles(), settled);
}

// A multispeed module's pins or link status that could not be read show no
// link change: read as zeros they would say the link went down, and the
// caller would set the link up again for nothing.
TEST_F(DulmeLinkTest, UnreadPinsOrLinkStatusShowNoChange)
{
    using Access = zkt::sim::Faults::Access;
    constexpr u32 kEsdp = 0x20;
    const struct {
        u32 unread;
        bool partner;
    } cases[] = {{kLinks, true}, {kEsdp, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "unread 0x" << std::hex << c.unread);
        OpenZv59("sx-sr", "corvane", c.partner, false, 0x6000, 0x20000);
        ASSERT_EQ(hw().phy.multispeed_fiber, 1);
        Model(0).registers().Poke(kEsdp, Model(0).registers().Peek(kEsdp) | (c.partner ? 0u : 1u));
        sim_->clock.Advance(30 * kMs);
        ASSERT_EQ(ZelHasLinkChanged(handle_), 0) << "no change as read";
        Model(0).injected_faults().FailRegisters(0, c.unread, c.unread + 3, Access::Read);
        EXPECT_EQ(ZelHasLinkChanged(handle_), 0);
        EXPECT_EQ(Model(0).injected_faults().RegisterFaultsLeft(0, c.unread), 0u);
        Release();
    }
}

// ZelResetLink refusing settings leaves the link and the settings in force:
// a refused record kept in the adapter would fail every later reset without
// settings.
TEST_F(DulmeLinkTest, RefusedSettingsAreNotKept)
{
    OpenZv59("sr", "corvane", true, false, 0x6000, 0x20000);
    LINK_SETTINGS before = {};
    ASSERT_EQ(ZelGetLinkSettings(handle_, &before), ZEL_SUCCESS);
    EXPECT_EQ(before.AutoNegEnabled, 0);
    EXPECT_EQ(before.ForcedSpeedDuplex, 0x80u);
    struct Case {
        const char *name;
        LINK_SETTINGS settings;
    } cases[] = {{"5G advertised on a 10G-only port", Settings(true, 0x880)},
                 {"100M forced", Settings(false, 0x8)}};
    for (const Case &c : cases) {
        LINK_SETTINGS settings = c.settings;
        const u32 settles = Model(0).link().settles();
        const u32 autoc = Model(0).registers().Peek(kAutoc);
        EXPECT_EQ(ZelResetLink(handle_, &settings, nullptr), ZEL_INVALID_PARAMETER) << c.name;
        EXPECT_EQ(Model(0).link().settles(), settles) << c.name;
        EXPECT_EQ(Model(0).registers().Peek(kAutoc), autoc) << c.name;
        LINK_SETTINGS now = {};
        ASSERT_EQ(ZelGetLinkSettings(handle_, &now), ZEL_SUCCESS);
        EXPECT_EQ(now.ForcedSpeedDuplex, before.ForcedSpeedDuplex) << c.name;
        EXPECT_EQ(now.AutoNegEnabled, before.AutoNegEnabled) << c.name;
        EXPECT_EQ(ZelResetLink(handle_, nullptr, nullptr), ZEL_SUCCESS) << c.name << ": the settings in force";
    }
    EXPECT_EQ(ZelGetLinkSettings(handle_, nullptr), ZEL_INVALID_PARAMETER);
}

TEST_F(DulmeLinkTest, CapabilitiesPhyIdentityChangeAndClasses)
{
    OpenZv59("sr", "corvane", true, false, 0x6000, 0x20000);
    hw().mac.ops.get_link_capabilities = [](dulme_hw *, u32 *speed, bool *autoneg) {
        *speed = 0xFFFFFFFF;
        *autoneg = true;
        return DULME_OK;
    };
    u32 capabilities = 0;
    ASSERT_EQ(ZelGetLinkCapabilities(handle_, &capabilities), ZEL_SUCCESS);
    EXPECT_EQ(capabilities, 0xCAAu) << "the six speed bits only";
    EXPECT_EQ(_ZelDulmeGetLinkCapabilities(handle_, nullptr), ZEL_INVALID_PARAMETER);
    u16 version = 0;
    EXPECT_EQ(ZelGetPhyFirmwareVersion(handle_, &version), 0xC86A0005u) << "no TN or integrated PHY";
    EXPECT_EQ(ZelGetSfpType(handle_), 1u);
    // Link change: the cause register's link status change bit.
    EXPECT_EQ(ZelHasLinkChanged(handle_), 0);
    Model(0).registers().Poke(0x800, 0x100000);
    EXPECT_EQ(ZelHasLinkChanged(handle_), 1);
    Release();

    ASSERT_EQ(Open(1), ZEL_SUCCESS);
    u32 id = 0;
    ASSERT_EQ(ZelGetPhyId(handle_, &id), ZEL_SUCCESS);
    EXPECT_EQ(id, 0x03A1B420u);
    EXPECT_EQ(ZelGetPhyId(handle_, nullptr), ZEL_INVALID_PARAMETER);
    ASSERT_EQ(ZelGetPhyFirmwareVersion(handle_, &version), ZEL_SUCCESS);
    EXPECT_EQ(version, 0x0203);
    EXPECT_EQ(ZelGetMediaType(handle_), ZEL_MEDIA_COPPER);

    struct Class {
        u32 sfp_type, answer;
    } classes[] = {{0, 0}, {4, 0}, {10, 0}, {1, 1}, {6, 1}, {16, 1}, {0xFFFE, 2}, {0xFFFF, 3}, {17, 3}};
    for (const Class &c : classes) {
        hw().phy.sfp_type = c.sfp_type;
        EXPECT_EQ(ZelGetSfpType(handle_), c.answer) << c.sfp_type;
    }
}

// Flow control negotiated with the model's link partner over a backplane
// link: the advertisement goes out through AN control, the partner's pause
// abilities come back, and the MAC's pause registers follow the result.
TEST_F(DulmeLinkTest, FlowControlNegotiatedWithThePartner)
{
    struct Case {
        const char *pause;
        u32 requested, mode;
        u32 mflcn_rfce, fccfg_tfce;
    } cases[] = {{"both", dulme_fc_full, dulme_fc_full, 0x8, 0x8},
                 {"symmetric", dulme_fc_rx_pause, dulme_fc_rx_pause, 0x8, 0},
                 {"asymmetric", dulme_fc_full, dulme_fc_rx_pause, 0x8, 0},
                 {"none", dulme_fc_full, dulme_fc_none, 0, 0}};
    for (const Case &c : cases) {
        std::string error;
        ASSERT_TRUE(Model(0).Configure("link-partner-pause", c.pause, &error)) << error;
        OpenZv59("sr", "corvane", true, true, 0x8000 | kKr | kKx, 0);
        hw().device_id = 0x2A17;
        dulme_init_mac_link_ops_ZV59(&hw());
        hw().fc.disable_fc_autoneg = 0;
        hw().fc.requested_mode = c.requested;
        hw().fc.pause_time = 0x680;
        ASSERT_EQ(dulme_setup_fc(&hw()), DULME_OK) << c.pause;
        sim_->clock.Advance(30 * kMs);
        ASSERT_EQ(dulme_fc_enable(&hw()), DULME_OK) << c.pause;
        EXPECT_TRUE(hw().fc.fc_was_autonegged) << c.pause;
        EXPECT_EQ(hw().fc.current_mode, c.mode) << c.pause;
        EXPECT_EQ(Model(0).registers().Peek(0x4294) & 0x8, c.mflcn_rfce) << c.pause;
        EXPECT_EQ(Model(0).registers().Peek(0x3D00) & 0x8, c.fccfg_tfce) << c.pause;
        Release();
    }
}

} // namespace dulme_link
} // namespace zkt::test
