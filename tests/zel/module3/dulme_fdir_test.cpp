// The ZV59 flow director against the model: both hashes against an
// independent Python model (dulme_fdir_test.py) for a table of flows,
// perfect filters steering frames to their queue and drop filters, the input
// masks' field bits and refusals, a refused plain-IPv4 signature filter, an
// erase of an absent filter, and the re-initialisation's failures.
#include <arpa/inet.h>
#include <string.h>

#include <sstream>
#include <string>
#include <vector>

#include "dulme_queue_support.h"
#include "sim/core/program_output.h"
#include "tests/support/test_paths.h"
#include "zel/adapters/module3/shared/dulme_fdir.h"

namespace zkt::test {
namespace dulme_fdir {

constexpr u8 kZv59 = 0;

dulme_atr_input Flow(u8 type, const char *src, const char *dst, u16 sport, u16 dport, u16 vlan = 0, u16 flex = 0)
{
    dulme_atr_input in = {};
    in.formatted.flow_type = type;
    in.formatted.vlan_id = htons(vlan);
    inet_pton(AF_INET, src, &in.formatted.src_ip[0]);
    inet_pton(AF_INET, dst, &in.formatted.dst_ip[0]);
    in.formatted.src_port = htons(sport);
    in.formatted.dst_port = htons(dport);
    in.formatted.flex_bytes = htons(flex);
    return in;
}

// Compares everything but the pool and the VLAN.
dulme_atr_input FullMask()
{
    dulme_atr_input mask;
    memset(&mask, 0xFF, sizeof(mask));
    mask.formatted.vm_pool = 0;
    mask.formatted.vlan_id = 0;
    mask.formatted.flex_bytes = 0;
    mask.formatted.bkt_hash = 0;
    for (u32 i = 1; i < 4; i++)
        mask.formatted.src_ip[i] = mask.formatted.dst_ip[i] = 0;
    return mask;
}

std::string Hex(const void *data, size_t size)
{
    std::string text;
    char byte[3];
    for (size_t i = 0; i < size; i++) {
        snprintf(byte, sizeof(byte), "%02x", static_cast<const u8 *>(data)[i]);
        text += byte;
    }
    return text;
}

TEST(DulmeFdirHashTest, HashesEqualAnIndependentModel)
{
    dulme_atr_input flows[] = {
        Flow(DULME_ATR_L4TYPE_TCP, "10.0.0.1", "10.0.0.2", 1000, 80),
        Flow(DULME_ATR_L4TYPE_UDP, "192.168.7.9", "172.16.0.200", 53, 40000, 0x2064),
        Flow(DULME_ATR_L4TYPE_SCTP, "1.2.3.4", "5.6.7.8", 0, 0, 0, 0x0800),
        Flow(DULME_ATR_L4TYPE_TCP | DULME_ATR_L4TYPE_TUNNEL, "255.255.255.255", "0.0.0.1", 65535, 1, 0xEFFF),
        Flow(0, "0.0.0.0", "0.0.0.0", 0, 0),
    };
    flows[1].formatted.vm_pool = 9;
    std::vector<std::string> arguments = {ZKT_SOURCE_DIR + std::string("/tests/zel/module3/dulme_fdir_test.py")};
    char key[16];
    snprintf(key, sizeof(key), "%x", DULME_ATR_BUCKET_HASH_KEY);
    arguments.push_back(key);
    snprintf(key, sizeof(key), "%x", DULME_ATR_SIGNATURE_HASH_KEY);
    arguments.push_back(key);
    std::vector<std::pair<u32, u32>> expected;
    const dulme_atr_input mask = FullMask();
    for (const dulme_atr_input &flow : flows) {
        arguments.push_back(Hex(&flow, sizeof(flow)) + ":" + Hex(&mask, sizeof(mask)));
        u32 common = 0;
        for (u32 i = 1; i < 14; i++)
            common ^= flow.dword_stream[i];
        dulme_atr_input masked = flow;
        dulme_atr_compute_perfect_hash_ZV59(&masked, &mask);
        expected.push_back({dulme_atr_compute_sig_hash_ZV59(flow.dword_stream[0] & 0xFF00u, common), masked.formatted.bkt_hash});
    }
    std::string output;
    ASSERT_TRUE(zkt::sim::RunForOutput("/usr/bin/python3", arguments, &output)) << output;
    std::istringstream lines(output);
    for (size_t i = 0; i < expected.size(); i++) {
        u32 signature = 0, bucket = 0;
        lines >> std::hex >> signature >> bucket;
        EXPECT_EQ(signature, expected[i].first) << "flow " << i;
        EXPECT_EQ(bucket, expected[i].second) << "flow " << i;
    }
    // The port mask: each 16-bit half bit-reversed.
    dulme_atr_input ports = {};
    ports.formatted.src_port = htons(0x0001);
    ports.formatted.dst_port = htons(0x8003);
    EXPECT_EQ(dulme_get_fdirtcpm_ZV59(&ports), 0xC0018000u);
}

class DulmeFdirTest : public dulme_queue::DulmeQueueTest {
protected:
    void SetUp() override
    {
        DulmeQueueTest::SetUp();
        OpenWithTraffic(kZv59);
        LINK_SETTINGS s = DulmeLinkSettings(false, 0x80);
        s.LoopbackMode = 1;
        ASSERT_EQ(ZelResetLink(handle_, &s, nullptr), ZEL_SUCCESS);
    }
    zkt::sim::DulmeFdir &Fdir() { return Model(kZv59).fdir(); }
    u32 R(u32 offset) { return Reg(kZv59, offset); }
    // The queue among `queues` the frame lands in, or -1.
    int Lands(const std::vector<u8> &frame, const std::vector<u32> &queues)
    {
        EXPECT_EQ(ZelTransmitDataAndConfirm(handle_, const_cast<u8 *>(frame.data()), (u32)frame.size(), 0, nullptr),
                  ZEL_SUCCESS);
        for (u32 q : queues) {
            std::vector<u8> back(2048);
            u32 length = (u32)back.size();
            s32 status = 0;
            if (ZelReceiveDataOnQueue(handle_, q, back.data(), &length, &status) == ZEL_SUCCESS)
                return (int)q;
        }
        return -1;
    }
    static std::vector<u8> Tcp(const char *src, const char *dst, u16 sport, u16 dport)
    {
        std::vector<u8> f = PatternFrame(80, 4);
        f[12] = 0x08, f[13] = 0x00;
        const u8 ip[12] = {0x45, 0, 0, 66, 0, 1, 0, 0, 64, 6, 0, 0};
        std::copy(ip, ip + 12, f.begin() + 14);
        inet_pton(AF_INET, src, &f[26]);
        inet_pton(AF_INET, dst, &f[30]);
        f[34] = (u8)(sport >> 8), f[35] = (u8)sport, f[36] = (u8)(dport >> 8), f[37] = (u8)dport;
        return f;
    }
};

TEST_F(DulmeFdirTest, PerfectFiltersSteerFramesAndDropFiltersAreMarked)
{
    for (u32 q : {0u, 5u, 127u})
        ASSERT_EQ(ZelSetCurrentRxQueue(handle_, q), ZEL_SUCCESS);
    ASSERT_EQ(dulme_init_fdir_perfect_ZV59(&hw(), 3, false), DULME_OK);
    EXPECT_EQ(R(DULME_FDIRCTRL), 0x4A067F30u | 3 | DULME_FDIRCTRL_INIT_DONE);
    EXPECT_EQ(R(DULME_FDIRHKEY), DULME_ATR_BUCKET_HASH_KEY);
    EXPECT_EQ(R(DULME_FDIRSKEY), DULME_ATR_SIGNATURE_HASH_KEY);
    dulme_atr_input input = Flow(DULME_ATR_L4TYPE_TCP, "10.0.0.1", "10.0.0.2", 1000, 80);
    dulme_atr_input mask = FullMask();
    ASSERT_EQ(dulme_fdir_add_perfect_filter_ZV59(&hw(), &input, &mask, 7, 5, false), DULME_OK);
    EXPECT_EQ(R(DULME_FDIRM), 0x20u | 0x4 | 0x3 | 0x10) << "pool, VLAN and flex masked";
    EXPECT_EQ(Lands(Tcp("10.0.0.1", "10.0.0.2", 1000, 80), {0, 5}), 5);
    EXPECT_EQ(Lands(Tcp("10.0.0.1", "10.0.0.2", 1001, 80), {0, 5}), 0) << "another port";

    // Queue 127: a drop filter, frames to the drop queue.
    dulme_atr_input dropped = Flow(DULME_ATR_L4TYPE_TCP, "10.0.0.3", "10.0.0.2", 7, 9);
    mask = FullMask();
    ASSERT_EQ(dulme_fdir_add_perfect_filter_ZV59(&hw(), &dropped, &mask, 8, DULME_FDIR_DROP_QUEUE, false), DULME_OK);
    const auto filters = Fdir().filters();
    const auto found = filters.find(8u << 16 | dropped.formatted.bkt_hash);
    ASSERT_NE(found, filters.end());
    EXPECT_EQ(found->second.command & (DULME_FDIRCMD_DROP | 0x7F0000u), DULME_FDIRCMD_DROP | 127u << 16);
    EXPECT_EQ(Lands(Tcp("10.0.0.3", "10.0.0.2", 7, 9), {0, 5, 127}), 127);

    // Erasing: a filter there is queried then removed; an absent one only queried.
    std::vector<u32> before = Fdir().commands();
    ASSERT_EQ(dulme_fdir_erase_perfect_filter_ZV59(&hw(), &input, 7), DULME_OK);
    std::vector<u32> after = Fdir().commands();
    EXPECT_EQ(std::vector<u32>(after.begin() + (long)before.size(), after.end()),
              (std::vector<u32>{DULME_FDIRCMD_QUERY_REMOVE, DULME_FDIRCMD_REMOVE}));
    sim_->clock.Advance(1000000); // the remove is not waited for
    EXPECT_EQ(Lands(Tcp("10.0.0.1", "10.0.0.2", 1000, 80), {0, 5}), 0);
    before = Fdir().commands();
    ASSERT_EQ(dulme_fdir_erase_perfect_filter_ZV59(&hw(), &input, 7), DULME_OK);
    after = Fdir().commands();
    EXPECT_EQ(std::vector<u32>(after.begin() + (long)before.size(), after.end()),
              (std::vector<u32>{DULME_FDIRCMD_QUERY_REMOVE}));
}

TEST_F(DulmeFdirTest, InputMasksAndRefusals)
{
    struct Case {
        const char *name;
        u8 pool, flow;
        u16 vlan, flex;
        u16 sport;
        s32 status;
        u32 field;
    } cases[] = {
        {"VLAN id compared", 0, 3, 0x0FFF, 0, 0xFFFF, DULME_OK, 0x20 | 0x4 | 0x2 | 0x10},
        {"VLAN priority compared", 0, 3, 0xE000, 0, 0xFFFF, DULME_OK, 0x20 | 0x4 | 0x1 | 0x10},
        {"all compared", 0x7F, 3, 0xEFFF, 0xFFFF, 0xFFFF, DULME_OK, 0x20},
        {"no L4 type", 0, 0, 0, 0, 0, DULME_OK, 0x20 | 0x4 | 0x8 | 0x3 | 0x10},
        {"no L4 type with ports", 0, 0, 0, 0, 0xFFFF, DULME_ERR_BAD_CONFIG, 0},
        {"half a pool", 0x0F, 3, 0, 0, 0xFFFF, DULME_ERR_BAD_CONFIG, 0},
        {"one L4 bit", 0, 1, 0, 0, 0xFFFF, DULME_ERR_BAD_CONFIG, 0},
        {"odd VLAN mask", 0, 3, 0x0F00, 0, 0xFFFF, DULME_ERR_BAD_CONFIG, 0},
        {"half the flex bytes", 0, 3, 0, 0x00FF, 0xFFFF, DULME_ERR_BAD_CONFIG, 0},
    };
    for (const Case &c : cases) {
        Poke(kZv59, DULME_FDIRM, 0xDEAD);
        dulme_atr_input mask = FullMask();
        mask.formatted.vm_pool = c.pool;
        mask.formatted.flow_type = c.flow;
        mask.formatted.vlan_id = htons(c.vlan);
        mask.formatted.flex_bytes = c.flex;
        mask.formatted.src_port = mask.formatted.dst_port = c.sport;
        EXPECT_EQ(dulme_fdir_set_input_mask_ZV59(&hw(), &mask, false), c.status) << c.name;
        EXPECT_EQ(R(DULME_FDIRM), c.status == DULME_OK ? c.field : 0xDEADu) << c.name << ": nothing written";
    }

    // A plain IPv4 signature filter: refused, nothing written.
    ASSERT_EQ(dulme_init_fdir_signature_ZV59(&hw(), 3), DULME_OK);
    EXPECT_EQ(R(DULME_FDIRM), 0x7u);
    const size_t commands = Fdir().commands().size();
    Poke(kZv59, DULME_FDIRHASH, 0x1234);
    dulme_fdir_add_signature_filter_ZV59(&hw(), 0x0000, 0x55, 3);
    EXPECT_EQ(Fdir().commands().size(), commands);
    EXPECT_EQ(R(DULME_FDIRHASH), 0x1234u);
    // A TCP one: its hash and the add command for its queue.
    dulme_fdir_add_signature_filter_ZV59(&hw(), DULME_ATR_L4TYPE_TCP << 8, 0x55, 3);
    EXPECT_EQ(R(DULME_FDIRHASH), dulme_atr_compute_sig_hash_ZV59(DULME_ATR_L4TYPE_TCP << 8, 0x55));
    EXPECT_EQ(Fdir().commands().back(), 0x8809u | DULME_ATR_L4TYPE_TCP << 5 | 3u << 16);

    // Flow types the perfect add refuses, with nothing written.
    dulme_atr_input plain = Flow(0, "10.0.0.1", "10.0.0.2", 5, 0);
    dulme_atr_input mask = FullMask();
    const size_t before = Fdir().commands().size();
    EXPECT_EQ(dulme_fdir_add_perfect_filter_ZV59(&hw(), &plain, &mask, 1, 2, false), DULME_ERR_BAD_CONFIG)
        << "plain IP with a port";
    plain.formatted.flow_type = 24;
    EXPECT_EQ(dulme_fdir_add_perfect_filter_ZV59(&hw(), &plain, &mask, 1, 2, false), DULME_ERR_BAD_CONFIG);
    EXPECT_EQ(Fdir().commands().size(), before);
}

TEST_F(DulmeFdirTest, ReinitialisationWaitsForTheCommandAndTheTable)
{
    ASSERT_EQ(dulme_init_fdir_perfect_ZV59(&hw(), 3, false), DULME_OK);
    ASSERT_EQ(dulme_reinit_fdir_tables_ZV59(&hw()), DULME_OK);
    EXPECT_EQ(R(DULME_FDIRCTRL) & DULME_FDIRCTRL_INIT_DONE, DULME_FDIRCTRL_INIT_DONE);
    // A command that never completes: the re-initialisation refuses.
    Fdir().SetCommandTimeNs(~0ull);
    dulme_atr_input input = Flow(DULME_ATR_L4TYPE_UDP, "10.0.0.1", "10.0.0.2", 1, 2);
    dulme_atr_input mask = FullMask();
    EXPECT_EQ(dulme_fdir_add_perfect_filter_ZV59(&hw(), &input, &mask, 1, 2, false), DULME_ERR_FD_COMMAND_PENDING);
    EXPECT_EQ(dulme_reinit_fdir_tables_ZV59(&hw()), DULME_ERR_FD_COMMAND_PENDING);
    // A table that never starts.
    Fdir().SetCommandTimeNs(0);
    Poke(kZv59, DULME_FDIRCMD, 0);
    Fdir().SetInitTimeNs(~0ull);
    EXPECT_EQ(dulme_reinit_fdir_tables_ZV59(&hw()), DULME_ERR_FD_REINIT);
}

// A command register the OS layer cannot read shows no idle command: a filter
// written or erased behind it is not confirmed, and the tables are not
// re-initialised over a command that may still be running.
TEST_F(DulmeFdirTest, UnreadCommandRegisterIsNoCompletedCommand)
{
    using Access = zkt::sim::Faults::Access;
    ASSERT_EQ(dulme_init_fdir_perfect_ZV59(&hw(), 3, false), DULME_OK);
    Fdir().SetCommandTimeNs(~0ull);
    Model(kZv59).injected_faults().FailRegisters(0, DULME_FDIRCMD, DULME_FDIRCMD + 3, Access::Read,
                                                 zkt::sim::Faults::kEvery);
    dulme_atr_input input = Flow(DULME_ATR_L4TYPE_UDP, "10.0.0.1", "10.0.0.2", 1, 2);
    dulme_atr_input mask = FullMask();
    EXPECT_EQ(dulme_fdir_add_perfect_filter_ZV59(&hw(), &input, &mask, 1, 2, false), DULME_ERR_FD_COMMAND_PENDING);
    EXPECT_EQ(dulme_fdir_erase_perfect_filter_ZV59(&hw(), &input, 1), DULME_ERR_FD_COMMAND_PENDING);
    EXPECT_EQ(dulme_reinit_fdir_tables_ZV59(&hw()), DULME_ERR_FD_COMMAND_PENDING);
    Model(kZv59).injected_faults().Clear();
}

// The table mode, size and drop queue live in the control register: tables
// re-initialised or a drop queue set over a control that could not be read
// would start them again from nothing, so the control is left as it is and the
// re-initialisation answers the read's failure.
TEST_F(DulmeFdirTest, UnreadControlLeavesTheTablesAlone)
{
    using Access = zkt::sim::Faults::Access;
    ASSERT_EQ(dulme_init_fdir_perfect_ZV59(&hw(), 3, false), DULME_OK);
    const u32 control = R(DULME_FDIRCTRL);
    Model(kZv59).injected_faults().FailRegisters(0, DULME_FDIRCTRL, DULME_FDIRCTRL + 3, Access::Read,
                                                 zkt::sim::Faults::kEvery);
    EXPECT_EQ(dulme_reinit_fdir_tables_ZV59(&hw()), (s32)ZEL_OS_IO_FAILURE);
    EXPECT_EQ(R(DULME_FDIRCTRL), control) << "re-initialisation";
    dulme_set_fdir_drop_queue_ZV59(&hw(), 5);
    EXPECT_EQ(R(DULME_FDIRCTRL), control) << "drop queue";
    Model(kZv59).injected_faults().Clear();
}

} // namespace dulme_fdir
} // namespace zkt::test
