// The first 10-gigabit link, PHY and statistics operations on the simulated
// functions: link reset with MAC loopback and flow control, the answer for a
// link that never comes up, the refused loopback modes, link settings and
// link change, the PHY device and register bounds, and both statistics
// views.
#include <cstring>

#include "../debug_capture_support.h"
#include "kzv5x_test_support.h"
#include "sim/core/operation_faults.h"
#include "sim/blocks/link_retrain.h"
#include "zel_link_calls.h"
#include "zel_txrx_calls.h"

namespace {

using namespace zkt::test;

using Kzv5xLink = Kzv5xHostTest;

LINK_SETTINGS CurrentSettings(ADAPTER_HANDLE handle)
{
    LINK_SETTINGS settings = {};
    EXPECT_EQ(ZelGetLinkSettings(handle, &settings), ZEL_SUCCESS);
    return settings;
}

TEST_F(Kzv5xLink, ResetLinkIntoAndOutOfMacLoopback)
{
    OpenStarted();
    zkt::sim::Kzv5xModel &model = Model();
    LINK_SETTINGS settings = CurrentSettings(handle_);
    settings.LoopbackMode = 1;
    LINK_STATE state = {};
    EXPECT_EQ(ZelResetLink(handle_, &settings, &state), ZEL_SUCCESS);
    EXPECT_EQ(state.LoopbackMode, 1u);
    EXPECT_EQ(state.LinkEstablished, 1);
    EXPECT_EQ(state.SpeedDuplex, 0x80u);
    EXPECT_EQ(state.MediaType, 1u);
    EXPECT_EQ(adapter().LinkSettings.LoopbackMode, 1u);
    EXPECT_NE(model.reg(DULM_LOOPBACK_SELECT) & 0x400, 0u);
    LINK_STATE later = {};
    EXPECT_EQ(ZelGetLinkState(handle_, &later), ZEL_SUCCESS);
    EXPECT_EQ(later.LoopbackMode, 1u);
    // Mode 0 clears control bit 0x20 and programs flow control again (type 3).
    settings.LoopbackMode = 0;
    settings.AutoNegAdvertisedFlowControl = 3;
    const u32 thresholds = model.writes(DULM_FCRTH);
    EXPECT_EQ(ZelResetLink(handle_, &settings, &state), ZEL_SUCCESS);
    EXPECT_EQ(model.reg(DULM_CTRL) & DULM_CTRL_LOOPBACK, 0u);
    EXPECT_EQ(model.reg(DULM_CTRL) & 0x18000000u, 0x18000000u);
    EXPECT_EQ(model.writes(DULM_FCRTH), thresholds + 1);
    EXPECT_EQ(state.LoopbackMode, 0u);
    EXPECT_EQ(state.FlowControl, 3u);
    // 0xFF: flow control only, loopback left alone.
    dulm_set_loopback_mode(&hw(), 1);
    settings.LoopbackMode = 0xFF;
    settings.AutoNegAdvertisedFlowControl = 1;
    EXPECT_EQ(ZelResetLink(handle_, &settings, &state), ZEL_SUCCESS);
    EXPECT_EQ(state.LoopbackMode, 1u);
    EXPECT_EQ(model.reg(DULM_CTRL) & 0x18000000u, 0x08000000u);
}

// A loopback mode the shared code refuses is a parameter fault: answering
// "Adapter handle is invalid" for it would send the caller after a handle
// that is fine.
TEST_F(Kzv5xLink, RefusedLoopbackModeIsAnInvalidParameter)
{
    OpenStarted();
    for (u32 mode : {2u, 0x10u, 0xFFFFu}) {
        LINK_SETTINGS settings = CurrentSettings(handle_);
        settings.LoopbackMode = mode;
        EXPECT_EQ(ZelResetLink(handle_, &settings, nullptr), ZEL_INVALID_PARAMETER) << mode;
        EXPECT_EQ(Model().reg(DULM_CTRL) & DULM_CTRL_LOOPBACK, 0u);
    }
    // Without a link the missing link is the answer.
    ASSERT_EQ(Open(7), ZEL_SUCCESS);
    LINK_SETTINGS settings = CurrentSettings(handle_);
    settings.LoopbackMode = 2;
    EXPECT_EQ(ZelResetLink(handle_, &settings, nullptr), KZV5X_NO_LINK);
}

TEST_F(Kzv5xLink, ReportOnlyResetAndALinkThatNeverComesUp)
{
    struct Case {
        u8 device;
        STATUS_CODE status;
        u32 status_reads; // the link check's read, the reset's polls, the state's read
    } cases[] = {
        {0, ZEL_SUCCESS, 2},
        {7, KZV5X_NO_LINK, 1 + 64 + 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.device);
        ASSERT_EQ(Open(c.device), ZEL_SUCCESS);
        const u32 before = Model(c.device).status_reads();
        const u32 flow = Model(c.device).writes(DULM_FCRTL);
        EXPECT_EQ(ZelResetLink(handle_, nullptr, nullptr), c.status);
        EXPECT_EQ(Model(c.device).status_reads() - before, c.status_reads);
        EXPECT_EQ(Model(c.device).writes(DULM_FCRTL), flow); // nothing applied
        LINK_STATE state = {};
        EXPECT_EQ(ZelGetLinkState(handle_, &state), ZEL_SUCCESS);
        EXPECT_EQ(state.LinkEstablished, c.status == ZEL_SUCCESS ? 1 : 0);
        EXPECT_EQ(state.SpeedDuplex, c.status == ZEL_SUCCESS ? 0x80u : 0xFFFFu);
    }
    EXPECT_EQ(_ZelKzv5xGetLinkState(handle_, nullptr), ZEL_INVALID_PARAMETER);
    LINK_STATE state = {};
    EXPECT_EQ(_ZelKzv5xGetLinkState(nullptr, &state), ZEL_INVALID_ADAPTER_HANDLE);
}

// A cable pulled for 300 ms of virtual time: the link state reads down from
// the pull on, stays down for the optical link's retrain time after the cable
// is back, and is up again once that has passed.
TEST_F(Kzv5xLink, APulledCableReadsDownUntilTheLinkHasRetrained)
{
    constexpr u64 kMs = 1000000ull;
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    const auto up = [this] {
        LINK_STATE state = {};
        EXPECT_EQ(ZelGetLinkState(handle_, &state), ZEL_SUCCESS);
        return state.LinkEstablished;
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

TEST_F(Kzv5xLink, LinkSettingsKeepTheForcedSpeedAndShowTheDifference)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    LINK_SETTINGS settings = {};
    settings.ForcedSpeedDuplex = 0x1234;
    settings.WaitForAutoNeg = 7;
    const std::string log =
        CaptureDebug(0x2000, [&] { EXPECT_EQ(ZelGetLinkSettings(handle_, &settings), ZEL_SUCCESS); });
    EXPECT_EQ(settings.ForcedSpeedDuplex, 0x1234u);
    EXPECT_EQ(settings.WaitForAutoNeg, 7);
    EXPECT_EQ(settings.Size, 36u);
    EXPECT_EQ(settings.AutoNegAdvertisedSpeedDuplex, 0x80u);
    EXPECT_EQ(settings.AutoNegEnabled, 1);
    EXPECT_NE(log.find("ZelKzv5xGetLinkSettings: Current link settings do no match shared code.\n"), std::string::npos);
    // The cached settings themselves compare equal: no lines.
    settings = adapter().LinkSettings;
    const std::string quiet = CaptureDebug(0x2000, [&] { ZelGetLinkSettings(handle_, &settings); });
    EXPECT_EQ(quiet.find("do no match"), std::string::npos) << quiet;
    EXPECT_EQ(_ZelKzv5xGetLinkSettings(handle_, nullptr), ZEL_INVALID_PARAMETER);
}

// The loopback mode is the control register's loopback bit: a control
// register that cannot be read gives no mode, and the settings, the state and
// the link reset that report it answer that failure rather than no loopback
// over a MAC loopback that is on.
TEST_F(Kzv5xLink, LoopbackModeThatCannotBeReadIsTheAnswer)
{
    using Access = zkt::sim::Faults::Access;
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    zkt::sim::Kzv5xModel &model = Model();
    model.SetReg(DULM_CTRL, model.reg(DULM_CTRL) | 0x20);
    struct Case {
        const char *name;
        STATUS_CODE (*call)(ADAPTER_HANDLE);
    } cases[] = {
        {"settings",
         [](ADAPTER_HANDLE h) {
             LINK_SETTINGS settings = {};
             return ZelGetLinkSettings(h, &settings);
         }},
        {"state",
         [](ADAPTER_HANDLE h) {
             LINK_STATE state = {};
             return ZelGetLinkState(h, &state);
         }},
        {"report-only reset", [](ADAPTER_HANDLE h) { return ZelResetLink(h, nullptr, nullptr); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        model.injected_faults().FailRegisters(0, DULM_CTRL, DULM_CTRL + 3, Access::Read, 1);
        EXPECT_NE(c.call(handle_), ZEL_SUCCESS);
        model.injected_faults().Clear();
        EXPECT_EQ(c.call(handle_), ZEL_SUCCESS);
    }
}

TEST_F(Kzv5xLink, LinkChangeIsTheInterruptCause)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    EXPECT_EQ(ZelHasLinkChanged(handle_), 0);
    EXPECT_EQ(dulm_link_reset(&hw()), 1); // down and up again
    EXPECT_EQ(ZelHasLinkChanged(handle_), 1);
    EXPECT_EQ(ZelHasLinkChanged(handle_), 0); // read to clear
    EXPECT_EQ(_ZelKzv5xHasLinkChanged(nullptr), 0);
}

TEST_F(Kzv5xLink, PhyDeviceAndRegisterBounds)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    zkt::sim::Kzv5xModel &model = Model();
    EXPECT_EQ(ZelGetPhyAddress(handle_), 0u);
    struct Case {
        u32 device;
        STATUS_CODE status;
        u32 after;
    } cases[] = {{3, ZEL_SUCCESS, 3}, {2, ZEL_INVALID_PARAMETER, 3}, {4, ZEL_SUCCESS, 4},
                 {0, ZEL_INVALID_PARAMETER, 4}, {1, ZEL_SUCCESS, 1}, {5, ZEL_INVALID_PARAMETER, 1}};
    for (const Case &c : cases) {
        EXPECT_EQ(ZelSetPhyDevice(handle_, c.device), c.status) << c.device;
        EXPECT_EQ(ZelGetPhyAddress(handle_), c.after) << c.device;
    }
    EXPECT_EQ(_ZelKzv5xGetPhyAddress(nullptr), 0xFFFFFFFFu);
    u16 value = 0;
    EXPECT_EQ(ZelReadPhyRegister16(handle_, 0x803A, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, (u16)kXpakMakerName[0]);
    const u32 cycles = model.mdio_cycles();
    EXPECT_EQ(ZelReadPhyRegister16(handle_, 0x10000, &value), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelWritePhyRegister16(handle_, 0x10000, 1), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelKzv5xReadPhyRegister16(handle_, 1, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(model.mdio_cycles(), cycles);
    // The page form: register page << 5 | register.
    EXPECT_EQ(ZelWritePhyRegister16Ex(handle_, 3, 0x25, 0x4242), ZEL_SUCCESS);
    EXPECT_EQ(model.phy(1, 3 << 5 | 5), 0x4242);
    u32 id = 1;
    EXPECT_EQ(ZelGetPhyId(handle_, &id), ZEL_SUCCESS);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(_ZelKzv5xGetPhyId(handle_, nullptr), ZEL_INVALID_PARAMETER);

    // An MDIO cycle that never finishes is a time-out for both accesses: a
    // read would otherwise answer whatever the data register last held, and
    // a write would pass for one the PHY took.
    model.SetMdioStuck(true);
    value = 0x5A5A;
    EXPECT_EQ(ZelReadPhyRegister16(handle_, 0x803A, &value), ZEL_TIMEOUT_ERROR);
    EXPECT_EQ(ZelWritePhyRegister16(handle_, 0x25, 0x1234), ZEL_TIMEOUT_ERROR);
    model.SetMdioStuck(false);
    EXPECT_NE(model.phy(1, 0x25), 0x1234);
    EXPECT_EQ(ZelReadPhyRegister16(handle_, 0x803A, &value), ZEL_SUCCESS);
}

// An MDIO cycle whose command the OS layer could not write, or whose busy
// bit or data it could not read, fails the PHY access: the read answered
// success with whatever the data register held, the write passed for one
// the PHY never took.
TEST_F(Kzv5xLink, APhyAccessWhoseMdioRegistersCannotBeReachedFails)
{
    using zkt::sim::OperationKind;
    struct Case {
        const char *name;
        STATUS_CODE (*call)(ADAPTER_HANDLE);
    };
    const Case cases[] = {
        {"read",
         [](ADAPTER_HANDLE h) {
             u16 value = 0;
             return ZelReadPhyRegister16(h, 0x803A, &value);
         }},
        {"write", [](ADAPTER_HANDLE h) { return ZelWritePhyRegister16(h, 0x25, 0x1234); }},
    };
    using zkt::sim::OperationFaults;
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    for (const Case &c : cases) {
        for (OperationKind kind : {OperationKind::RegisterRead, OperationKind::RegisterWrite}) {
            OperationFaults::Count();
            ASSERT_EQ(c.call(handle_), ZEL_SUCCESS);
            OperationFaults::Stop();
            const u64 made = OperationFaults::Counted(kind);
            ASSERT_GE(made, 2u);
            for (u64 k = 1; k <= made; k++) {
                SCOPED_TRACE(std::string(c.name) + " " + zkt::sim::OperationKindName(kind) + " " +
                             std::to_string(k));
                OperationFaults::FailNth(k, kind);
                const STATUS_CODE status = c.call(handle_);
                OperationFaults::Stop();
                ASSERT_TRUE(OperationFaults::Failed());
                EXPECT_TRUE(status == ZEL_OS_IO_FAILURE || status == ZEL_TIMEOUT_ERROR) << std::hex << status;
            }
        }
    }
}

TEST_F(Kzv5xLink, StatisticsViews)
{
    OpenStarted();
    zkt::sim::Kzv5xModel &model = Model();
    model.SetStatistic(0x2100, 0x10);      // transmitted packets, low
    model.SetStatistic(0x2104, 0x1);       // and high
    model.SetStatistic(0x2000, 0x20);      // received packets
    model.SetStatistic(0x2068, 3);         // failures
    model.SetStatistic(0x2040, 0x200);     // received bytes, low
    model.SetStatistic(0x21D8, 7);         // the last register
    // A copy size the views do not have: refused, yet the registers were read.
    std::vector<u64> counters(DULM_COUNTER_VIEW, 0);
    EXPECT_EQ(ZelGetAdapterStatistics(handle_, counters.data(), 100), ZEL_NOT_ENOUGH_SPACE);
    EXPECT_EQ(model.reg(0x2100), 0u);
    EXPECT_EQ(ZelGetAdapterStatistics(handle_, counters.data(), 336), ZEL_SUCCESS);
    EXPECT_EQ(counters[17], 0x100000010ull);
    EXPECT_EQ(counters[0], 0x20u);
    EXPECT_EQ(counters[8], 0x200u);
    EXPECT_EQ(counters[13], 3u);
    EXPECT_EQ(counters[41], 7u);
    std::vector<u64> registers(DULM_REGISTER_VIEW, 0);
    EXPECT_EQ(ZelGetAdapterStatistics(handle_, registers.data(), 480), ZEL_SUCCESS);
    EXPECT_EQ(registers[26], 0x10u);
    EXPECT_EQ(registers[27], 0x1u);
    EXPECT_EQ(registers[22], 3u);
    EXPECT_EQ(registers[59], 7u);
    EXPECT_EQ(_ZelKzv5xGetAdapterStatistics(handle_, nullptr, 336), ZEL_INVALID_PARAMETER);
    // The transmit update the diagnostics library reads entry 17 after.
    model.SetStatistic(0x2100, 5);
    model.SetStatistic(0x2000, 9);
    EXPECT_EQ(ZelUpdateTxRxStatistics(handle_, 1, 0), ZEL_SUCCESS);
    EXPECT_EQ(hw().counter_view[17], 0x100000015ull);
    EXPECT_EQ(model.reg(0x2000), 9u); // the receive pair was left
    EXPECT_EQ(ZelUpdateTxRxStatistics(handle_, 2, 1), ZEL_SUCCESS);
    EXPECT_EQ(hw().counter_view[0], 0x29u);
    model.SetStatistic(0x2068, 2);
    EXPECT_EQ(ZelGetHwStatFailures(handle_), 5u);
    // Clearing reads the registers and empties both views.
    model.SetStatistic(0x2150, 4);
    EXPECT_EQ(ZelClearAdapterStatistics(handle_), ZEL_SUCCESS);
    EXPECT_EQ(model.reg(0x2150), 0u);
    EXPECT_EQ(ZelGetAdapterStatistics(handle_, counters.data(), 336), ZEL_SUCCESS);
    EXPECT_EQ(counters[17], 0u);
    EXPECT_EQ(counters[27], 0u);
}

} // namespace
