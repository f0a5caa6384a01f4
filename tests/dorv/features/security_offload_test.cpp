// The IPsec, IPsec-with-segmentation and LinkSec offload tests on a
// simulated ZV16 port in MAC loopback: the port stamps an integrity value
// into each protected frame it sends, checks it against its receive table
// and reports the frame processed in the receive status word.
#include <gtest/gtest.h>

#include <cstdio>

#include "dorv_offload_tests.h"
#include "function_table.h"
#include "traffic_test_support.h"
#include "zel_offload_calls.h"

namespace zkt::test {
namespace {

constexpr u32 kIpOffset = 14;

// The SPI a frame sent under IPsec carries (AH: behind next header, length
// and reserved; ESP: first).
u32 SpiOf(const std::vector<u8> &frame)
{
    const u32 at = kIpOffset + 20 + (frame[kIpOffset + 9] == 51 ? 4 : 0);
    return (u32)frame[at] << 24 | (u32)frame[at + 1] << 16 | (u32)frame[at + 2] << 8 | frame[at + 3];
}

u32 g_used_associations = 0;

class SecurityOffload : public TrafficFixture {
protected:
    static _DORV_TXRX_PARAMETERS Parameters(u64 packets, u32 size = 128)
    {
        _DORV_TXRX_PARAMETERS p = LockStepParameters(packets);
        p.PacketFormat = 0xFFFFFFFFFF060001ull;
        p.PacketSize = size;
        return p;
    }
    // Answers a number of associations in use smaller than the table.
    static void UseAssociations(_ADAPTER_NODE *node, u32 used)
    {
        g_used_associations = used;
        FunctionsOf(node)->Slot[ZEL_SLOT_GetUsedIpSecSaCount] =
            reinterpret_cast<ZEL_SLOT_FUNCTION>(+[](ADAPTER_HANDLE) -> u32 { return g_used_associations; });
    }
};

// Packet n uses association n mod the associations in use, every one of
// them (AH and both ESP forms) processed by the port; the offload mode is
// the caller's again afterwards. A run is at most 1500 packets (LinkSec:
// 100); a caller's smaller packet count (90 here) shortens it.
TEST_F(SecurityOffload, IpSecWalksTheAssociationsInUse)
{
    const struct {
        u32 used;
        u32 spi_of_packet_70;
    } rows[] = {{0, 71}, {64, 7}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.used);
        _ADAPTER_NODE *node = OpenZv16();
        if (row.used)
            UseAssociations(node, row.used);
        ASSERT_EQ(ZelSetOffloadMode(node->AdapterHandle, 0x1), ZEL_SUCCESS);
        _DORV_TXRX_PARAMETERS p = Parameters(90);
        STATUS_CODE status = 1;
        const std::string log = RunLogged(_DorvGenericTestIpSecOffload, node, &p, &status);
        EXPECT_EQ(status, ZEL_SUCCESS) << log;
        EXPECT_TRUE(Has(log, "Starting IpSec Support in HW test\n"));
        EXPECT_TRUE(Has(log, "IpSec Packet recognized.\n"));
        // ESP frames come back with the integrity value the port wrote.
        EXPECT_TRUE(Has(log, "Even though the packet match failed, it was expected")) << log;
        const std::vector<zkt::sim::Frame> sent = Engine().SentFrames();
        ASSERT_EQ(sent.size(), 90u);
        EXPECT_EQ(SpiOf(sent[70]), row.spi_of_packet_70);
        EXPECT_EQ(sent[0][kIpOffset + 9], 51) << "association 0 is AH";
        EXPECT_EQ(sent[1][kIpOffset + 9], 50) << "association 1 is ESP";
        EXPECT_EQ(ZelGetOffloadMode(node->AdapterHandle), 0x1u);
        EXPECT_EQ(p.EnableOffloads, 0u);
        TearDown();
    }
}

// Failures: an integrity value spoiled on the way leaves the frame
// unprocessed; an ESP frame whose bytes differ before its integrity value
// fails even where the old sampled compare (from byte 44) would have missed
// it: the source address is outside what the integrity value covers.
TEST_F(SecurityOffload, IpSecFailures)
{
    const struct {
        const char *name;
        const char *fault;
        const char *line;
    } rows[] = {
        {"AH integrity value spoiled", "1:60", "Receive Flags 0002"},
        {"ESP source address changed", "2:7", "Receive Flags "},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = OpenZv16();
        Fault("corrupt-frame", row.fault);
        _DORV_TXRX_PARAMETERS p = Parameters(5);
        STATUS_CODE status = 0;
        const std::string log = RunLogged(_DorvGenericTestIpSecOffload, node, &p, &status);
        EXPECT_EQ(status, 0x486B701Au);
        EXPECT_TRUE(Has(log, "IpSec offload failure.\n")) << log;
        EXPECT_TRUE(Has(log, row.line)) << log;
        EXPECT_EQ(ZelGetOffloadMode(node->AdapterHandle), 0u);
        TearDown();
    }
}

// IPsec with segmentation: each AH segment the port cuts matches the
// library's own segmentation, but for the integrity value it writes.
TEST_F(SecurityOffload, IpSecWithSegmentation)
{
    _ADAPTER_NODE *node = OpenZv16();
    _DORV_TXRX_PARAMETERS p = Parameters(6, 4000);
    STATUS_CODE status = 1;
    const std::string log = RunLogged(_DorvGenericTestIpSecWithTsoOffload, node, &p, &status);
    EXPECT_EQ(status, ZEL_SUCCESS) << log;
    EXPECT_TRUE(Has(log, "Starting IpSec  and TSO Support in HW test\n"));
    const std::vector<zkt::sim::Frame> sent = Engine().SentFrames();
    EXPECT_GT(sent.size(), 6u) << "every packet went out in segments";
    for (const zkt::sim::Frame &frame : sent)
        EXPECT_EQ(frame[kIpOffset + 9], 51) << "AH alone";
    EXPECT_EQ(ZelGetOffloadMode(node->AdapterHandle), 0u);
}

TEST_F(SecurityOffload, LinkSec)
{
    _ADAPTER_NODE *node = OpenZv16();
    ASSERT_EQ(ZelSetOffloadMode(node->AdapterHandle, 0x1), ZEL_SUCCESS);
    _DORV_TXRX_PARAMETERS p = Parameters(0);
    STATUS_CODE status = 1;
    const std::string log = RunLogged(_DorvGenericTestMacSecOffload, node, &p, &status);
    EXPECT_EQ(status, ZEL_SUCCESS) << log;
    EXPECT_EQ(Engine().sent_count(), 100u) << "no limit: the test's own 100 packets";
    EXPECT_EQ(ZelGetOffloadMode(node->AdapterHandle), 0x1u);
    TearDown();

    // A port without LinkSec (the tests' usual ZV15) marks nothing.
    node = OpenLoopedPort();
    p = Parameters(3);
    const std::string failed = RunLogged(_DorvGenericTestMacSecOffload, node, &p, &status);
    EXPECT_EQ(status, 0x486B701Au);
    EXPECT_TRUE(Has(failed, "LinkSec offload failure.\n")) << failed;
    EXPECT_EQ(Engine().sent_count(), 1u);
}

} // namespace
} // namespace zkt::test
