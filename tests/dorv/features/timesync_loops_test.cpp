// The PTP master and slave on two simulated gigabit ports joined by one
// cable, on the virtual clock: the JQ80 (02:00.0) is the master, the JQ40
// (02:00.1) the slave with its timer offset by a known amount. One side runs
// its loop while its progress callback drives single passes of the other.
// The "Timesync," lines are checked against a Python model of the
// four-stamp arithmetic.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "traffic_test_support.h"
#include "dorv_packet.h"
#include "dorv_timesync_tests.h"
#include "dorv_txrx_tests.h"
#include "tests/support/test_paths.h"
#include "zel_timesync_calls.h"

namespace zkt::test {
namespace {

constexpr s64 kSlaveAhead = 5000123; // ns the slave's timer starts ahead
constexpr u32 kCsvMask = 0x1000000;

// Both ends of one exchange: the node and record of each side, the stop
// word, the buffer the driven side's passes use and how many complete
// exchanges end the run.
struct Pair {
    _ADAPTER_NODE *master = nullptr, *slave = nullptr;
    _DORV_TIMESYNC_PARAMETERS m = {}, s = {};
    _DORV_EVENT stop = 0;
    std::vector<u8> buffer = std::vector<u8>(16384);
    u64 last_sync = 0;
    u64 exchanges = 3;
    u64 passes = 0; // driven passes; a run that never settles ends at 20000
    std::vector<_DORV_TIMESYNC_ADJUSTMENT> samples;
};
Pair *g_pair = nullptr;

class TimesyncLoopsTest : public TrafficFixture {
protected:
    // The host with both ports on one cable, each prepared for its role.
    void StartPair()
    {
        pair_ = Pair();
        std::string topology = zkt::sim::GigabitFamiliesTopology();
        const std::string anchor = "  setting firmware present\n";
        for (const char *function : {"function 02:00.0", "function 02:00.1"}) {
            const size_t block = topology.find(function);
            topology.insert(topology.find(anchor, block) + anchor.size(), "  setting cable ptp\n");
        }
        StartHost(topology);
        DorvSeedRandomGenerator(7);
        pair_.master = OpenNode(Location(2, 0, 0), DORV_INIT_TXRX);
        pair_.slave = OpenNode(Location(2, 0, 1), DORV_INIT_TXRX);
        Prepare(pair_.master, &pair_.m, 0);
        Prepare(pair_.slave, &pair_.s, 1);
        pair_.samples.resize(4);
        g_pair = &pair_;
        ZelEnableDebugPrint(kCsvMask | 0x100000);
    }
    // The record and adapter as the public loop entry prepares them:
    // 1 ns timer units, a 10 ms Sync interval (exponents count factors of 1000), the time-sync offload on.
    static void Prepare(_ADAPTER_NODE *node, _DORV_TIMESYNC_PARAMETERS *record, u32 mode)
    {
        record->Parameters = LockStepParameters(1);
        record->Parameters.EnableOffloads = 0x10000;
        record->Parameters.DontResetAdapter = 0;
        record->Parameters.AcceptBroadcastPackets = 1; // PTP packets go to the broadcast address
        record->Mode = mode;
        record->TimerResolution = {1, 0};
        record->SyncInterval = {10, 2};
        record->AdjustmentBufferSize = 4;
        // Advanced descriptors carry the transmit stamp request.
        ZelSetTxDescriptorType(node->AdapterHandle, 1);
        ZelSetRxDescriptorType(node->AdapterHandle, 1);
        // Both ports stamp PTP frames alone (time-sync mode 0): the
        // simulated port does not model stamping every frame.
        ZelSetTimesyncMode(node->AdapterHandle, 0);
        ZelSetTimesyncSystemTimerResolution(node->AdapterHandle, record->TimerResolution);
        _DorvStartAdapterForTest(node, &record->Parameters, nullptr, 1);
    }
    // Slave minus master: the slave's time against the midpoint of two
    // master readings around it (each reading lets virtual time go by).
    s64 SlaveAhead()
    {
        u64 a1 = 0, b = 0, a2 = 0;
        ZelTimesyncGetSystemTime(pair_.master->AdapterHandle, &a1);
        ZelTimesyncGetSystemTime(pair_.slave->AdapterHandle, &b);
        ZelTimesyncGetSystemTime(pair_.master->AdapterHandle, &a2);
        return (s64)(b - a1) - (s64)(a2 - a1) / 2;
    }
    // The two timers started apart: the slave's is set about kSlaveAhead
    // ahead (setting the time takes a little time); ahead_ the exact amount.
    void OffsetSlave()
    {
        const s64 apart = SlaveAhead();
        ASSERT_EQ(ZelTimesyncWriteTimeAdjustment(pair_.slave->AdapterHandle, (u64)(kSlaveAhead - apart)), ZEL_SUCCESS);
        ahead_ = SlaveAhead();
        ASSERT_NEAR((double)ahead_, (double)kSlaveAhead, 10000.0);
    }
    // Both ends see the link.
    void WaitForLinks()
    {
        _DORV_EVENT stop = 0;
        ASSERT_TRUE(_DorvPollForValidLinkState(pair_.master, &stop, 0, 0));
        ASSERT_TRUE(_DorvPollForValidLinkState(pair_.slave, &stop, 0, 0));
    }
    // The driven side's passes run from the other side's progress callback.
    static void DriveSlave(void *)
    {
        Pair &p = *g_pair;
        _DorvTimesyncSlavePass(p.slave, &p.s, p.buffer.data());
        if (p.s.DelayResponsesReceived >= p.exchanges || ++p.passes >= 20000)
            p.stop = 1;
    }
    static void DriveMaster(void *)
    {
        Pair &p = *g_pair;
        const TIMESYNC_DELAY interval = _ZelTimesyncCalculateDelay(1, 0, 10, 2);
        _DorvTimesyncMasterPass(p.master, &p.m, p.buffer.data(), interval.Quotient, &p.last_sync);
        if (p.s.DelayResponsesReceived >= p.exchanges || ++p.passes >= 20000)
            p.stop = 1;
    }
    static void Drive(_ADAPTER_NODE *node, DORV_PROGRESS_CALLBACK callback)
    {
        node->Callback = callback;
        node->CallbackInterval = 1;
        node->CallbackUserData = nullptr;
    }
    static std::vector<std::string> CsvLines(const std::string &log)
    {
        std::vector<std::string> lines;
        for (size_t at = log.find("Timesync, "); at != std::string::npos; at = log.find("Timesync, ", at + 1)) {
            const std::string line = log.substr(at, log.find('\n', at) - at);
            if (line.find("T1 Hi") == std::string::npos)
                lines.push_back(line);
        }
        return lines;
    }
    // The four-stamp arithmetic redone in Python for each line: the printed
    // delay, and the offset the slave applied.
    static std::string PythonCheck(const std::vector<std::string> &lines)
    {
        const std::string csv = UniqueTempPath("timesync.csv");
        std::ofstream(csv) << [&] {
            std::string text;
            for (const std::string &line : lines)
                text += line + "\n";
            return text;
        }();
        const std::string script =
            "import sys\n"
            "for line in open(sys.argv[1]):\n"
            "    f = [int(x) for x in line.split(',')[1:]]\n"
            "    t = [((f[2*i] & 0xffffffff) << 32) | f[2*i+1] for i in range(4)]\n"
            "    d = t[1] + t[3] - t[2] - t[0]\n"
            "    delay = int(d / 2)\n"
            "    print('%d %d %d' % (delay, f[8], t[0] + delay - t[1]))\n";
        return ProgramOutput({"/usr/bin/python3", "-c", script, csv}, UniqueTempPath("timesync.out"));
    }
    Pair pair_;
    s64 ahead_ = 0;
};

TEST_F(TimesyncLoopsTest, SlaveFollowsTheMasterAndTheStampsAddUp)
{
    const struct {
        const char *name;
        bool master_loop; // the master runs its loop, else the slave does
        u8 no_adjust;
    } rows[] = {
        {"master loop, slave driven", true, 0},
        {"slave loop, master driven", false, 0},
        {"NoClockAdjust leaves the slave's clock alone", false, 1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        if (&row != rows)
            TearDown();
        StartPair();
        OffsetSlave();
        const s64 before = ahead_;
        pair_.s.NoClockAdjust = row.no_adjust;
        pair_.s.AdjustmentBuffer = pair_.samples.data();
        const size_t from = DebugText().size();
        STATUS_CODE status = 1;
        if (row.master_loop) {
            Drive(pair_.master, DriveSlave);
            status = _DorvGenericTestTimesyncMasterMode(pair_.master, &pair_.m, &pair_.stop);
        } else {
            Drive(pair_.slave, DriveMaster);
            status = _DorvGenericTestTimesyncSlaveMode(pair_.slave, &pair_.s, &pair_.stop);
        }
        const std::string log = DebugText().substr(from);
        EXPECT_EQ(status, ZEL_SUCCESS) << log.substr(0, 4000);
        EXPECT_LT(pair_.passes, 20000u) << " syncs sent " << pair_.m.SyncsSent << " s.syncs " << pair_.s.SyncsReceived
                                        << " s.fu " << pair_.s.FollowUpsReceived << " s.dreq " << pair_.s.DelayRequestsSent
                                        << " m.dreq " << pair_.m.DelayRequestsReceived << " s.dresp "
                                        << pair_.s.DelayResponsesReceived;
        EXPECT_GE(pair_.m.SyncsSent, 3u);
        EXPECT_EQ(pair_.m.FollowUpsSent, pair_.m.SyncsSent);
        EXPECT_GE(pair_.m.DelayResponsesSent, 3u);
        EXPECT_GE(pair_.s.SyncsReceived, 3u);
        EXPECT_GE(pair_.s.DelayRequestsSent, 3u);
        const s64 after = SlaveAhead();
        if (row.no_adjust)
            EXPECT_NEAR((double)after, (double)before, 64.0);
        else
            EXPECT_LE(std::llabs(after), 16) << "slave ahead by " << after << " ns";
        const std::vector<std::string> lines = CsvLines(log);
        ASSERT_GE(lines.size(), 3u) << log.substr(0, 4000);
        std::istringstream model(PythonCheck(lines));
        for (size_t i = 0; i < lines.size(); i++) {
            long long delay = 0, printed = 0, offset = 0;
            ASSERT_TRUE(model >> delay >> printed >> offset) << lines[i];
            EXPECT_EQ(delay, printed) << lines[i];
            // The first exchange sees the whole offset; after a step none.
            if (i == 0 || row.no_adjust)
                EXPECT_NEAR((double)offset, (double)-ahead_, 64.0) << lines[i];
            else
                EXPECT_LE(std::llabs(offset), 16) << lines[i];
        }
    }
}

TEST_F(TimesyncLoopsTest, ThePublicLoopEntryRunsTheFamilysMaster)
{
    StartPair();
    OffsetSlave();
    ASSERT_EQ(pair_.master->TestTable.TestTimesyncMasterMode, _DorvGenericTestTimesyncMasterMode);
    ASSERT_EQ(pair_.master->TestTable.TestTimesyncSlaveMode, _DorvGenericTestTimesyncSlaveMode);
    pair_.s.AdjustmentBuffer = pair_.samples.data();
    Drive(pair_.master, DriveSlave);
    EXPECT_EQ(DorvTestTimesyncLoop(pair_.master, &pair_.m, &pair_.stop), ZEL_SUCCESS);
    EXPECT_GE(pair_.s.DelayResponsesReceived, 3u);
    EXPECT_LE(std::llabs(SlaveAhead()), 16);
}

// A Delay_Req whose send time never latched leaves its exchange without a
// send time: the master still answers it, but the slave does not complete
// the four stamps with the send time of the exchange before, which would
// step its clock by the time between the two exchanges.
TEST_F(TimesyncLoopsTest, ADelayRequestWithoutItsStampSettlesNothing)
{
    constexpr u32 kTxStampControl = 0xB614; // the slave port's transmit stamp enable
    StartPair();
    WaitForLinks();
    const TIMESYNC_DELAY interval = _ZelTimesyncCalculateDelay(1, 0, 10, 2);
    OffsetSlave();
    pair_.s.AdjustmentBuffer = pair_.samples.data();
    // One exchange: Sync and Follow_Up, the Delay_Req and its answer.
    auto exchange = [&] {
        u64 due = 0;
        _DorvTimesyncMasterPass(pair_.master, &pair_.m, pair_.buffer.data(), interval.Quotient, &due);
        for (int pass = 0; pass < 4; pass++) {
            _DorvTimesyncSlavePass(pair_.slave, &pair_.s, pair_.buffer.data());
            u64 not_due = ~0ull >> 1;
            _DorvTimesyncMasterPass(pair_.master, &pair_.m, pair_.buffer.data(), ~0ull, &not_due);
        }
    };
    exchange();
    ASSERT_EQ(pair_.s.DelayRequestsSent, 1u);
    ASSERT_EQ(pair_.s.AdjustmentCount, 1u);
    ASSERT_LE(std::llabs(SlaveAhead()), 16) << "the first exchange steps the slave onto the master";

    ASSERT_EQ(ZelWriteMacRegister32(pair_.slave->AdapterHandle, kTxStampControl, 0), ZEL_SUCCESS);
    exchange();
    EXPECT_EQ(pair_.s.FollowUpsReceived, 2u);
    EXPECT_EQ(pair_.s.DelayRequestsSent, 1u) << "no stamp latched";
    EXPECT_EQ(pair_.s.DelayResponsesReceived, 2u) << "the master answered all the same";
    EXPECT_EQ(pair_.s.T3, 0u);
    EXPECT_EQ(pair_.s.AdjustmentCount, 1u);
    EXPECT_LE(std::llabs(SlaveAhead()), 16) << "the clock was stepped";
}

TEST_F(TimesyncLoopsTest, SlaveGuards)
{
    StartPair();
    WaitForLinks();
    const TIMESYNC_DELAY interval = _ZelTimesyncCalculateDelay(1, 0, 10, 2);
    OffsetSlave();
    pair_.s.AdjustmentBuffer = pair_.samples.data();
    // A Delay_Resp before any Follow_Up only counts.
    ASSERT_EQ(_DorvSendOneTimesyncPacket(pair_.master, &pair_.m, 9, 0, 12345), ZEL_SUCCESS);
    _DorvTimesyncSlavePass(pair_.slave, &pair_.s, pair_.buffer.data());
    EXPECT_EQ(pair_.s.DelayResponsesReceived, 1u);
    EXPECT_EQ(pair_.s.PathDelay, 0);
    EXPECT_EQ(pair_.s.AdjustmentCount, 0u);
    EXPECT_NEAR((double)SlaveAhead(), (double)ahead_, 64.0);

    // The master answers a Delay_Req with the request's sequence ID (its
    // last Sync had another).
    pair_.m.SequenceId = 40;
    ASSERT_EQ(_DorvSendOneTimesyncPacket(pair_.slave, &pair_.s, 1, 77, 0), ZEL_SUCCESS);
    u64 last = ~0ull >> 1; // no Sync due
    _DorvTimesyncMasterPass(pair_.master, &pair_.m, pair_.buffer.data(), ~0ull, &last);
    EXPECT_EQ(pair_.m.DelayRequestsReceived, 1u);
    EXPECT_EQ(pair_.m.DelayResponsesSent, 1u);
    EXPECT_EQ(pair_.m.SyncsSent, 0u);
    pair_.s.SequenceId = 77;
    _DorvTimesyncSlavePass(pair_.slave, &pair_.s, pair_.buffer.data());
    EXPECT_EQ(pair_.s.DelayResponsesReceived, 2u) << "the answer carries 77";

    // A step above the caller's bound is refused; the slave still counts.
    pair_.s.MaxClockStep = 1000;
    ZelEnableDebugPrint(0x100000);
    const size_t from = DebugText().size();
    u64 due = 0;
    _DorvTimesyncMasterPass(pair_.master, &pair_.m, pair_.buffer.data(), interval.Quotient, &due); // Sync, Follow_Up
    for (int pass = 0; pass < 3; pass++) {
        _DorvTimesyncSlavePass(pair_.slave, &pair_.s, pair_.buffer.data());
        _DorvTimesyncMasterPass(pair_.master, &pair_.m, pair_.buffer.data(), interval.Quotient, &due);
    }
    EXPECT_NE(DebugText().find("exceeds the step bound, clock left alone", from), std::string::npos)
        << DebugText().substr(from) << " syncs sent " << pair_.m.SyncsSent << " fu " << pair_.m.FollowUpsSent
        << " s.syncs " << pair_.s.SyncsReceived << " s.fu " << pair_.s.FollowUpsReceived << " s.dreq "
        << pair_.s.DelayRequestsSent << " m.dreq " << pair_.m.DelayRequestsReceived << " s.dresp "
        << pair_.s.DelayResponsesReceived << " T " << pair_.s.T1 << " " << pair_.s.T2 << " " << pair_.s.T3 << " "
        << pair_.s.T4;
    EXPECT_NEAR((double)SlaveAhead(), (double)ahead_, 64.0);
    EXPECT_EQ(pair_.s.MasterLocked, 1u);

    // Locked to that master: a sender with another clock identity is ignored.
    pair_.s.MasterClockIdentity[0] ^= 0xFF;
    const u64 syncs = pair_.s.SyncsReceived;
    due = 0;
    _DorvTimesyncMasterPass(pair_.master, &pair_.m, pair_.buffer.data(), interval.Quotient, &due);
    _DorvTimesyncSlavePass(pair_.slave, &pair_.s, pair_.buffer.data());
    EXPECT_EQ(pair_.s.SyncsReceived, syncs);
    EXPECT_NE(DebugText().find("Timesync message of another master ignored", from), std::string::npos);
}

// A full buffer of samples corrects the slave's rate by the mean offset over
// the time one sample stands for (the elapsed time between the first and the
// last sample divided by their count), with stamps in the adapter's form. On
// the slave port the correction adds error x 2^35 / period to 0xB608.
TEST_F(TimesyncLoopsTest, AFullAdjustmentBufferCorrectsTheRate)
{
    StartPair();
    constexpr u64 kSecond = 1000000000ull;
    // Stamps 1 s apart from 4 s + 999 ms, in seconds (high word) and
    // nanoseconds (low word), or as plain nanoseconds.
    auto stamp = [](u32 i, u8 split) {
        const u64 ns = (4 + i) * kSecond + 999000000ull;
        return split ? (ns / kSecond) << 32 | ns % kSecond : ns;
    };
    const struct {
        const char *name;
        u8 split;
        s64 offset; // every sample's offset
        u8 no_adjust;
        u32 expected; // 0xB608 after the pass, from 0
    } rows[] = {
        // 3 s over 4 samples: 750,000,000 ns a sample; 1000 x 2^35 / 750e6.
        {"seconds and nanoseconds", 1, 1000, 0, 45812},
        {"plain nanoseconds", 0, 1000, 0, 45812},
        {"a slow slave", 1, -1000, 0, 0x80000000u | 45812},
        {"mean offset at the limit (64 s in 1 ns units)", 1, 64000000000ll, 0, 0},
        {"NoClockAdjust", 1, 1000, 1, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        pair_.s.StampSecondsAndNanoseconds = row.split;
        pair_.s.NoClockAdjust = row.no_adjust;
        for (u32 i = 0; i < 4; i++)
            pair_.samples[i] = {row.offset, stamp(i, row.split)};
        pair_.s.AdjustmentBuffer = pair_.samples.data();
        pair_.s.AdjustmentCount = 4;
        ASSERT_EQ(ZelWriteMacRegister32(pair_.slave->AdapterHandle, 0xB608, 0), ZEL_SUCCESS);
        _DorvTimesyncSlavePass(pair_.slave, &pair_.s, pair_.buffer.data());
        u32 increment = 1;
        ASSERT_EQ(ZelReadMacRegister32(pair_.slave->AdapterHandle, 0xB608, &increment), ZEL_SUCCESS);
        EXPECT_EQ(increment, row.expected);
        EXPECT_EQ(pair_.s.AdjustmentCount, 0u) << "the buffer is emptied";
    }
}

TEST_F(TimesyncLoopsTest, RefusalsAndStampForms)
{
    StartPair();
    _DORV_EVENT stop = 1;
    pair_.s.AdjustmentBufferSize = 0; // the rate correction divides by it
    EXPECT_EQ(_DorvGenericTestTimesyncSlaveMode(pair_.slave, &pair_.s, &stop), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_DorvGenericTestTimesyncSlaveMode(nullptr, &pair_.s, &stop), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_DorvGenericTestTimesyncMasterMode(nullptr, &pair_.m, &stop), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_DorvGenericTestTimesyncMasterMode(pair_.master, &pair_.m, nullptr), ZEL_INVALID_PARAMETER);
    // Stamps in seconds and nanoseconds subtract across a second boundary.
    const struct {
        u64 stamp;
        u8 split;
        s64 ns;
    } rows[] = {
        {0x0000000500000010ull, 1, 5000000016ll},
        {0x000000043B9AC9F0ull, 1, 4999999984ll}, // 4 s + 999,999,984 ns
        {0x0000000500000010ull, 0, 0x0000000500000010ll},
    };
    for (const auto &row : rows)
        EXPECT_EQ(_DorvTimesyncStampNs(row.stamp, row.split), row.ns) << std::hex << row.stamp;
    // 32 ns apart across the second: a raw subtraction would give about 2^32.
    EXPECT_EQ(_DorvTimesyncStampNs(rows[0].stamp, 1) - _DorvTimesyncStampNs(rows[1].stamp, 1), 32);
}

} // namespace
} // namespace zkt::test
