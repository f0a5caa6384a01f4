// Receive classification on the simulated port: the RSS redirection table and
// hash key written and frames steered by them, the table read back (indexes
// past its end wrap inside it), pool mode without RSS queues, the Ethertype
// filter steering a frame, 5-tuple filter registers, receive addresses by
// queue, and when a new packet context counts as changed.
#include <string.h>

#include "offload_test_support.h"

namespace zkt::test {
namespace {

using zkt::sim::GbeRss;

class ClassificationTest : public OffloadUnitTest {
protected:
    // An IPv4 TCP frame to this port with the given source port.
    static std::vector<u8> TcpFrame(u16 source_port)
    {
        std::vector<u8> f = Ipv4Frame(true, 40, (u8)source_port);
        f[34] = (u8)(source_port >> 8);
        f[35] = (u8)source_port;
        return f;
    }
    // The queue the port's hash and redirection table choose for a frame.
    u32 ExpectedQueue(const std::vector<u8> &frame)
    {
        u8 key[40];
        for (u32 i = 0; i < 10; i++)
            for (u32 b = 0; b < 4; b++)
                key[4 * i + b] = (u8)(Reg(0x5C80 + 4 * i) >> (8 * b));
        u8 input[12];
        memcpy(input, &frame[26], 8); // source and destination addresses
        memcpy(input + 8, &frame[34], 4); // source and destination ports
        const u32 index = GbeRss::Hash(key, input, sizeof(input)) & 0x7F;
        return (Reg(0x5C00 + (index & ~3u)) >> (8 * (index & 3))) & 0xF;
    }
    void Send(const std::vector<u8> &frame)
    {
        ASSERT_EQ(ZelTransmitDataAndConfirm(handle_, (void *)frame.data(), (u32)frame.size(), 0, nullptr),
                  ZEL_SUCCESS);
    }
};

TEST_F(ClassificationTest, RssTableAndKeyAreWrittenAndSteerFrames)
{
    OpenAs(kZv20Id);
    ASSERT_EQ(ZelSetOffloadMode(handle_, KZQ6X_OFFLOAD_RSS), ZEL_SUCCESS);
    for (u32 r = 0; r < 32; r++)
        EXPECT_EQ(Reg(0x5C00 + 4 * r), r % 2 ? 0x07060504u : 0x03020100u) << r;
    EXPECT_EQ(Reg(0x5C80), 0xDA565A6Du) << "the key's first four bytes, least significant first";
    EXPECT_NE(Reg(0x5CA4), 0u);
    EXPECT_EQ(Reg(0x5818), 0x330002u);
    EXPECT_NE(Reg(0x5000) & (1u << 13), 0u);
    // Entries read back; indexes past the table's end wrap inside it.
    for (u32 index : {0u, 5u, 127u, 133u, 0xFFFFFFFFu})
        EXPECT_EQ(_ZelGetQueueFromRDTable(handle_, index), (index & 0x7F) % 8) << index;

    // Frames of different flows land on the queues the hash chooses.
    const u32 queues = ZelGetRxQueueCount(handle_);
    ASSERT_GE(queues, 2u);
    for (u32 q = queues; q-- > 0;)
        ASSERT_EQ(ZelSetCurrentRxQueue(handle_, q), ZEL_SUCCESS);
    std::vector<u32> seen(16, 0);
    for (u16 port = 1000; port < 1032; port++) {
        const std::vector<u8> frame = TcpFrame(port);
        const u32 queue = ExpectedQueue(frame);
        if (queue >= queues)
            continue; // no ring on that queue here
        Send(frame);
        std::vector<u8> back;
        ASSERT_EQ(ReceiveOne(queue, &back, nullptr), ZEL_SUCCESS) << "port " << port << " queue " << queue;
        EXPECT_EQ(back[35], (u8)port);
        seen[queue]++;
    }
    EXPECT_GE(std::count_if(seen.begin(), seen.end(), [](u32 n) { return n != 0; }), 2) << "more than one queue used";

    // Off: no RSS, frames go to the default queue again.
    ASSERT_EQ(ZelSetOffloadMode(handle_, 0), ZEL_SUCCESS);
    EXPECT_EQ(Reg(0x5818), 0u);
    EXPECT_EQ(Reg(0x5000) & (1u << 13), 0u);
}

TEST_F(ClassificationTest, RedirectionTableByQueueCountAndPoolMode)
{
    OpenAs(kZv20Id);
    struct Case {
        u32 code;
        bool pool_mode;
        u32 queues;
        u32 word;
    };
    const Case cases[] = {
        {68, false, 4, 0x03020100u}, // JQ40: four queues, the same word in every register
        {69, false, 2, 0x01000100u},
        {64, true, 0, 0u}, // pool mode: no RSS queues, every entry queue 0 (no division by 0)
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        adapter().MacType = ZEL_MAC_TYPE_CODE(ZEL_MODULE_GIGABIT, c.code);
        ASSERT_EQ(_ZelKzq6xSetHwMacAddressPacketClassification(handle_, c.pool_mode ? 1 : 0), ZEL_SUCCESS);
        u32 queues = 99, size = 99;
        ASSERT_EQ(_ZelKzq6xGetRssHwSpecs(handle_, &queues, &size), ZEL_SUCCESS);
        EXPECT_EQ(queues, c.queues);
        EXPECT_EQ(size, c.pool_mode ? 0u : 128u);
        ASSERT_EQ(_ZelKzq6xSetupRssRedirectionTable(handle_), ZEL_SUCCESS);
        for (u32 r = 0; r < 32; r++)
            EXPECT_EQ(Reg(0x5C00 + 4 * r), c.word) << r;
    }
    adapter().MacType = ZEL_MAC_TYPE_CODE(ZEL_MODULE_GIGABIT, 64);
}

TEST_F(ClassificationTest, RssAfterTheTwoPoolArbiterKeepsItsQueues)
{
    // The arbiter sets bit 0 of the multiple-receive-queue register and RSS
    // adds bit 1: the low bits then read 3 though no address classification
    // sorts into pools. RSS must still see its queues, also when switched on
    // again, or every entry of the table would point at queue 0.
    OpenAs(kZv16Id);
    u32 pools = 0;
    ASSERT_EQ(ZelSetHwDceArbiterConfiguration(handle_, 1, &pools), ZEL_SUCCESS);
    ASSERT_EQ(_ZelKzq6xSetupRss(handle_, 1), ZEL_SUCCESS);
    ASSERT_EQ(Reg(0x5818) & 7u, 3u);
    u32 queues = 0, size = 0;
    ASSERT_EQ(_ZelKzq6xGetRssHwSpecs(handle_, &queues, &size), ZEL_SUCCESS);
    EXPECT_EQ(queues, 8u);
    EXPECT_EQ(size, 128u);
    ASSERT_EQ(_ZelKzq6xSetupRss(handle_, 1), ZEL_SUCCESS);
    for (u32 r = 0; r < 32; r++)
        EXPECT_EQ(Reg(0x5C00 + 4 * r), r % 2 ? 0x07060504u : 0x03020100u) << r;
}

TEST_F(ClassificationTest, EthertypeFilterProgramsAndSteers)
{
    OpenAs(kZv16Id);
    const u32 queues = ZelGetRxQueueCount(handle_);
    ASSERT_GE(queues, 2u);
    ASSERT_EQ(ZelSetCurrentRxQueue(handle_, 1), ZEL_SUCCESS);
    ASSERT_EQ(ZelSetCurrentRxQueue(handle_, 0), ZEL_SUCCESS);
    // Any Ethertype: the filter register alone.
    ASSERT_EQ(ZelEnableEth2FilterRx(handle_, 1, 10, 0x88B5, 1), ZEL_SUCCESS);
    EXPECT_EQ(Reg(0x5CB8), ((1u + 0xA400u) << 16) | 0x88B5u) << "filter 10 is filter 2 of 8";
    EXPECT_EQ(Reg(0xB200) | Reg(0x35A4), 0u);
    Send(Frame(80, 3)); // Ethertype 0x88B5
    std::vector<u8> back;
    ASSERT_EQ(ReceiveOne(1, &back, nullptr), ZEL_SUCCESS) << "the filter steered the frame to queue 1";
    EXPECT_EQ(ReceiveOne(0, &back, nullptr) == ZEL_SUCCESS, false);
    // The CM-tag Ethertype programs its two registers first.
    ASSERT_EQ(ZelEnableEth2FilterRx(handle_, (u8)(queues + 1), 3, 0x8886, 1), ZEL_SUCCESS);
    EXPECT_EQ(Reg(0xB200), 0x88860001u);
    EXPECT_EQ(Reg(0x35A4), 3u);
    EXPECT_EQ(Reg(0x5CBC), ((1u + 0xB400u) << 16) | 0x8886u) << "queue taken modulo the queue count";
    // Off: the CM-tag registers and the filter cleared.
    ASSERT_EQ(ZelEnableEth2FilterRx(handle_, 1, 2, 0x88B5, 0), ZEL_SUCCESS);
    EXPECT_EQ(Reg(0x5CB8) | Reg(0xB200) | Reg(0x35A4), 0u);
    Release();
    // Other MAC kinds have no Ethertype filter.
    OpenAs(kZv15Id);
    EXPECT_EQ(ZelEnableEth2FilterRx(handle_, 1, 2, 0x88B5, 1), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(Reg(0x5CB8), 0u);
}

TEST_F(ClassificationTest, TupleFiltersProgramOnlyWhatTheRecordsSay)
{
    OpenAs(kZv20Id);
    regs().Poke(0x5A84, 0x0BADF00Du); // filter 1: a record that must not be written
    ZEL_TUPLE_FILTER filters[8] = {};
    filters[0] = {0, 0, 0, 0x1234, 0, 3, 0x18, 2, 1, 0, {}};   // TCP, bypass, port-compare, immediate
    filters[1] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, {}};          // destination port 0: not programmed
    filters[2] = {0, 0, 0, 80, 1, 0, 0, 1, 0, 0, {}};         // UDP
    filters[3] = {0, 0, 0, 9, 2, 0, 0, 0, 0, 0, {}};          // SCTP
    filters[4] = {0, 0, 0, 7, 0, 0, 0, 0, 0, 5, {}};          // an action to skip
    ZEL_TUPLE_PARAMETERS parameters = {};
    parameters.Filters = filters;
    ASSERT_EQ(ZelSetTupleParams(handle_, &parameters, 1), ZEL_SUCCESS);
    ASSERT_EQ(ZelSetOffloadMode(handle_, KZQ6X_OFFLOAD_TUPLE_FILTERS), ZEL_SUCCESS);
    EXPECT_EQ(Reg(0x59E0), 0x10030106u);
    EXPECT_EQ(Reg(0x5A80), 0x40023412u) << "port byte-swapped, queue 2, port-compare bit";
    EXPECT_EQ(Reg(0x5AA0), 0x81FFFu);
    EXPECT_EQ(Reg(0x5A84), 0x0BADF00Du);
    EXPECT_EQ(Reg(0x59E8), 0x11u);
    EXPECT_EQ(Reg(0x5A88), (1u << 29) | 0x5000u);
    EXPECT_EQ(Reg(0x59EC), 0x84u);
    EXPECT_EQ(Reg(0x59F0) | Reg(0x5A90), 0u);
    // Off: every filter disabled (port filters keep bits 27:17).
    ASSERT_EQ(ZelSetOffloadMode(handle_, 0), ZEL_SUCCESS);
    EXPECT_EQ(Reg(0x59E0), 0u);
    EXPECT_EQ(Reg(0x5A80), 0x00020000u);
    EXPECT_EQ(Reg(0x5AA0), 0x80000u) << "bits 18:0 cleared";
    EXPECT_EQ(Reg(0x5A84), 0x0BADF00Du & 0x0FFE0000u);
    // Without a table, or with an enable value other than 0 and 1: refused.
    EXPECT_EQ(_ZelKzq6xSetupTupleFilters(handle_, 2), KZQ6X_TUPLE_FILTERS_NOT_SET);
    Release();
    OpenAs(kZv16Id);
    EXPECT_EQ(_ZelKzq6xSetupTupleFilters(handle_, 1), KZQ6X_TUPLE_FILTERS_NOT_SET);
}

TEST_F(ClassificationTest, ReceiveAddressesByIndexAndQueue)
{
    u8 address[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
    OpenAs(kZv15Id);
    EXPECT_EQ(ZelSetMacAddress(handle_, 8, address), ZEL_INVALID_PARAMETER) << "eight entries on code 61";
    EXPECT_EQ(ZelSetMacAddress(handle_, 7, address), ZEL_SUCCESS);
    Release();
    OpenAs(kZv16Id);
    EXPECT_EQ(ZelSetMacAddress(handle_, 24, address), ZEL_INVALID_PARAMETER);
    ASSERT_EQ(ZelSetMacAddress(handle_, 9, address), ZEL_SUCCESS);
    ASSERT_EQ(ZelSetHwMacAddressPacketClassification(handle_, 1), ZEL_SUCCESS); // entry 9: pool 1 of 8
    EXPECT_EQ(ZelCheckMacAdrForQueue(handle_, address, 1), 1);
    EXPECT_EQ(ZelCheckMacAdrForQueue(handle_, address, 9), 1) << "the queue modulo the pool count";
    EXPECT_EQ(ZelCheckMacAdrForQueue(handle_, address, 2), 0);
    address[5] ^= 1;
    EXPECT_EQ(ZelCheckMacAdrForQueue(handle_, address, 1), 0);
}

// The glue bounds the index by generation (8 entries on code 61, 24 on code
// 62 and from 64 on) and an accepted index lands in its entry, also past the
// 16 the JQ40 filters with; a refused one, by the glue or by the shared code,
// answers the parameter error and writes nothing.
TEST_F(ClassificationTest, ReceiveAddressIndexesAreWrittenOrRefused)
{
    struct Case {
        u16 device_id;
        u32 index;
        bool accepted;
    };
    const Case cases[] = {
        {kZv15Id, 7, true},  {kZv15Id, 8, false},  {kZv16Id, 23, true},
        {kZv16Id, 24, false}, {kJq40Id, 16, true}, {kJq40Id, 23, true},
        {kJq40Id, 24, false},
    };
    u8 address[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
    for (const Case &c : cases) {
        OpenAs(c.device_id);
        const u32 low = c.index < 16 ? 0x5400 + 8 * c.index : 0x54E0 + 8 * (c.index - 16);
        EXPECT_EQ(ZelSetMacAddress(handle_, c.index, address), c.accepted ? ZEL_SUCCESS : ZEL_INVALID_PARAMETER)
            << std::hex << c.device_id << std::dec << " entry " << c.index;
        EXPECT_EQ(Reg(low), c.accepted ? 0x33221102u : 0u) << std::hex << c.device_id << std::dec << " entry " << c.index;
        EXPECT_EQ(Reg(low + 4), c.accepted ? 0x80005544u : 0u) << std::hex << c.device_id << std::dec << " entry " << c.index;
        Release();
    }
}

// A receive-address entry is set only inside the port's own table (16
// entries on the ZV15 and the JQ40, 24 on the ZV16 and the ZV20): the
// registers past it are not receive addresses there, so an index at the
// entry count is refused and nothing is written, as its read is.
TEST_F(ClassificationTest, ReceiveAddressEntriesStayInsideThePortsTable)
{
    const struct {
        u16 device_id;
        u32 entries;
    } ports[] = {{kZv15Id, 16}, {kJq40Id, 16}, {kZv16Id, 24}, {kZv20Id, 24}};
    u8 address[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
    const auto low_of = [](u32 index) { return index < 16 ? 0x5400 + 8 * index : 0x54E0 + 8 * (index - 16); };
    for (const auto &port : ports) {
        SCOPED_TRACE(::testing::Message() << std::hex << port.device_id);
        OpenAs(port.device_id);
        ASSERT_EQ(ZelGetNumberOfRarEntries(handle_), port.entries);
        const u32 last = port.entries - 1;
        EXPECT_EQ(ZelSetRarEntry(handle_, address, last), ZEL_SUCCESS);
        EXPECT_EQ(Reg(low_of(last)), 0x33221102u);
        EXPECT_EQ(Reg(low_of(last) + 4), 0x80005544u);
        for (u32 index : {port.entries, 31u, 32u}) {
            SCOPED_TRACE(index);
            EXPECT_EQ(ZelSetRarEntry(handle_, address, index), ZEL_INVALID_PARAMETER);
            if (index < 32) {
                EXPECT_EQ(Reg(low_of(index)), 0u);
                EXPECT_EQ(Reg(low_of(index) + 4), 0u);
            }
        }
        Release();
    }
}

TEST_F(ClassificationTest, PacketContextChangesThatCount)
{
    OpenAs(kZv15Id);
    PACKET_CONTEXT_INFO base = {};
    base.ProtocolFlags = 0x12;
    base.MacHeaderLength = 14;
    base.MaximumSegmentSize = 1000;
    base.PayloadLength = 500;
    struct Case {
        const char *name;
        u32 code;
        void (*change)(PACKET_CONTEXT_INFO &);
        u8 changed;
    };
    const Case cases[] = {
        {"same", 61, [](PACKET_CONTEXT_INFO &) {}, 0},
        {"protocol flags only", 61, [](PACKET_CONTEXT_INFO &c) { c.ProtocolFlags = 0x22; }, 0},
        {"payload only, above code 60", 61, [](PACKET_CONTEXT_INFO &c) { c.PayloadLength = 99; }, 0},
        {"payload only, code 60 and below", 31, [](PACKET_CONTEXT_INFO &c) { c.PayloadLength = 99; }, 1},
        {"segment size", 61, [](PACKET_CONTEXT_INFO &c) { c.MaximumSegmentSize = 1460; }, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        adapter().MacType = ZEL_MAC_TYPE_CODE(ZEL_MODULE_GIGABIT, c.code);
        memcpy(adapter().PacketContext, &base, sizeof(base));
        PACKET_CONTEXT_INFO next = base;
        c.change(next);
        ASSERT_EQ(ZelUpdatePacketContextInfo(handle_, &next), ZEL_SUCCESS);
        PACKET_CONTEXT_INFO stored = {};
        memcpy(&stored, adapter().PacketContext, sizeof(stored));
        EXPECT_EQ(stored.ContextChanged, c.changed);
        EXPECT_EQ(stored.ProtocolFlags, next.ProtocolFlags) << "the new context is stored";
    }
    adapter().MacType = ZEL_MAC_TYPE_CODE(ZEL_MODULE_GIGABIT, 61);
    EXPECT_EQ(ZelUpdatePacketContextInfo(handle_, nullptr), ZEL_INVALID_PARAMETER);
}

} // namespace
} // namespace zkt::test
