// The time-aware shaping tests on the simulated JQ40 and JQ63: the four tests
// by id, the slopes written, the saved registers read back, a shaper that
// ignores the slope or the priority, an unknown id, and the measurement's
// arithmetic.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "dorv.h"
#include "dorv_test_support.h"
#include "kzq6x_d_qav.h"
#include "sim/core/faults.h"
#include "sim/core/operation_faults.h"
#include "sim/core/simulation.h"
#include "zel_debug.h"

namespace {

class Kzq6xQavTest : public zkt::test::SimulatedHostFixture {
protected:
    // The JQ40 copper port of the default machine, or the same port as a
    // JQ63 (its device ID changed), with the shaper's setting.
    _ADAPTER_NODE *OpenShapingPort(bool jq63, const std::string &ignores = "none")
    {
        std::string text = zkt::sim::PlaceholderTopology();
        const std::string port = "function 02:00.1";
        const size_t at = text.find(port);
        const std::string model = "  model gigabit-zv15\n";
        text.insert(text.find(model, at) + model.size(), "  setting shaper-ignores " + ignores + "\n");
        if (jq63)
            text.replace(text.find("0x1321", at), 6, "0x1341");
        StartHost(text);
        return OpenNode(Location(2, 0, 1), DORV_INIT_TXRX);
    }
    static std::array<u32, 14> Saved(_ADAPTER_NODE *node)
    {
        std::array<u32, 14> values = {};
        for (u32 i = 0; i < 14; i++)
            ZelReadMacRegister32(node->AdapterHandle, Kzq6xQavSavedRegisters[i], &values[i]);
        return values;
    }
    static u32 Register(_ADAPTER_NODE *node, u32 offset)
    {
        u32 value = 0;
        ZelReadMacRegister32(node->AdapterHandle, offset, &value);
        return value;
    }
};

TEST_F(Kzq6xQavTest, FourTestsPassAndRestoreTheShapingRegisters)
{
    for (const bool jq63 : {false, true}) {
        SCOPED_TRACE(jq63 ? "JQ63" : "JQ40");
        _ADAPTER_NODE *node = OpenShapingPort(jq63);
        ASSERT_NE(node->TestTable.QavTestsEngine, nullptr);
        // By id, through the dispatcher (which resets the port first), and
        // once through the engine itself: the registers it saved read back
        // unchanged.
        for (u32 id : {51u, 52u, 54u, 53u}) {
            SCOPED_TRACE(id);
            _DORV_EVENT stop = 0;
            EXPECT_EQ(DorvPerformDiagnosticTest(node, nullptr, 0, id, &stop, nullptr, nullptr), ZEL_SUCCESS);
        }
        const std::array<u32, 14> before = Saved(node);
        EXPECT_EQ(_DorvJQ40QavTestsEngine(node, 53, nullptr, nullptr), ZEL_SUCCESS);
        EXPECT_EQ(Saved(node), before);
        TearDown();
    }
}

TEST_F(Kzq6xQavTest, IdleSlopeWrittenForOneQueue)
{
    for (const bool jq63 : {false, true}) {
        _ADAPTER_NODE *node = OpenShapingPort(jq63);
        KZQ6X_QAV_QUEUE queues[KZQ6X_QAV_MAX_QUEUES] = {};
        KZQ6X_QAV_GLOBAL global = {};
        global.Queues = queues;
        LINK_SETTINGS settings = {};
        ASSERT_EQ(_DorvConfigureQavTest(node, 51, &settings, &global), ZEL_SUCCESS);
        EXPECT_EQ(Register(node, 0x3004) & 0xFFFF, jq63 ? 6103u : 15258u);
        EXPECT_EQ(Register(node, 0x3004) >> 31, 1u) << "stream reservation on";
        EXPECT_LE(global.NumberOfQueues, KZQ6X_QAV_MAX_QUEUES);
        QavTestsRegistersContext(node, 1);
        EXPECT_EQ(_DorvConfigureQavTest(node, 99, &settings, &global), ZEL_INVALID_PARAMETER);
        QavTestsRegistersContext(node, 1);
        TearDown();
    }
}

TEST_F(Kzq6xQavTest, ShaperThatIgnoresItsSettingsFailsTheTests)
{
    const struct {
        const char *ignores;
        u32 id;
        STATUS_CODE result;
    } rows[] = {{"slope", 51, KZQ6X_QAV_1Q_FAILED}, {"slope", 52, KZQ6X_QAV_2Q_FAILED},
                {"priority", 53, KZQ6X_QAV_PRIORITY_FAILED}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.id);
        _ADAPTER_NODE *node = OpenShapingPort(false, row.ignores);
        const std::array<u32, 14> before = Saved(node);
        EXPECT_EQ(_DorvJQ40QavTestsEngine(node, row.id, nullptr, nullptr), row.result);
        EXPECT_EQ(Saved(node), before);
        TearDown();
    }
}

// Each round of the priority test bounds the other queues' packet counters
// at one; a counter that cannot be read answers 0, which would meet the
// bound, so it fails the round instead. The fault is on queue 1's counter,
// read once in round 0.
TEST_F(Kzq6xQavTest, PriorityRoundFailsOnACounterItCannotRead)
{
    _ADAPTER_NODE *node = OpenShapingPort(false);
    const std::array<u32, 14> before = Saved(node);
    auto &faults = zkt::sim::Current()->Function("02:00.1")->model()->injected_faults();
    faults.FailRegisters(0, 0x10114, 0x10114, zkt::sim::Faults::Access::Read, 1);
    ZelEnableDebugPrint(0x1);
    const size_t mark = DebugText().size();
    EXPECT_EQ(_DorvJQ40QavTestsEngine(node, 53, nullptr, nullptr), KZQ6X_QAV_PRIORITY_FAILED);
    EXPECT_EQ(faults.RegisterFaultsLeft(0, 0x10114), 0u);
    const std::string log = DebugText().substr(mark);
    EXPECT_NE(log.find("Queue 1:"), std::string::npos) << log;
    EXPECT_NE(log.find("cannot read its packet counter"), std::string::npos) << log;
    EXPECT_EQ(Saved(node), before);
}

// The engine saves the registers it changes before it changes any and puts
// them back from what it read. One that cannot be read would go back as 0
// (the transmit control, the first of them, leaving the port not sending):
// the test fails with its code before it changes anything, and every
// register, the unread one too, reads as before.
TEST_F(Kzq6xQavTest, ARegisterThatCannotBeSavedFailsTheTestAndChangesNothing)
{
    const struct {
        u32 id;
        STATUS_CODE result;
        u32 offset;
    } rows[] = {{51, KZQ6X_QAV_1Q_FAILED, 0x0400}, {53, KZQ6X_QAV_PRIORITY_FAILED, 0x304C}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.id);
        _ADAPTER_NODE *node = OpenShapingPort(false);
        // Something of the port's own there, which a 0 put back would lose.
        ASSERT_EQ(ZelWriteMacRegister32(node->AdapterHandle, row.offset, 0x10), ZEL_SUCCESS);
        const std::array<u32, 14> before = Saved(node);
        auto &faults = zkt::sim::Current()->Function("02:00.1")->model()->injected_faults();
        faults.FailRegisters(0, row.offset, row.offset, zkt::sim::Faults::Access::Read, 1);
        const std::string log = Logged([&] { EXPECT_EQ(_DorvJQ40QavTestsEngine(node, row.id, nullptr, nullptr), row.result); });
        EXPECT_EQ(faults.RegisterFaultsLeft(0, row.offset), 0u);
        EXPECT_NE(log.find("cannot be saved for the QAV test"), std::string::npos) << log;
        EXPECT_EQ(Saved(node), before);
        TearDown();
    }
}

// The configuration frees the transmit resources and allocates the test's
// own; when that allocation is refused the engine cannot run the test, so it
// fails with the test's code (never the configuration's bare 1) and puts the
// shaping registers back.
TEST_F(Kzq6xQavTest, RefusedTransmitBuffersFailTheTestAndRestoreTheRegisters)
{
    const struct {
        u32 id;
        STATUS_CODE result;
    } rows[] = {{51, KZQ6X_QAV_1Q_FAILED}, {53, KZQ6X_QAV_PRIORITY_FAILED}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.id);
        _ADAPTER_NODE *node = OpenShapingPort(false);
        const std::array<u32, 14> before = Saved(node);
        auto &faults = zkt::sim::Current()->Function("02:00.1")->model()->injected_faults();
        faults.RefuseAllocations(1);
        EXPECT_EQ(_DorvJQ40QavTestsEngine(node, row.id, nullptr, nullptr), row.result);
        EXPECT_FALSE(faults.TakeAllocation()) << "the refusal was spent on the test's buffers";
        EXPECT_EQ(Saved(node), before);
        TearDown();
    }
}

// A shaping register the test cannot read or write leaves the port shaped
// otherwise than the test judges (a value read to be changed that failed
// would put its bits over zeros): the test fails with its code and every
// saved register reads as before. Each row fails one access of one register,
// counted past those before it (the save reads each register once, the
// start-up reads the transmit control four times).
TEST_F(Kzq6xQavTest, AShapingAccessThatIsLostFailsTheTestAndRestoresTheRegisters)
{
    using Access = zkt::sim::Faults::Access;
    const struct {
        const char *name;
        u32 id;
        u32 offset;
        Access access;
        u32 skip;
        STATUS_CODE result;
    } rows[] = {
        {"shaping control read", 51, 0x3570, Access::Read, 1, KZQ6X_QAV_1Q_FAILED},
        {"queue 0 arbitration write", 52, 0x3574, Access::Write, 0, KZQ6X_QAV_2Q_FAILED},
        {"queue 1 arbitration write", 52, 0x3574, Access::Write, 1, KZQ6X_QAV_2Q_FAILED},
        {"queue 0 credit control write", 54, 0x3004, Access::Write, 0, KZQ6X_QAV_FETCH_FAILED},
        {"buffer sizes read", 51, 0x3404, Access::Read, 1, KZQ6X_QAV_1Q_FAILED},
        {"launch offset write", 51, 0xB640, Access::Write, 0, KZQ6X_QAV_1Q_FAILED},
        {"transmitter switched off: its read", 51, 0x0400, Access::Read, 5, KZQ6X_QAV_1Q_FAILED},
        {"transmitter switched off: its write", 53, 0x0400, Access::Write, 5, KZQ6X_QAV_PRIORITY_FAILED},
        {"priority test's transmit control read", 53, 0x0400, Access::Read, 6, KZQ6X_QAV_PRIORITY_FAILED},
        {"priority test's counter clear", 53, 0x10014, Access::Write, 0, KZQ6X_QAV_PRIORITY_FAILED},
        {"bandwidth check's first counter clear", 51, 0x10014, Access::Write, 0, KZQ6X_QAV_1Q_FAILED},
        {"last bandwidth check's counter clear", 51, 0x10014, Access::Write, 9, KZQ6X_QAV_1Q_FAILED},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = OpenShapingPort(false);
        const std::array<u32, 14> before = Saved(node);
        auto &faults = zkt::sim::Current()->Function("02:00.1")->model()->injected_faults();
        faults.FailRegisters(0, row.offset, row.offset, row.access, 1, row.skip);
        EXPECT_EQ(_DorvJQ40QavTestsEngine(node, row.id, nullptr, nullptr), row.result);
        EXPECT_EQ(faults.RegisterFaultsLeft(0, row.offset), 0u) << "the fault was not reached";
        faults.Clear();
        EXPECT_EQ(Saved(node), before);
        TearDown();
    }
}

// The engine's one frame is built into every enabled queue; a frame that
// cannot be built (its parameter record not had) leaves zeros to be sent.
// The heap allocations of the test fail in turn until the build's is met.
TEST_F(Kzq6xQavTest, AFrameThatCannotBeBuiltFailsTheTest)
{
    using zkt::sim::OperationFaults;
    bool met = false;
    for (u64 nth = 1; nth < 64 && !met; nth++) {
        _ADAPTER_NODE *node = OpenShapingPort(false);
        const std::array<u32, 14> before = Saved(node);
        ZelEnableDebugPrint(0x1);
        const size_t mark = DebugText().size();
        OperationFaults::FailNth(nth, zkt::sim::OperationKind::Heap);
        const STATUS_CODE status = _DorvJQ40QavTestsEngine(node, 51, nullptr, nullptr);
        const bool failed = OperationFaults::Failed();
        OperationFaults::Stop();
        ASSERT_TRUE(failed) << "no heap allocation left to refuse";
        const std::string log = DebugText().substr(mark);
        if (log.find("the frame cannot be built") != std::string::npos) {
            met = true;
            EXPECT_EQ(status, KZQ6X_QAV_1Q_FAILED);
            EXPECT_EQ(Saved(node), before);
        }
        TearDown();
    }
    EXPECT_TRUE(met) << "no refused allocation was the frame's";
}

TEST_F(Kzq6xQavTest, UnknownIdAndOutOfRangeParameters)
{
    _ADAPTER_NODE *node = OpenShapingPort(false);
    const std::array<u32, 14> before = Saved(node);
    EXPECT_EQ(_DorvJQ40QavTestsEngine(node, 77, nullptr, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(Saved(node), before);
    KZQ6X_QAV_QUEUE queues[KZQ6X_QAV_MAX_QUEUES] = {};
    KZQ6X_QAV_GLOBAL global = {};
    global.Queues = queues;
    global.NumberOfQueues = 2;
    global.TxPacketMaxSize = 9728;
    EXPECT_EQ(_DorvSetQavConfigurationGlobalParameters(node, &global), ZEL_INVALID_PARAMETER);
    global.TxPacketMaxSize = 4096;
    global.FetchingPolicy = 2;
    EXPECT_EQ(_DorvSetQavConfigurationGlobalParameters(node, &global), ZEL_INVALID_PARAMETER);
    const struct {
        u32 queue;
        KZQ6X_QAV_QUEUE record;
    } rows[] = {{2, {}}, {0, {1, 61, 0, 0, 0, 0, 0, 0}}, {0, {1, 20, 17, 0, 0, 0, 0, 0}},
                {0, {1, 20, 0, 2, 0, 0, 0, 0}}, {1, {1, 20, 0, 0, 4, 0, 0, 0}}, {1, {1, 20, 0, 0, 0, 1, 61035, 0}}};
    for (const auto &row : rows) {
        queues[row.queue] = row.record;
        EXPECT_EQ(_DorvSetQavConfigurationQueueParameters(node, row.queue, &global), ZEL_INVALID_PARAMETER)
            << row.queue;
    }
}

// The bandwidth of each check is the packets counted over the system time
// passed since the last one; a check with no time passed measures nothing.
// A system time that never advances (its registers read 0) leaves every
// check unmeasured: the measured tests fail with their code, where they once
// passed on nine checks that judged no bandwidth.
TEST_F(Kzq6xQavTest, SystemTimeThatDoesNotAdvanceFailsTheMeasuredTests)
{
    const struct {
        u32 id;
        STATUS_CODE result;
    } rows[] = {{51, KZQ6X_QAV_1Q_FAILED}, {54, KZQ6X_QAV_FETCH_FAILED}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.id);
        _ADAPTER_NODE *node = OpenShapingPort(false);
        auto &faults = zkt::sim::Current()->Function("02:00.1")->model()->injected_faults();
        faults.FailRegisters(0, 0xB600, 0xB607, zkt::sim::Faults::Access::Read, zkt::sim::Faults::kEvery);
        const std::string log = Logged([&] { EXPECT_EQ(_DorvJQ40QavTestsEngine(node, row.id, nullptr, nullptr), row.result); },
                                       1); // the measurement's lines
        EXPECT_NE(log.find("No QAV check had time passed to measure"), std::string::npos) << log;
        TearDown();
    }
}

TEST(Kzq6xQavMeasure, BandwidthSkipsAStepWithoutTime)
{
    EXPECT_EQ(_DorvQavBandwidth(1000, 1000000000ull, 0), 0u);
    EXPECT_EQ(_DorvQavBandwidth(1000, 1000000000ull, 32768000ull), 250000000u);
    EXPECT_EQ(_DorvQavBandwidth(10, 100000000ull, 8192000ull), 1000000u) << "from 10^8 at 100 Mb/s";
}

} // namespace
