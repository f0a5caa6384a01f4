// 10-gigabit receive classification through the model: receive-address
// pools, VLAN filtering and stripping, 5-tuple and EtherType filters, RSS
// against Python's Toeplitz hash, the DCB classes' queues, and frames the
// IPsec receive tables match marked processed.
#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "dulme_queue_support.h"
#include "zel/adapters/module3/dulme_ipsec.h"
#include "zel_generic.h"
#include "zel_offload_calls.h"
#include "zel/src/linux/library/os_process.h"

namespace zkt::test {
namespace dulme_queue {

// Drives the receive classification calls against the simulated adapter and checks both the
// registers they program and the queue where a looped-back frame arrives. The fixture opens the
// port and turns on MAC loopback. A test then readies the queues it wants, programs a filter,
// builds a frame with a helper, and pairs Send with Landed to see the queue, the status word and
// the received bytes. Frames are collected before the next one goes out, so a result belongs to
// the frame just sent. Other tests inject register faults and check the returned status, the
// outputs or the register left behind.
class DulmeFilterTest : public DulmeQueueTest {
protected:
    void SetUp() override
    {
        DulmeQueueTest::SetUp();
        OpenWithTraffic(0);
        // Loopback brings transmitted frames back to this port's own receive side, so one handle
        // serves both Send and Landed. It comes after the open, which supplies the handle.
        MacLoopback();
    }
    // Readies receive queue q (its ring, set up and enabled).
    void Ready(u32 q) { ASSERT_EQ(ZelSetCurrentRxQueue(handle_, q), ZEL_SUCCESS); }
    // Overwrites pattern bytes instead of inserting a tag, so the frame stays 80 bytes long and
    // stripping the 4-byte tag leaves 76. The tag argument is the whole 16-bit field: priority in
    // the top three bits, VLAN ID in the low twelve.
    static std::vector<u8> Tagged(u16 tag, u16 ether_type = 0x0800)
    {
        std::vector<u8> f = PatternFrame(80, 3);
        f[12] = 0x81, f[13] = 0x00, f[14] = (u8)(tag >> 8), f[15] = (u8)tag;
        f[16] = (u8)(ether_type >> 8), f[17] = (u8)ether_type;
        return f;
    }
    // Addresses and ports are given in host order and written most significant byte first. Bytes
    // past the ports keep the pattern, and the IP header checksum stays 0.
    static std::vector<u8> Tcp(u32 source, u32 destination, u16 source_port, u16 destination_port)
    {
        std::vector<u8> f = PatternFrame(80, 4);
        f[12] = 0x08, f[13] = 0x00;
        // The total length of 66 is the 80-byte frame less its 14-byte Ethernet header; protocol 6
        // is TCP.
        const u8 ip[20] = {0x45, 0, 0, 66, 0, 1, 0, 0, 64, 6, 0, 0, (u8)(source >> 24), (u8)(source >> 16),
                           (u8)(source >> 8), (u8)source, (u8)(destination >> 24), (u8)(destination >> 16),
                           (u8)(destination >> 8), (u8)destination};
        std::copy(ip, ip + 20, f.begin() + 14);
        // The ports start at byte 34, after 14 bytes of Ethernet and 20 of IP header, so this
        // offset holds only while the header has no options.
        f[34] = (u8)(source_port >> 8), f[35] = (u8)source_port;
        f[36] = (u8)(destination_port >> 8), f[37] = (u8)destination_port;
        return f;
    }
    void Send(std::vector<u8> frame)
    {
        // A failed assertion returns from this helper alone. The failure is recorded, but the
        // calling test runs on to its Landed check.
        ASSERT_EQ(ZelTransmitDataAndConfirm(handle_, frame.data(), (u32)frame.size(), 0, nullptr), ZEL_SUCCESS);
    }
    // The queue among `queues` that holds a frame (its status in *status), or -1.
    int Landed(const std::vector<u32> &queues, s32 *status = nullptr, std::vector<u8> *frame = nullptr)
    {
        // Queues are tried in the order given and the first one holding a frame ends the search,
        // so a frame waiting on a later queue stays there.
        for (u32 q : queues) {
            std::vector<u8> back(2048);
            // The length goes in as the buffer's capacity and comes back as the frame's size, so
            // it is set afresh for each queue.
            u32 length = (u32)back.size();
            s32 word = 0;
            if (ZelReceiveDataOnQueue(handle_, q, back.data(), &length, &word) == ZEL_SUCCESS) {
                if (status)
                    *status = word;
                if (frame)
                    *frame = std::vector<u8>(back.begin(), back.begin() + length);
                return (int)q;
            }
        }
        // Any receive status but success counts as no frame, so -1 alone does not tell an empty
        // queue from a failed receive. The status and frame outputs keep what the caller put
        // there.
        return -1;
    }
};

TEST_F(DulmeFilterTest, PoolsOfReceiveAddressEntries)
{
    ASSERT_EQ(ZelSetHwMacAddressPacketClassification(handle_, 1), ZEL_SUCCESS);
    // Each entry has a 64-bit pool bitmap in two words, 8 bytes apart per entry. Entry 65 belongs
    // to pool 65 mod 64 = 1, bit 1 of the low word; entry 33 belongs to pool 33, bit 1 of the high
    // word.
    EXPECT_EQ(Reg(0, 0xA600 + 8 * 65), 0x2u) << "entry 65 in pool 1 of 64";
    EXPECT_EQ(Reg(0, 0xA604 + 8 * 65), 0u);
    EXPECT_EQ(Reg(0, 0xA604 + 8 * 33), 0x2u) << "entry 33 in pool 33";
    EXPECT_EQ(Reg(0, 0x51B0), 1u);
    u8 mac[6];
    u64 pools = 0;
    u8 valid = 0;
    ASSERT_EQ(ZelGetRarEntry(handle_, 65, mac, &pools, &valid), ZEL_SUCCESS);
    EXPECT_EQ(pools, 2u);
    // This second read replaces entry 65's address in mac with entry 0's, which the queue check
    // below depends on.
    ASSERT_EQ(ZelGetRarEntry(handle_, 0, mac, &pools, &valid), ZEL_SUCCESS);
    EXPECT_EQ(valid, 1);
    EXPECT_EQ(ZelCheckMacAdrForQueue(handle_, mac, 0), 1) << "entry 0 holds the port's address for queue 0";
    ASSERT_EQ(ZelSetHwMacAddressPacketClassification(handle_, 0), ZEL_SUCCESS);
    // Combining the registers with OR gives 0 only if every one of them is 0.
    EXPECT_EQ(Reg(0, 0x51B0) | Reg(0, 0x51E0) | Reg(0, 0x51E4), 0u);
}

// An entry read gives the address, pools and valid bit as they stand; a
// register of it that could not be read (once answered as an address or
// pool bitmap of nothing) is the read's failure, the outputs untouched.
TEST_F(DulmeFilterTest, AnEntryRegisterItCouldNotReadIsTheFailure)
{
    ASSERT_EQ(ZelSetHwMacAddressPacketClassification(handle_, 1), ZEL_SUCCESS);
    // Both address words and both pool words of entry 65 take a turn at failing, so a check
    // dropped from any one of the four reads is noticed.
    for (u32 reg : {0xA200u + 8 * 65, 0xA204u + 8 * 65, 0xA600u + 8 * 65, 0xA604u + 8 * 65}) {
        SCOPED_TRACE(testing::Message() << std::hex << reg);
        // The helper returns the status such a failed read gives, so the test can demand that
        // exact code instead of just any error.
        const STATUS_CODE failed = ArmFailedRegisterRead(Model(0).injected_faults(), handle_, reg);
        ASSERT_NE(failed, ZEL_SUCCESS);
        // The outputs start with recognisable filler, so even a partial write before the failure
        // shows.
        u8 mac[6] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
        u64 pools = 0x5555;
        u8 valid = 7;
        EXPECT_EQ(ZelGetRarEntry(handle_, 65, mac, &pools, &valid), failed);
        // No fault left means the armed register really was read; without this check the error
        // could have come from somewhere else.
        EXPECT_EQ(Model(0).injected_faults().RegisterFaultsLeft(0, reg), 0u);
        EXPECT_EQ(std::count(mac, mac + 6, 0xEE), 6);
        EXPECT_EQ(pools, 0x5555u);
        EXPECT_EQ(valid, 7);
        Model(0).injected_faults().Clear();
    }
}

TEST_F(DulmeFilterTest, VlanFilteringPassesAllButTwoRangesAndStripsTheTag)
{
    ASSERT_EQ(ZelSetupVlanFiltering(handle_, 1), ZEL_SUCCESS);
    // The cases sit on the edges: 31 and 64 pass on either side of the blocked 32 to 63. Near the
    // top, 4065 passes although 4064 and 4094 are blocked, so the upper gap is not one solid
    // block.
    const struct {
        u16 vlan;
        bool passes;
    } cases[] = {{0, true},     {31, true},    {32, false},   {47, false},  {63, false},  {64, true},
                 {4063, true},  {4064, false}, {4065, true},  {4094, false}, {4095, true}, {2000, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.vlan);
        EXPECT_EQ(ZelIsVlanIdEnabled(handle_, c.vlan), c.passes ? 1 : 0);
        // 0x6000 is priority 3 in the tag's top three bits. VLAN 31 is sent as 0x601F, and the
        // priority must come back in the status along with the ID.
        const u16 tag = (u16)(0x6000 | c.vlan);
        Send(Tagged(tag));
        s32 status = 0;
        std::vector<u8> back;
        const int queue = Landed({0}, &status, &back);
        EXPECT_EQ(queue, c.passes ? 0 : -1);
        if (queue == 0) {
            EXPECT_EQ(back.size(), 76u) << "the tag stripped";
            // The tag is in the upper half of the status word. The cast to unsigned keeps the
            // shift from copying a sign bit down.
            EXPECT_EQ((u32)status >> 16, tag) << "and reported";
        }
    }
    ASSERT_EQ(ZelSetupVlanFiltering(handle_, 0), ZEL_SUCCESS);
    // VLAN 40 lies in the range blocked above, so its arrival shows that the filter is really off.
    Send(Tagged(40));
    std::vector<u8> back;
    EXPECT_EQ(Landed({0}, nullptr, &back), 0);
    EXPECT_EQ(back.size(), 80u) << "no filtering, no stripping";
}

TEST_F(DulmeFilterTest, TupleFiltersSkipZeroSourcesAndSteerFrames)
{
    Ready(5);
    ZEL_TUPLE_FILTER table[3] = {};
    // A table entry keeps its own slot: the skipped entry 0 leaves register slot 0 empty, and
    // entry 1 is still programmed in slot 1, not moved down.
    table[0] = ZEL_TUPLE_FILTER{0, 0x0A000002, 1, 2, 0, 1, 0, 6, 1, 0, {0, 0}};               // source 0: skipped
    table[1] = ZEL_TUPLE_FILTER{0x0A000001, 0x0A000002, 1000, 80, 0, 2, 0, 5, 1, 0, {0, 0}}; // TCP to queue 5
    table[2] = ZEL_TUPLE_FILTER{0x0A000009, 0x0A000002, 1, 2, 0, 1, 0, 7, 1, 2, {0, 0}};     // action 2: ignored
    // The adapter is given a pointer to this local array, so the pointer must not be used once the
    // test returns; it is set to null further down.
    adapter().Offload.Tuple.Filters = table;
    adapter().Offload.Tuple.FilterCount = 3;
    adapter().Offload.Tuple.DisableAllFirst = 1;
    ASSERT_EQ(_ZelDulmeSetupTupleFilters(handle_, 1), ZEL_SUCCESS);
    EXPECT_EQ(Reg(0, 0xE600), 0u);
    EXPECT_EQ(Reg(0, 0xE608), 0u);
    // The shift binds tighter than the OR, so the expected value is 0xC0000008.
    EXPECT_EQ(Reg(0, 0xE604), 0xC0000000u | 2u << 2);
    EXPECT_EQ(Reg(0, 0xE004), 0x0100000Au) << "byte-swapped source";
    // Port 1000 is 0x03E8 and becomes 0xE803 in the low half; port 80 is 0x0050 and becomes 0x5000
    // in the high half, together 0x5000E803.
    EXPECT_EQ(Reg(0, 0xE404), (u32)0x5000 << 16 | 0xE803) << "byte-swapped ports";
    EXPECT_EQ((Reg(0, 0xE804) >> 21) & 0x7F, 5u);
    Send(Tcp(0x0A000001, 0x0A000002, 1000, 80));
    EXPECT_EQ(Landed({0, 5}), 5);
    // One differing field is enough to miss the filter, and the frame falls back to queue 0.
    Send(Tcp(0x0A000001, 0x0A000002, 1001, 80));
    EXPECT_EQ(Landed({0, 5}), 0) << "another port";
    // The count is still 3, so it is the null table that makes enabling fail. Disabling needs no
    // table and still clears slot 1.
    adapter().Offload.Tuple.Filters = nullptr;
    EXPECT_EQ(_ZelDulmeSetupTupleFilters(handle_, 1), 0xC86A8001u) << "no table";
    EXPECT_EQ(_ZelDulmeSetupTupleFilters(handle_, 0), ZEL_SUCCESS);
    EXPECT_EQ(Reg(0, 0xE604), 0u);
}

TEST_F(DulmeFilterTest, EtherTypeFilterIsAlwaysProgrammedFor8886)
{
    Ready(3);
    ASSERT_EQ(ZelSetRxDescriptorType(handle_, 1), ZEL_SUCCESS);
    // The requested type 0x0800 does not reach the filter, which gets 0x8886. Index 9 wraps to
    // slot 1, hence the offset of 4 in both register arrays.
    ASSERT_EQ(ZelEnableEth2FilterRx(handle_, 3, 9, 0x0800, 1), ZEL_SUCCESS);
    EXPECT_EQ(Reg(0, 0x5128 + 4), 0x80008886u) << "filter 9 mod 8";
    // Queue 3 sits from bit 16 upwards, with the top bit set beside it.
    EXPECT_EQ(Reg(0, 0xEC04), 0x80030000u);
    std::vector<u8> frame = PatternFrame(70, 6);
    frame[12] = 0x88, frame[13] = 0x86;
    Send(frame);
    s32 status = 0;
    EXPECT_EQ(Landed({0, 3}, &status), 3);
    EXPECT_EQ(((u32)status >> 20) & 7, 1u) << "the filter's index in the status";
    Send(PatternFrame(70, 6));
    EXPECT_EQ(Landed({0, 3}), 0);
    // Asking for 0x8886 itself does more than the earlier call: it adds bit 0x10000000 to the
    // filter and fills two further tag registers, which disabling must clear as well.
    ASSERT_EQ(ZelEnableEth2FilterRx(handle_, 3, 1, 0x8886, 1), ZEL_SUCCESS);
    EXPECT_EQ(Reg(0, 0x5128 + 4), 0x90008886u);
    EXPECT_EQ(Reg(0, 0x8B00), 0x88860000u);
    EXPECT_EQ(Reg(0, 0x4A90) & 0xFF, 0xFFu);
    ASSERT_EQ(ZelEnableEth2FilterRx(handle_, 3, 1, 0x8886, 0), ZEL_SUCCESS);
    EXPECT_EQ(Reg(0, 0x5128 + 4) | Reg(0, 0x8B00) | Reg(0, 0x4A90), 0u);
    EXPECT_EQ(ZelGetFilterCount(handle_, 0), 8u);
    EXPECT_EQ(ZelGetFilterCount(handle_, 1), 128u);
    EXPECT_EQ(ZelGetFilterCount(handle_, 2), 8191u);
}

// The EtherType filter's enable answered 0 whatever its register accesses
// met. For queue 0 a lost queue select still lets the BCN frame land on
// queue 0 (where unselected frames land), through the filter, so the BCN
// receive test's frames could not tell it: the first failed access is now
// the enable's answer, on and off alike.
TEST_F(DulmeFilterTest, AnEtherTypeFilterAccessThatFailsIsTheEnablesAnswer)
{
    using zkt::sim::Faults;
    Ready(3);
    ASSERT_EQ(ZelSetRxDescriptorType(handle_, 1), ZEL_SUCCESS);
    struct Case {
        const char *step;
        u32 offset;
        Faults::Access access;
        s32 enable;
    } cases[] = {
        {"tag word 0x8B00 read", 0x8B00, Faults::Access::Read, 1},
        {"tag word 0x8B00 write", 0x8B00, Faults::Access::Write, 1},
        {"tag word 0x4A90 read", 0x4A90, Faults::Access::Read, 1},
        {"tag word 0x4A90 write", 0x4A90, Faults::Access::Write, 1},
        {"filter write", 0x5128 + 28, Faults::Access::Write, 1},
        {"queue select read", 0xEC00 + 28, Faults::Access::Read, 1},
        {"queue select write", 0xEC00 + 28, Faults::Access::Write, 1},
        {"tag word cleared", 0x8B00, Faults::Access::Write, 0},
        {"filter cleared", 0x5128 + 28, Faults::Access::Write, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.step);
        // Each case starts with the filter off, so the steps left by the previous failure cannot
        // carry over. Slot 7 explains the offset of 28, 4 bytes per slot.
        ASSERT_EQ(ZelEnableEth2FilterRx(handle_, 0, 7, 0x8886, 0), ZEL_SUCCESS);
        Model(0).injected_faults().FailRegisters(0, c.offset, c.offset, c.access, 1);
        EXPECT_NE(ZelEnableEth2FilterRx(handle_, 0, 7, 0x8886, c.enable), ZEL_SUCCESS);
        Model(0).injected_faults().Clear();
    }
    // A lost queue select for queue 0: the frame cannot tell it.
    ASSERT_EQ(ZelEnableEth2FilterRx(handle_, 0, 7, 0x8886, 0), ZEL_SUCCESS);
    Model(0).injected_faults().FailRegisters(0, 0xEC00 + 28, 0xEC00 + 28, Faults::Access::Write, 1);
    EXPECT_NE(ZelEnableEth2FilterRx(handle_, 0, 7, 0x8886, 1), ZEL_SUCCESS);
    Model(0).injected_faults().Clear();
    std::vector<u8> frame = PatternFrame(70, 6);
    frame[12] = 0x88, frame[13] = 0x86;
    Send(frame);
    s32 status = 0;
    // Queue 3 is searched too, so a frame steered there would be found and fail the check instead
    // of looking lost.
    EXPECT_EQ(Landed({0, 3}, &status), 0);
    EXPECT_EQ(((u32)status >> 20) & 7, 7u) << "through filter 7 all the same";
    EXPECT_EQ(ZelEnableEth2FilterRx(handle_, 0, 7, 0x8886, 1), ZEL_SUCCESS);
}

// The receive set-ups change single bits of the checksum and FCoE controls,
// the EtherType filter and the queue control; a read that fails leaves the
// register as it was instead of writing it back with its other bits (the
// checksum offloads, the FCoE mode, the other filters, the queueing mode)
// cleared.
TEST_F(DulmeFilterTest, ASetUpLeavesAControlItCouldNotRead)
{
    Ready(1);
    struct Case {
        const char *name;
        u32 reg;
        bool fcoe; // else RSS through the offload mode
        u32 offload;
    } cases[] = {
        {"RSS on", 0x5000, false, 0x1000000},
        {"RSS off", 0x5000, false, 0},
        {"RSS on: the queue control", 0x5818, false, 0x1000000},
        {"FCoE off", 0xED00, true, 0},
        {"FCoE off: the EtherType filter", 0x5130, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The value has bits in several places and lacks 0x2000, the RSS bit of 0x5000. A
        // write-back from a failed read, such as 0 or 0x2000, therefore differs from it.
        Poke(0, c.reg, 0x00000302u);
        Model(0).injected_faults().FailRegisters(0, c.reg, c.reg, zkt::sim::Faults::Access::Read, 1);
        if (c.fcoe)
            (void)ZelEnableRxFcoeFiltering(handle_, 0);
        else
            (void)ZelSetOffloadMode(handle_, c.offload);
        // An unchanged register proves nothing unless the call tried to read it, so the fault must
        // have been used up.
        EXPECT_EQ(Model(0).injected_faults().RegisterFaultsLeft(0, c.reg), 0u);
        EXPECT_EQ(Reg(0, c.reg), 0x00000302u);
        Model(0).injected_faults().Clear();
    }
}

TEST_F(DulmeFilterTest, RssSpreadsFramesWherePythonsToeplitzHashSays)
{
    std::vector<u32> queues;
    for (u32 q = 0; q < 16; q++) {
        Ready(q);
        queues.push_back(q);
    }
    ZelSetOffloadMode(handle_, 0x1000000);
    EXPECT_EQ(Reg(0, 0x5C00), 0x03020100u) << "queues 0-3 in the first word, least significant byte first";
    // The table repeats queues 0 to 15 over its entries, so entry 21 gives 21 mod 16 = 5.
    EXPECT_EQ(_ZelGetQueueFromRDTable(handle_, 21), 5u);
    EXPECT_EQ(Reg(0, 0x5000) & 0x2000, 0x2000u);
    std::string key;
    for (u32 k = 0; k < 10; k++) {
        char word[16];
        // The text has the most significant byte first, so the loop takes the pairs from the end:
        // 0x03020100 would add "00010203" to the key.
        snprintf(word, sizeof(word), "%08x", Reg(0, 0x5C80 + 4 * k));
        // The key's bytes are the words least significant byte first.
        for (int b = 3; b >= 0; b--)
            key += std::string(word + 2 * b, 2);
    }
    // The script hashes the 12 bytes of addresses and ports, XORing in a 32-bit window of the key
    // for each set bit. The low seven bits pick one of 128 table entries, and the entry mod 16 is
    // the queue: 0x55 is 85, so queue 5. It exits with 2 at the first frame whose observed queue
    // differs, otherwise with 0.
    std::vector<std::string> arguments = {"-c",
                                          "import sys\n"
                                          "key = bytes.fromhex(sys.argv[1])\n"
                                          "def toeplitz(data):\n"
                                          "    k = int.from_bytes(key, 'big'); bits = len(key) * 8; h = 0\n"
                                          "    for i, byte in enumerate(data):\n"
                                          "        for b in range(8):\n"
                                          "            if byte & (0x80 >> b):\n"
                                          "                h ^= (k >> (bits - 32 - (8 * i + b))) & 0xFFFFFFFF\n"
                                          "    return h\n"
                                          "for item in sys.argv[2:]:\n"
                                          "    s, d, sp, dp, q = (int(x) for x in item.split(':'))\n"
                                          "    data = s.to_bytes(4, 'big') + d.to_bytes(4, 'big') + "
                                          "sp.to_bytes(2, 'big') + dp.to_bytes(2, 'big')\n"
                                          "    if (toeplitz(data) & 0x7F) % 16 != q: sys.exit(2)\n",
                                          key};
    std::vector<int> seen(16, 0);
    for (u32 i = 0; i < 24; i++) {
        const u32 source = 0x0A000001 + 0x01010101u * i, destination = 0xC0A80002 + i * 7;
        const u16 source_port = (u16)(1024 + 97 * i), destination_port = (u16)(80 + i);
        Send(Tcp(source, destination, source_port, destination_port));
        const int queue = Landed(queues);
        ASSERT_GE(queue, 0) << i;
        seen[queue]++;
        arguments.push_back(std::to_string(source) + ":" + std::to_string(destination) + ":" +
                            std::to_string(source_port) + ":" + std::to_string(destination_port) + ":" +
                            std::to_string(queue));
    }
    EXPECT_GT(std::count_if(seen.begin(), seen.end(), [](int n) { return n > 0; }), 4) << "spread over queues";
    EXPECT_EQ(zel::os::RunProgramQuietly("/usr/bin/python3", arguments), 0);
    ASSERT_EQ(ZelSetOffloadMode(handle_, 0), ZEL_SUCCESS);
    EXPECT_EQ(Reg(0, 0x5818), 0u);
}

// RSS inside the VMDq pools: the RSS record selects pool mode and the queues
// per pool; the pool classification then programs the pooled RSS mode and
// every pool's packet-split type, and the redirection table spreads over the
// queues of one pool. Without pool mode the table spreads over 16 queues even
// with the pools on.
TEST_F(DulmeFilterTest, RssPoolModeSpreadsInsideEachPool)
{
    // A pool mode with a queue count of 0 is expected to behave just like no pool mode: 16 queues
    // and no split type.
    struct Case {
        const char *name;
        u8 pool_mode;
        u32 per_pool;
        u32 pool_bits; // low bits of the multiple-queue control after the RSS set-up
        u32 first_word;
        u32 rss_queues;
        u32 split_type;
    } cases[] = {
        {"no pool mode", 0, 0, 0x9, 0x03020100, 16, 0},
        {"four queues a pool", 1, 4, 0xA, 0x03020100, 4, 0x80000000u},
        {"two queues a pool", 1, 2, 0xB, 0x01000100, 2, 0x40000000u},
        {"pool mode, 16 queues", 1, 0, 0x9, 0x03020100, 16, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ZEL_RSS_PARAMETERS rss = {};
        rss.HashTypes = c.pool_mode;
        rss.QueueCount = c.per_pool;
        ASSERT_EQ(ZelSetRssParams(handle_, &rss), ZEL_SUCCESS);
        u32 queues = 0, entries = 0;
        ASSERT_EQ(_ZelGetRssHwSpecs(handle_, &queues, &entries), ZEL_SUCCESS);
        EXPECT_EQ(queues, c.rss_queues);
        EXPECT_EQ(entries, 128u);
        ASSERT_EQ(ZelSetHwMacAddressPacketClassification(handle_, 1), ZEL_SUCCESS);
        ZelSetOffloadMode(handle_, 0x1000000);
        EXPECT_EQ(Reg(0, 0x5818) & 0xF, c.pool_bits);
        EXPECT_EQ(Reg(0, 0x5C00), c.first_word);
        EXPECT_EQ(Reg(0, 0x5480), c.split_type);
        // The first and last of the 16 registers stand for the whole array; the 64th register of
        // the second array is sampled likewise.
        EXPECT_EQ(Reg(0, 0x5480 + 4 * 15), c.split_type);
        EXPECT_EQ(Reg(0, 0xEA00 + 4 * 63), c.split_type);
        ASSERT_EQ(ZelSetOffloadMode(handle_, 0), ZEL_SUCCESS);
        ASSERT_EQ(ZelSetHwMacAddressPacketClassification(handle_, 0), ZEL_SUCCESS);
    }

    // Frames to the address of entry 5 (pool 5) land on the pool's four
    // queues, spread by their hash.
    ZEL_RSS_PARAMETERS rss = {};
    rss.HashTypes = 1;
    rss.QueueCount = 4;
    ASSERT_EQ(ZelSetRssParams(handle_, &rss), ZEL_SUCCESS);
    u8 address[6] = {0x02, 0x5a, 0x1e, 0x77, 0x00, 0x05};
    ASSERT_EQ(ZelSetRarEntry(handle_, address, 5), ZEL_SUCCESS);
    std::vector<u32> queues;
    // With four queues a pool, pool 5 owns queues 20 to 23. Readying 32 queues also covers other
    // pools, so a frame sent to the wrong one is found and counted.
    for (u32 q = 0; q < 32; q++) {
        Ready(q);
        queues.push_back(q);
    }
    ASSERT_EQ(ZelSetHwMacAddressPacketClassification(handle_, 1), ZEL_SUCCESS);
    ZelSetOffloadMode(handle_, 0x1000000);
    std::vector<int> seen(32, 0);
    for (u32 i = 0; i < 16; i++) {
        std::vector<u8> frame = Tcp(0x0A000001 + 0x01010101u * i, 0xC0A80002 + i * 7, (u16)(1024 + 97 * i), 80);
        // The destination address is the frame's first six bytes, and it selects the pool; the
        // hash then only chooses among that pool's queues.
        std::copy(address, address + 6, frame.begin());
        Send(frame);
        const int queue = Landed(queues);
        ASSERT_GE(queue, 0) << i;
        seen[queue]++;
    }
    EXPECT_EQ(std::accumulate(seen.begin() + 20, seen.begin() + 24, 0), 16) << "every frame in pool 5's queues";
    EXPECT_GT(std::count_if(seen.begin() + 20, seen.begin() + 24, [](int n) { return n > 0; }), 1);

    // Pool mode with a queue count the hardware has no mode for.
    rss.QueueCount = 3;
    // The set call accepts the count of 3; the refusal comes when the hardware limits are asked
    // for, and it resets the queue count to 0. The entry count may be null.
    ASSERT_EQ(ZelSetRssParams(handle_, &rss), ZEL_SUCCESS);
    u32 count = 7;
    EXPECT_EQ(_ZelGetRssHwSpecs(handle_, &count, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(count, 0u);
}

TEST_F(DulmeFilterTest, DcbFramesLandInTheirClassesQueues)
{
    u32 classes = 0;
    ASSERT_EQ(ZelSetHwDceArbiterConfiguration(handle_, 1, &classes), ZEL_SUCCESS);
    EXPECT_EQ(classes, 8u);
    // Three bits for each priority map it to the class of the same number: 7, 6, 5, 4, 3, 2, 1, 0
    // from the top down gives 0xFAC688.
    EXPECT_EQ(Reg(0, 0x3020), 0xFAC688u);
    EXPECT_EQ(Reg(0, 0x2430) & 0x40, 0u);
    // Transmit numbering differs from receive: class 4 starts at transmit queue 96, while its
    // frames are received on queue 64.
    EXPECT_EQ(Tx(96).DescriptorCount, 8u) << "class 4's transmit queue readied";
    std::vector<u32> queues;
    for (u32 c = 0; c < 8; c++)
        queues.push_back(16 * c);
    for (u16 priority = 0; priority < 8; priority++) {
        // Priority 5 with VLAN 100 makes the tag 0xA064, and the frame is expected on queue 80.
        Send(Tagged((u16)(priority << 13 | 100)));
        EXPECT_EQ(Landed(queues), 16 * priority) << priority;
    }
    ASSERT_EQ(ZelSetHwDceArbiterConfiguration(handle_, 0, &classes), ZEL_SUCCESS);
    EXPECT_EQ(Reg(0, 0x3020), 0u);
    EXPECT_EQ(Reg(0, 0x2430) & 0x40, 0x40u);
}

// An IPv4 frame to `destination` of the IP protocol (50 ESP, 51 AH) carrying
// the SPI, its ICV sealed under `key` (word 0; the others and the salt 0).
std::vector<u8> Secured(u32 destination, u8 protocol, u32 spi, u32 key = 0x11111111)
{
    std::vector<u8> f = PatternFrame(90, 5);
    f[12] = 0x08, f[13] = 0x00;
    // The total length of 76 is the 90-byte frame less the 14-byte Ethernet header.
    const u8 ip[20] = {0x45, 0, 0, 76, 0, 1, 0, 0, 64, protocol, 0, 0, 10, 0, 0, 9, (u8)(destination >> 24),
                       (u8)(destination >> 16), (u8)(destination >> 8), (u8)destination};
    std::copy(ip, ip + 20, f.begin() + 14);
    const size_t at = protocol == 50 ? 34 : 38; // AH: next header, length, reserved, then the SPI
    for (int b = 0; b < 4; b++)
        f[at + b] = (u8)(spi >> (24 - 8 * b));
    // AH gives its length in 32-bit words less two: 28 bytes are 7 words, so 5.
    if (protocol == 51)
        f[35] = 5; // 12 bytes of header and a 16-byte ICV
    // Sealing comes last because the ICV is computed over the finished frame; a header byte
    // changed afterwards would no longer agree with it.
    zkt::sim::DulmeIpsec::Seal(f, {key, 0, 0, 0}, 0);
    return f;
}

TEST_F(DulmeFilterTest, IpsecMarksFramesAnAssociationMatches)
{
    Ready(0);
    ASSERT_EQ(ZelSetRxDescriptorType(handle_, 1), ZEL_SUCCESS);
    Model(0).ipsec().SetCommandTimeNs(0);
    u32 used = 0;
    DULME_IPSEC_SA esp = {}, ah = {};
    esp.Key[0] = ah.Key[0] = 0x11111111;
    // An IPv4 address goes in the last of the four address words, the others staying 0.
    esp.IpAddress[3] = 0x0A000002, esp.Spi = 0x1234, esp.Mode = 2;
    ah.IpAddress[3] = 0x0A000003, ah.Spi = 0x77, ah.Mode = 0;
    ASSERT_EQ(_ZelDulmeIpSecAddRxSaTableEntry(handle_, &used, &esp), ZEL_SUCCESS);
    ASSERT_EQ(_ZelDulmeIpSecAddRxSaTableEntry(handle_, &used, &ah), ZEL_SUCCESS);
    constexpr u32 kProcessed = 0x10000;            // IPsec processed without error
    constexpr u32 kAuthenticationFailed = 0x80000; // security result 3
    // Address, protocol and SPI must all match an association before the key matters. A mismatch
    // there leaves the frame unmarked, while a wrong key, even by one bit as in 0x11111110, gives
    // the authentication error without the processed bit.
    struct Case {
        const char *name;
        bool receive_on;
        u32 destination;
        u8 protocol;
        u32 spi;
        u32 key;
        u32 marked; // the IPsec result bits
    } cases[] = {
        {"ESP association", true, 0x0A000002, 50, 0x1234, 0x11111111, kProcessed},
        {"AH association", true, 0x0A000003, 51, 0x77, 0x11111111, kProcessed},
        {"ESP sealed under another key", true, 0x0A000002, 50, 0x1234, 0x11111110, kAuthenticationFailed},
        {"AH sealed under another key", true, 0x0A000003, 51, 0x77, 0, kAuthenticationFailed},
        {"another SPI", true, 0x0A000002, 50, 0x1235, 0x11111111, 0},
        {"another address", true, 0x0A000004, 50, 0x1234, 0x11111111, 0},
        {"AH to the ESP association", true, 0x0A000002, 51, 0x1234, 0x11111111, 0},
        {"receive IPsec off", false, 0x0A000002, 50, 0x1234, 0x11111111, 0},
    };
    for (const Case &c : cases) {
        _ZelDulmeIpSecSetEnableBit(handle_, 0, c.receive_on ? 1 : 0);
        Send(Secured(c.destination, c.protocol, c.spi, c.key));
        s32 status = 0;
        // Frames that fail or match nothing are still delivered to queue 0; only their status bits
        // differ.
        ASSERT_EQ(Landed({0}, &status), 0) << c.name;
        EXPECT_EQ((u32)status & 0xF0000u, c.marked) << c.name;
        EXPECT_EQ((u32)status & 0xF000u, 0u) << c.name << ": not taken for LinkSec";
    }
    // Deleting the association: its frames pass unmarked.
    _ZelDulmeIpSecSetEnableBit(handle_, 0, 1);
    DULME_IPSEC_SA gone = esp;
    ASSERT_EQ(_ZelDulmeIpSecDeleteRxSaTableEntry(handle_, &used, &gone), ZEL_SUCCESS);
    // This is the first case's frame, which was marked before. Receive IPsec was switched on again
    // after the last case, so the missing mark comes from the deletion.
    Send(Secured(0x0A000002, 50, 0x1234));
    s32 status = 0;
    ASSERT_EQ(Landed({0}, &status), 0);
    EXPECT_EQ((u32)status & 0xF0000u, 0u);
}

} // namespace dulme_queue
} // namespace zkt::test
