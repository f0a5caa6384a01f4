// The 10-gigabit offload set-ups against the model: the flow director from
// the access layer's table (re-initialisation order, masks narrowed by
// skipped entries, cloud mode from the first entry only, refusals, frames
// steered through the offload switch, signature filters removed again),
// time synchronisation on and off, IPsec with its SA walk and the deletion
// of every SA, and the WQ72 firmware's opt-in and security-revision commands.
#include <arpa/inet.h>
#include <string.h>

#include <vector>

#include "dulme_queue_support.h"
#include "zel/adapters/module3/dulme_ipsec.h"
#include "zel/adapters/module3/dulme_offload_setups.h"
#include "zel_debug.h"
#include "zel_flash_calls.h"
#include "zel_offload_calls.h"
#include "zel_txrx_calls.h"

namespace zkt::test {
namespace dulme_offload_setups {

constexpr u8 kZv59 = 0, kZv58 = 2, kWq72 = 3;
constexpr STATUS_CODE kParameters = 0xC86A8001u, kNotSupported = 0xC86A2026u;

class DulmeOffloadSetupsTest : public dulme_queue::DulmeQueueTest {
protected:
    void TearDown() override
    {
        if (handle_)
            adapter().Offload.FlowDirector.Filters = nullptr;
        DulmeQueueTest::TearDown();
    }
    void OpenAt(u8 device, INIT_FLAGS flags = 0)
    {
        device_ = device;
        ASSERT_EQ(Open(device, flags), ZEL_SUCCESS);
    }
    // The flow director's parameters over the test's table.
    void UseTable(u32 mode, u8 flags)
    {
        table_.assign(ZelGetFilterCount(handle_, 2), DULME_FD_FILTER{});
        for (DULME_FD_FILTER &entry : table_)
            entry.Action = 2;
        ZEL_FD_PARAMETERS &p = adapter().Offload.FlowDirector;
        p.Filters = reinterpret_cast<ZEL_FD_FILTER *>(table_.data());
        p.Mode = mode;
        p.Flags = flags;
    }
    static DULME_FD_FILTER Tcp(u32 src, u32 dst, u16 sport, u16 dport, u8 queue)
    {
        DULME_FD_FILTER f = {};
        f.SourceAddress = src, f.DestinationAddress = dst, f.SourcePort = sport, f.DestinationPort = dport;
        f.FlowKind = 0, f.Queue = queue, f.Action = 0;
        return f;
    }
    zkt::sim::DulmeFdir &Fdir() { return Model(device_).fdir(); }
    u32 R(u32 offset) { return Reg(device_, offset); }

    u8 device_ = kZv59;
    std::vector<DULME_FD_FILTER> table_;
};

TEST_F(DulmeOffloadSetupsTest, FlowDirectorSetUpFromTheTable)
{
    OpenAt(kZv59);
    // The re-initialise flag: the table is cleared and restarted before the mode's start.
    for (u8 flags : {u8{1}, u8{0}}) {
        UseTable(DULME_FD_PERFECT_MODE, flags);
        const size_t mark = Fdir().writes().size();
        ASSERT_EQ(_ZelDulmeSetupFDFilters(handle_, 1), ZEL_SUCCESS);
        const auto writes = Fdir().writes();
        ASSERT_GT(writes.size(), mark);
        const auto &first = writes[mark];
        if (flags) {
            EXPECT_EQ(first, (std::pair<u32, u32>{DULME_FDIRCMD, DULME_FDIRCMD_CLEARHT})) << "re-initialisation first";
        } else {
            EXPECT_EQ(first.first, DULME_FDIRCTRL);
            EXPECT_EQ(first.second, 0x4A067F30u | 3) << "only the mode's start";
        }
    }

    // A skipped entry (action 2) without a source address still narrows the
    // mask of the filters after it.
    struct Case {
        u32 skipped_source;
        u32 source_mask_register;
    } cases[] = {{0, 0xFFFFFFFFu}, {0x0A000009, 0u}};
    for (const Case &c : cases) {
        UseTable(DULME_FD_PERFECT_MODE, 0);
        table_[0] = Tcp(c.skipped_source, 0x0A000002, 1, 2, 3);
        table_[0].Action = 2;
        table_[1] = Tcp(0x0A000001, 0x0A000002, 1000, 80, 5);
        ASSERT_EQ(_ZelDulmeSetupFDFilters(handle_, 1), ZEL_SUCCESS);
        EXPECT_EQ(R(DULME_FDIRSIP4M), c.source_mask_register) << std::hex << c.skipped_source;
        ASSERT_EQ(Fdir().filters().size(), 1u) << "only the added entry";
    }

    // Cloud mode comes from the first entry's mode word only.
    for (u32 first_mode : {0u, DULME_FD_CLOUD_MODE}) {
        UseTable(DULME_FD_PERFECT_MODE, 0);
        table_[0] = Tcp(0x0A000001, 0x0A000002, 1, 2, 3);
        table_[0].ModeWord = first_mode;
        table_[1] = Tcp(0x0A000003, 0x0A000002, 1, 2, 3);
        table_[1].ModeWord = DULME_FD_CLOUD_MODE;
        ASSERT_EQ(_ZelDulmeSetupFDFilters(handle_, 1), ZEL_SUCCESS);
        EXPECT_EQ(R(DULME_FDIRCTRL) & DULME_FD_CLOUD_MODE, first_mode) << std::hex << first_mode;
    }

    // Refusals change nothing.
    const size_t writes = Fdir().writes().size();
    EXPECT_EQ(_ZelDulmeSetupFDFilters(handle_, 2), kParameters);
    adapter().Offload.FlowDirector.Filters = nullptr;
    EXPECT_EQ(_ZelDulmeSetupFDFilters(handle_, 1), kParameters);
    EXPECT_EQ(Fdir().writes().size(), writes);
}

// A signature filter the set-up added is found again by its removal (the
// removal hashes the same words the add did).
TEST_F(DulmeOffloadSetupsTest, SignatureFilterRemovalFindsTheFilter)
{
    OpenAt(kZv59);
    UseTable(0, 0);
    table_[0] = Tcp(0x0A000001, 0x0A000002, 1000, 80, 6);
    table_[0].FlexBytes = 0x0800;
    ASSERT_EQ(_ZelDulmeSetupFDFilters(handle_, 1), ZEL_SUCCESS);
    sim_->clock.Advance(1000000);
    ASSERT_EQ(Fdir().filters().size(), 1u);
    // The removal runs in a set-up of its own; re-starting the table is
    // avoided by reading the filter back first.
    const auto added = Fdir().filters();
    dulme_atr_input input = {};
    input.formatted.flow_type = DULME_ATR_L4TYPE_TCP;
    input.formatted.src_ip[0] = htonl(0x0A000001);
    input.formatted.dst_ip[0] = htonl(0x0A000002);
    input.formatted.src_port = htons(1000);
    input.formatted.dst_port = htons(80);
    input.formatted.flex_bytes = htons(0x0800);
    ASSERT_EQ(_ZelDulmeDisableFDFilter(handle_, &input, 0, 0), ZEL_SUCCESS);
    EXPECT_EQ(R(DULME_FDIRHASH), added.begin()->first);
    sim_->clock.Advance(1000000);
    EXPECT_TRUE(Fdir().filters().empty());
}

TEST_F(DulmeOffloadSetupsTest, OffloadSwitchSteersFramesByTheFlowDirector)
{
    device_ = kZv59;
    OpenWithTraffic(kZv59);
    LINK_SETTINGS s = DulmeLinkSettings(false, 0x80);
    s.LoopbackMode = 1;
    ASSERT_EQ(ZelResetLink(handle_, &s, nullptr), ZEL_SUCCESS);
    for (u32 q : {0u, 9u})
        ASSERT_EQ(ZelSetCurrentRxQueue(handle_, q), ZEL_SUCCESS);
    UseTable(DULME_FD_PERFECT_MODE, 0);
    table_[0] = Tcp(0x0A000001, 0x0A000002, 1000, 80, 9);
    ASSERT_EQ(ZelSetOffloadMode(handle_, 0x2000000), ZEL_SUCCESS);
    std::vector<u8> frame = PatternFrame(80, 4);
    const u8 head[] = {0x08, 0x00, 0x45, 0, 0, 66, 0, 1, 0, 0, 64, 6, 0, 0, 10, 0, 0, 1, 10, 0, 0, 2, 0x03, 0xE8, 0, 80};
    std::copy(std::begin(head), std::end(head), frame.begin() + 12);
    ASSERT_EQ(ZelTransmitDataAndConfirm(handle_, frame.data(), (u32)frame.size(), 0, nullptr), ZEL_SUCCESS);
    std::vector<u8> back(2048);
    u32 length = (u32)back.size();
    s32 status = 0;
    EXPECT_EQ(ZelReceiveDataOnQueue(handle_, 9, back.data(), &length, &status), ZEL_SUCCESS);
    ASSERT_EQ(ZelSetOffloadMode(handle_, 0), ZEL_SUCCESS);
    EXPECT_TRUE(Fdir().filters().empty()) << "switching off re-initialises the table";
}

TEST_F(DulmeOffloadSetupsTest, TimeSyncOnAndOff)
{
    struct Case {
        u8 device;
        u32 increment;
        bool aux;
    } cases[] = {{kZv59, 0x1000000u | 16000000u, false}, {kWq72, 0x1000000u | 16u, true}};
    for (const Case &c : cases) {
        OpenAt(c.device);
        Poke(c.device, 0x8C20, 0x80000000u);
        ASSERT_EQ(_ZelDulmeSetupTimeSyncOffload(handle_, 1, 1), ZEL_SUCCESS);
        EXPECT_EQ(R(0x8C00) & 0x10, 0x10u);
        EXPECT_EQ(R(0x5188) & 0x10, 0x10u);
        EXPECT_EQ(R(0x8C14), c.increment) << "the default period against the reference";
        EXPECT_EQ(R(0x5128), 0xC00088F7u);
        EXPECT_EQ(R(0x5120), 0x100u);
        EXPECT_EQ(R(0x8C20) & 0x80000000u, c.aux ? 0u : 0x80000000u) << "the WQ72 family's timer runs";
        ASSERT_EQ(_ZelDulmeSetupTimeSyncOffload(handle_, 0, 0), ZEL_SUCCESS);
        EXPECT_EQ((R(0x8C00) | R(0x5188)) & 0x10, 0u);
        EXPECT_EQ(R(0x8C20) & 0x80000000u, 0x80000000u);
        Release();
    }
    OpenAt(kZv58);
    EXPECT_EQ(_ZelDulmeSetupTimeSyncOffload(handle_, 0, 1), kNotSupported);
}

TEST_F(DulmeOffloadSetupsTest, IpSecSetUpWalksTheTableAndDeletesAll)
{
    OpenAt(kZv59);
    Model(kZv59).ipsec().SetCommandTimeNs(0);
    // The adapter's own copy of an empty table, both directions enabled.
    std::vector<DULME_IPSEC_SA> empty(DULME_IPSEC_MAX_SA);
    ZEL_IPSEC_PARAMETERS parameters = {};
    parameters.SecurityAssociations = empty.data();
    parameters.Flags[ZEL_IPSEC_FLAG_TRANSMIT_ENABLE] = 1, parameters.Flags[ZEL_IPSEC_FLAG_RECEIVE_ENABLE] = 1;
    ASSERT_EQ(ZelSetIpSecParams(handle_, &parameters), ZEL_SUCCESS);
    auto *table = static_cast<DULME_IPSEC_SA *>(adapter().IpSec.SecurityAssociations);
    ASSERT_NE(table, empty.data());

    // The first key all zero: nothing programmed, the debug mask popped, 0.
    const u32 mask = Global_DebugPrintMask;
    const u32 commands = Model(kZv59).ipsec().commands();
    ASSERT_EQ(_ZelDulmeSetupIpSecOffload(handle_, 0, 1), ZEL_SUCCESS);
    EXPECT_EQ(Model(kZv59).ipsec().commands(), commands);
    EXPECT_EQ(Global_DebugPrintMask, mask);
    EXPECT_EQ(R(0x8800), 4u);
    EXPECT_EQ(R(0x8808), 0x15u);
    EXPECT_EQ(R(0x8900) & 1, 1u);
    EXPECT_EQ(R(0x8E00) & 1, 1u);

    // Two associations: programmed; delete-all clears every table.
    for (u32 i = 0; i < 2; i++) {
        table[i].Key[0] = 0x1111 + i;
        table[i].IpAddress[3] = 0x0A000001;
        table[i].Spi = 0x100 + i;
        table[i].Mode = 2;
    }
    ASSERT_EQ(_ZelDulmeSetupIpSecOffload(handle_, 0, 1), ZEL_SUCCESS);
    EXPECT_EQ(Model(kZv59).ipsec().Get(1, 0)[0], 0x0100000Au);
    EXPECT_EQ(Model(kZv59).ipsec().Get(2, 1)[0], 0x01010000u);
    EXPECT_EQ(Model(kZv59).ipsec().Get(0, 1)[1], 0x1112u);
    _ZelDulmeIpSecDeleteAllSaInHw(handle_);
    for (u32 t : {0u, 1u, 2u})
        EXPECT_EQ(Model(kZv59).ipsec().Get(t, t == 1 ? 0 : 1), (zkt::sim::DulmeIpsec::Entry{})) << t;
    // The key entry: key and salt zero, the valid bit cleared (the mode
    // register is written back with only bit 0 cleared).
    const zkt::sim::DulmeIpsec::Entry key = Model(kZv59).ipsec().Get(3, 1);
    EXPECT_EQ(key[0] | key[1] | key[2] | key[3] | key[4], 0u);
    EXPECT_EQ(key[5] & 1, 0u);
    // Off only clears the enable bits.
    ASSERT_EQ(_ZelDulmeSetupIpSecOffload(handle_, 0, 0), ZEL_SUCCESS);
    EXPECT_EQ((R(0x8900) | R(0x8E00)) & 1, 0u);
    Release();
    OpenAt(kZv58);
    EXPECT_EQ(_ZelDulmeSetupIpSecOffload(handle_, 0, 1), kNotSupported);
    EXPECT_EQ(_ZelDulmeSetupIpSecOffload(handle_, 0, 0), ZEL_SUCCESS);
}

TEST_F(DulmeOffloadSetupsTest, OptInAndMinimalSecurityRevision)
{
    OpenAt(kWq72);
    zkt::sim::DulmeFirmware &firmware = Model(kWq72).firmware();
    struct OptIn {
        u8 status, byte4;
        bool supported;
    } opt_ins[] = {{1, 1, true}, {1, 2, false}, {2, 1, false}};
    for (const OptIn &o : opt_ins) {
        firmware.SetCommandStatus(0x3C, o.status);
        Model(kWq72).hostif_nvm().SetOptInByte(o.byte4);
        EXPECT_EQ(ZelIsOptInSupported(handle_) != 0, o.supported) << (int)o.status << " " << (int)o.byte4;
    }

    struct Revision {
        u64 modules;
        u8 status;
        STATUS_CODE result;
        bool sent;
    } revisions[] = {
        {0x280, 1, ZEL_NOT_IMPLEMENTED, false},
        {0x100281, 1, ZEL_INVALID_PARAMETER, false},
        {0x100280, 2, 0xC86A1010u, true},
        {0x100280, 1, ZEL_SUCCESS, true},
    };
    for (const Revision &r : revisions) {
        firmware.SetCommandStatus(0x3B, r.status);
        const size_t logged = firmware.log().size();
        u64 modules = r.modules;
        EXPECT_EQ(ZelUpdateMinimalSecurityRevision(handle_, &modules), r.result) << std::hex << r.modules;
        const auto log = firmware.log();
        bool sent = false;
        for (size_t i = logged; i < log.size(); i++)
            sent = sent || log[i].bytes[0] == 0x3B;
        EXPECT_EQ(sent, r.sent) << std::hex << r.modules;
    }
}

} // namespace dulme_offload_setups
} // namespace zkt::test
