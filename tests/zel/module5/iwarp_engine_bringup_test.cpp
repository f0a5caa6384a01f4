// Bring-up and release of the protocol engine on the engine peer: the whole
// order and what the host and the engine hold after each; the VSI and
// enable checks that stop it before anything is made; a bring-up refused at
// each step leaving exactly what came before; releases that are refused,
// retried and repeated; the event-queue counts; and the VSI registers.
#include "iwarp_engine_glue_test_support.h"
#include "sim/core/heap_shortage.h"
#include "zel/adapters/module5/ulviw_hmc.h"

namespace zkt::test {
namespace {

TEST_F(PeGlueTest, BringUpMakesEveryObjectAndReleaseTakesAllOfThemDown)
{
    const std::string summary = DebugOutput(kSummaryMask, [&] {
        ASSERT_EQ(_ZelUlvoInitializeProtocolEngine(handle_, 5, 1), 0u);
    });
    EXPECT_NE(summary.find("Protocol Engine initialization completed successfully\n"), std::string::npos) << summary;
    EXPECT_EQ(HostObjects(), "DPHCEA");
    EXPECT_EQ(EngineObjects(), "PSCEA");
    EXPECT_TRUE(engine().rdma_enabled(5));
    EXPECT_TRUE(engine().uda_enabled(5));
    EXPECT_TRUE(engine().vsi_loopback(5));
    EXPECT_FALSE(engine().rdma_enabled(4)) << "only the VSI asked for";
    EXPECT_EQ(dev_->hmc_info->signature, 0x484D5347u);
    EXPECT_EQ(dev_->hmc_fn_id, hw_->pf_id);

    EXPECT_EQ(_ZelUlvoReleaseProtocolEngine(handle_), 0u);
    EXPECT_EQ(HostObjects(), "");
    EXPECT_EQ(EngineObjects(), "");
    // A second release finds nothing to destroy; the missing memory cache is
    // only logged.
    const std::string again = DebugOutput(kSummaryMask, [&] { EXPECT_EQ(_ZelUlvoReleaseProtocolEngine(handle_), 0u); });
    EXPECT_NE(again.find("Failed to free HMC structure\n"), std::string::npos) << again;
    EXPECT_EQ(HostObjects(), "");
}

TEST_F(PeGlueTest, VsiAndEnableChecksStopTheBringUpBeforeAnythingIsMade)
{
    struct Case {
        const char *name;
        const char *settings;
        u16 vsi;
        u8 is_pf;
        u32 status;
        const char *message;
    } cases[] = {
        {"VSI 384", "", 384, 1, kInvalid, nullptr},
        {"VSI 0xFFFF", "", 0xFFFF, 1, kInvalid, nullptr},
        {"not a PF", "", 0, 0, kFailed, "Failed to initialize PE: Protocol Engine is disabled\n"},
        {"enable bit clear", "iwarp-pe-enable 0", 0, 1, kFailed,
         "Failed to initialize PE: Protocol Engine is disabled\n"},
    };
    for (const Case &c : cases) {
        ASSERT_NO_FATAL_FAILURE(BuildEngine(c.settings));
        std::string log = DebugOutput(kSummaryMask, [&] {
            EXPECT_EQ(_ZelUlvoInitializeProtocolEngine(handle_, c.vsi, c.is_pf), c.status) << c.name;
        });
        if (c.message) {
            EXPECT_NE(log.find(c.message), std::string::npos) << c.name << ": " << log;
        }
        EXPECT_EQ(HostObjects(), "") << c.name;
        EXPECT_EQ(EngineObjects(), "") << c.name;
        EXPECT_EQ(engine().commands, 0u) << c.name;
        EXPECT_FALSE(engine().rdma_enabled(c.vsi)) << c.name;
    }
    // The last VSI is accepted.
    ASSERT_NO_FATAL_FAILURE(BuildEngine(""));
    EXPECT_EQ(_ZelUlvoInitializeProtocolEngine(handle_, 383, 1), 0u);
    EXPECT_TRUE(engine().rdma_enabled(383) && engine().vsi_loopback(383));
    EXPECT_EQ(_ZelUlvoReleaseProtocolEngine(handle_), 0u);
}

TEST_F(PeGlueTest, ABringUpRefusedAtEachStepKeepsWhatCameBeforeAndReleaseTakesItDown)
{
    struct Case {
        const char *settings; // the peer's refusal
        bool refuse_context;  // the control queue pair is never accepted
        const char *message;
        const char *host_left;
        const char *engine_left;
    } cases[] = {
        {"", true, "Failed to initialize PE: Failed to initialize CQP\n", "D", ""},
        {"iwarp-refuse-op 0x2B", false, "Failed to initialize PE: Failed to setup HMC for Protocol Engine\n", "DP",
         "P"},
        {"iwarp-refuse-op 0x03", false, "Failed to initialize PE: Failed to initialize CCQ/CQ0\n", "DP", "P"},
        // With the control completion queue up the memory cache stays for the
        // release, whose SD deletions still reach the engine.
        {"iwarp-refuse-op 0x16", false, "Failed to initialize PE: Failed to initialize CCEQ/CEQ0\n", "DPHC", "PSC"},
        {"iwarp-refuse-op 0x19", false, "Failed to initialize PE: Failed to initialize AEQ\n", "DPHCE", "PSCE"},
    };
    for (const Case &c : cases) {
        ASSERT_NO_FATAL_FAILURE(BuildEngine(c.settings));
        engine().refuse_context = c.refuse_context;
        const std::string log = DebugOutput(kSummaryMask, [&] {
            EXPECT_EQ(_ZelUlvoInitializeProtocolEngine(handle_, 1, 1), kFailed) << c.message;
        });
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        EXPECT_EQ(log.find("completed successfully"), std::string::npos) << log;
        // What was made stays; a memory cache made before the control
        // completion queue goes with the failure.
        EXPECT_EQ(HostObjects(), c.host_left) << c.message;
        EXPECT_EQ(EngineObjects(), c.engine_left) << c.message;

        engine().refuse_context = false;
        EXPECT_EQ(_ZelUlvoReleaseProtocolEngine(handle_), 0u) << c.message;
        EXPECT_EQ(HostObjects(), "") << c.message;
        EXPECT_EQ(EngineObjects(), "") << c.message;
        EXPECT_EQ(_ZelUlvoReleaseProtocolEngine(handle_), 0u) << c.message;
    }
}

// A bring-up short of DMA memory: the shared-code device's two buffers, the
// control queue pair's ring and context and its creation, a page of the
// memory cache and the last rings of the queues. Each fails with its step's status and line,
// says nothing of success, and the release gives back every block taken.
TEST_F(PeGlueTest, ABringUpShortOfDmaMemoryFailsAtItsStepAndTheReleaseGivesEveryBlockBack)
{
    const size_t blocks = sim_->memory.BlockCount();
    ASSERT_EQ(_ZelUlvoInitializeProtocolEngine(handle_, 1, 1), ZEL_SUCCESS);
    const u32 taken = (u32)(sim_->memory.BlockCount() - blocks);
    ASSERT_EQ(_ZelUlvoReleaseProtocolEngine(handle_), 0u);
    ASSERT_EQ(sim_->memory.BlockCount(), blocks);
    ASSERT_GT(taken, 8u);
    struct Case {
        u32 refused; // allocations let through first
        STATUS_CODE status;
        const char *message;
        const char *host_left;
    };
    const Case cases[] = {
        {0, kNoSpace, nullptr, ""},
        {1, kNoSpace, nullptr, ""},
        {2, kNoSpace, "Failed to initialize PE: Failed to initialize CQP\n", "D"},
        {3, kNoSpace, "Failed to initialize PE: Failed to initialize CQP\n", "D"},
        // Taken by the creation command: a failed creation, not a missing ring.
        {4, kFailed, "Failed to initialize PE: Failed to initialize CQP\n", "D"},
        // A page of the memory cache: its object cannot be made; the cache
        // goes with the failure.
        {taken / 2, kFailed, "Failed to initialize PE: Failed to setup HMC for Protocol Engine\n", "DP"},
        {taken - 3, kNoSpace, "Failed to initialize PE: Failed to initialize CCQ/CQ0\n", "DP"},
        {taken - 2, kNoSpace, "Failed to initialize PE: Failed to initialize CCEQ/CEQ0\n", "DPHC"},
        {taken - 1, kNoSpace, "Failed to initialize PE: Failed to initialize AEQ\n", "DPHCE"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("after " + std::to_string(c.refused) + " of " + std::to_string(taken) + " allocations");
        model().injected_faults().RefuseAllocations(1, c.refused);
        STATUS_CODE status = ZEL_SUCCESS;
        const std::string log =
            DebugOutput(kSummaryMask, [&] { status = _ZelUlvoInitializeProtocolEngine(handle_, 1, 1); });
        model().injected_faults().Clear();
        ExpectRefusedBringUpReleased(status, c.status, log, c.message, c.host_left);
        EXPECT_EQ(sim_->memory.BlockCount(), blocks) << "every block given back";
    }
}

// A bring-up short of heap memory: the PBLE pool's record and its two chunk
// arrays, the control completion queue's record and CEQ 0's. Each fails with
// 0xC86A0002 at its step; a memory cache made before the control completion
// queue goes with the failure, and the release takes down the rest.
TEST_F(PeGlueTest, ABringUpShortOfHeapMemoryFailsAtItsStep)
{
    ASSERT_EQ(_ZelUlvoInitializeProtocolEngine(handle_, 1, 1), ZEL_SUCCESS);
    const u32 pbles = dev_->hmc_info->hmc_obj[ULVIW_HMC_IW_PBLE].cnt;
    ASSERT_EQ(_ZelUlvoReleaseProtocolEngine(handle_), 0u);
    ASSERT_GE(pbles, 1024u);
    const u32 chunk = (u32)sizeof(ulviw_pble_chunk_info);
    struct Case {
        const char *name;
        u32 size; // heap allocations of this size fail
        const char *message;
        const char *host_left;
    };
    const Case cases[] = {
        {"PBLE pool", (u32)sizeof(ulviw_pble_info), "Failed to setup HMC for Protocol Engine\n", "DP"},
        {"256-PBLE chunks", (pbles >> 6) * chunk, "Failed to setup HMC for Protocol Engine\n", "DP"},
        {"4-KB chunks", (pbles >> 10) * chunk, "Failed to setup HMC for Protocol Engine\n", "DP"},
        {"control completion queue", (u32)sizeof(ulviw_sc_cq), "Failed to initialize CCQ/CQ0\n", "DP"},
        {"CEQ 0", (u32)sizeof(ulviw_sc_ceq), "Failed to initialize CCEQ/CEQ0\n", "DPHC"},
    };
    const size_t blocks = sim_->memory.BlockCount();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        STATUS_CODE status = ZEL_SUCCESS;
        std::string log;
        {
            zkt::sim::HeapShortage shortage(c.size);
            log = DebugOutput(kSummaryMask, [&] { status = _ZelUlvoInitializeProtocolEngine(handle_, 1, 1); });
            EXPECT_EQ(shortage.refused(), 1u);
        }
        ExpectRefusedBringUpReleased(status, kNoSpace, log, c.message, c.host_left);
        EXPECT_EQ(sim_->memory.BlockCount(), blocks) << "every block given back";
    }
}

// An engine that grants a PBLE count the pool cannot split into chunks (not
// a multiple of 1024) fails the memory-cache step with the pool's error; a
// VSI register that cannot be read fails its step with the read's status.
// Nothing of the failed step stays.
TEST_F(PeGlueTest, ABringUpStopsAtAPoolItCannotSplitOrAVsiRegisterItCannotRead)
{
    constexpr u16 kVsi = 3;
    struct Case {
        const char *name;
        const char *settings;
        u32 unreadable; // a register whose reads fail; 0: none
        const char *message;
        const char *host_left;
    };
    const Case cases[] = {
        {"1000 PBLEs granted", "iwarp-fpm-object 14:1000:3", 0, "Failed to setup HMC for Protocol Engine\n", "DP"},
        {"VSI enable register", "", 0x20D800 + 4 * kVsi,
         "Failed to initialize PE: Can't enable RDMA and UDA for corresponding VSI\n", "D"},
        {"VSI loopback register", "", 0x209800 + 4 * kVsi, "Failed to initialize PE: Can't enable VSI loopback\n",
         "D"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(BuildEngine(c.settings));
        STATUS_CODE expected = kFailed;
        auto &faults = model().injected_faults();
        if (c.unreadable) {
            u32 value = 0;
            faults.FailRegisters(0, c.unreadable, c.unreadable, zkt::sim::Faults::Access::Read);
            expected = ZelReadMacRegister32(handle_, c.unreadable, &value);
            ASSERT_NE(expected, ZEL_SUCCESS);
            faults.FailRegisters(0, c.unreadable, c.unreadable, zkt::sim::Faults::Access::Read);
        }
        STATUS_CODE status = ZEL_SUCCESS;
        const std::string log = DebugOutput(kSummaryMask | kFailureMask,
                                            [&] { status = _ZelUlvoInitializeProtocolEngine(handle_, kVsi, 1); });
        faults.Clear();
        if (!c.unreadable) {
            EXPECT_NE(log.find("pf_hmc_init_pble returned error"), std::string::npos) << log;
        }
        ExpectRefusedBringUpReleased(status, expected, log, c.message, c.host_left);
    }
}

TEST_F(PeGlueTest, AReleaseStopsAtAQueueTheEngineRefusesAndARetryFinishesIt)
{
    struct Case {
        u8 op;
        const char *message;
        const char *host_left;
        const char *engine_left;
    } cases[] = {
        {0x1B, "Failed to deinitialize PE: Failed to destroy AEQ\n", "DPHCEA", "PSCEA"},
        {0x18, "Failed to deinitialize PE: Failed to destroy CCEQ\n", "DPHCE", "PSCE"},
        {0x05, "Failed to deinitialize PE: Failed to destroy CCQ\n", "DPHC", "PSC"},
    };
    for (const Case &c : cases) {
        ASSERT_NO_FATAL_FAILURE(BuildEngine(""));
        ASSERT_EQ(_ZelUlvoInitializeProtocolEngine(handle_, 0, 1), 0u);
        engine().refused_ops.insert(c.op);
        const std::string log =
            DebugOutput(kSummaryMask, [&] { EXPECT_EQ(_ZelUlvoReleaseProtocolEngine(handle_), kRefused) << c.message; });
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        // The refused queue and everything after it in the order stay.
        EXPECT_EQ(HostObjects(), c.host_left) << c.message;
        EXPECT_EQ(EngineObjects(), c.engine_left) << c.message;

        engine().refused_ops.clear();
        EXPECT_EQ(_ZelUlvoReleaseProtocolEngine(handle_), 0u) << c.message;
        EXPECT_EQ(HostObjects(), "") << c.message;
        EXPECT_EQ(EngineObjects(), "") << c.message;
    }
}

TEST_F(PeGlueTest, EventQueueCountsAtAndPastTheirLimits)
{
    ASSERT_EQ(_ZelUlvoInitializeProtocolEngineSharedCodeDevice(handle_, 1), 0u);
    ASSERT_EQ(_ZelUlvoInitializePeControlQueuePair(handle_), 0u);
    ASSERT_EQ(_ZelUlvoInitializePeControlCompletionQueue(handle_), 0u);
    struct Case {
        bool aeq;
        u32 count;
        u32 status;
        u64 largest_block = 64ull << 20; // the most the kernel gives in one piece
    } cases[] = {
        // Past the limits: refused before anything is made.
        {false, 0, kInvalid},
        {false, 131072, kInvalid},
        {false, 0xFFFFFFFF, kInvalid},
        {true, 0, kInvalid},
        {true, 524288, kInvalid},
        // At the limits the count is taken and the ring (8 MB of 64-byte
        // entries, 64 MB of 128-byte ones) is one piece of device memory
        // (the access layer used to stop at 128 KB, and these failed).
        {false, 131071, 0},
        {true, 524287, 0},
        {false, 2048, 0},
        {true, 1024, 0},
        // A kernel that cannot give the ring in one piece: nothing is kept.
        {false, 131071, kNoSpace, 4ull << 20},
        {true, 524287, kNoSpace, 32ull << 20},
    };
    const size_t blocks = sim_->memory.BlockCount();
    for (const Case &c : cases) {
        sim_->driver.largest_dma_block = c.largest_block;
        const u64 commands = engine().commands;
        const STATUS_CODE status = c.aeq ? _ZelUlvoInitializePeAsynchronousEventQueue(handle_, c.count)
                                         : _ZelUlvoInitializePeControlCompletionEventQueue(handle_, c.count);
        EXPECT_EQ(status, c.status) << (c.aeq ? "AEQ " : "CEQ ") << c.count;
        if (c.status) {
            EXPECT_EQ(engine().commands, commands) << c.count;
            EXPECT_EQ(HostObjects(), "DPC") << c.count;
            EXPECT_EQ(sim_->memory.BlockCount(), blocks) << c.count;
            continue;
        }
        EXPECT_EQ(sim_->memory.BlockCount(), blocks + 1) << c.count;
        if (c.aeq) {
            EXPECT_EQ(engine().aeq.size, c.count);
            EXPECT_EQ(sim_->memory.SizeOf(engine().aeq.pa), 128ull * c.count) << "the ring is one piece";
            EXPECT_EQ(_ZelUlvoDestroyPeAsynchronousEventQueue(handle_), 0u);
        } else {
            EXPECT_EQ(engine().ceqs[0].size, c.count);
            EXPECT_EQ(_ZelUlvoDestroyPeControlCompletionEventQueue(handle_), 0u);
        }
    }
    EXPECT_EQ(HostObjects(), "DPC");
    EXPECT_EQ(_ZelUlvoReleaseProtocolEngine(handle_), 0u);
    EXPECT_EQ(EngineObjects(), "");
}

TEST_F(PeGlueTest, DestroyingWhatDoesNotExistAndNullHandles)
{
    EXPECT_EQ(_ZelUlvoDestroyPeAsynchronousEventQueue(handle_), kNoCqp);
    EXPECT_EQ(_ZelUlvoDestroyPeControlCompletionEventQueue(handle_), kNoCqp);
    EXPECT_EQ(_ZelUlvoDestroyPeControlCompletionQueuePair(handle_), kNoCqp);
    EXPECT_EQ(_ZelUlvoDestroyPeControlQueuePair(handle_), kNoCqp);
    EXPECT_EQ(_ZelUlvoFreeHmcForProtocolEngine(handle_), kInvalid);
    EXPECT_EQ(_ZelUlvoInitializeProtocolEngine(nullptr, 0, 1), kBadHandle);
    EXPECT_EQ(_ZelUlvoReleaseProtocolEngine(nullptr), kBadHandle);
    // The steps called on their own refuse a null handle as well.
    EXPECT_EQ(_ZelUlvoInitializePeControlCompletionQueue(nullptr), kBadHandle);
    EXPECT_EQ(_ZelUlvoInitializePeControlCompletionEventQueue(nullptr, 1), kBadHandle);
    EXPECT_EQ(_ZelUlvoDestroyPeControlQueuePair(nullptr), kBadHandle);
    EXPECT_EQ(engine().commands, 0u);
}

TEST_F(PeGlueTest, VsiRegistersTakeTheRequestedBitsAndRefuseVsisPastTheLast)
{
    struct Case {
        u8 rdma, uda;
        u32 bits;
    } cases[] = {{1, 1, 0x2E}, {1, 0, 0x02}, {0, 1, 0x2C}, {0, 0, 0x00}, {2, 2, 0x00}};
    for (const Case &c : cases) {
        EXPECT_EQ(_ZelUlvoEnableProtocolEngineForVsi(handle_, 7, c.rdma, c.uda), 0u);
        u32 value = 0;
        ZelReadMacRegister32(handle_, 0x20D800 + 4 * 7, &value);
        EXPECT_EQ(value, c.bits) << (int)c.rdma << "/" << (int)c.uda;
    }
    EXPECT_EQ(_ZelUlvoEnableVsiLoopback(handle_, 7, 1, 0), 0u);
    EXPECT_TRUE(engine().vsi_loopback(7));
    EXPECT_EQ(_ZelUlvoEnableVsiLoopback(handle_, 7, 0, 0), 0u);
    EXPECT_FALSE(engine().vsi_loopback(7));
    EXPECT_EQ(_ZelUlvoEnableProtocolEngineForVsi(handle_, 384, 1, 1), kInvalid);
    EXPECT_EQ(_ZelUlvoEnableVsiLoopback(handle_, 384, 1, 0), kInvalid);
    EXPECT_EQ(_ZelUlvoIsProtocolEngineEnabled(handle_, 1), 1u);
    EXPECT_EQ(_ZelUlvoIsProtocolEngineEnabled(handle_, 0), 0u);
}

} // namespace
} // namespace zkt::test
