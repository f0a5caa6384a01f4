// The two iWARP sequences the diagnostics run, end to end on the engine
// peer: the basic one (engine up on a VSI, one ARP entry added and deleted,
// engine down) and the loopback one (two connections 192.168.1.1 <->
// 192.168.1.2 on port 1234, ten registered 1024-byte buffers, five receives
// on the second connection and five sends on the first with a poll after
// each, the payload compared); afterwards neither the host nor the engine
// holds anything of them.
#include "iwarp_engine_glue_test_support.h"

namespace zkt::test {
namespace {

constexpr u32 kRegionBytes = 1024, kRegions = 10, kPairs = 5;

TEST_F(PeGlueTest, BasicSequenceAddsAndDeletesOneArpEntry)
{
    ASSERT_EQ(_ZelUlvoInitializeProtocolEngine(handle_, 0, 1), 0u);
    ASSERT_EQ(_ZelUlvoManagePeArpTable(handle_, mac_, 1), 0u);
    ASSERT_EQ(engine().arp.count(1), 1u);
    EXPECT_EQ(engine().arp[1] & 0xFFFFFFFFFFFFull, 0x001B210A0B0Cull) << "the MAC as the engine keeps it";
    EXPECT_TRUE(engine().arp[1] >> 63) << "a permanent entry";
    ASSERT_EQ(_ZelUlvoManagePeArpTable(handle_, nullptr, 1), 0u);
    EXPECT_TRUE(engine().arp.empty());
    EXPECT_EQ(_ZelUlvoReleaseProtocolEngine(handle_), 0u);
    EXPECT_EQ(HostObjects(), "");
    EXPECT_EQ(EngineObjects(), "");
}

TEST_F(PeGlueTest, LoopbackSequenceDeliversThePayloadAndLeavesNothingBehind)
{
    ASSERT_EQ(_ZelUlvoInitializeProtocolEngine(handle_, 0, 1), 0u);
    ULVO_IWARP_CONNECTION_INFO request_a = Request(true), request_b = Request(false);
    ULVO_IWARP_RESOURCES a = {}, b = {};
    ASSERT_EQ(_ZelUlvoInitializeIwarpResources(handle_, &request_a, &a), 0u);
    ASSERT_EQ(_ZelUlvoInitializeIwarpResources(handle_, &request_b, &b), 0u);
    EXPECT_EQ(engine().arp.size(), 2u);
    EXPECT_EQ(engine().local_macs.size(), 2u);
    EXPECT_EQ(engine().ports.count(kPort), 1u);
    // The queue-pair contexts carry each request's whole tuple: the engine
    // pairs the two connections by it (a context without the remote address
    // and port pairs with nothing).
    ASSERT_EQ(engine().qps.count(1), 1u);
    const auto &qp_a = engine().qps[1];
    EXPECT_EQ(qp_a.remote_ip, kAddressB);
    EXPECT_EQ(qp_a.remote_port, kPort);
    EXPECT_EQ(qp_a.local_ip, kAddressA);
    EXPECT_EQ(qp_a.local_port, kPort);
    EXPECT_EQ(qp_a.send_cq, 1u);
    EXPECT_EQ(a.remote_ip, kAddressB);
    EXPECT_EQ(a.remote_port, kPort);

    ULVO_IWARP_MEMORY_REGION regions[kRegions] = {};
    for (u32 i = 0; i < kRegions; i++)
        ASSERT_EQ(_ZelUlvoRegisterPeSteeringTag(handle_, &a.pd, i + 1, kRegionBytes, 0x0F, &regions[i]), 0u) << i;
    EXPECT_EQ(engine().stags.size(), kRegions);
    std::vector<u8> payload(kPairs * kRegionBytes);
    for (size_t i = 0; i < payload.size(); i++)
        payload[i] = (u8)(i * 13 + i / kRegionBytes + 1);
    for (u32 i = 0; i < kPairs; i++)
        ZelUtoKMemcpy(regions[i].va, payload.data() + i * kRegionBytes, kRegionBytes);

    ulviw_cq_poll_info info = {};
    for (u32 i = 0; i < kPairs; i++) {
        ASSERT_EQ(_ZelUlvoPostWorkRequestToIwarpReceiveQueue(&regions[kPairs + i], &b, 200 + i), 0u) << i;
        // Nothing has arrived yet: the poll answers at once.
        const u64 before = Now();
        EXPECT_EQ(_ZelUlvoGetWorkQueueCompletion(&b, &info), kFailed);
        EXPECT_EQ(Now(), before);
    }
    for (u32 i = 0; i < kPairs; i++) {
        ASSERT_EQ(_ZelUlvoPostWorkRequestToIwarpSendQueue(&regions[i], &a, 100 + i), 0u) << i;
        info = {};
        ASSERT_EQ(_ZelUlvoGetWorkQueueCompletion(&a, &info), 0u) << i;
        EXPECT_EQ(info.wr_id, 100u + i);
        EXPECT_EQ(info.comp_status, 0u);
        EXPECT_EQ(info.qp_id, 1u);
    }
    for (u32 i = 0; i < kPairs; i++) {
        info = {};
        ASSERT_EQ(_ZelUlvoGetWorkQueueCompletion(&b, &info), 0u) << i;
        EXPECT_EQ(info.wr_id, 200u + i);
        EXPECT_EQ(info.bytes_xfered, kRegionBytes);
        EXPECT_EQ(info.qp_id, 2u);
    }
    EXPECT_EQ(_ZelUlvoGetWorkQueueCompletion(&a, &info), kFailed);
    std::vector<u8> arrived(payload.size());
    for (u32 i = 0; i < kPairs; i++)
        ZelKtoUMemcpy(arrived.data() + i * kRegionBytes, regions[kPairs + i].va, kRegionBytes);
    EXPECT_EQ(arrived, payload);

    for (ULVO_IWARP_MEMORY_REGION &region : regions)
        EXPECT_EQ(_ZelUlvoFreePeSteeringTag(handle_, &region), 0u);
    EXPECT_EQ(_ZelUlvoFreeIwarpResources(handle_, &b), 0u);
    EXPECT_EQ(_ZelUlvoFreeIwarpResources(handle_, &a), 0u);
    EXPECT_TRUE(engine().arp.empty() && engine().local_macs.empty() && engine().ports.empty());
    EXPECT_EQ(_ZelUlvoReleaseProtocolEngine(handle_), 0u);
    EXPECT_EQ(HostObjects(), "");
    EXPECT_EQ(EngineObjects(), "") << "no QP, CQ or STag is left in the engine";
}

} // namespace
} // namespace zkt::test
