// The 100-megabit link on the simulated PHYs: the link state under each
// loopback, link reset with loopback removal, forced speed and the settings
// it copies, the fiber board's forced 100 full, copper autonegotiation and
// flow control, the LED values, the latched link change and the capabilities.
#include <functional>
#include <string>
#include <vector>

#include "kzq7x_test_support.h"
#include "sim/blocks/link_retrain.h"
#include "zel_link_calls.h"
#include "zel_txrx_calls.h"

namespace {

using zkt::test::Kzq7xHostTest;

using Kzq7xLink = Kzq7xHostTest;

LINK_SETTINGS Settings(u8 autoneg, u32 forced, u32 loopback)
{
    LINK_SETTINGS settings = {};
    settings.Size = sizeof(settings);
    settings.AutoNegEnabled = autoneg;
    settings.AutoNegAdvertisedSpeedDuplex = 15;
    settings.ForcedSpeedDuplex = forced;
    settings.LoopbackMode = loopback;
    return settings;
}

TEST_F(Kzq7xLink, LoopbackModesAnswerNoLinkWithTheRecordFilled)
{
    ASSERT_EQ(Open(0, 0x80000000), ZEL_SUCCESS);
    ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
    struct Case {
        u32 mode;
        u8 byte10_bits; // configure byte 10 bits 6-7
    } cases[] = {{4, 0x00}, {1, 0x40}, {2, 0xC0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        // The reset itself answers by the link bit.
        LINK_SETTINGS settings = Settings(1, 0xFFFF, c.mode);
        EXPECT_EQ(ZelResetLink(handle_, &settings, nullptr), ZEL_SUCCESS);
        EXPECT_EQ(Model(0).configure_bytes()[10] & 0xC0, c.byte10_bits);
        LINK_STATE state = {};
        EXPECT_EQ(ZelGetLinkState(handle_, &state), 0xC86A2008u);
        EXPECT_EQ(state.LinkEstablished, 1);
        EXPECT_EQ(state.LoopbackMode, c.mode);
        EXPECT_EQ(state.MediaType, 0u);
    }
    // A reset with loopback 0 removes it and leaves 0xFFFF in the record;
    // it waits for the autonegotiation it restarts since it is asked to.
    LINK_SETTINGS settings = Settings(1, 0xFFFF, 0);
    settings.WaitForAutoNeg = 1;
    LINK_STATE state = {};
    EXPECT_EQ(ZelResetLink(handle_, &settings, &state), ZEL_SUCCESS);
    EXPECT_EQ(settings.LoopbackMode, 0xFFFFu);
    EXPECT_EQ(Model(0).configure_bytes()[10] & 0xC0, 0);
    EXPECT_EQ(Model(0).phy_register(0) & 0x4000, 0);
    EXPECT_EQ(state.LinkEstablished, 1);
    EXPECT_EQ(state.SpeedDuplex, 8u);
    // No link after the reset.
    Model(0).SetLink(false);
    EXPECT_EQ(ZelResetLink(handle_, nullptr, &state), 0xC86A2008u);
    EXPECT_EQ(state.LinkEstablished, 0);
}

TEST_F(Kzq7xLink, SpeedFromThePhyOrTheForcedValue)
{
    ASSERT_EQ(Open(0, 0x80000000), ZEL_SUCCESS); // autonegotiation on
    struct Case {
        u16 reg16;
        u32 speed;
    } cases[] = {{0, 1}, {1, 2}, {2, 4}, {3, 8}};
    for (const Case &c : cases) {
        Model(0).SetPhyRegister(16, c.reg16);
        LINK_STATE state = {};
        EXPECT_EQ(ZelGetLinkState(handle_, &state), ZEL_SUCCESS);
        EXPECT_EQ(state.SpeedDuplex, c.speed);
        EXPECT_EQ(state.FlowControl, 0xFFFFu);
    }
    // Without autonegotiation the forced value is reported and copied into
    // the advertised value.
    adapter().LinkSettings.AutoNegEnabled = 0;
    adapter().LinkSettings.ForcedSpeedDuplex = 4;
    LINK_STATE state = {};
    EXPECT_EQ(ZelGetLinkState(handle_, &state), ZEL_SUCCESS);
    EXPECT_EQ(state.SpeedDuplex, 4u);
    EXPECT_EQ(adapter().LinkSettings.AutoNegAdvertisedSpeedDuplex, 4u);
    EXPECT_EQ(_ZelKzq7xGetLinkState(handle_, nullptr), ZEL_INVALID_PARAMETER);
    Release();
    // The integrated PHY reports link and speed in register 17.
    ASSERT_EQ(Open(11, 0x80000000), ZEL_SUCCESS);
    Model(11).SetPhyRegister(17, 0x0400 | 1u << 13);
    EXPECT_EQ(ZelGetLinkState(handle_, &state), ZEL_SUCCESS);
    EXPECT_EQ(state.SpeedDuplex, 2u);
}

// A cable pulled for 300 ms of virtual time: the PHY reads no link from the
// pull on and through the copper retrain time after the cable is back, then
// the link is up again.
TEST_F(Kzq7xLink, APulledCableReadsDownUntilTheLinkHasRetrained)
{
    constexpr u64 kMs = 1000000ull;
    ASSERT_EQ(Open(0, 0x80000000), ZEL_SUCCESS);
    const auto up = [this] {
        LINK_STATE state = {};
        EXPECT_EQ(ZelGetLinkState(handle_, &state), ZEL_SUCCESS);
        return state.LinkEstablished;
    };
    ASSERT_EQ(up(), 1);
    const u64 retrain = zkt::sim::LinkRetrainMs(zkt::sim::LinkMedia::Copper, 100) * kMs;
    Model(0).injected_faults().DropLink(0, sim_->clock.Peek() + 10 * kMs, 300 * kMs);
    EXPECT_EQ(up(), 1) << "the cable is still in";
    sim_->clock.Advance(10 * kMs);
    EXPECT_EQ(up(), 0);
    sim_->clock.Advance(300 * kMs);
    EXPECT_EQ(up(), 0) << "the cable is back, the link still negotiates";
    sim_->clock.Advance(retrain);
    EXPECT_EQ(up(), 1);
}

TEST_F(Kzq7xLink, ForcedSpeedTable)
{
    ASSERT_EQ(Open(0, 0x80000000), ZEL_SUCCESS);
    struct Case {
        u32 forced;
        u16 set;     // PHY register 0 bits expected set
        u16 clear;   // and cleared
        bool full;   // configure byte 19 bit 6
        u8 refused;
    } cases[] = {
        {1, 0x0000, 0x7100, false, 0}, {2, 0x0100, 0x7000, true, 0},  {4, 0x2000, 0x5100, false, 0},
        {8, 0x2100, 0x5000, true, 0},  {0xFFFF, 0x0000, 0x5000, false, 0}, {16, 0x0000, 0x5000, false, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.forced);
        Model(0).SetPhyRegister(0, 0x5000 | (c.set ? 0 : 0x2100));
        data().ConfigureMap[19] = c.forced == 0xFFFF || c.forced == 16 ? 0x80 : (c.full ? 0x80 : 0xC0);
        const LINK_SETTINGS settings = Settings(0, c.forced, 0xFFFF);
        EXPECT_EQ(_ZelKzq7xForceSpeedDuplex(handle_, &settings), c.refused);
        EXPECT_EQ(Model(0).phy_register(0) & c.set, c.set);
        EXPECT_EQ(Model(0).phy_register(0) & c.clear & ~(c.forced == 0xFFFF || c.forced == 16 ? 0x2100 : 0), 0);
        EXPECT_EQ((data().ConfigureMap[19] & 0x40) != 0, c.full);
    }
}

TEST_F(Kzq7xLink, CopperAutonegotiationAndFlowControl)
{
    ASSERT_EQ(Open(0, 0x80000000), ZEL_SUCCESS);
    struct Case {
        u32 advertised;
        u32 flow;
        u16 advertisement; // register 4 bits 5-8 and 10
        u8 byte19_bits;    // configure byte 19 bits 2-4
    } cases[] = {
        {1, 0, 0x0020, 0x04}, {2, 1, 0x0440, 0x0C}, {4, 2, 0x0480, 0x00}, {8, 3, 0x0500, 0x18}, {15, 0, 0x01E0, 0x04},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flow);
        data().ConfigureMap[19] = 0x80;
        adapter().LinkSettings.AutoNegAdvertisedFlowControl = c.flow;
        LINK_SETTINGS settings = Settings(1, 0xFFFF, 0xFFFF);
        settings.AutoNegAdvertisedSpeedDuplex = c.advertised;
        settings.AutoNegAdvertisedFlowControl = c.flow;
        settings.WaitForAutoNeg = 1;
        EXPECT_EQ(_ZelKzq7xSetupCopperLink(handle_, &settings), ZEL_SUCCESS);
        EXPECT_EQ(Model(0).phy_register(4) & 0x05E0, c.advertisement);
        EXPECT_EQ(data().ConfigureMap[19] & 0x1C, c.byte19_bits);
        // The restart for every valid value leaves autonegotiation enabled.
        EXPECT_EQ(Model(0).phy_register(0) & 0x5000, 0x1000);
    }
}

TEST_F(Kzq7xLink, FiberBoardForcesHundredFull)
{
    ASSERT_EQ(Open(6, 0x80000000), ZEL_SUCCESS);
    EXPECT_EQ(ZelGetMediaType(handle_), 1u);
    EXPECT_EQ(ZelGetPhyAddress(handle_), 0u);
    u32 capabilities = 0;
    EXPECT_EQ(ZelGetLinkCapabilities(handle_, &capabilities), ZEL_SUCCESS);
    EXPECT_EQ(capabilities, 8u);
    LINK_SETTINGS settings = Settings(1, 1, 0xFFFF);
    LINK_STATE state = {};
    EXPECT_EQ(ZelResetLink(handle_, &settings, &state), ZEL_SUCCESS);
    EXPECT_EQ(settings.AutoNegEnabled, 0);
    EXPECT_EQ(settings.ForcedSpeedDuplex, 8u);
    EXPECT_EQ(state.SpeedDuplex, 8u);
    EXPECT_EQ(state.MediaType, 1u);
    EXPECT_EQ(Model(6).phy_register(19) & 0xC0, 0x80);
    Release();
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    EXPECT_EQ(ZelGetPhyAddress(handle_), 1u);
    EXPECT_EQ(ZelGetLinkCapabilities(handle_, &capabilities), ZEL_SUCCESS);
    EXPECT_EQ(capabilities, 15u);
}

TEST_F(Kzq7xLink, LedValuesByPhyAndMacType)
{
    struct Case {
        u8 device;
        u8 on;
        u32 reg;
        u16 value;
    } cases[] = {
        {9, 0, 27, 7}, // MAC type 0x10007
        {0, 0, 27, 5}, // MAC type 0x10008
        {0, 1, 27, 4}, {0, 3, 27, 4}, {0, 2, 27, 5},
        {11, 1, 25, 0x55}, {11, 2, 25, 0x55}, {11, 0, 25, 0}, // integrated PHY
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << (int)c.device << " " << (int)c.on);
        ASSERT_EQ(Open(c.device), ZEL_SUCCESS);
        EXPECT_EQ(ZelToggleAdapterLed(handle_, c.on), ZEL_SUCCESS);
        EXPECT_EQ(Model(c.device).phy_register(c.reg), c.value);
        Release();
    }
}

TEST_F(Kzq7xLink, LatchedChangeIsReportedOnce)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    EXPECT_FALSE(ZelHasLinkChanged(handle_));
    Model(0).LatchLinkChange();
    EXPECT_TRUE(ZelHasLinkChanged(handle_));
    EXPECT_FALSE(ZelHasLinkChanged(handle_));
    EXPECT_FALSE(_ZelKzq7xHasLinkChanged(nullptr));
    LINK_SETTINGS settings = {};
    EXPECT_EQ(ZelGetLinkSettings(handle_, &settings), ZEL_SUCCESS);
    EXPECT_EQ(settings.AutoNegEnabled, 0);
    EXPECT_EQ(settings.LoopbackMode, 0xFFFFu);
    u32 id = 0;
    EXPECT_EQ(ZelGetPhyId(handle_, &id), ZEL_SUCCESS);
    EXPECT_EQ(id, 0x00150400u);
    u16 value = 0;
    EXPECT_EQ(ZelReadPhyRegister16Ex(handle_, 0, 2, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0x0015);

    // An MDI operation that never gets ready is a time-out for both
    // accesses: the read would answer whatever the control register last
    // held, the write pass for one the PHY took.
    Model(0).SetMdiStuck(true);
    EXPECT_EQ(ZelReadPhyRegister16(handle_, 2, &value), ZEL_TIMEOUT_ERROR);
    EXPECT_EQ(ZelWritePhyRegister16(handle_, 4, 0x01E1), ZEL_TIMEOUT_ERROR);
    Model(0).SetMdiStuck(false);
    EXPECT_EQ(ZelReadPhyRegister16(handle_, 2, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0x0015);
}

// A failed access of the MDI control register reaches every PHY call that
// made it: the command's write and the ready poll's read alike; the PHY
// identifier and the link state answer it instead of a value the PHY never
// gave.
TEST_F(Kzq7xLink, AFailedMdiAccessIsAnsweredWithItsStatus)
{
    using Access = zkt::sim::Faults::Access;
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    const struct {
        const char *name;
        std::function<STATUS_CODE()> call;
    } calls[] = {
        {"read", [this] {
             u16 value = 0;
             return ZelReadPhyRegister16(handle_, 2, &value);
         }},
        {"write", [this] { return ZelWritePhyRegister16(handle_, 4, 0x01E1); }},
        {"identifier", [this] {
             u32 id = 0;
             const STATUS_CODE status = ZelGetPhyId(handle_, &id);
             EXPECT_EQ(id, 0u);
             return status;
         }},
        {"link state", [this] {
             LINK_STATE state = {};
             return ZelGetLinkState(handle_, &state);
         }},
    };
    for (const auto &call : calls) {
        for (const Access access : {Access::Write, Access::Read}) {
            SCOPED_TRACE(std::string(call.name) + (access == Access::Write ? ", command write" : ", poll read"));
            Model(0).injected_faults().FailRegisters(0, KZQ7X_MDI_CONTROL, KZQ7X_MDI_CONTROL, access, 1);
            const STATUS_CODE status = call.call();
            EXPECT_NE(status, ZEL_SUCCESS);
            EXPECT_NE(status, ZEL_TIMEOUT_ERROR) << "the failed access, not a time-out";
            EXPECT_EQ(Model(0).injected_faults().RegisterFaultsLeft(0, KZQ7X_MDI_CONTROL), 0u);
            Model(0).injected_faults().Clear();
        }
    }
    u16 value = 0;
    EXPECT_EQ(ZelReadPhyRegister16(handle_, 2, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0x0015);
}

// The link steps set bits of PHY registers over the value read: with every
// PHY read failing (the command writes still reach the PHY) a register is
// left as it is rather than written with its other bits cleared, and leaving
// loopback answers the failed read.
TEST_F(Kzq7xLink, APhyRegisterThatCannotBeReadIsNotWrittenBack)
{
    using Access = zkt::sim::Faults::Access;
    using Call = STATUS_CODE (*)(ADAPTER_HANDLE, LINK_SETTINGS *);
    const Call forced = [](ADAPTER_HANDLE h, LINK_SETTINGS *settings) {
        return STATUS_CODE{_ZelKzq7xForceSpeedDuplex(h, settings)};
    };
    const Call mdix = [](ADAPTER_HANDLE h, LINK_SETTINGS *) {
        _ZelKZQ75InitMdiX(h);
        return STATUS_CODE{ZEL_SUCCESS};
    };
    const struct {
        const char *what;
        u8 device;
        u32 reg;
        u16 preset;
        Call call;
        LINK_SETTINGS settings;
        bool answers_the_read;
    } cases[] = {
        {"no loopback", 0, 0, 0x5100, &_ZelKzq7xSetLoopbackMode, Settings(1, 0, 0), true},
        {"external loopback", 0, 0, 0x0100, &_ZelKzq7xSetLoopbackMode, Settings(1, 0, 4), false},
        {"forced speed", 0, 0, 0x1100, forced, Settings(0, 2, 0), false},
        {"copper autonegotiation restart", 0, 0, 0x0100, &_ZelKzq7xSetupCopperLink, Settings(1, 0, 0), false},
        {"copper advertisement", 0, 4, 0x0C01, &_ZelKzq7xSetupCopperLink, Settings(1, 0, 0), false},
        {"fiber register 19", 6, 19, 0x1234, &_ZelKzq7xSetupFiberLink, Settings(0, 8, 0), false},
        {"MDI/MDI-X", 11, 28, 0x1234, mdix, Settings(0, 0, 0), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Open(c.device), ZEL_SUCCESS);
        zkt::sim::Faults &faults = Model(c.device).injected_faults();
        faults.FailRegisters(0, KZQ7X_MDI_CONTROL, KZQ7X_MDI_CONTROL, Access::Read, zkt::sim::Faults::kEvery);
        u16 unused = 0;
        const STATUS_CODE failed_read = ZelReadPhyRegister16(handle_, c.reg, &unused);
        ASSERT_NE(failed_read, ZEL_SUCCESS);
        Model(c.device).SetPhyRegister(c.reg, c.preset);
        LINK_SETTINGS settings = c.settings;
        const STATUS_CODE status = c.call(handle_, &settings);
        if (c.answers_the_read) {
            EXPECT_EQ(status, failed_read);
        }
        EXPECT_EQ(Model(c.device).phy_register(c.reg), c.preset);
        faults.Clear();
    }
}

} // namespace

namespace {

// The external loopback set-up answers the last PHY read of its wait for
// link: a PHY that never answered has not been seen to loop back, whether
// the set-up forces the speed (integrated PHY) or autonegotiates.
TEST_F(Kzq7xLink, ExternalLoopbackAnswersTheLastPhyRead)
{
    for (u8 device : {0, 11}) {
        for (bool stuck : {false, true}) {
            SCOPED_TRACE(std::to_string(device) + (stuck ? ", MDI stuck" : ", MDI working"));
            ASSERT_EQ(Open(device), ZEL_SUCCESS);
            Model(device).SetMdiStuck(stuck);
            LINK_SETTINGS settings = Settings(0, 8, 4);
            EXPECT_EQ(_ZelKzq7xSetLoopbackMode(handle_, &settings), stuck ? ZEL_TIMEOUT_ERROR : ZEL_SUCCESS);
            Model(device).SetMdiStuck(false);
        }
    }
}

} // namespace
