// The time-aware shaping engine of the JQ40 and JQ63: the queues are loaded
// with one broadcast frame, kept fed (with launch descriptors when a fetch or
// launch timer runs) while each queue's bandwidth is measured from the
// hardware's per-queue packet counters, and the priority test that checks a
// strict-priority queue starves the ones above it.
#include <cstring>

#include "dorv_internal.h"
#include "kzq6x_d_qav.h"
#include "zel_debug.h"
#include "zel_timesync_calls.h"
#include "zel_txrx_calls.h"

namespace {

constexpr u32 kKzq6xDQavTestMask = 0x100000;
constexpr u32 kResultMask = 1;
constexpr u32 kTctl = 0x0400;
constexpr u32 kTctlEnable = 0x2;
constexpr u32 kFrameBytes = 1024;
constexpr u32 kNoQueue = 0xFF;
constexpr u64 kNsPerSecond = 1000000000ull;

u32 PacketCounter(u32 queue)
{
    return 0x10014 + 0x100 * queue;
}

void Kzq6xDQavWrite(_ADAPTER_NODE *node, u32 offset, u32 value)
{
    _DorvKzq6xWriteRegister(node, offset, value);
}

// The time of the port in nanoseconds.
u64 Now(_ADAPTER_NODE *node)
{
    u64 time = 0;
    ZelTimesyncGetSystemTime(node->AdapterHandle, &time);
    return (time >> 32) * kNsPerSecond + (time & 0xFFFFFFFFu);
}

// The measurement state of the bandwidth checks.
enum { kExpected, kExpectedMin, kExpectedMax, kMeasured, kMeasuredMin, kMeasuredMax };
struct Measurement {
    u64 line_rate;
    u64 last_time;
    u64 bandwidth[KZQ6X_QAV_MAX_QUEUES][6];
    u32 measured; // checks since the preparation that had time to measure
};
Measurement g_measurement = {};

u32 Room(_ADAPTER_NODE *node, u32 queue)
{
    u32 free = 0;
    ZelGetTransmitResourceCountOnQueue(node->AdapterHandle, queue, &free);
    return free > 3 ? free - 3 : 0;
}

// A transmit the device did not get sent nothing.
u32 TransmitLoaded(_ADAPTER_NODE *node, u32 queue, u32 count)
{
    u32 sent = count;
    return ZelTransmitPackets(node->AdapterHandle, queue, nullptr, 0, 0, &sent) == ZEL_SUCCESS ? sent : 0;
}

// The launch descriptor of one frame: the launch time in the high half of the
// first quadword (ns on the JQ63, 32-ns units on the JQ40, the upper bits
// kept), 0x20200000 in the second.
struct LaunchDescriptor {
    u32 words[4];
};
void SetLaunchTime(LaunchDescriptor &d, u32 code, u64 launch)
{
    const u32 mask = code == 70 ? 0x3FFFFFFFu : 0x01FFFFFFu;
    d.words[1] = (d.words[1] & ~mask) | ((u32)launch & mask);
    d.words[2] = 0x20200000u;
    d.words[3] = 0;
}

struct Feeder {
    _ADAPTER_NODE *node;
    const KZQ6X_QAV_GLOBAL *global;
    u32 code;
    u64 launch;
    LaunchDescriptor descriptor;
    u8 *packet;
    u32 sent = 0;

    // Whether the frame went out. A frame whose launch descriptor did not go
    // out is not sent without its launch time, and a frame the device did
    // not get is not counted: the queue is fed again at its next turn.
    bool SendOne(u32 queue)
    {
        if (global->FetchTimerEnabled == 1 || global->LaunchTimerEnabled == 1) {
            SetLaunchTime(descriptor, code, launch);
            if (ZelTransmitDataAndDescriptorOnQueue(node->AdapterHandle, queue, nullptr, 0, nullptr,
                                                    descriptor.words) != ZEL_SUCCESS)
                return false;
            if (code == 70)
                launch = ((launch + 1000000) % kNsPerSecond) & 0x3FFFFFFFu;
            else
                launch = (launch + 31250) % 31250000;
        }
        if (TransmitLoaded(node, queue, 1) == 0)
            return false;
        sent++;
        return true;
    }
};

} // namespace

u64 _DorvQavBandwidth(u64 packets, u64 line_rate, u64 elapsed_ns)
{
    return elapsed_ns ? packets * line_rate * 8192 / elapsed_ns : 0;
}

u32 _DorvProfileMultiQueueTxTraffic(_ADAPTER_NODE *node, u32 test_id, u32 index, u32 *underruns)
{
    if (!node || !underruns)
        return kNoQueue;
    if (index == 0)
        *underruns = 0;
    u32 queue = 0;
    u32 room = Room(node, 0);
    if (test_id == 52) {
        const u32 room1 = Room(node, 1);
        if (index >= 1 && (room > 29 || room1 > 29))
            ++*underruns;
        if (room1 >= room) {
            queue = 1;
            room = room1;
        }
    } else if (index >= 1 && room > 29) {
        ++*underruns;
        return 0;
    }
    return room == 0 ? kNoQueue : queue;
}

u8 _DorvCheckIfTrafficInRange(_ADAPTER_NODE *node, u32 test_id, u32 index)
{
    if (!node)
        return 0;
    ZelMaskedDebugPrint(kResultMask, "\n << QAV benchmarks [%d] >>\n", index);
    const u64 now = Now(node);
    LINK_SETTINGS settings = {};
    settings.Size = sizeof(settings);
    ZelGetLinkSettings(node->AdapterHandle, &settings);
    Measurement &m = g_measurement;
    m.line_rate = settings.ForcedSpeedDuplex == 0x20 ? 1000000000ull : 100000000ull;
    if (index == 0) {
        std::memset(m.bandwidth, 0, sizeof(m.bandwidth));
        const u64 quarter = m.line_rate * 25 / 100;
        if (test_id == 51 || test_id == 52)
            m.bandwidth[0][kExpected] = quarter;
        if (test_id == 52)
            m.bandwidth[1][kExpected] = m.line_rate * 3 / 25;
        if (test_id == 54)
            m.bandwidth[0][kExpected] = m.line_rate * 8192 / 1000000;
        // A packet counter that cannot be cleared would count into the
        // first measurement what went before it: the check cannot begin.
        Kzq6xQavRegisters regs{node->AdapterHandle};
        for (u32 q = 0; q < KZQ6X_QAV_MAX_QUEUES; q++) {
            u64 *b = m.bandwidth[q];
            b[kExpectedMin] = b[kExpected] * 95 / 100;
            b[kExpectedMax] = b[kExpected] * 105 / 100;
            b[kMeasuredMin] = m.line_rate;
            b[kMeasuredMax] = 0;
            regs.Write(PacketCounter(q), 0);
            if (regs.first != ZEL_SUCCESS) {
                ZelMaskedDebugPrint(kResultMask, "Queue [%d] packet counter cannot be cleared: %s\n", q,
                                    ZelGetStatusCodeDescription(regs.first));
                return 0;
            }
            ZelMaskedDebugPrint(kResultMask, "Queue [%d]\n\tBWexp_min\t:%d\tBWexp\t:%d\tBWexp_max\t:%d\n", q,
                                (u32)b[kExpectedMin], (u32)b[kExpected], (u32)b[kExpectedMax]);
        }
        m.last_time = now;
        m.measured = 0;
        return 1;
    }
    u64 counts[KZQ6X_QAV_MAX_QUEUES] = {};
    const u32 measured = test_id == 52 ? 2 : 1;
    // A count that cannot be read, or a counter that cannot be cleared for
    // the next check, measures nothing the check could judge.
    Kzq6xQavRegisters regs{node->AdapterHandle};
    for (u32 q = measured; q-- > 0;) {
        counts[q] = regs.Read(PacketCounter(q));
        regs.Write(PacketCounter(q), 0);
    }
    if (regs.first != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kResultMask, "A queue's packet counter cannot be read or cleared: %s\n",
                            ZelGetStatusCodeDescription(regs.first));
        return 0;
    }
    // A step with no time passed (or a timer that went back) measures
    // nothing; the next step measures from here.
    const u64 elapsed = now > m.last_time ? now - m.last_time : 0;
    m.last_time = now;
    if (elapsed == 0)
        return 1;
    m.measured++;
    u8 in_range = 1;
    for (u32 q = 0; q < KZQ6X_QAV_MAX_QUEUES && in_range; q++) {
        u64 *b = m.bandwidth[q];
        b[kMeasured] = _DorvQavBandwidth(counts[q], m.line_rate, elapsed);
        if (b[kMeasured] < b[kMeasuredMin])
            b[kMeasuredMin] = b[kMeasured];
        if (b[kMeasured] > b[kMeasuredMax])
            b[kMeasuredMax] = b[kMeasured];
        ZelMaskedDebugPrint(kResultMask, "Queue [%d]\n\tBWmin\t:%d\tBW\t:%d\tBWmax\t:%d\n", q, (u32)b[kMeasuredMin],
                            (u32)b[kMeasured], (u32)b[kMeasuredMax]);
        if (b[kMeasuredMin] < b[kExpectedMin] || b[kMeasuredMax] > b[kExpectedMax] ||
            b[kMeasuredMax] - b[kMeasuredMin] > b[kExpected] * 5 / 100)
            in_range = 0;
    }
    return in_range;
}

STATUS_CODE _DorvJQ40QavPriorityTest(_ADAPTER_NODE *node, KZQ6X_QAV_GLOBAL *global)
{
    if (!node || !global)
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(kKzq6xDQavTestMask, "Entering _DorvJQ40QavPriorityTest function .....\n");
    const u32 n = global->NumberOfQueues;
    // The transmit control as this test last read it: the transmitter is
    // switched by read-modify-write, never by writing the bit over the rest.
    // A transmit control or packet counter clear the test cannot make fails
    // it: the counters would not say what the queues sent this round.
    Kzq6xQavRegisters regs{node->AdapterHandle};
    u32 tctl = regs.Read(kTctl);
    STATUS_CODE result = ZEL_SUCCESS;
    for (u32 r = 0; r < n && result == ZEL_SUCCESS && regs.first == ZEL_SUCCESS; r++) {
        u64 sent[KZQ6X_QAV_MAX_QUEUES] = {};
        for (u32 k = 0; k < n; k++) {
            regs.Write(PacketCounter(k), 0);
            if (k >= r)
                TransmitLoaded(node, k, 0xFFFFFFFF);
        }
        regs.Write(kTctl, tctl | kTctlEnable);
        u64 total = 0;
        // A transmitter that sends nothing would keep this loop going for
        // ever: after 1000 polls without room anywhere the round ends.
        for (u32 idle = 0; total < 10001 && idle < 1000;) {
            u64 before = total;
            for (u32 k = r; k < n; k++) {
                u32 free = 0;
                ZelGetTransmitResourceCountOnQueue(node->AdapterHandle, k, &free);
                if (free == 0)
                    continue;
                const u32 count = TransmitLoaded(node, k, free);
                sent[k] += count;
                total += count;
            }
            if (total == before) {
                ZelDelayMicroseconds(20);
                idle++;
            } else {
                idle = 0;
            }
        }
        tctl = regs.Read(kTctl);
        regs.Write(kTctl, tctl & ~kTctlEnable);
        ZelMaskedDebugPrint(kResultMask, "Test Queues [%d-%d] [packet sent, HW counters]\n", r, n);
        bool passed = regs.first == ZEL_SUCCESS;
        for (u32 k = 0; k < n; k++) {
            // A counter that cannot be read answers 0, which the other
            // queues' bound would take for silence: it fails the round.
            u32 counter = 0;
            const STATUS_CODE read = ZelReadMacRegister32(node->AdapterHandle, PacketCounter(k), &counter);
            if (read != ZEL_SUCCESS) {
                ZelMaskedDebugPrint(kResultMask, "\tQueue %d:\t%d\tcannot read its packet counter: %s\n", k,
                                    (u32)sent[k], ZelGetStatusCodeDescription(read));
                passed = false;
                continue;
            }
            ZelMaskedDebugPrint(kResultMask, "\tQueue %d:\t%d\t%d\n", k, (u32)sent[k], counter);
            if (k == r ? counter == 0 : counter > 1)
                passed = false;
        }
        regs.Write(kTctl, tctl | kTctlEnable);
        ZelDelayMilliseconds(100);
        tctl = regs.Read(kTctl);
        regs.Write(kTctl, tctl & ~kTctlEnable);
        if (!passed || regs.first != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kResultMask, "QAV Priority Test FAILED");
            result = KZQ6X_QAV_PRIORITY_FAILED;
        }
    }
    if (regs.first != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kResultMask, "\nThe transmit control or a packet counter cannot be reached: %s\n",
                            ZelGetStatusCodeDescription(regs.first));
        result = KZQ6X_QAV_PRIORITY_FAILED;
    }
    ZelFreeTransmitResources(node->AdapterHandle);
    _DorvStartAdapterForTest(node, nullptr, nullptr, 1);
    return result;
}

namespace {

STATUS_CODE FailureCode(u32 test_id)
{
    switch (test_id) {
    case 51:
        return KZQ6X_QAV_1Q_FAILED;
    case 52:
        return KZQ6X_QAV_2Q_FAILED;
    case 53:
        return KZQ6X_QAV_PRIORITY_FAILED;
    case 54:
        return KZQ6X_QAV_FETCH_FAILED;
    default:
        return ZEL_INVALID_PARAMETER;
    }
}

// Steps 4 and 5 of the engine: feeding and measuring until ten checks ran.
bool FeedAndMeasure(_ADAPTER_NODE *node, u32 test_id, const KZQ6X_QAV_GLOBAL &global, u8 *packet, u32 tctl,
                    u32 *underruns)
{
    const u32 code = _DorvKzq6xMacType(node);
    const u64 t0 = Now(node);
    u64 launch = (t0 + 50000000) % kNsPerSecond;
    if (code == 68)
        launch /= 32;
    Feeder feeder{node, &global, code, launch, {}, packet};
    u64 interval = 1000;
    u32 e = 0, idle = 0;
    // A queue that takes no frame 1000 times in a row cannot be kept fed.
    u32 refused = 0;
    for (;;) {
        const u32 q = _DorvProfileMultiQueueTxTraffic(node, test_id, e, underruns);
        if (q != kNoQueue && e != 10) {
            if (!feeder.SendOne(q)) {
                if (++refused >= 1000)
                    return false;
                continue;
            }
            refused = 0;
        }
        if (e == 0) {
            if (q != kNoQueue)
                continue;
            Kzq6xDQavWrite(node, kTctl, tctl | kTctlEnable);
            if (!_DorvCheckIfTrafficInRange(node, test_id, 0))
                return false;
            e = 1;
            continue;
        }
        // Checks that all came with no time passed judged no bandwidth: a
        // system time that never advances passes none of them.
        if (e == 10) {
            if (g_measurement.measured == 0)
                ZelMaskedDebugPrint(kResultMask, "\nNo QAV check had time passed to measure: the system time does not advance\n");
            return g_measurement.measured != 0;
        }
        if (q == kNoQueue) {
            ZelDelayMicroseconds(test_id == 54 ? 7000 : 20);
            if (++idle >= 1000)
                return false;
            continue;
        }
        if (feeder.sent == 1000) {
            const u64 t = Now(node);
            // No time passed since the start: keep the interval.
            if (t > t0) {
                interval = (u64)feeder.sent * 5000000000ull / ((t - t0) * 10);
                if (interval == 0)
                    interval = 1;
            }
            ZelMaskedDebugPrint(kResultMask, "\nTraffic parameters checked each %d packets.\n", (u32)interval);
        }
        idle = 1;
        if (feeder.sent % interval == 0) {
            if (!_DorvCheckIfTrafficInRange(node, test_id, e))
                return false;
            e++;
        }
    }
}

} // namespace

STATUS_CODE _DorvJQ40QavTestsEngine(_ADAPTER_NODE *node, u32 test_id, void *, _DORV_EVENT *)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    ZelMaskedDebugPrint(kKzq6xDQavTestMask, "Entering _DorvJQ40QavTestsEngine function .....\n");
    const STATUS_CODE failure = FailureCode(test_id);
    const u32 queues = ZelGetTxQueueCount(handle);
    KZQ6X_QAV_QUEUE records[KZQ6X_QAV_MAX_QUEUES] = {};
    KZQ6X_QAV_GLOBAL global = {};
    global.Queues = records;
    LINK_SETTINGS settings = {};
    if (queues == 0)
        return failure;
    const STATUS_CODE configured = _DorvConfigureQavTest(node, test_id, &settings, &global);
    u8 *packet = configured == ZEL_SUCCESS ? static_cast<u8 *>(ZelAllocateMemory(global.TxPacketMaxSize)) : nullptr;
    if (!packet) {
        QavTestsRegistersContext(node, 1);
        return failure == ZEL_INVALID_PARAMETER ? configured : failure;
    }
    std::memset(packet, 0, global.TxPacketMaxSize);
    // A transmitter that cannot be switched off, or a frame that cannot be
    // built, leaves the queues nothing to be judged by.
    Kzq6xQavRegisters regs{handle};
    const u32 tctl = regs.Read(kTctl) & ~kTctlEnable;
    regs.Write(kTctl, tctl);
    if (regs.first != ZEL_SUCCESS ||
        _DorvBuildSimplePacket(node, nullptr, 2, 0, kFrameBytes, nullptr, 0, packet) == 0) {
        ZelMaskedDebugPrint(kResultMask, "\nThe transmitter cannot be switched off or the frame cannot be built\n");
        ZelFreeMemory(packet);
        QavTestsRegistersContext(node, 1);
        return failure;
    }
    for (u32 q = 0; q < global.NumberOfQueues; q++) {
        if (records[q].Enabled != 1)
            continue;
        u32 count = 0xFFFFFFFF;
        ZelLoadPackets(handle, q, packet, kFrameBytes, kFrameBytes, &count);
    }
    u32 underruns = 0;
    STATUS_CODE result;
    if (test_id == 53)
        result = _DorvJQ40QavPriorityTest(node, &global);
    else
        result = FeedAndMeasure(node, test_id, global, packet, tctl, &underruns) ? ZEL_SUCCESS : failure;
    ZelMaskedDebugPrint(kResultMask, "\nUnderruns detected:\t%d\n", underruns);
    ZelFreeMemory(packet);
    QavTestsRegistersContext(node, 1);
    return result;
}
