// The 40-gigabit family's protocol-engine tests on the simulated function
// with its engine peer: the basic test and the iWARP loopback test answer 0
// through their entry points (and the basic one through its dispatcher id),
// a refused engine command at any step answers 0xC86B6009 with its message,
// and neither test leaves a queue pair, completion queue, steering tag,
// ARP entry or memory-cache SD behind in the engine, whichever way it ends.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "dorv_tests.h"
#include "dorv_register_tests.h"
#include "ulvo_port_support.h"
#include "sim/core/address_sanitizer.h"
#include "zel/adapters/module5/ulvo_pe.h"

#if defined(ZKT_ADDRESS_SANITIZER)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

constexpr u16 kEngineDevice = 0x4E30;
constexpr STATUS_CODE kPeFailed = 0xC86B6009u;
constexpr u32 kPeMask = 0x2000200;

class UlvoIwarpTest : public zkt::test::UlvoPortFixture {
protected:
    _ADAPTER_NODE *Open(const std::string &settings = "")
    {
        return OpenPort(kEngineDevice, "iwarp-engine yes\n" + settings);
    }
    // What the engine still holds: P live control queue pair, S valid SDs,
    // Q any queue pair, completion queue or steering tag, R ARP entries,
    // M local MAC entries, T accelerated ports.
    static std::string EngineObjects()
    {
        auto &engine = Model().iwarp();
        std::string held;
        if (engine.cqp_live())
            held += 'P';
        if (!engine.hmc.sds.empty())
            held += 'S';
        if (!engine.qps.empty() || !engine.cqs.empty() || !engine.stags.empty())
            held += 'Q';
        if (!engine.arp.empty())
            held += 'R';
        if (!engine.local_macs.empty())
            held += 'M';
        if (!engine.ports.empty())
            held += 'T';
        return held;
    }
    std::string Logged(STATUS_CODE (*test)(_ADAPTER_NODE *), _ADAPTER_NODE *node, STATUS_CODE *status)
    {
        ZelEnableDebugPrint(kPeMask);
        const size_t before = DebugText().size();
        *status = test(node);
        return DebugText().substr(before);
    }
    static STATUS_CODE Loopback(_ADAPTER_NODE *node) { return DorvPreconfiguredIwarpLoopbackTest(node, nullptr); }
};

TEST_F(UlvoIwarpTest, BothTestsPassAndLeaveTheEngineEmpty)
{
    _ADAPTER_NODE *node = Open();
    ASSERT_EQ(node->TestTable.PreconfiguredPeBasicTest, _DorvUlvoPreconfiguredPeBasicTest);
    ASSERT_EQ(node->TestTable.PreconfiguredIwarpLoopbackTest, _DorvUlvoPreconfiguredIwarpLoopbackTest);
    EXPECT_TRUE(Lists(Supported(node), 62));

    STATUS_CODE status = 1;
    std::string log = Logged(DorvPreconfiguredPeBasicTest, node, &status);
    EXPECT_EQ(status, 0u) << log;
    EXPECT_NE(log.find("Entering _DorvUlvoPreconfiguredPeBasicTest"), std::string::npos) << log;
    EXPECT_EQ(EngineObjects(), "");
    _DORV_EVENT stop = 0;
    EXPECT_EQ(DorvPerformDiagnosticTest(node, nullptr, 0, 62, &stop, nullptr, nullptr), 0u);
    EXPECT_EQ(EngineObjects(), "");

    // The loopback answers 0 only when queue 2's five registered buffers
    // hold exactly queue 1's five after the exchange; its five sends and
    // five receives went through the engine's data path.
    const u64 doorbells = Model().iwarp().sq_doorbells;
    log = Logged(Loopback, node, &status);
    EXPECT_EQ(status, 0u) << log;
    EXPECT_GE(Model().iwarp().sq_doorbells - doorbells, 5u);
    EXPECT_EQ(EngineObjects(), "") << "tags, connections and engine are released";
    // A second run finds nothing of the first in the way.
    EXPECT_EQ(Loopback(node), 0u);
    EXPECT_EQ(EngineObjects(), "");
}

// The port's MAC address cannot be read (the admin queue's address read
// answers an error): the basic test reports it and fails with the engine
// brought up and released again; the loopback test fails without touching
// the engine. A pass would claim an engine that was never exercised.
TEST_F(UlvoIwarpTest, UnreadableMacAddressFailsBothTests)
{
    constexpr u32 kMacAddressRead = 0x0107;
    _ADAPTER_NODE *node = Open();
    const u64 commands = Model().iwarp().commands;
    Model().injected_faults().AnswerCommand("admin", kMacAddressRead, 5);
    STATUS_CODE status = 1;
    std::string log = Logged(DorvPreconfiguredPeBasicTest, node, &status);
    EXPECT_EQ(status, kPeFailed) << log;
    EXPECT_NE(log.find("Failed to read MAC address"), std::string::npos) << log;
    EXPECT_GT(Model().iwarp().commands, commands) << "the engine was brought up";
    EXPECT_EQ(EngineObjects(), "");

    Model().injected_faults().AnswerCommand("admin", kMacAddressRead, 5);
    const u64 before = Model().iwarp().commands;
    log = Logged(Loopback, node, &status);
    EXPECT_EQ(status, kPeFailed) << log;
    EXPECT_EQ(Model().iwarp().commands, before) << "no engine command";
    EXPECT_EQ(EngineObjects(), "");
}

// A send work request that completes with an error ends the loopback: it
// fails (its data never reached queue 2, so the exchange did not pass) and
// everything the run made is released again rather than left in the engine.
TEST_F(UlvoIwarpTest, FailedSendEndsTheLoopbackAndReleases)
{
    _ADAPTER_NODE *node = Open("iwarp-lose-sends 1\n");
    STATUS_CODE status = 0;
    const std::string log = Logged(Loopback, node, &status);
    EXPECT_EQ(status, kPeFailed) << log;
    EXPECT_NE(log.find("Send work request #0 did not complete"), std::string::npos) << log;
    EXPECT_EQ(EngineObjects(), "");
    EXPECT_EQ(Loopback(node), 0u) << "the next run finds nothing of it in the way";
}

// A refused engine command at each step: the step's message and (but for
// the loopback's engine release) 0xC86B6009.
// A refused set-up step leaves nothing behind (everything made before it,
// its own leftovers included, is released); a refused tear-down step leaves
// what it could not take down.
// What a refused tear-down step leaves: nothing to do, an engine a second
// release takes down, or a queue pair the engine would not destroy, whose
// host memory stays with it (the engine may still reach it).
enum class Leftover { None, Engine, QueuePair };
struct RefusedStep {
    const char *what;
    u8 opcode;
    bool loopback;
    const char *message;
    u32 after = 0;         // commands of the opcode that complete first
    const char *left = ""; // what the engine still holds afterwards
    Leftover leftover = Leftover::None;
    STATUS_CODE status = kPeFailed;
};
void PrintTo(const RefusedStep &step, std::ostream *out)
{
    *out << step.what;
}
const RefusedStep kRefusedSteps[] = {
    {"BasicBringUp", 0x20, false, "Failed to initialize PE: Protocol Engine is disabled"},
    {"BasicArpEntry", 0x0F, false, "Failed to initialize PE: Protocol Engine is disabled"},
    {"LoopbackBringUp", 0x20, true, "Failed to initialize PE: Protocol Engine is disabled"},
    {"LoopbackCompletionQueueZero", 0x03, true, "Failed to initialize PE: Protocol Engine is disabled"},
    {"LoopbackArpEntry", 0x0F, true, "Failed to allocate iWARP resources for queue #1"},
    {"LoopbackQueuePair", 0x00, true, "Failed to allocate iWARP resources for queue #1"},
    {"LoopbackSteeringTag", 0x0A, true, "Failed to allocate STag resources for queue #1"},
    // The entry is added, then its removal refused: it stays in the engine.
    {"BasicArpRemoval", 0x0F, false, "Manage ARP Table failed to remove entry", 1, "R"},
    // The engine's own tear-down refused at its first step (the
    // asynchronous event queue): the engine stays up.
    {"BasicRelease", 0x1B, false, "Failed to free PE", 0, "PSQ", Leftover::Engine},
    // The loopback answers for its exchange, which passed: a refused
    // release is only reported (the basic test, whose subject the engine's
    // bring-up and release are, fails).
    {"LoopbackRelease", 0x1B, true, "Failed to free PE", 0, "PSQ", Leftover::Engine, 0},
    // Queue 1 connects, queue 2's queue pair is refused.
    {"LoopbackQueueTwo", 0x00, true, "Failed to allocate iWARP resources for queue #2", 1},
    // After a good exchange, the queue pairs' destroys refused: queue 2's
    // first, or queue 1's. The refused queue's objects stay; the engine
    // itself goes.
    {"LoopbackFreeQueueTwo", 0x02, true, "Failed to free iWARP resources for queue #2", 0, "QRMT",
     Leftover::QueuePair},
    {"LoopbackFreeQueueOne", 0x02, true, "Failed to free iWARP resources for queue #1", 1, "QRM",
     Leftover::QueuePair},
};

class UlvoIwarpRefusedTest : public UlvoIwarpTest, public ::testing::WithParamInterface<RefusedStep> {};

TEST_P(UlvoIwarpRefusedTest, FailsTheStepAndReleasesEverything)
{
    const RefusedStep &c = GetParam();
    char setting[64];
    if (c.after)
        std::snprintf(setting, sizeof(setting), "iwarp-refuse-op 0x%02X:%u\n", c.opcode, c.after);
    else
        std::snprintf(setting, sizeof(setting), "iwarp-refuse-op 0x%02X\n", c.opcode);
    _ADAPTER_NODE *node = Open(setting);
    STATUS_CODE status = 0;
#if defined(ZKT_ADDRESS_SANITIZER)
    if (c.leftover == Leftover::QueuePair)
        __lsan_disable();
#endif
    const std::string log = Logged(c.loopback ? Loopback : DorvPreconfiguredPeBasicTest, node, &status);
#if defined(ZKT_ADDRESS_SANITIZER)
    if (c.leftover == Leftover::QueuePair)
        __lsan_enable();
#endif
    EXPECT_EQ(status, c.status) << log;
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
    EXPECT_EQ(EngineObjects(), c.left);
    if (c.leftover == Leftover::Engine) {
        Model().iwarp().refused_ops.clear();
        EXPECT_EQ(_ZelUlvoReleaseProtocolEngine(node->AdapterHandle), 0u);
        EXPECT_EQ(EngineObjects(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, UlvoIwarpRefusedTest, ::testing::ValuesIn(kRefusedSteps),
                         [](const ::testing::TestParamInfo<RefusedStep> &info) { return info.param.what; });

TEST_F(UlvoIwarpTest, NullNodeIsRefused)
{
    EXPECT_EQ(_DorvUlvoPreconfiguredPeBasicTest(nullptr), 0xC86A2001u);
    EXPECT_EQ(_DorvUlvoPreconfiguredIwarpLoopbackTest(nullptr, nullptr), 0xC86A2001u);
}

} // namespace
