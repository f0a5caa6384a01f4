// The plain-text counter reports of the common adapter: the transmit and
// receive counts (QT, QR), every counter of the family (GETSTATS) and the
// clear (HC). The values of each family and the label lists are data; the
// texts of one report are gathered into as few sends as their priorities
// allow.
#include <cstdio>
#include <string>
#include <vector>

#include "io_controller.h"
#include "vtcl.h"
#include "zel_txrx_calls.h"
#include "zkt_adapter.h"

namespace {

constexpr u32 kQueryTransmit = 0;
constexpr u32 kQueryReceive = 1;
constexpr u32 kQueryAll = 2;
constexpr u32 kQueryReceiveWide = 3;
constexpr u32 kQueryClear = 5;

constexpr u32 kLabel = PRI_VERBOSE;  // labels and the line break
constexpr u32 kValue = PRI_SILENT;       // priority 1: values, suffixes, line ends

// Consecutive texts of one priority go out as one send.
class Batch {
public:
    ~Batch() { Flush(); }
    void Add(u32 priority, const std::string &text)
    {
        if (priority != priority_)
            Flush();
        priority_ = priority;
        text_ += text;
    }
    void Flush()
    {
        if (!text_.empty())
            vexasend(text_.c_str(), priority_);
        text_.clear();
    }

private:
    u32 priority_ = 0;
    std::string text_;
};

std::string Hex16(u64 value)
{
    char text[24];
    std::snprintf(text, sizeof(text), "%016llX", static_cast<unsigned long long>(value));
    return text;
}
// Zero-padded to 16 digits; a longer number prints in full.
std::string Dec16(u64 value)
{
    char text[24];
    std::snprintf(text, sizeof(text), "%016llu", static_cast<unsigned long long>(value));
    return text;
}

using Words = const u64 *;

u64 Sum(Words w, std::initializer_list<u32> positions)
{
    u64 sum = 0;
    for (u32 position : positions)
        sum += w[position];
    return sum;
}
// a - b when b is the smaller, else 0.
u64 Excess(u64 a, u64 b)
{
    return b < a ? a - b : 0;
}

// The switch host interface's record: eight global counters, then five per
// queue (transmitted bytes and packets, received bytes and packets, received
// drops) for 128 queues, each counter 16 bytes with its accumulated count in
// the first word.
constexpr u32 kSwitchGlobals = 8, kSwitchQueues = 128, kSwitchQueueCounters = 5;
enum SwitchQueueCounter : u32 { kQueueTxPackets = 1, kQueueRxPackets = 3, kQueueRxDrops = 4 };
u64 SwitchGlobal(Words w, u32 counter)
{
    return w[2 * counter];
}
u64 SwitchQueueSum(Words w, SwitchQueueCounter counter)
{
    u64 sum = 0;
    for (u32 q = 0; q < kSwitchQueues; q++)
        sum += w[2 * (kSwitchGlobals + kSwitchQueueCounters * q + counter)];
    return sum;
}

// The four values of the transmit and receive reports of one family.
struct FamilyValues {
    u64 family;
    u64 (*goodTransmits)(Words);
    u64 (*transmitErrors)(Words);
    u64 (*goodReceives)(Words);
    u64 (*receiveErrors)(Words, bool wide);
};

const FamilyValues kValues[] = {
    {0, [](Words w) { return w[29]; }, [](Words w) { return w[11]; }, [](Words w) { return Sum(w, {26, 4}); },
     [](Words w, bool wide) {
         return Sum(w, {0, 1, 3, 14, 33, 34, 36}) + (wide ? Sum(w, {12, 2, 13, 7}) : 0);
     }},
    {1, [](Words w) { return w[0]; }, [](Words w) { return Sum(w, {3, 4, 5, 6, 7}); }, [](Words w) { return w[9]; },
     [](Words w, bool) { return Sum(w, {10, 11, 14, 15}); }},
    // The first 10-gigabit family's counter view: packets received (0) and
    // transmitted (17), and the failure count (13) of the receive side; it
    // counts no transmit errors.
    {2, [](Words w) { return w[17]; }, [](Words) { return u64{0}; }, [](Words w) { return w[0]; },
     [](Words w, bool) { return w[13]; }},
    {3, [](Words w) { return w[61]; }, [](Words w) { return Excess(w[81], w[61]); },
     [](Words w) { return Sum(w, {58, 4}); }, [](Words w, bool) { return Sum(w, {0, 1, 2}); }},
    // The iWARP cluster's frames go out as unicast (14), multicast (15) and
    // broadcast (18) frames and come in as unicast (2), broadcast (9) and
    // multicast (7) ones: all of them are good frames, whatever their
    // destination; the family counts no transmit errors, and the received
    // frames with errors in 0, 1 and 10.
    {4, [](Words w) { return Sum(w, {14, 15, 18}); }, [](Words) { return u64{0}; },
     [](Words w) { return Sum(w, {2, 9, 7}); }, [](Words w, bool) { return Sum(w, {0, 1, 10}); }},
    {5, [](Words w) { return Sum(w, {7, 8, 9}); }, [](Words w) { return w[11]; },
     [](Words w) { return Sum(w, {1, 2, 3}); }, [](Words w, bool) { return w[13]; }},
    // The switch host interface: the queues' packets; receive errors are the
    // CRC errors (the first global counter) and the frames the queues dropped.
    {6, [](Words w) { return SwitchQueueSum(w, kQueueTxPackets); }, [](Words) { return u64{0}; },
     [](Words w) { return SwitchQueueSum(w, kQueueRxPackets); },
     [](Words w, bool) { return SwitchGlobal(w, 0) + SwitchQueueSum(w, kQueueRxDrops); }},
    {7, [](Words w) { return Sum(w, {7, 8, 9}); }, [](Words w) { return w[11]; },
     [](Words w) { return Sum(w, {1, 2, 3}); }, [](Words w, bool) { return w[15]; }},
};

const FamilyValues *ValuesOf(u64 family)
{
    for (const FamilyValues &values : kValues) {
        if (values.family == family)
            return &values;
    }
    return nullptr;
}

// The lines of the report of all counters: a label and a position.
struct Line {
    std::string label;
    u32 position;
};
struct Range {
    u32 first, last;
};
using Labels = std::vector<std::string>;

void Add(Labels &labels, std::initializer_list<const char *> texts)
{
    for (const char *text : texts)
        labels.emplace_back(text);
}
// "<prefix><i>: " for i from 0 to count - 1.
void Numbered(Labels &labels, const std::string &prefix, u32 count)
{
    for (u32 i = 0; i < count; i++)
        labels.push_back(prefix + std::to_string(i) + ": ");
}
// The labels in order over the positions of the ranges in order.
std::vector<Line> Zip(const Labels &labels, std::initializer_list<Range> ranges)
{
    std::vector<Line> lines;
    size_t next = 0;
    for (const Range &range : ranges) {
        for (u32 position = range.first; position <= range.last && next < labels.size(); position++)
            lines.push_back({labels[next++], position});
    }
    return lines;
}

const std::vector<Line> &GigabitLines()
{
    static const std::vector<Line> lines = [] {
        Labels l;
        Add(l, {"CRC_ERRS: ", "ALIGN_ERRS: ", "SYMBOL_ERRS: ", "RX_ERRS: ", "MISSED_PACKETS: ",
                "SINGLE_COLLISIONS: ", "EXCESS_COLLISIONS: ", "MULTIPLE_COLLISIONS: ", "LATE_COLLISIONS: ",
                "COLLISION_COUNT: ", "DEFERRED_COLLISIONS: ", "TRANSMIT_NOCRS: ", "SEQUENCE_ERRS: ",
                "CARRIER_EXTENTION_ERRS: ", "RECEIVE_LENGTH_ERRORS: ", "XON_RECEIVED: ", "XON_TRANSMITTED: ",
                "XOFF_RECEIVED: ", "XOFF_TRANSMITTED: ", "FC_RECEIVED_UNSUPPORTED: ", "PACKETS64_RECEIVED: ",
                "PACKETS127_RECEIVED: ", "PACKETS255_RECEIVED: ", "PACKETS511_RECEIVED: ", "PACKETS1023_RECEIVED: ",
                "PACKETS1522_RECEIVED: ", "GOOD_PACKETS_RECEIVED: ", "BROADCAST_PACKETS: ", "MUTLTICAST_PACKETS: ",
                "GOOD_PACKETS_TRANSMITTED: ", "GOOD_OCT_RECEIVED: ", "GOOD_OCT_TRANSMITTED: ", "RECEIVE_NO_BUFFS: ",
                "RECEIVE_UNDERSIZE: ", "RECEIVE_FRAGMENT: ", "RECEIVE_OVERSIZE: ", "RECEIVE_JABBER: ",
                "TOTAL_OCT_RECEIVED: ", "TOTAL_OCT_TRANSMITTED: ", "TOTAL_PACKETS_RECEIVED: ",
                "TOTAL_PACKETS_TRANSMITTED: ", "PACKETS64_TRANSMITTED: ", "PACKETS127_TRANSMITTED: ",
                "PACKETS255_TRANSMITTED: ", "PACKETS511_TRANSMITTED: ", "PACKETS1023_TRANSMITTED: ",
                "PACKETS1522_TRANSMITTED: ", "MULTICAST_TRANSMITTED: ", "BROADCAST_TRANSMITTED: ",
                "TCP_SEG_CONTEXT_TRANSMITTED: ", "TCP_SEG_CONTEXT_TX_FAIL: "});
        return Zip(l, {{0, 36}, {40, 53}});
    }();
    return lines;
}

const std::vector<Line> &FastEthernetLines()
{
    static const std::vector<Line> lines = [] {
        Labels l;
        Add(l, {"Transmit Good Frames:          ", "Transmit Max Collisions:       ",
                "Transmit Late Collisions:      ", "Transmit Underruns:            ",
                "Transmit Lost CRS:             ", "Transmits Deferred:            ",
                "Transmit Single Collisions:    ", "Transmit Multiple Collisions:  ",
                "Transmit Total Collisions:     ", "Receive Good Frames:           ",
                "Receive CRC Errors:            ", "Receive Alignment Errors:      ",
                "Receive Resource Errors:       ", "Receive Overrun Errors:        ",
                "Receive Carrier Detect Errors: ", "Receive Short Frames:          ",
                "FC Transmit Pause:             ", "FC Receive Pause:              ",
                "FC Receive Unsupported:        ", "Transmit TCO Frames:           ",
                "Receive TCO Frames:            ", "Transmit Bytes:                ", "Receive Bytes:          "});
        return Zip(l, {{0, 22}});
    }();
    return lines;
}

const char *const kSizes[] = {"64", "127", "255", "511", "1023", "1522"};

const std::vector<Line> &TenGigabitLines()
{
    static const std::vector<Line> lines = [] {
        Labels l;
        Add(l, {"CRC ERROR: ", "ILLEGAL_BYTE_ERROR: ", "ERROR_BYTE: ", "MAC_SHORT_PACKET_DISCARD: ",
                "MISSED_PACKETS_TOTAL: ", "MAC_LOCAL_FAULT: ", "MAC_REMOTE_FAULT: ", "RECEIVE_LENGTH_ERROR: ",
                "LINK_XON_TRANSMITTED: ", "LINK_XON_RECEIVED: ", "LINK_XOFF_TRANSMITTED: ", "LINK_XOFF_RECEIVED: "});
        for (const char *group : {"PRIORITY_XON_TRANSMITTED_", "PRIORITY_XON_RECEIVED_", "PRIORITY_XOFF_TRANSMITTED_",
                                  "PRIORITY_XOFF_RECEIVED_"})
            Numbered(l, group, 8);
        for (const char *size : kSizes)
            l.push_back(std::string("PACKETS_RECEIVED_") + size + ": ");
        Add(l, {"GOOD_PACKETS_RECEIVED: ", "BROADCAST_PACKETS_RECEIVED: ", "MULTICAST_PACKETS_RECEIVED: ",
                "GOOD_PACKETS_TRANSMITTED: ", "GOOD_OCTETS_RECEIVED: ", "GOOD_OCTETS_TRANSMITTED: "});
        Numbered(l, "RECEIVE_NO_BUFFERS_", 8);
        Add(l, {"RECEIVE_UNDERSIZE: ", "RECEIVE_FRAGMENT: ", "RECEIVE_OVERSIZE: ", "RECEIVE_JABBER: ",
                "MANAGEMENT_PACKETS_RECEIVED: ", "MANAGEMENT_PACKETS_DROPPED: ", "MANAGEMENT_PACKETS_TRANSMITTED: ",
                "TOTAL_OCTECTS_RECEIVED: ", "TOTAL_PACKETS_RECEIVED: ", "TOTAL_PACKETS_TRANSMITTED: "});
        for (const char *size : kSizes)
            l.push_back(std::string("PACKETS_TRANSMITTED_") + size + ": ");
        Add(l, {"MULTICAST_PACKETS_TRANSMITTED: ", "BROADCAST_PACKETS_TRANSMITTED: ", "XSUN_ERROR: "});
        for (const char *group : {"QUEUE_PACKETS_RECEIVED_", "QUEUE_PACKETS_TRANSMITTED_", "QUEUE_BYTES_RECEIVED_",
                                  "QUEUE_BYTES_TRANSMITTED_"})
            Numbered(l, group, 16);
        return Zip(l, {{0, 4}, {13, 154}});
    }();
    return lines;
}

// The 40-gigabit labels; the 100-gigabit family has them without the three
// it does not count.
Labels FortyGigabitLabels(bool hundred)
{
    Labels l;
    Add(l, {"GOOD_OCTETS_TRANSMITTED_COUNT:", "UNICAST_PACKETS_TRANSMITTED_COUNT:",
            "MULTICAST_PACKETS_TRANSMITTED_COUNT:", "BROADCAST_PACKETS_TRANSMITTED_COUNT:",
            "TRANSMITTED_DISCARD_PACKETS_COUNT:", "TRANSMITTED_ERROR_PACKETS_COUNT:", "GOOD_OCTETS_RECEIVED_COUNT:",
            "UNICAST_PACKETS_RECEIVED_COUNT:", "MULTICAST_PACKETS_RECEIVED_COUNT:",
            "BROADCAST_PACKETS_RECEIVED_COUNT:", "RECEIVE_DISCARD_PACKETS_COUNT:", "RECEIVE_ERROR_PACKETS_COUNT:",
            "TRANSMIT_DROPPED_LINK_DOWN: ", "CRC_ERRORS: ", "ILLEGAL_BYTE_ERROR: ", "ERROR_BYTE: ",
            "MAC_LOCAL_FAULTS: ", "MAC_REMOTE_FAULTS: "});
    if (!hundred)
        l.emplace_back("RECEIVE_LENGTH_ERRORS: ");
    Add(l, {"LINK_XON_RECEIVE: ", "LINK_XOFF_RECEIVE: "});
    Numbered(l, "PRIORITY_XON_RECEIVED_", 8);
    Numbered(l, "PRIORITY_XOFF_RECEIVED_", 8);
    Add(l, {"LINK_XON_TRANSMITTED: ", "LINK_XOFF_TRANSMITTED: "});
    Numbered(l, "PRIORITY_XON_TRANSMITTED_", 8);
    Numbered(l, "PRIORITY_XOFF_TRANSMITTED_", 8);
    Numbered(l, "PRIORITY_XON_2_XOFF_", 8);
    for (const char *size : kSizes)
        l.push_back(std::string("PACKETS") + size + "_RECEIVED: ");
    Add(l, {"RECEIVE_UNDERSIZE: ", "RECEIVE_FRAGMENT: ", "RECEIVE_OVERSIZE: ", "RECEIVE_JABBER: "});
    for (const char *size : kSizes)
        l.push_back(std::string("PACKETS") + size + "_TRANSMITTED: ");
    if (!hundred)
        Add(l, {"MAC_SHORT_PACKET_DISCARD: ", "XSUN_ERROR: "});
    return l;
}

const std::vector<Line> &FortyGigabitLines()
{
    static const std::vector<Line> lines =
        Zip(FortyGigabitLabels(false), {{6, 11}, {0, 5}, {12, 67}, {69, 78}, {80, 82}});
    return lines;
}

const std::vector<Line> &HundredGigabitLines()
{
    static const std::vector<Line> lines = Zip(
        FortyGigabitLabels(true), {{6, 11}, {0, 5}, {14, 19}, {21, 22}, {25, 40}, {23, 24}, {41, 70}, {72, 81}});
    return lines;
}

const std::vector<Line> *LinesOf(u64 family)
{
    switch (family) {
    case 0: return &GigabitLines();
    case 1: return &FastEthernetLines();
    case 3: return &TenGigabitLines();
    case 5: return &FortyGigabitLines();
    case 7: return &HundredGigabitLines();
    default: return nullptr;
    }
}

// One report line pair: "<label>" hex "X " dec "d " CR LF "<label>" hex "X "
// dec "d\r\n", the labels and the first line break at priority 4.
void SendPair(Batch &out, const char *first, u64 a, const char *second, u64 b)
{
    out.Add(kLabel, first);
    out.Add(kValue, Hex16(a) + "X " + Dec16(a) + "d ");
    out.Add(kLabel, "\r\n");
    out.Add(kLabel, second);
    out.Add(kValue, Hex16(b) + "X " + Dec16(b) + "d\r\n");
}

} // namespace

u32 CZKTAdapter::SendStatCounters(tdQueryType kind)
{
    GetStats();
    const auto *words = static_cast<const u64 *>(DorvGetHardwareStatsStruct(&adapterNode));
    if (kind == kQueryClear) {
        packetsCountSet = true;
        ZelClearAdapterStatistics(Handle());
        return words || (deviceFamily != 5 && deviceFamily != 7) ? 0 : 1;
    }
    if (kind == kQueryAll)
        return SendAllStatCounters();
    const FamilyValues *values = ValuesOf(deviceFamily);
    if (!values)
        return 0;
    // Without a statistics record no counter is read.
    if (!words)
        return 1;
    Batch out;
    if (kind == kQueryTransmit) {
        SendPair(out, "Good Transmits: ", values->goodTransmits(words), "Transmit Errors: ",
                 values->transmitErrors(words));
    } else if (kind == kQueryReceive || kind == kQueryReceiveWide) {
        const u64 good = values->goodReceives(words);
        const u64 errors = values->receiveErrors(words, kind == kQueryReceiveWide);
        SendPair(out, "Good Receives: ", good, "Receive Errors: ", errors);
        out.Flush();
        if (interp) {
            vtclSetGlobalIntVar(interp, "GOODRECEIVES", static_cast<int>(static_cast<u32>(good)));
            vtclSetGlobalIntVar(interp, "RECEIVEERRORS", static_cast<int>(static_cast<u32>(errors)));
        }
    }
    return 0;
}

u32 CZKTAdapter::SendAllStatCounters()
{
    GetStats();
    const auto *words = static_cast<const u64 *>(DorvGetHardwareStatsStruct(&adapterNode));
    const std::vector<Line> *lines = LinesOf(deviceFamily);
    Batch out;
    if (!lines || !words) {
        out.Add(kValue, "X\r\n");
        return 0;
    }
    for (const Line &line : *lines)
        out.Add(kValue, line.label + Hex16(words[line.position]) + "X\r\n");
    return 0;
}
