// The time-sync support test on the simulated gigabit port made a ZV16, in
// MAC loopback with the time-sync offload on: every PTP packet comes back
// with both time stamps latched; a lost packet, an adapter that reports no
// stamp and missing buffers each end the test.
#include <gtest/gtest.h>

#include "dorv_timesync_tests.h"
#include "function_table.h"
#include "traffic_test_support.h"

namespace zkt::test {
namespace {

class TimesyncSupport : public TrafficFixture {
protected:
    std::string Run(_ADAPTER_NODE *node, STATUS_CODE *status)
    {
        _DORV_TXRX_PARAMETERS p = LockStepParameters(1);
        p.DontResetAdapter = 0;
        p.EnableOffloads = 0x10000;
        LINK_SETTINGS settings = LoopbackSettings(1);
        ZelEnableDebugPrint(0x800000);
        const size_t before = DebugText().size();
        *status = _DorvGenericTestTimeSyncSupportinHw(node, &p, &settings, nullptr);
        return DebugText().substr(before);
    }
};

TEST_F(TimesyncSupport, EveryPacketStampedOrTheTestEnds)
{
    const struct {
        const char *name;
        const char *drop;      // "drop-frame" value, or null
        bool no_stamp_check;   // the adapter's check answers "not implemented"
        STATUS_CODE status;
        u64 sent;
        const char *line;
    } rows[] = {
        {"256 stamped packets", nullptr, false, ZEL_SUCCESS, 256, "TimeSync Test successfully received packet.\n"},
        {"the fifth packet lost", "5", false, 0xC86B7014u, 5, "Packet was not received TimeSync test.\n"},
        // Not implemented is no valid stamp either.
        {"no stamp check", nullptr, true, 0xC86B8017u, 1, "TimeSync Test successfully received packet.\n"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = OpenZv16();
        if (row.drop)
            Fault("drop-frame", row.drop);
        if (row.no_stamp_check)
            FunctionsOf(node)->Slot[ZEL_SLOT_CheckValidTimeStamp] =
                reinterpret_cast<ZEL_SLOT_FUNCTION>(+[](ADAPTER_HANDLE) -> STATUS_CODE { return ZEL_NOT_IMPLEMENTED; });
        const u64 sent = Engine().sent_count();
        STATUS_CODE status = 1;
        const std::string log = Run(node, &status);
        EXPECT_EQ(status, row.status) << log;
        EXPECT_EQ(Engine().sent_count() - sent, row.sent);
        EXPECT_TRUE(Has(log, row.line)) << log;
        // Every frame went out as PTP over Ethernet.
        for (const auto &frame : Engine().SentFrames())
            EXPECT_TRUE(frame.size() > 14 && frame[12] == 0x88 && frame[13] == 0xF7);
        TearDown();
    }
}

} // namespace
} // namespace zkt::test
