// The 40-gigabit family's receive-descriptor checks on a simulated
// 40-gigabit function: the generic checksum and SCTP CRC offload tests
// through the dispatcher, and the SCTP verdict over write-back words.
#include <gtest/gtest.h>

#include "ulvo_port_support.h"
#include "zel_offload_calls.h"

namespace zkt::test {
namespace {

class UlvoOffloadChecksTest : public UlvoPortFixture {};

TEST_F(UlvoOffloadChecksTest, OffloadTestsPassThroughTheFamilyChecks)
{
    // 21 sends a good and a corrupted IPv4 checksum; 40 a good and a
    // corrupted SCTP CRC; 33 lets the adapter insert the CRC.
    const struct {
        const char *name;
        u32 id;
    } rows[] = {{"TX checksum", 20}, {"RX checksum", 21}, {"SCTP TX CRC", 33}, {"SCTP RX CRC", 40}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = OpenPort(kPlainDevice);
        _DORV_EVENT stop = 0;
        EXPECT_EQ(DorvPerformDiagnosticTest(node, nullptr, 0, row.id, &stop, nullptr, nullptr), ZEL_SUCCESS);
        TearDown();
    }
}

TEST_F(UlvoOffloadChecksTest, SctpVerdictFromTheWriteBack)
{
    _ADAPTER_NODE *node = OpenPort(kPlainDevice);
    constexpr u64 kDone = 0x3; // descriptor done and end of packet
    auto word = [](u32 packet_type, u32 errors, u64 status) {
        return (u64)packet_type << 30 | (u64)errors << 19 | status;
    };
    u8 packet[64] = {};
    packet[42] = 0x12, packet[43] = 0x34, packet[44] = 0x56, packet[45] = 0x78;
    const struct {
        const char *name;
        u64 word1;
        u32 offload;
        u32 expected_crc;
        u32 pass;
        STATUS_CODE result;
    } rows[] = {
        {"IPv4 SCTP, good CRC", word(25, 0, kDone), 0, 0, 0, ZEL_SUCCESS},
        {"IPv6 SCTP, good CRC", word(91, 0, kDone), 0, 0, 0, ZEL_SUCCESS},
        {"not an SCTP type (TCP)", word(26, 0, kDone), 0, 0, 0, DORV_VALIDATION_FAILED},
        {"not an SCTP type (UDP)", word(24, 0, kDone), 0, 0, 0, DORV_VALIDATION_FAILED},
        {"end of packet missing", word(25, 0, 0x1), 0, 0, 0, DORV_VALIDATION_FAILED},
        {"descriptor done missing", word(25, 0, 0x2), 0, 0, 0, DORV_VALIDATION_FAILED},
        {"pass 0 with a CRC error", word(25, 0x10, kDone), 0, 0, 0, DORV_VALIDATION_FAILED},
        {"pass 1 with a CRC error", word(25, 0x10, kDone), 0, 0, 1, ZEL_SUCCESS},
        {"pass 1 without one", word(25, 0x01, kDone), 0, 0, 1, DORV_VALIDATION_FAILED},
        {"every checksum-error bit counts", word(25, 0x20, kDone), 0, 0, 1, ZEL_SUCCESS},
        {"insertion: CRC as expected", word(25, 0, kDone), 0x200000, 0x12345678, 0, ZEL_SUCCESS},
        {"insertion: another CRC", word(25, 0, kDone), 0x200000, 0x12345679, 0, DORV_VALIDATION_FAILED},
        {"insertion: error bit set", word(25, 0x08, kDone), 0x200000, 0x12345678, 0, DORV_VALIDATION_FAILED},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ZelSetOffloadMode(node->AdapterHandle, row.offload);
        EXPECT_EQ(_DorvUlvoCheckSctpInRxDesc(node, 0, row.word1, row.expected_crc, packet, row.pass), row.result);
    }
    ZelSetOffloadMode(node->AdapterHandle, 0);
}

TEST_F(UlvoOffloadChecksTest, Ipv4CheckWithNothingReceived)
{
    _ADAPTER_NODE *node = OpenPort(kPlainDevice);
    _DORV_TXRX_PARAMETERS p = {};
    u8 good = 0xEE;
    EXPECT_EQ(_DorvUlvoReceiveAndCheckIpv4Checksum(node, &p, nullptr, &good), DORV_PACKET_NOT_RECEIVED);
    EXPECT_EQ(good, 0xEE);
    EXPECT_EQ(_DorvUlvoReceiveAndCheckIpv4Checksum(node, &p, nullptr, nullptr), ZEL_INVALID_PARAMETER);
}

} // namespace
} // namespace zkt::test
