// Link statistics of the common adapter: the family statistics record the
// diagnostics node holds, refreshed from the access layer's running totals,
// and one JSON object of its counters under the family's keys and order.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "json_writer.h"
#include "zel_status.h"
#include "zel_txrx_calls.h"
#include "zkt_adapter.h"

namespace {

// A counter of a family record: its 64-bit word and its key.
struct Counter {
    u32 position;
    std::string key;
};
using Counters = std::vector<Counter>;

// Record sizes by family (the access-layer module number).
u32 RecordBytes(u64 family)
{
    switch (family) {
    case 0: return 672;
    case 1: return 184;
    case 2: return 336; // the counter view
    case 3: return 1600;
    case 4: return 152;
    case 5: return 832;
    case 6: return 10368;
    case 7: return 808;
    default: return 0;
    }
}

// Whether the family's record is reported as link statistics. The first
// 10-gigabit family's counter view and the switch host interface's queue
// counters are read for the counter reports only; to a link statistics
// request those families have none.
bool ReportsLinkStatistics(u64 family)
{
    return family != 2 && family != 6 && RecordBytes(family) != 0;
}

// Appends keys to consecutive positions from `first`.
void Run(Counters &out, u32 first, std::initializer_list<const char *> keys)
{
    for (const char *key : keys)
        out.push_back({first++, key});
}
// Appends "<prefix><i>" for i in 0..count-1 at consecutive positions.
void Numbered(Counters &out, u32 first, const char *prefix, u32 count)
{
    for (u32 i = 0; i < count; i++)
        out.push_back({first + i, prefix + std::to_string(i)});
}

const char *const kSizes[] = {"64", "127", "255", "511", "1023", "1522"};

void Sized(Counters &out, u32 first, const char *prefix, u32 count)
{
    for (u32 i = 0; i < count; i++)
        out.push_back({first + i, std::string(prefix) + kSizes[i]});
}

const Counters &Gigabit()
{
    static const Counters counters = [] {
        Counters c;
        Run(c, 0, {"CRC-ERRORS", "ALIGN-ERRORS", "SYMBOL-ERRORS", "RX-ERRORS", "MISSED-PACKETS", "SINGLE-COLLISION",
                   "EXCESS-COLLISIONS", "MULTIPLE-COLLISIONS", "LATE-COLLISIONS", "COLLISION-COUNT",
                   "DEFERRED-COLLISIONS", "TRANSMIT-NOCRS", "SEQUENCE-ERRORS", "CARRIER-EXTENTION-ERRORS",
                   "RECEIVE-LENGTH-ERRORS", "XON-RECEIVED", "XON-TRANSMITTED", "XOFF-RECEIVED", "XOFF-TRANSMITTED",
                   "FC-RECEIVED-UNSUPPORTED"});
        Sized(c, 20, "PACKETS-RECEIVED-", 6);
        Run(c, 26, {"GOOD-PACKETS-RECEIVED", "BROADCAST-PACKETS-RECEIVED", "MUTLTICAST-PACKETS-RECEIVED",
                    "GOOD-PACKETS-TRANSMITTED", "GOOD-OCTETS-RECEIVED", "GOOD-OCTETS-TRANSMITTED", "RECEIVE-NO-BUFFERS",
                    "RECEIVE-UNDERSIZE", "RECEIVE-FRAGMENT", "RECEIVE-OVERSIZE", "RECEIVE-JABBER"});
        Run(c, 40, {"TOTAL-OCTETS-RECEIVED", "TOTAL-OCTETS-TRANSMITTED", "TOTAL-PACKETS-RECEIVED",
                    "TOTAL-PACKETS-TRANSMITTED"});
        Sized(c, 44, "PACKETS-TRANSMITTED-", 6);
        Run(c, 50, {"MULTICAST-PACKETS-TRANSMITTED", "BROADCAST-PACKETS-TRANSMITTED", "TCP-SEG-CONTEXT-TRANSMITTED",
                    "TCP-SEG-CONTEXT-TX-FAIL"});
        return c;
    }();
    return counters;
}

const Counters &FastEthernet()
{
    static const Counters counters = [] {
        Counters c;
        Run(c, 0, {"TRANSMIT-GOOD-FRAMES", "TRANSMIT-MAX-COLLISIONS", "TRANSMIT-LATE-COLLISIONS",
                   "TRANSMIT-UNDERRUNS", "TRANSMIT-LOST-CRS", "TRANSMIT-DEFERRED", "TRANSMIT-SINGLE-COLLISION",
                   "TRANSMIT-MULTIPLE-COLLISIONS", "TRANSMIT-TOTAL-COLLISIONS", "RECEIVE-GOOD-FRAMES",
                   "RECEIVE-CRC-ERRORS", "RECEIVE-ALIGNMENT-ERRORS", "RECEIVE-RESOURCE-ERRORS",
                   "RECEIVE-OVERRUN-ERRORS", "RECEIVE-CARRIER-DETECT-ERRORS", "RECEIVE-SHORT-FRAMES",
                   "TRANSMIT-PAUSE", "RECEIVE-PAUSE", "FC-RECEIVE-UNSUPPORTED", "TRANSMIT-TCO-FRAMES",
                   "RECEIVE-TCO-FRAMES", "TRANSMIT-BYTES", "RECEIVE-BYTES"});
        return c;
    }();
    return counters;
}

// The 10-gigabit record, by position.
const Counters &TenGigabitRecord()
{
    static const Counters counters = [] {
        Counters c;
        Run(c, 0, {"CRC-ERRORS", "ILLEGAL-BYTE-ERRORS", "ERROR-BYTE", "MAC-SHORT-PACKET-DISCARD",
                   "TOTAL-MISSED-PACKETS"});
        Run(c, 13, {"MAC-LOCAL-FAULTS", "MAC-REMOTE-FAULTS", "RECEIVE-LENGTH-ERRORS", "LINK-XON-TRANSMITTED",
                    "LINK-XON-RECEIVED", "LINK-XOFF-TRANSMITTED", "LINK-XOFF-RECEIVED"});
        Numbered(c, 20, "PRIORITY-XON-TRANSMITTED-", 8);
        Numbered(c, 28, "PRIORITY-XON-RECEIVED-", 8);
        Numbered(c, 36, "PRIORITY-XOFF-TRANSMITTED-", 8);
        Numbered(c, 44, "PRIORITY-XOFF-RECEIVED-", 8);
        Sized(c, 52, "PACKETS-RECEIVED-", 6);
        Run(c, 58, {"GOOD-PACKETS-RECEIVED", "BROADCAST-PACKETS-RECEIVED", "MULTICAST-PACKETS-RECEIVED",
                    "GOOD-PACKETS-TRANSMITTED", "GOOD-OCTETS-RECEIVED", "GOOD-OCTETS-TRANSMITTED"});
        Numbered(c, 64, "RECEIVE-NO-BUFFERS-", 8);
        Run(c, 72, {"RECEIVE-UNDERSIZE", "RECEIVE-FRAGMENT", "RECEIVE-OVERSIZE", "RECEIVE-JABBER",
                    "MANAGEMENT-PACKETS-RECEIVED", "MANAGEMENT-PACKETS-DROPPED", "MANAGEMENT-PACKETS-TRANSMITTED",
                    "TOTAL-OCTETS-RECEIVED", "TOTAL-PACKETS-RECEIVED", "TOTAL-PACKETS-TRANSMITTED"});
        Sized(c, 82, "PACKETS-TRANSMITTED-", 6);
        Run(c, 88, {"MULTICAST-PACKETS-TRANSMITTED", "BROADCAST-PACKETS-TRANSMITTED", "CHECKSUM-ERRORS"});
        Numbered(c, 91, "QUEUE-PACKETS-RECEIVED-", 16);
        Numbered(c, 107, "QUEUE-PACKETS-TRANSMITTED-", 16);
        Numbered(c, 123, "QUEUE-BYTES-RECEIVED-", 16);
        Numbered(c, 139, "QUEUE-BYTES-TRANSMITTED-", 16);
        return c;
    }();
    return counters;
}

// The 40-gigabit record, by position; its first twelve words are the
// 100-gigabit record's too.
const Counters &FortyGigabitRecord()
{
    static const Counters counters = [] {
        Counters c;
        Run(c, 0, {"GOOD-OCTETS-RECEIVED", "UNICAST-PACKETS-RECEIVED", "MULTICAST-PACKETS-RECEIVED",
                   "BROADCAST-PACKETS-RECEIVED", "RECEIVE-DISCARD-PACKETS", "RECEIVE-ERROR-PACKETS",
                   "GOOD-OCTETS-TRANSMITTED", "UNICAST-PACKETS-TRANSMITTED", "MULTICAST-PACKETS-TRANSMITTED",
                   "BROADCAST-PACKETS-TRANSMITTED", "TRANSMITTED-DISCARD-PACKETS", "TRANSMITTED-ERROR-PACKETS",
                   "TRANSMIT-DROPPED-LINK-DOWN", "CRC-ERRORS", "ILLEGAL-BYTE-ERRORS", "ERROR-BYTE",
                   "MAC-LOCAL-FAULTS", "MAC-REMOTE-FAULTS", "RECEIVE-LENGTH-ERRORS", "LINK-XON-RECEIVED",
                   "LINK-XOFF-RECEIVED"});
        Numbered(c, 21, "PRIORITY-XON-RECEIVED-", 8);
        Numbered(c, 29, "PRIORITY-XOFF-RECEIVED-", 8);
        Run(c, 37, {"LINK-XON-TRANSMITTED", "LINK-XOFF-TRANSMITTED"});
        Numbered(c, 39, "PRIORITY-XON-TRANSMITTED-", 8);
        Numbered(c, 47, "PRIORITY-XOFF-TRANSMITTED-", 8);
        Numbered(c, 55, "PRIORITY-XON-2-XOFF-", 8);
        Sized(c, 63, "PACKETS-RECEIVED-", 5);
        c.push_back({69, "PACKETS-RECEIVED-1522"});
        Run(c, 70, {"RECEIVE-UNDERSIZE", "RECEIVE-FRAGMENT", "RECEIVE-OVERSIZE", "RECEIVE-JABBER"});
        Sized(c, 74, "PACKETS-TRANSMITTED-", 5);
        Run(c, 80, {"PACKETS-TRANSMITTED-1522", "MAC-SHORT-PACKET-DISCARD", "CHECKSUM-ERRORS"});
        return c;
    }();
    return counters;
}

// The keys of the reordered reports, in report order.
std::vector<std::string> PriorityKeys()
{
    std::vector<std::string> keys;
    for (const char *group : {"PRIORITY-XON-TRANSMITTED-", "PRIORITY-XON-RECEIVED-", "PRIORITY-XOFF-TRANSMITTED-",
                              "PRIORITY-XOFF-RECEIVED-"})
        for (u32 i = 0; i < 8; i++)
            keys.push_back(group + std::to_string(i));
    for (const char *key : {"CRC-ERRORS", "ILLEGAL-BYTE-ERRORS", "ERROR-BYTE", "MAC-LOCAL-FAULTS", "MAC-REMOTE-FAULTS",
                            "LINK-XON-RECEIVED", "LINK-XOFF-RECEIVED", "LINK-XON-TRANSMITTED", "LINK-XOFF-TRANSMITTED",
                            "CHECKSUM-ERRORS"})
        keys.push_back(key);
    for (const char *prefix : {"PACKETS-TRANSMITTED-", "PACKETS-RECEIVED-"})
        for (const char *size : kSizes)
            keys.push_back(std::string(prefix) + size);
    for (const char *key : {"GOOD-OCTETS-TRANSMITTED", "GOOD-OCTETS-RECEIVED", "MULTICAST-PACKETS-TRANSMITTED",
                            "BROADCAST-PACKETS-TRANSMITTED", "MULTICAST-PACKETS-RECEIVED", "BROADCAST-PACKETS-RECEIVED",
                            "MAC-SHORT-PACKET-DISCARD", "RECEIVE-UNDERSIZE", "RECEIVE-FRAGMENT", "RECEIVE-OVERSIZE",
                            "RECEIVE-JABBER", "RECEIVE-LENGTH-ERRORS"})
        keys.push_back(key);
    return keys;
}

// A report in the given key order over a record's positions.
Counters Reordered(const Counters &record, const std::vector<std::string> &order)
{
    std::map<std::string, u32> position;
    for (const Counter &counter : record)
        position.emplace(counter.key, counter.position);
    Counters report;
    for (const std::string &key : order)
        report.push_back({position.at(key), key});
    return report;
}

const Counters &TenGigabitReport()
{
    static const Counters report = [] {
        std::vector<std::string> order = PriorityKeys();
        for (const char *key : {"GOOD-PACKETS-RECEIVED", "GOOD-PACKETS-TRANSMITTED", "MANAGEMENT-PACKETS-RECEIVED",
                                "MANAGEMENT-PACKETS-DROPPED", "MANAGEMENT-PACKETS-TRANSMITTED", "TOTAL-OCTETS-RECEIVED",
                                "TOTAL-PACKETS-RECEIVED", "TOTAL-PACKETS-TRANSMITTED", "TOTAL-MISSED-PACKETS"})
            order.push_back(key);
        for (u32 i = 0; i < 8; i++)
            order.push_back("RECEIVE-NO-BUFFERS-" + std::to_string(i));
        for (const char *group : {"QUEUE-PACKETS-RECEIVED-", "QUEUE-PACKETS-TRANSMITTED-", "QUEUE-BYTES-RECEIVED-",
                                  "QUEUE-BYTES-TRANSMITTED-"})
            for (u32 i = 0; i < 16; i++)
                order.push_back(group + std::to_string(i));
        return Reordered(TenGigabitRecord(), order);
    }();
    return report;
}

const Counters &FortyGigabitReport()
{
    static const Counters report = [] {
        std::vector<std::string> order = PriorityKeys();
        for (const char *key : {"UNICAST-PACKETS-TRANSMITTED", "UNICAST-PACKETS-RECEIVED", "TRANSMIT-DROPPED-LINK-DOWN",
                                "TRANSMITTED-DISCARD-PACKETS", "TRANSMITTED-ERROR-PACKETS", "RECEIVE-DISCARD-PACKETS",
                                "RECEIVE-ERROR-PACKETS"})
            order.push_back(key);
        for (u32 i = 0; i < 8; i++)
            order.push_back("PRIORITY-XON-2-XOFF-" + std::to_string(i));
        return Reordered(FortyGigabitRecord(), order);
    }();
    return report;
}

// The 100-gigabit counters before and after its low-power-idle word.
constexpr u32 kLpiWord = 84;

const Counters &HundredGigabitReport()
{
    static const Counters report = [] {
        Counters c(FortyGigabitRecord().begin(), FortyGigabitRecord().begin() + 12);
        Run(c, 14, {"TRANSMIT-DROPPED-LINK-DOWN", "CRC-ERRORS", "ILLEGAL-BYTES", "ERROR-BYTES", "MAC-LOCAL-FAULTS",
                    "MAC-REMOTE-FAULTS", "RECEIVE-LENGTH-ERRORS", "LINK-XON-RECEIVED", "LINK-XOFF-RECEIVED",
                    "LINK-XON-TRANSMITTED", "LINK-XOFF-TRANSMITTED"});
        Sized(c, 65, "PACKETS-RECEIVED-", 6);
        c.push_back({71, "PACKETS-RECEIVED-9522"});
        Run(c, 72, {"RECEIVE-UNDERSIZE", "RECEIVE-FRAGMENT", "RECEIVE-OVERSIZE", "RECEIVE-JABBER"});
        Sized(c, 76, "PACKETS-TRANSMITTED-", 6);
        Run(c, 82, {"PACKETS-TRANSMITTED-9522", "MAC-SHORT-PACKET-DISCARD"});
        return c;
    }();
    return report;
}

} // namespace

u32 CZKTAdapter::GetStats()
{
    const u32 bytes = RecordBytes(deviceFamily);
    if (!bytes)
        return ZEL_NOT_IMPLEMENTED;
    return ZelGetAdapterStatistics(Handle(), DorvGetHardwareStatsStruct(&adapterNode), bytes);
}

u32 CZKTAdapter::LinkGetStats(std::string &json)
{
    if (!ReportsLinkStatistics(deviceFamily))
        return ZEL_NOT_IMPLEMENTED;
    JSONWriter writer;
    const u32 status = GetStats();
    if (status != ZEL_SUCCESS)
        return status;
    const auto *words = static_cast<const u64 *>(DorvGetHardwareStatsStruct(&adapterNode));
    auto add = [&](const Counters &counters) {
        for (const Counter &counter : counters)
            writer.AddKeyValue(counter.key, static_cast<uint64_t>(words[counter.position]));
    };
    switch (deviceFamily) {
    case 0: add(Gigabit()); break;
    case 1: add(FastEthernet()); break;
    case 3: add(TenGigabitReport()); break;
    case 5: add(FortyGigabitReport()); break;
    case 7: {
        add(HundredGigabitReport());
        u32 lpi[2];
        std::memcpy(lpi, words + kLpiWord, sizeof(lpi));
        writer.AddKeyValue("TX-LPI-STATUS", static_cast<uint32_t>(lpi[0]));
        writer.AddKeyValue("RX-LPI-STATUS", static_cast<uint32_t>(lpi[1]));
        writer.AddKeyValue("TX-LPI-COUNT", static_cast<uint64_t>(words[85]));
        writer.AddKeyValue("RX-LPI-COUNT", static_cast<uint64_t>(words[86]));
        break;
    }
    default: break;
    }
    if (deviceFamily == 3 || deviceFamily == 5) {
        bool symbol = false;
        const u32 read = GetSymbolErrors(symbol);
        if (read != ZEL_SUCCESS) {
            json = writer.GetJsonString();
            return read;
        }
        writer.AddKeyValue("ERROR-SYMBOL-RECEIVED", symbol);
    }
    json = writer.GetJsonString();
    return ZEL_SUCCESS;
}
