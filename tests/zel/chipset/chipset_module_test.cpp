// Chipset LAN functions opened through the gigabit module itself, on a host
// of their own: link reset and MAC loopback on a port whose PHY does only
// fast Ethernet, and the work-arounds the module applies to the WKH
// generations around link reset, link state and adapter reset.
#include <vector>

#include "../frame_echo_support.h"
#include "chipset_test_support.h"
#include "zel/adapters/module0/kzq6x_adapter.h"
#include "zel/adapters/module0/kzq6x_loopback.h"
#include "zel_link_calls.h"

namespace zkt::test {
namespace {

constexpr u64 kOneSecond = 1000 * kMillisecond;
constexpr u32 kK1Config = 7, kK1Enable = 0x0002; // interconnect register and bit

class ChipsetModuleTest : public TopologyHostTest {
protected:
    static constexpr INIT_FLAGS kOpenFlags = KZQ6X_FLAG_TXRX | KZQ6X_FLAG_NVM | KZQ6X_FLAG_PHY_RESET;
    enum Port : u8 { kYkh8FastEthernet = 0x19, kWkhEkw = 0x1a, kWkh2 = 0x1b };

    void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartHost("tests/zel/chipset/chipset_module.topology")); }
    void TearDown() override
    {
        if (handle_)
            ZelReleaseAdapter(handle_);
        StopHost();
    }
    void Open(Port port)
    {
        port_ = port;
        DEVICE_LOCATION location = {};
        location.DeviceFunction = ZEL_LOCATION_DEVICE_FUNCTION(port, 0);
        ASSERT_EQ(ZelInitializeAdapter(location, nullptr, &handle_, kOpenFlags), ZEL_SUCCESS);
    }
    u32 Code() { return _ZelHandleToStructurePtr(handle_)->MacType & 0xFFFF; }
    tavo_hw &hw() { return *zel::module0::HwOf(_ZelHandleToStructurePtr(handle_)); }
    zkt::sim::GbeChipsetModel &model()
    {
        char address[16];
        snprintf(address, sizeof(address), "00:%02x.0", port_);
        return *static_cast<zkt::sim::GbeChipsetModel *>(sim_->Function(address)->model());
    }
    bool K1On() { return (model().oldmac().Interconnect(kK1Config) & kK1Enable) != 0; }
    void SetK1(bool on)
    {
        const u16 value = model().oldmac().Interconnect(kK1Config);
        model().oldmac().SetInterconnect(kK1Config, on ? value | kK1Enable : value & ~kK1Enable);
    }
    LINK_STATE State()
    {
        LINK_STATE state = {};
        state.Size = sizeof(state);
        EXPECT_EQ(ZelGetLinkState(handle_, &state), ZEL_SUCCESS);
        return state;
    }

    Port port_ = kYkh8FastEthernet;
    ADAPTER_HANDLE handle_ = nullptr;
};

// The fast-Ethernet PHY cannot do 1000 Mb/s, yet the adapter's own and
// default settings advertise it: the shared code narrows the advertisement
// to what the PHY does, so link reset takes them.
TEST_F(ChipsetModuleTest, FastEthernetPortTakesItsOwnSettingsAndMacLoopback)
{
    Open(kYkh8FastEthernet);
    ASSERT_EQ(Code(), 50u);
    ASSERT_EQ(hw().phy.type, tavo_phy_zfq);
    u32 capabilities = 0;
    ASSERT_EQ(ZelGetLinkCapabilities(handle_, &capabilities), ZEL_SUCCESS);
    EXPECT_EQ(capabilities, 0x0Fu);

    LINK_SETTINGS settings = {};
    ASSERT_EQ(ZelGetLinkSettings(handle_, &settings), ZEL_SUCCESS);
    EXPECT_EQ(settings.AutoNegAdvertisedSpeedDuplex, 0x2Fu);
    settings.LoopbackMode = 0;
    EXPECT_EQ(ZelResetLink(handle_, &settings, nullptr), 0xC86A2008u) << "taken; the link is negotiating";
    EXPECT_EQ(ZelResetLink(handle_, nullptr, nullptr), 0xC86A2008u) << "the current settings too";
    sim_->clock.Advance(5 * kOneSecond);
    LINK_STATE state = State();
    EXPECT_EQ(state.LinkEstablished, 1);
    EXPECT_EQ(state.SpeedDuplex, 0x8u) << "100 full, the partner's best";

    // MAC loopback through link reset: a frame sent comes back.
    ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
    settings.LoopbackMode = ZEL_LOOPBACK_MODE_MAC;
    const STATUS_CODE looped = ZelResetLink(handle_, &settings, &state);
    EXPECT_TRUE(looped == ZEL_SUCCESS || looped == 0xC86A2008u) << std::hex << looped;
    EXPECT_EQ(state.LoopbackMode, (u32)ZEL_LOOPBACK_MODE_MAC);
    ASSERT_EQ(ZelSetReceiveUnit(handle_, 1), ZEL_SUCCESS);
    ASSERT_EQ(ZelSetTransmitUnit(handle_, 1), ZEL_SUCCESS);
    EXPECT_TRUE(FrameComesBack(handle_, PatternFrame(128, 5)));
}

// Settings outside what the PHY does still go to the shared code, which
// narrows them; a loopback mode the module cannot set up changes nothing.
TEST_F(ChipsetModuleTest, LinkResetRefusesOnlyLoopbackModesItCannotSetUp)
{
    Open(kYkh8FastEthernet);
    LINK_SETTINGS settings = {};
    ASSERT_EQ(ZelGetLinkSettings(handle_, &settings), ZEL_SUCCESS);
    settings.LoopbackMode = 0;
    settings.AutoNegAdvertisedSpeedDuplex = 0x20; // 1000 full only: outside the mask
    ZelResetLink(handle_, &settings, nullptr);
    EXPECT_EQ(hw().phy.advertised_speeds, hw().phy.autoneg_speed_mask) << "the whole mask advertised";
    sim_->clock.Advance(5 * kOneSecond);
    EXPECT_EQ(State().SpeedDuplex, 0x8u);

    const LINK_SETTINGS before = _ZelHandleToStructurePtr(handle_)->LinkSettings;
    settings.LoopbackMode = ZEL_LOOPBACK_MODE_MPHY; // only one family has an mPHY
    EXPECT_EQ(ZelResetLink(handle_, &settings, nullptr), ZEL_INVALID_ADAPTER_HANDLE);
    EXPECT_EQ(memcmp(&_ZelHandleToStructurePtr(handle_)->LinkSettings, &before, sizeof(before)), 0);
}

// In a loopback the YKH8's lock-loss recovery is off while the link state
// reads the speed, and back on afterwards only when it was on.
TEST_F(ChipsetModuleTest, LockLossRecoveryRestsAroundALoopbackSpeedRead)
{
    Open(kYkh8FastEthernet);
    ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
    LINK_SETTINGS settings = {};
    ASSERT_EQ(ZelGetLinkSettings(handle_, &settings), ZEL_SUCCESS);
    settings.LoopbackMode = ZEL_LOOPBACK_MODE_MAC;
    ZelResetLink(handle_, &settings, nullptr);
    const std::string log = scratch_.file("link.log");
    for (bool on : {true, false}) {
        SCOPED_TRACE(on);
        std::remove(log.c_str());
        tavo_set_tlsk_lock_loss_workaround_ykh8lan(&hw(), on);
        ZelEnableDebugPrint(ZEL_DEBUG_GET_LINK);
        ASSERT_EQ(ZelDebugPrintOpenFile(log.c_str()), ZEL_SUCCESS);
        State();
        ZelDebugPrintCloseFile();
        ZelEnableDebugPrint(0);
        EXPECT_NE(ReadFile(log).find("Disable tslk lock loss for loopback mode 1\n"), std::string::npos);
        EXPECT_EQ(tavo_get_tlsk_lock_loss_workaround_ykh8lan(&hw()), on);
    }
}

TEST_F(ChipsetModuleTest, WkhLinkResetAndLinkStateTurnK1Off)
{
    Open(kWkhEkw);
    ASSERT_EQ(Code(), 53u);
    ASSERT_EQ(hw().phy.type, tavo_phy_ekw);
    SetK1(true);
    LINK_SETTINGS settings = {};
    ASSERT_EQ(ZelGetLinkSettings(handle_, &settings), ZEL_SUCCESS);
    settings.LoopbackMode = 0;
    ZelResetLink(handle_, &settings, nullptr);
    EXPECT_FALSE(K1On()) << "link reset";

    // A link change seen by the link state runs the link check, then the
    // Ekw PHY's K1 register is written and K1 goes off again.
    sim_->clock.Advance(5 * kOneSecond);
    SetK1(true);
    model().chipset_phy().PokePageRegister(770, 19, 0);
    model().registers().Poke(0xC0, 0x4); // link status change pending
    EXPECT_EQ(State().LinkEstablished, 1);
    EXPECT_FALSE(K1On()) << "link state after a link change";
    EXPECT_EQ(model().chipset_phy().PageRegister(770, 19), 0x100);
}

// Adapter reset of the WKH generations: K1 off on the first two, the
// jumbo-frame work-around (extended control bit 12) from the second on.
TEST_F(ChipsetModuleTest, ResetTurnsK1OffAndTheJumboWorkaroundOn)
{
    const struct {
        Port port;
        u32 code;
        bool jumbo;
    } cases[] = {{kWkhEkw, 53, false}, {kWkh2, 54, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        Open(c.port);
        ASSERT_EQ(Code(), c.code);
        SetK1(true);
        ASSERT_EQ(ZelResetAdapter(handle_), ZEL_SUCCESS);
        EXPECT_FALSE(K1On());
        EXPECT_EQ((model().registers().Peek(TAVO_CTRL_EXT) & 0x1000u) != 0, c.jumbo);
        ASSERT_EQ(ZelReleaseAdapter(handle_), ZEL_SUCCESS);
        handle_ = nullptr;
    }
}

// With the PHY out of reach (every read of the MDI control register fails,
// so no PHY access ever completes) the jumbo-frame work-around, on or off,
// answers "configuration failed" and leaves the extended control's jumbo bit
// as it was.
TEST_F(ChipsetModuleTest, JumboWorkaroundAnswersAnUnreachablePhy)
{
    Open(kWkh2);
    ASSERT_EQ(Code(), 54u);
    const struct {
        const char *name;
        u8 enable;
    } cases[] = {{"jumbo on", 1}, {"jumbo off", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(ZelConfigureJumboFrames(handle_, c.enable ? 0 : 1), ZEL_SUCCESS);
        const u32 before = model().registers().Peek(TAVO_CTRL_EXT);
        model().injected_faults().FailRegisters(0, TAVO_MDIC, TAVO_MDIC, zkt::sim::Faults::Access::Read,
                                                zkt::sim::Faults::kEvery);
        EXPECT_EQ(ZelConfigureJumboFrames(handle_, c.enable), ZEL_CONFIGURATION_FAILED);
        EXPECT_EQ(model().registers().Peek(TAVO_CTRL_EXT), before);
        model().injected_faults().Clear();
    }
}

// The chipset LANs reach their packet buffer through the direct window at
// 0x10000: every dword of it holds what was written, also those at the
// offsets where the later MACs keep their flash access (0x1201C) and flash ID
// (0x12068) registers.
TEST_F(ChipsetModuleTest, EveryPacketBufferDwordHoldsWhatWasWritten)
{
    for (Port port : {kWkhEkw, kWkh2}) {
        SCOPED_TRACE((int)port);
        Open(port);
        ASSERT_EQ(ZelStopAdapter(handle_), ZEL_SUCCESS);
        const u32 dwords = ZelGetFifoSize(handle_) / 4;
        ASSERT_GT(dwords, (0x12068u - 0x10000u) / 4);
        for (u32 i = 0; i < dwords; i++)
            ASSERT_EQ(ZelWriteFifo32(handle_, i, 0x5A5A0000u ^ i), ZEL_SUCCESS);
        u32 wrong = 0;
        for (u32 i = 0; i < dwords; i++) {
            u32 value = 0;
            ASSERT_EQ(ZelReadFifo32(handle_, i, &value), ZEL_SUCCESS);
            if (value != (0x5A5A0000u ^ i) && wrong++ < 4)
                ADD_FAILURE() << "dword " << i << " reads 0x" << std::hex << value;
        }
        EXPECT_EQ(wrong, 0u);
        ASSERT_EQ(ZelReleaseAdapter(handle_), ZEL_SUCCESS);
        handle_ = nullptr;
    }
}

} // namespace
} // namespace zkt::test
