// The checksum offload tests on the simulated gigabit port in MAC loopback:
// transmit insertion over its three phases, receive checking judged by a
// small family hook over the receive status word.
#include <gtest/gtest.h>

#include "dorv_offload_tests.h"
#include "traffic_test_support.h"
#include "zel_offload_calls.h"

namespace zkt::test {
namespace {

class ChecksumOffload : public TrafficFixture {
protected:
    static _DORV_TXRX_PARAMETERS Parameters(u64 packets, u32 offloads = 0)
    {
        _DORV_TXRX_PARAMETERS p = LockStepParameters(packets);
        p.PacketFormat = 0xFFFFFFFFFF060001ull;
        p.EnableOffloads = offloads;
        return p;
    }
    std::string RunTx(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, STATUS_CODE *status)
    {
        LINK_SETTINGS settings = LoopbackSettings(1);
        ZelEnableDebugPrint(0x800000);
        *status = _DorvGenericTestTxChecksumOffload(node, p, &settings, nullptr);
        return DebugText();
    }
};

TEST_F(ChecksumOffload, TransmitInsertionPassesItsThreePhases)
{
    _ADAPTER_NODE *node = OpenLoopedPort();
    _DORV_TXRX_PARAMETERS p = Parameters(3);
    STATUS_CODE status = 1;
    const std::string log = RunTx(node, &p, &status);
    EXPECT_EQ(status, ZEL_SUCCESS) << log;
    for (const char *line : {"Testing IPv4 TX checksum offload.\n", "Testing IPv4/TCP TX checksum offload.\n",
                             "Testing IPv4/UDP TX checksum offload.\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    EXPECT_EQ(ZelGetOffloadMode(node->AdapterHandle), 0u) << "the test ends with no offload";
    EXPECT_EQ(p.PacketFormat, 0xFFFFFFFFFF060001ull) << "the caller's format is kept";
}

} // namespace
} // namespace zkt::test
