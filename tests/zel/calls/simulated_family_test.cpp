// The public calls end to end on the simulated host: an adapter opened by
// the test module on a placeholder function, with the register family's
// operations, so each call goes from the handle check through the slot to
// the function's registers and back. Also the calls a family leaves out on
// the same adapter, and the release of the tables the offload calls made.
#include <string.h>

#include <vector>

#include "../adapter/adapter_test_support.h"
#include "register_family.h"
#include "sim/core/device_model.h"
#include "zel_firmware_calls.h"
#include "zel_offload_calls.h"

namespace zkt::test {
namespace {

class SimulatedFamily : public AdapterTest {
protected:
    void SetUp() override
    {
        AdapterTest::SetUp();
        handle_ = Open(0);
        ASSERT_NE(handle_, nullptr);
        RegisterFamily::Fill(handle_);
    }
    zkt::sim::RegisterFile &Registers()
    {
        return *static_cast<zkt::sim::RegisterFileModel *>(sim().Function("01:00.0")->model())->Bar(0);
    }

    ADAPTER_HANDLE handle_ = nullptr;
};

TEST_F(SimulatedFamily, LinkStateSettingsAndChanges)
{
    LINK_SETTINGS settings = {};
    ASSERT_EQ(ZelGetLinkSettings(handle_, &settings), ZEL_SUCCESS);
    EXPECT_EQ(settings.Size, 36u) << "the settings an open leaves";
    EXPECT_EQ(settings.LoopbackMode, 0xFFFFu);

    settings.AutoNegEnabled = 0;
    settings.ForcedSpeedDuplex = 0x8; // 100 full
    settings.LoopbackMode = 0;
    LINK_STATE state = {};
    ASSERT_EQ(ZelResetLink(handle_, &settings, &state), ZEL_SUCCESS);
    EXPECT_EQ(Registers().Peek(RegisterFamily::kSpeed), 0x8u);
    EXPECT_EQ(state.Size, 36u);
    EXPECT_EQ(state.LinkEstablished, 1);
    EXPECT_EQ(state.SpeedDuplex, 0x8u);
    LINK_SETTINGS again = {};
    ASSERT_EQ(ZelGetLinkSettings(handle_, &again), ZEL_SUCCESS);
    EXPECT_EQ(again.ForcedSpeedDuplex, 0x8u);
    EXPECT_EQ(again.LoopbackMode, 0u);

    // The status register says the link is down.
    Registers().Poke(RegisterFamily::kStatus, 0);
    ASSERT_EQ(ZelGetLinkState(handle_, &state), ZEL_SUCCESS);
    EXPECT_EQ(state.LinkEstablished, 0);
    EXPECT_EQ(state.SpeedDuplex, 0xFFFFu);

    // A link change is seen once: the cause register clears when read.
    Registers().Poke(RegisterFamily::kInterruptCause, 0x4);
    EXPECT_EQ(ZelHasLinkChanged(handle_), 1);
    EXPECT_EQ(ZelHasLinkChanged(handle_), 0);
    EXPECT_EQ(ZelGetLinkState(handle_, nullptr), ZEL_INVALID_PARAMETER);
}

TEST_F(SimulatedFamily, LinkModesThroughTheTwoCallProtocol)
{
    // Nothing set yet: the family answers Unknown and the media type decides.
    EXPECT_EQ(ZelGetLinkMode(handle_), (LINK_MODE)LINK_MODE_COPPER);
    u32 count = 0;
    EXPECT_EQ(ZelGetSupportedLinkModes(handle_, nullptr, &count), ZEL_NOT_ENOUGH_SPACE);
    ASSERT_EQ(count, 3u);
    std::vector<u32> modes(count);
    EXPECT_EQ(ZelGetSupportedLinkModes(handle_, modes.data(), &count), ZEL_SUCCESS);
    EXPECT_EQ(modes, (std::vector<u32>{LINK_MODE_COPPER, LINK_MODE_SGMII, LINK_MODE_SERDES}));

    EXPECT_EQ(ZelSetLinkMode(handle_, LINK_MODE_SERDES), ZEL_SUCCESS);
    EXPECT_EQ(Registers().Peek(RegisterFamily::kLinkMode), (u32)LINK_MODE_SERDES);
    EXPECT_EQ(ZelGetLinkMode(handle_), (LINK_MODE)LINK_MODE_SERDES);
    EXPECT_STREQ(ZelGetLinkModeString(ZelGetLinkMode(handle_)), "SerDes");
    EXPECT_EQ(ZelSetLinkMode(handle_, LINK_MODE_1000BASE_KX), ZEL_SUCCESS);
    EXPECT_EQ(Registers().Peek(RegisterFamily::kLinkMode), (u32)LINK_MODE_SERDES) << "not supported: unchanged";
}

TEST_F(SimulatedFamily, QueueSelectionAndBatchLoading)
{
    EXPECT_EQ(ZelGetTxQueueCount(handle_), 2u);
    EXPECT_EQ(ZelSetCurrentTxQueue(handle_, 1), ZEL_SUCCESS);
    EXPECT_EQ(Registers().Peek(RegisterFamily::kCurrentTxQueue), 1u);
    EXPECT_EQ(ZelGetCurrentTxQueue(handle_), 1u);
    EXPECT_EQ(ZelSetCurrentRxQueue(handle_, 2), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelGetCurrentRxQueue(handle_), 0u);

    std::vector<u8> packets(900, 0x5A);
    u32 loaded = 0;
    EXPECT_EQ(ZelLoadPackets(handle_, 1, packets.data(), 900, 300, &loaded), ZEL_SUCCESS);
    EXPECT_EQ(loaded, 3u);
    EXPECT_EQ(Registers().Peek(RegisterFamily::kLoaded + 4), 3u);
    EXPECT_EQ(ZelLoadPackets(handle_, 2, packets.data(), 900, 300, &loaded), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelLoadPackets(handle_, 0, packets.data(), 900, 900, &loaded), ZEL_SUCCESS);
    EXPECT_EQ(ZelLoadPackets(handle_, 0, packets.data(), 3030, 1515, &loaded), ZEL_INVALID_PARAMETER)
        << "packets above the maximum the family reports";
    u32 max = 0;
    EXPECT_EQ(ZelGetMaxPacketSize(handle_, &max), ZEL_SUCCESS);
    EXPECT_EQ(max, RegisterFamily::kMaxPacketSize);

    // The calls the family leaves out answer "not implemented" on the same adapter.
    EXPECT_EQ(ZelTransmitDataOnQueue(handle_, 1, packets.data(), 60, nullptr), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(ZelTransmitDataOnQueue(handle_, 2, packets.data(), 60, nullptr), ZEL_INVALID_ADAPTER_HANDLE);
    EXPECT_EQ(ZelGetFecMode(handle_, &max), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(ZelInitializeAdminQ(handle_, 32), ZEL_NOT_IMPLEMENTED);
}

TEST_F(SimulatedFamily, StatisticsAccumulateAndStayInsideTheBuffer)
{
    Registers().Poke(RegisterFamily::kCounters + 4 * 26, 10); // good packets received
    Registers().Poke(RegisterFamily::kCounters + 4 * 29, 7);  // good packets transmitted
    ADAPTER_STATISTICS statistics = {};
    ASSERT_EQ(ZelGetAdapterStatistics(handle_, &statistics, sizeof(statistics)), ZEL_SUCCESS);
    EXPECT_EQ(statistics.Counter[26], 10u);
    EXPECT_EQ(statistics.Counter[29], 7u);
    EXPECT_EQ(Registers().Peek(RegisterFamily::kCounters + 4 * 26), 0u);

    // A short buffer: refused, and not one byte written.
    Registers().Poke(RegisterFamily::kCounters + 4 * 26, 5);
    std::vector<u8> short_buffer(sizeof(ADAPTER_STATISTICS) + 8, 0xAB);
    EXPECT_EQ(ZelGetAdapterStatistics(handle_, short_buffer.data(), sizeof(ADAPTER_STATISTICS) - 1),
              ZEL_NOT_ENOUGH_SPACE);
    for (u8 byte : short_buffer)
        ASSERT_EQ(byte, 0xAB);
    ASSERT_EQ(ZelGetAdapterStatistics(handle_, &statistics, sizeof(statistics)), ZEL_SUCCESS);
    EXPECT_EQ(statistics.Counter[26], 15u) << "the counts read with the short buffer were kept";

    ASSERT_EQ(ZelClearAdapterStatistics(handle_), ZEL_SUCCESS);
    ASSERT_EQ(ZelGetAdapterStatistics(handle_, &statistics, sizeof(statistics)), ZEL_SUCCESS);
    for (u64 counter : statistics.Counter)
        EXPECT_EQ(counter, 0u);
    EXPECT_EQ(ZelGetAdapterStatistics(handle_, nullptr, sizeof(statistics)), ZEL_INVALID_PARAMETER);
}

TEST_F(SimulatedFamily, SystemTimeAndTargetClock)
{
    Registers().Poke(RegisterFamily::kSystemTimeLow, 0xFFFFFFF0);
    Registers().Poke(RegisterFamily::kSystemTimeHigh, 1);
    u64 time = 0;
    ASSERT_EQ(ZelTimesyncGetSystemTime(handle_, &time), ZEL_SUCCESS);
    EXPECT_EQ(time, 0x1FFFFFFF0ull);
    ASSERT_EQ(ZelTimesyncWriteTimeAdjustment(handle_, 0x20), ZEL_SUCCESS);
    ASSERT_EQ(ZelTimesyncGetSystemTime(handle_, &time), ZEL_SUCCESS);
    EXPECT_EQ(time, 0x200000010ull);
    ASSERT_EQ(ZelTimesyncWriteTimeAdjustment(handle_, (u64)-0x10), ZEL_SUCCESS);
    ASSERT_EQ(ZelTimesyncGetSystemTime(handle_, &time), ZEL_SUCCESS);
    EXPECT_EQ(time, 0x200000000ull);

    // An 8-tick timer; frequency 1 x1000^1 gives a period of 1000 at exponent 2,
    // 10^9 at the timer's exponent 0: half of it is 62 500 000 ticks of 8.
    ASSERT_EQ(ZelTimesyncSetupSystemTimer(handle_, TIMESYNC_TIME{8, 0}), ZEL_SUCCESS);
    EXPECT_EQ(Registers().Peek(RegisterFamily::kTimerIncrement), 8u);
    ASSERT_EQ(ZelSetTimesyncSystemTimerResolution(handle_, TIMESYNC_TIME{8, 0}), ZEL_SUCCESS);
    ASSERT_EQ(ZelTimesyncSetupTargetTimeClock(handle_, TIMESYNC_TIME{1, 1}, 1), ZEL_SUCCESS);
    TIMESYNC_PARAMETERS parameters = {};
    ASSERT_EQ(ZelGetTimesyncParams(handle_, &parameters), ZEL_SUCCESS);
    EXPECT_EQ(parameters.TargetClockPeriod.Value, 1000000000u);
    EXPECT_EQ(parameters.TargetClockPeriod.Exponent, 0u);
    EXPECT_EQ(parameters.SdpDelay, 62500000u);
    EXPECT_EQ(ZelTimesyncGetTxPacketTimestamp(handle_, &time), ZEL_NOT_IMPLEMENTED);
}

TEST_F(SimulatedFamily, ReleaseFreesTheOffloadTables)
{
    // The filter tables made by the parameter calls go with the adapter (the
    // leak checker of the sanitizer build would report them otherwise).
    ZEL_SET_SLOT(&_ZelHandleToStructurePtr(handle_)->Functions, GetFilterCount, [](ADAPTER_HANDLE, u32) { return 8u; });
    std::vector<ZEL_TUPLE_FILTER> filters(8);
    ZEL_TUPLE_PARAMETERS tuple = {};
    tuple.Filters = filters.data();
    ASSERT_EQ(ZelSetTupleParams(handle_, &tuple, 1), ZEL_SUCCESS);
    ZEL_FD_PARAMETERS fd = {};
    std::vector<ZEL_FD_FILTER> fd_filters(8);
    fd.Filters = fd_filters.data();
    ASSERT_EQ(ZelSetFDParams(handle_, &fd, 1), ZEL_SUCCESS);
    ZEL_IPSEC_PARAMETERS ipsec = {};
    ASSERT_EQ(ZelSetIpSecParams(handle_, &ipsec), ZEL_SUCCESS);
    EXPECT_EQ(ZelReleaseAdapter(handle_), ZEL_SUCCESS);
    EXPECT_EQ(ZelSetTupleParams(handle_, &tuple, 1), ZEL_INVALID_PARAMETER) << "the handle is gone";
}

} // namespace
} // namespace zkt::test
