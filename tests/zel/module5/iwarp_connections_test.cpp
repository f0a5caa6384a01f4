// Connections on a running engine through the glue: set-up and tear-down
// recorded step by step, including a set-up that fails at the completion
// queue and repeated tear-downs; the table steps' bad input; steering tags;
// and the checks of posts and polls.
#include <string.h>

#include <memory>

#include "iwarp_engine_glue_test_support.h"
#include "sim/core/heap_shortage.h"

namespace zkt::test {
namespace {

// The engine is initialized before a test body starts. Afterwards it is released and
// EngineObjects() has to come back empty. A test that leaves something in the simulated engine on
// purpose, such as a tag whose deallocation it refused, therefore has to erase it itself before it
// ends.
class PeConnectionTest : public PeGlueTest {
protected:
    void SetUp() override
    {
        // A failed ASSERT in the base SetUp only returns from that function. The wrapper makes
        // this one return too, so the engine is not initialized through a handle that was never
        // set up.
        ASSERT_NO_FATAL_FAILURE(PeGlueTest::SetUp());
        ASSERT_EQ(_ZelUlvoInitializeProtocolEngine(handle_, 0, 1), 0u);
    }
    // The release must also answer 0 on an engine that is already released:
    // OperationsThatIssueCommandsNeedTheControlQueuePair releases it in its body, and this call
    // then runs as the second one. The base TearDown comes last because the two checks still use
    // the handle and the engine.
    void TearDown() override
    {
        // Whatever a test left is released, and the engine holds nothing.
        EXPECT_EQ(_ZelUlvoReleaseProtocolEngine(handle_), 0u);
        EXPECT_EQ(EngineObjects(), "");
        PeGlueTest::TearDown();
    }

    // What a connection's record says it holds, one letter each: A ARP
    // entry, I IP-table entry, P accelerated port, C completion queue,
    // Q queue pair, H quad hash.
    static std::string Held(const ULVO_IWARP_RESOURCES &res)
    {
        // Letters are appended in the order set-up makes the entries, so a set-up that stopped
        // early reads as a prefix of "AIPCQH". "AIP", for example, means that it got past the port
        // and has no completion queue.
        std::string held;
        // The flag is tested and not arp_index, because 0 is a usable ARP index and could not tell
        // an entry from none.
        if (res.arp_valid)
            held += 'A';
        if (res.local_ip)
            held += 'I';
        if (res.local_port)
            held += 'P';
        if (res.cq.cq_uk.cq_base)
            held += 'C';
        if (res.qp.qp_uk.sq_base)
            held += 'Q';
        if (res.remote_ip)
            held += 'H';
        return held;
    }
};

// Two connections run side by side, one on the default offload records and one on the caller's,
// and the fields are read back from the context the engine received. QP 1 shows the defaults, QP 2
// the overrides.
TEST_F(PeConnectionTest, QueuePairContextsCarryTheDefaultOffloadRecordsOrTheRequests)
{
    ULVO_IWARP_CONNECTION_INFO defaults = Request(true), own = Request(false);
    ulviw_tcp_offload_info tcp = {};
    // This call fills the record it is given with the defaults. The overrides have to follow it,
    // and fields left alone keep their default: QP 2 still expects a maximum window of 1482 and a
    // rexmit value of 50, but a TTL of 64 in place of 255.
    _ZelUlvoSetDefaultIwarpTcpOffloadInfo(&tcp);
    tcp.ttl = 64;
    tcp.snd_mss = 1000;
    ulviw_iwarp_offload_info iwarp = {};
    _ZelUlvoSetDefaultIwarpOffloadInfo(&iwarp);
    iwarp.ord_size = 9;
    own.tcp_info = &tcp;
    own.iwarp_info = &iwarp;
    ULVO_IWARP_RESOURCES a = {}, b = {};
    ASSERT_EQ(_ZelUlvoInitializeIwarpResources(handle_, &defaults, &a), 0u);
    ASSERT_EQ(_ZelUlvoInitializeIwarpResources(handle_, &own, &b), 0u);
    struct Case {
        u32 qp;
        u32 ttl, mss, arp, max_window, rexmit, ord;
    } cases[] = {{1, 255, 1482, 1, 1482, 50, 4}, {2, 64, 1000, 2, 1482, 50, 9}};
    for (const Case &c : cases) {
        const auto &context = engine().qps[c.qp].context;
        EXPECT_EQ(context[3] & 0xFF, c.ttl) << c.qp;
        // The shift binds tighter than the mask, so this reads bits 16 to 29 of word 6. The next
        // check reads bits 48 to 59 of the same word. For QP 2 they hold 1000 and 2.
        EXPECT_EQ(context[6] >> 16 & 0x3FFF, c.mss) << c.qp;
        EXPECT_EQ(context[6] >> 48 & 0xFFF, c.arp) << "the recorded ARP index, QP " << c.qp;
        EXPECT_EQ(context[16] & 0xFFFFFFFF, c.max_window) << c.qp;
        EXPECT_EQ(context[16] >> 48 & 0x3F, c.rexmit) << c.qp;
        EXPECT_EQ(context[20] & 0x7F, c.ord) << c.qp;
    }
    EXPECT_EQ(tcp.dst_port, kPort) << "the request's own record is filled in place";
    EXPECT_EQ(_ZelUlvoFreeIwarpResources(handle_, &b), 0u);
    EXPECT_EQ(_ZelUlvoFreeIwarpResources(handle_, &a), 0u);
    // Null is accepted by both calls; nothing is left to check but that they return.
    _ZelUlvoSetDefaultIwarpTcpOffloadInfo(nullptr);
    _ZelUlvoSetDefaultIwarpOffloadInfo(nullptr);
}

// The first tear-down clears the record as it goes, so the second finds no entry to undo. The
// command counter proves this, since a delete of a missing entry might otherwise pass unnoticed.
TEST_F(PeConnectionTest, TearDownUndoesWhatTheRecordHoldsAndASecondOneNothing)
{
    ULVO_IWARP_CONNECTION_INFO request = Request(true);
    ULVO_IWARP_RESOURCES res = {};
    ASSERT_EQ(_ZelUlvoInitializeIwarpResources(handle_, &request, &res), 0u);
    EXPECT_EQ(engine().arp.count(1), 1u);
    EXPECT_EQ(_ZelUlvoFreeIwarpResources(handle_, &res), 0u);
    EXPECT_TRUE(engine().arp.empty() && engine().local_macs.empty() && engine().ports.empty());
    // The completion queue that remains is the control one, which belongs to the engine's start
    // and not to the connection.
    EXPECT_TRUE(engine().qps.empty() && engine().cqs.size() == 1);

    // ARP entry 0 belongs to someone else: neither a second tear-down of the
    // record nor one of an all-zero record deletes it (the record says it
    // holds no ARP entry), and no command is issued.
    ASSERT_EQ(_ZelUlvoManagePeArpTable(handle_, mac_, 0), 0u);
    // Taken after the ARP add above, whose own command must not count against the two tear-downs.
    const u64 commands = engine().commands;
    ULVO_IWARP_RESOURCES zero = {};
    EXPECT_EQ(_ZelUlvoFreeIwarpResources(handle_, &res), 0u);
    EXPECT_EQ(_ZelUlvoFreeIwarpResources(handle_, &zero), 0u);
    EXPECT_EQ(engine().commands, commands);
    EXPECT_EQ(engine().arp.count(0), 1u);
    // With a null MAC address the same call deletes the entry at the index.
    EXPECT_EQ(_ZelUlvoManagePeArpTable(handle_, nullptr, 0), 0u);
    EXPECT_TRUE(engine().arp.empty());
}

TEST_F(PeConnectionTest, ASetUpFailingAtTheCompletionQueueIsTornDownFromItsRecord)
{
    // The refusal starts only now because the control completion queue is created with the same
    // command, and SetUp has already done that.
    engine().refused_ops.insert(0x03); // create CQ
    ULVO_IWARP_CONNECTION_INFO request = Request(true);
    ULVO_IWARP_RESOURCES res = {};
    const std::string log = DebugOutput(kSummaryMask, [&] {
        EXPECT_EQ(_ZelUlvoInitializeIwarpResources(handle_, &request, &res), kFailed);
    });
    EXPECT_NE(log.find("Failed to initialize Completion Queue\n"), std::string::npos) << log;
    EXPECT_TRUE(res.arp_valid);
    EXPECT_EQ(res.arp_index, 1u);
    EXPECT_EQ(res.local_ip, kAddressA);
    EXPECT_EQ(res.local_port, kPort);
    // The protection domain is set up ahead of the completion queue, so it is already in the
    // record when the failure comes, although it has no table entry at the engine to undo.
    EXPECT_EQ(res.pd.signature, (u32)ULVIW_SIG_PD);
    EXPECT_EQ(res.cq.cq_uk.cq_base, nullptr);
    EXPECT_EQ(res.qp.qp_uk.sq_base, nullptr);
    EXPECT_EQ(res.remote_ip, 0u);
    EXPECT_EQ(engine().arp.count(1), 1u);
    EXPECT_EQ(engine().local_macs.size(), 1u);
    EXPECT_EQ(engine().ports.count(kPort), 1u);
    EXPECT_EQ(engine().cqs.size(), 1u) << "only the control completion queue";

    engine().refused_ops.clear();
    EXPECT_EQ(_ZelUlvoFreeIwarpResources(handle_, &res), 0u);
    EXPECT_TRUE(engine().arp.empty() && engine().local_macs.empty() && engine().ports.empty());
    // The fields that mark an entry as held are back at zero, which is what keeps another
    // tear-down of this record from issuing deletes.
    EXPECT_EQ(res.local_ip, 0u);
    EXPECT_EQ(res.local_port, 0u);
    EXPECT_FALSE(res.arp_valid);
}

// A set-up that fails at any step answers that step's status with its line,
// keeps in the record only what was made before it (nothing half-made: a
// completion queue or queue pair short of memory gives its blocks back), and
// the tear-down of that record leaves the engine and the memory as before.
TEST_F(PeConnectionTest, ASetUpFailingAtAnyStepKeepsWhatItMadeForTheTearDown)
{
    // Every later comparison is against this count, taken with the engine running and no
    // connection made, so the engine's own blocks drop out.
    const size_t blocks = sim_->memory.BlockCount();
    {
        ULVO_IWARP_CONNECTION_INFO request = Request(true);
        ULVO_IWARP_RESOURCES res = {};
        ASSERT_EQ(_ZelUlvoInitializeIwarpResources(handle_, &request, &res), 0u);
        // The dma_spared values below rest on these seven blocks and their order. Sparing 0 or 1
        // fails a completion-queue block, sparing 2 to 6 fails a queue-pair block. If a set-up
        // needs more or fewer blocks, those rows have to change with it.
        ASSERT_EQ(sim_->memory.BlockCount() - blocks, 7u) << "2 completion-queue and 5 queue-pair blocks";
        ASSERT_EQ(_ZelUlvoFreeIwarpResources(handle_, &res), 0u);
        ASSERT_EQ(sim_->memory.BlockCount(), blocks);
    }
    // Each row arms exactly one fault. "Off" is 0 for the heap size but -1 for the other two,
    // because 0 means something there: no block spared at all, and command 0x00, which creates the
    // queue pair.
    struct Case {
        const char *name;
        // The host allocation is picked by its size alone, so any other allocation of that size on
        // the set-up path would be refused as well.
        u32 heap_size;    // a host record refused (0: none)
        int dma_spared;   // device blocks let through before one is refused (-1: none)
        int refused_op;   // a control command the engine refuses (-1: none)
        STATUS_CODE status;
        const char *message;
        // The letters of Held() expected after the failure. The failing step's own letter is
        // missing, since a step is recorded only once it has succeeded.
        const char *held;
    } cases[] = {
        {"host context", sizeof(ulviw_qp_host_ctx_info), -1, -1, kNoSpace, nullptr, ""},
        {"default TCP record", sizeof(ulviw_tcp_offload_info), -1, -1, kNoSpace, nullptr, ""},
        {"default iWARP record", sizeof(ulviw_iwarp_offload_info), -1, -1, kNoSpace, nullptr, ""},
        {"ARP add", 0, -1, 0x0F, kFailed, "Failed to initialize ARP Table entry\n", ""},
        {"IP entry allocation", 0, -1, 0x14, kFailed, "Failed to initialize IP Table entry\n", "A"},
        {"APBVT add", 0, -1, 0x23, kFailed, "Failed to initialize APBVT entry\n", "AI"},
        {"CQ shadow area", 0, 0, -1, kNoSpace, "Failed to initialize Completion Queue\n", "AIP"},
        {"CQ ring", 0, 1, -1, kNoSpace, "Failed to initialize Completion Queue\n", "AIP"},
        {"QP shadow area", 0, 2, -1, kNoSpace, "Failed to initialize Queue Pair\n", "AIPC"},
        {"QP receive queue", 0, 6, -1, kNoSpace, "Failed to initialize Queue Pair\n", "AIPC"},
        {"QP creation", 0, -1, 0x00, kFailed, "Failed to initialize Queue Pair\n", "AIPC"},
    };
    for (const Case &c : cases) {
        ULVO_IWARP_CONNECTION_INFO request = Request(true);
        ULVO_IWARP_RESOURCES res = {};
        // One device block is refused after dma_spared others. With 6, the two completion-queue
        // blocks and four of the queue pair's five are granted and the last is refused. Set-up
        // must return those four itself, while the completion queue stays in the record for the
        // tear-down, hence "AIPC".
        if (c.dma_spared >= 0)
            model().injected_faults().RefuseAllocations(1, (u32)c.dma_spared);
        if (c.refused_op >= 0)
            engine().refused_ops.insert((u8)c.refused_op);
        STATUS_CODE status = ZEL_SUCCESS;
        std::string log;
        {
            // The shortage lives only for this scope, so the checks and the tear-down below can
            // allocate again. The pointer stays null in rows that refuse no host record.
            std::unique_ptr<zkt::sim::HeapShortage> shortage;
            if (c.heap_size)
                shortage = std::make_unique<zkt::sim::HeapShortage>(c.heap_size);
            log = DebugOutput(kSummaryMask, [&] { status = _ZelUlvoInitializeIwarpResources(handle_, &request, &res); });
        }
        // Both kinds of fault are lifted before the tear-down, and so that none reaches the next
        // row. Commands 0x0F and 0x23 serve adding and deleting alike, so a refusal left behind
        // would hit either direction.
        model().injected_faults().Clear();
        engine().refused_ops.clear();
        EXPECT_EQ(status, c.status) << c.name << log;
        // The rows without a message are those where a host record is refused; for them only the
        // status and the record are checked.
        if (c.message) {
            EXPECT_NE(log.find(c.message), std::string::npos) << c.name << log;
        }
        EXPECT_EQ(Held(res), c.held) << c.name;
        EXPECT_EQ(_ZelUlvoFreeIwarpResources(handle_, &res), 0u) << c.name;
        EXPECT_EQ(Held(res), "") << c.name;
        EXPECT_TRUE(engine().arp.empty() && engine().local_macs.empty() && engine().ports.empty()) << c.name;
        EXPECT_TRUE(engine().qps.empty() && engine().cqs.size() == 1) << c.name;
        // The count covers both halves of the clean-up: what the failing step gave back by itself
        // and what the tear-down released from the record.
        EXPECT_EQ(sim_->memory.BlockCount(), blocks) << c.name << ": every block given back";
    }
}

// A tear-down the engine refuses at one step answers its status (with the
// step's line where it has one), stops there with the record still holding
// that entry and the later ones, and a second tear-down finishes the work.
TEST_F(PeConnectionTest, ATearDownRefusedAtAStepStopsThereAndASecondOneFinishes)
{
    const size_t blocks = sim_->memory.BlockCount();
    // The rows follow the order of the tear-down, so the expected letters get one shorter from row
    // to row. No row expects H: by the time the queue pair is refused, the record no longer names
    // a quad hash.
    struct Case {
        u8 op;
        const char *message;
        const char *held;
    } cases[] = {
        {0x02, "Failed to free Queue Pair\n", "AIPCQ"},
        {0x05, nullptr, "AIPC"},
        {0x23, "Failed to delete APBVT entry\n", "AIP"},
        {0x0E, "Failed to delete IP Table entry\n", "AI"},
        {0x0F, "Failed to delete ARP Table entry\n", "A"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.op);
        ULVO_IWARP_CONNECTION_INFO request = Request(true);
        ULVO_IWARP_RESOURCES res = {};
        ASSERT_EQ(_ZelUlvoInitializeIwarpResources(handle_, &request, &res), 0u);
        // Armed only after the set-up, which uses 0x0F and 0x23 itself to add the ARP entry and
        // the port and would fail on them.
        engine().refused_ops.insert(c.op);
        const std::string log =
            DebugOutput(kSummaryMask, [&] { EXPECT_EQ(_ZelUlvoFreeIwarpResources(handle_, &res), kFailed); });
        // The second tear-down starts at the refused step and could not get past it with the
        // refusal still in place.
        engine().refused_ops.clear();
        if (c.message) {
            EXPECT_NE(log.find(c.message), std::string::npos) << log;
        }
        EXPECT_EQ(Held(res), c.held);
        EXPECT_EQ(_ZelUlvoFreeIwarpResources(handle_, &res), 0u);
        EXPECT_EQ(Held(res), "");
        EXPECT_TRUE(engine().arp.empty() && engine().local_macs.empty() && engine().ports.empty());
        EXPECT_TRUE(engine().qps.empty() && engine().cqs.size() == 1);
        EXPECT_EQ(sim_->memory.BlockCount(), blocks);
    }
}

// Set-up hands the request's MAC address to the ARP step and then to the IP-table step. Null means
// "delete" to the first, which succeeds, and is invalid for an add in the second, so the error is
// reported one step later than its cause.
TEST_F(PeConnectionTest, ARequestWithoutAMacAddressDeletesTheArpEntryAndStopsAtTheIpTable)
{
    // Entry 3 is put there first so that the delete can be seen.
    ASSERT_EQ(_ZelUlvoManagePeArpTable(handle_, mac_, 3), 0u);
    ULVO_IWARP_CONNECTION_INFO request = Request(true);
    request.mac_address = nullptr;
    request.arp_index = 3;
    ULVO_IWARP_RESOURCES res = {};
    const std::string log = DebugOutput(kSummaryMask, [&] {
        EXPECT_EQ(_ZelUlvoInitializeIwarpResources(handle_, &request, &res), kInvalid);
    });
    EXPECT_NE(log.find("Failed to initialize IP Table entry\n"), std::string::npos) << log;
    EXPECT_EQ(engine().arp.count(3), 0u) << "the ARP step became a delete";
    EXPECT_TRUE(engine().local_macs.empty());
    // A delete leaves nothing for the connection to own. Were the flag set here, the tear-down
    // below would issue another delete for entry 3, and the command count would show it.
    EXPECT_FALSE(res.arp_valid);
    EXPECT_EQ(res.local_ip, 0u);
    EXPECT_EQ(res.ip_index, 0u);
    const u64 commands = engine().commands;
    EXPECT_EQ(_ZelUlvoFreeIwarpResources(handle_, &res), 0u);
    EXPECT_EQ(engine().commands, commands);
}

// The action argument selects the work: 0 allocates an entry and reports its index, 1 allocates
// one and adds the address to it, 2 deletes the entry at the index.
TEST_F(PeConnectionTest, IpTableActionsAndIndexes)
{
    engine().next_local_entry = 7;
    // A start value that is no valid index, so the 7 can only have been written by the call.
    u8 index = 0xFF;
    EXPECT_EQ(_ZelUlvoManagePeIpTable(handle_, nullptr, 0, nullptr, nullptr, 0, &index), 0u);
    EXPECT_EQ(index, 7u) << "the entry the engine allocated";
    // The add takes an entry of its own and overwrites the index: 7 goes in, 8 comes out. Entry 7
    // stays allocated without an address.
    EXPECT_EQ(_ZelUlvoManagePeIpTable(handle_, mac_, kAddressA, nullptr, nullptr, 1, &index), 0u);
    EXPECT_EQ(index, 8u);
    EXPECT_EQ(engine().local_macs.count(8), 1u);

    // The delete's limit is tested on both sides: 63 is sent to the engine, 64 is refused. A row
    // with sent set to false has to be turned down before any command goes out.
    struct Case {
        const char *name;
        const u8 *mac;
        u32 ipv4;
        u32 action;
        u8 index;
        u32 status;
        bool sent;
    } cases[] = {
        {"delete 64", nullptr, 0, 2, 64, kInvalid, false},
        {"delete 255", nullptr, 0, 2, 255, kInvalid, false},
        {"delete 63", nullptr, 0, 2, 63, 0, true},
        {"action 3", mac_, kAddressA, 3, 0, kInvalid, false},
        {"action 0xFFFFFFFF", mac_, kAddressA, 0xFFFFFFFF, 0, kInvalid, false},
        {"add without MAC", nullptr, kAddressA, 1, 0, kInvalid, false},
        {"add without address", mac_, 0, 1, 0, kInvalid, false},
    };
    for (const Case &c : cases) {
        // The index is passed by pointer and an add writes to it, so each row works on a copy.
        u8 at = c.index;
        const u64 commands = engine().commands;
        EXPECT_EQ(_ZelUlvoManagePeIpTable(handle_, c.mac, c.ipv4, nullptr, nullptr, c.action, &at), c.status)
            << c.name;
        EXPECT_EQ(engine().commands > commands, c.sent) << c.name;
    }
    // An add has to report its entry, so it is refused without a place to put the index.
    EXPECT_EQ(_ZelUlvoManagePeIpTable(handle_, mac_, kAddressA, nullptr, nullptr, 1, nullptr), kInvalid);
    u8 eight = 8;
    EXPECT_EQ(_ZelUlvoManagePeIpTable(handle_, nullptr, 0, nullptr, nullptr, 2, &eight), 0u);
    EXPECT_TRUE(engine().local_macs.empty());
}

// Covers one registration that succeeds and is then freed against the engine's will, one that the
// engine refuses, and the null arguments.
TEST_F(PeConnectionTest, SteeringTagsAreRegisteredAndFreedEvenWhenTheEngineRefusesTheFree)
{
    ulviw_sc_pd pd = {};
    ASSERT_EQ(_ZelUlvoCreateProtectionDomain(handle_, 3, &pd), 0u);
    ULVO_IWARP_MEMORY_REGION region = {};
    ASSERT_EQ(_ZelUlvoRegisterPeSteeringTag(handle_, &pd, 9, 4096, 0x0A, &region), 0u);
    ASSERT_EQ(engine().stags.count(9), 1u);
    const auto &stag = engine().stags[9];
    EXPECT_TRUE(stag.registered);
    EXPECT_EQ(stag.pa, region.pa);
    EXPECT_EQ(stag.length, 4096u);
    EXPECT_EQ(stag.pd, 3u);
    // The region keeps a pointer to the caller's protection domain and no copy, so the domain must
    // live as long as the region does.
    EXPECT_EQ(region.pd, &pd);
    EXPECT_EQ(region.size, 4096u);
    EXPECT_EQ(region.access_rights, 0x0A);
    EXPECT_NE(region.va, nullptr);

    engine().refused_ops.insert(0x0D); // deallocate STag
    // The answer is 0 although the engine refused the deallocation. The caller gets no sign that
    // the tag lives on, and the region can no longer be used to free it again.
    EXPECT_EQ(_ZelUlvoFreePeSteeringTag(handle_, &region), 0u);
    const ULVO_IWARP_MEMORY_REGION zero = {};
    EXPECT_EQ(memcmp(&region, &zero, sizeof(region)), 0) << "the region is cleared and its buffer freed";
    engine().refused_ops.clear();
    engine().stags.clear(); // the engine kept the tag it refused to free

    // A refused registration gives its buffer back.
    engine().refused_ops.insert(0x0A);
    // The 0x0A passed here is the access rights; that it equals the refused command's code above
    // is a coincidence.
    EXPECT_EQ(_ZelUlvoRegisterPeSteeringTag(handle_, &pd, 10, 512, 0x0A, &region), kFailed);
    EXPECT_EQ(region.va, nullptr);
    engine().refused_ops.clear();
    engine().stags.clear();

    EXPECT_EQ(_ZelUlvoFreePeSteeringTag(handle_, nullptr), kInvalid);
    EXPECT_EQ(_ZelUlvoRegisterPeSteeringTag(handle_, nullptr, 1, 64, 0, &region), kInvalid);
    EXPECT_EQ(_ZelUlvoRegisterPeSteeringTag(handle_, &pd, 1, 64, 0, nullptr), kInvalid);
    EXPECT_EQ(_ZelUlvoCreateProtectionDomain(handle_, 1, nullptr), kInvalid);
}

// A registration refused before its buffer exists, or without device memory
// for it, tells the caller which; nothing is filled into the region. A post
// without host memory for its fragment rings no doorbell.
TEST_F(PeConnectionTest, ARegistrationOrPostThatCannotStartReportsWhy)
{
    ulviw_sc_pd pd = {};
    ASSERT_EQ(_ZelUlvoCreateProtectionDomain(handle_, 3, &pd), 0u);
    // Counted after the protection domain is made, so only a registration's buffer can change it.
    const size_t blocks = sim_->memory.BlockCount();
    struct Case {
        const char *name;
        int refused_op; // -1: none
        bool no_dma;
        STATUS_CODE status;
    } cases[] = {
        {"STag allocation refused", 0x09, false, kFailed},
        {"no device memory for the buffer", -1, true, kNoSpace},
    };
    for (const Case &c : cases) {
        if (c.refused_op >= 0)
            engine().refused_ops.insert((u8)c.refused_op);
        // Sparing no block refuses the very next device allocation, which is the region's buffer.
        if (c.no_dma)
            model().injected_faults().RefuseAllocations(1, 0);
        ULVO_IWARP_MEMORY_REGION region = {};
        EXPECT_EQ(_ZelUlvoRegisterPeSteeringTag(handle_, &pd, 11, 1024, 0x0A, &region), c.status) << c.name;
        model().injected_faults().Clear();
        engine().refused_ops.clear();
        EXPECT_EQ(region.va, nullptr) << c.name;
        EXPECT_EQ(region.size, 0u) << c.name;
        EXPECT_EQ(sim_->memory.BlockCount(), blocks) << c.name;
        engine().stags.clear();
    }

    ULVO_IWARP_CONNECTION_INFO request = Request(true);
    ULVO_IWARP_RESOURCES res = {};
    ASSERT_EQ(_ZelUlvoInitializeIwarpResources(handle_, &request, &res), 0u);
    ULVO_IWARP_MEMORY_REGION region = {};
    ASSERT_EQ(_ZelUlvoRegisterPeSteeringTag(handle_, &res.pd, 1, 256, 0x0F, &region), 0u);
    const u64 doorbells = engine().sq_doorbells;
    {
        // The size of a single fragment record, which each post allocates on the host. The scope
        // ends before the tag and the connection are released.
        zkt::sim::HeapShortage shortage(sizeof(ulviw_sge));
        EXPECT_EQ(_ZelUlvoPostWorkRequestToIwarpSendQueue(&region, &res, 1), kNoSpace);
        EXPECT_EQ(_ZelUlvoPostWorkRequestToIwarpReceiveQueue(&region, &res, 2), kNoSpace);
        // One refusal for each post: both reached their allocation and did not answer kNoSpace for
        // some other reason.
        EXPECT_EQ(shortage.refused(), 2u);
    }
    EXPECT_EQ(engine().sq_doorbells, doorbells);
    EXPECT_EQ(_ZelUlvoFreePeSteeringTag(handle_, &region), 0u);
    EXPECT_EQ(_ZelUlvoFreeIwarpResources(handle_, &res), 0u);
}

// An IP-table add whose entry cannot be had answers the allocation's
// failure and sends no add.
TEST_F(PeConnectionTest, AnIpTableAddWithoutAnEntrySendsNoAdd)
{
    engine().refused_ops.insert(0x14);
    // 0x3F is a valid index, so a caller could not tell a stale value from a new one. The call has
    // to leave it alone on failure.
    u8 index = 0x3F;
    const u64 commands = engine().commands;
    EXPECT_EQ(_ZelUlvoManagePeIpTable(handle_, mac_, kAddressA, nullptr, nullptr, 1, &index), kFailed);
    engine().refused_ops.clear();
    // A refused command still counts, so the difference is 1 and not 0; an add sent regardless
    // would make it 2.
    EXPECT_EQ(engine().commands, commands + 1) << "the allocation only";
    EXPECT_EQ(index, 0x3F);
    EXPECT_TRUE(engine().local_macs.empty());
}

// Each post checks its arguments in full before it touches a queue, so after every refusal the
// doorbell count is unchanged. The poll checks its record in the same way.
TEST_F(PeConnectionTest, PostsAndPollsCheckTheirRecords)
{
    ULVO_IWARP_CONNECTION_INFO request = Request(true);
    ULVO_IWARP_RESOURCES res = {}, empty = {};
    ASSERT_EQ(_ZelUlvoInitializeIwarpResources(handle_, &request, &res), 0u);
    // A second protection domain, so that a region can be valid in itself and still not belong to
    // the connection's queue pair.
    ulviw_sc_pd other = {};
    ASSERT_EQ(_ZelUlvoCreateProtectionDomain(handle_, 5, &other), 0u);
    ULVO_IWARP_MEMORY_REGION mine = {}, foreign = {}, no_pd = {};
    ASSERT_EQ(_ZelUlvoRegisterPeSteeringTag(handle_, &res.pd, 1, 256, 0x0F, &mine), 0u);
    ASSERT_EQ(_ZelUlvoRegisterPeSteeringTag(handle_, &other, 2, 256, 0x0F, &foreign), 0u);
    // A copy of the registered region with only its domain dropped. It shares tag and buffer with
    // the original, so it must not be freed as well.
    no_pd = mine;
    no_pd.pd = nullptr;

    using Post = STATUS_CODE (*)(ULVO_IWARP_MEMORY_REGION *, ULVO_IWARP_RESOURCES *, u64);
    // The send and receive posts have the same signature and the same rules, so one body checks
    // both through a pointer.
    for (Post post : {&_ZelUlvoPostWorkRequestToIwarpSendQueue, &_ZelUlvoPostWorkRequestToIwarpReceiveQueue}) {
        const u64 doorbells = engine().sq_doorbells;
        EXPECT_EQ(post(nullptr, &res, 1), kInvalid);
        EXPECT_EQ(post(&mine, nullptr, 1), kInvalid);
        EXPECT_EQ(post(&mine, &empty, 1), kNotEnabled) << "a record without a queue pair";
        EXPECT_EQ(post(&no_pd, &res, 1), kNotEnabled) << "a region without a protection domain";
        EXPECT_EQ(post(&foreign, &res, 1), kPdMismatch);
        EXPECT_EQ(engine().sq_doorbells, doorbells);
    }
    ulviw_cq_poll_info info = {};
    EXPECT_EQ(_ZelUlvoGetWorkQueueCompletion(nullptr, &info), kInvalid);
    EXPECT_EQ(_ZelUlvoGetWorkQueueCompletion(&res, nullptr), kInvalid);
    EXPECT_EQ(_ZelUlvoGetWorkQueueCompletion(&empty, &info), kNotEnabled);
    // All posts above were refused, so this completion queue is empty. The poll reports that as a
    // plain failure with a log line, and a caller that polls in a loop has to expect it.
    const std::string log = DebugOutput(kFailureMask, [&] {
        EXPECT_EQ(_ZelUlvoGetWorkQueueCompletion(&res, &info), kFailed);
    });
    EXPECT_NE(log.find("iw_cq_poll_completion returned error"), std::string::npos) << log;

    EXPECT_EQ(_ZelUlvoFreePeSteeringTag(handle_, &mine), 0u);
    EXPECT_EQ(_ZelUlvoFreePeSteeringTag(handle_, &foreign), 0u);
    EXPECT_EQ(_ZelUlvoFreeIwarpResources(handle_, &res), 0u);
}

// Without the control queue pair there is no way to send a command, so each of these calls has to
// say so and send nothing, even where the other arguments, such as the empty protection domain,
// would not do either.
TEST_F(PeConnectionTest, OperationsThatIssueCommandsNeedTheControlQueuePair)
{
    ASSERT_EQ(_ZelUlvoReleaseProtocolEngine(handle_), 0u);
    const u64 commands = engine().commands;
    ULVO_IWARP_CONNECTION_INFO request = Request(true);
    ULVO_IWARP_RESOURCES res = {};
    ulviw_sc_pd pd = {};
    ulviw_sc_cq cq = {};
    ULVO_IWARP_MEMORY_REGION region = {};
    u8 index = 0;
    EXPECT_EQ(_ZelUlvoInitializeIwarpResources(handle_, &request, &res), kNoCqp);
    EXPECT_EQ(_ZelUlvoManagePeArpTable(handle_, mac_, 1), kNoCqp);
    EXPECT_EQ(_ZelUlvoManagePeIpTable(handle_, mac_, kAddressA, nullptr, nullptr, 1, &index), kNoCqp);
    EXPECT_EQ(_ZelUlvoManageAcceleratedPortBitVectorTable(handle_, kPort, 1), kNoCqp);
    EXPECT_EQ(_ZelUlvoCreateProtectionDomain(handle_, 1, &pd), kNoCqp);
    EXPECT_EQ(_ZelUlvoInitializePeCompletionQueue(handle_, 1, &cq), kNoCqp);
    EXPECT_EQ(_ZelUlvoRegisterPeSteeringTag(handle_, &pd, 1, 64, 0, &region), kNoCqp);
    EXPECT_EQ(_ZelUlvoFreePeSteeringTag(handle_, &region), kNoCqp);
    EXPECT_EQ(_ZelUlvoAllocatePeIpTableEntry(handle_, &index), kNoCqp);
    // A null handle is noticed before the missing queue pair can be, and the null record in the
    // next call likewise answers kInvalid and not kNoCqp.
    EXPECT_EQ(_ZelUlvoInitializeIwarpResources(nullptr, &request, &res), kBadHandle);
    EXPECT_EQ(_ZelUlvoFreeIwarpResources(handle_, nullptr), kInvalid);
    EXPECT_EQ(engine().commands, commands);
    EXPECT_FALSE(res.arp_valid);
}

} // namespace
} // namespace zkt::test
