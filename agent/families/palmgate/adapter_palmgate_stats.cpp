// Adapter_PalmgateNS's "LINK GET-STATS": 38 counters of the port's refreshed
// statistics record, as decimal numbers or hexadecimal texts ("F:HEX").
#include <string>

#include "adapter_palmgate.h"
#include "counter_json.h"
#include "json_writer.h"

namespace {

constexpr u64 kPalmgateHundredGigabitFamily = 7;

struct PalmgateCounter {
    const char *key;
    unsigned index; // the u64 of the 808-byte record
};
// The receive totals, the transmit totals, the error counters, then the
// packet-size buckets received and transmitted.
constexpr PalmgateCounter kPortCounters[] = {
    {"GOOD-OCTETS-RECEIVED", 0},          {"UNICAST-PACKETS-RECEIVED", 1},
    {"MULTICAST-PACKETS-RECEIVED", 2},    {"BROADCAST-PACKETS-RECEIVED", 3},
    {"RECEIVE-DISCARD-PACKETS", 4},       {"RECEIVE-ERROR-PACKETS", 5},
    {"GOOD-OCTETS-TRANSMITTED", 6},       {"UNICAST-PACKETS-TRANSMITTED", 7},
    {"MULTICAST-PACKETS-TRANSMITTED", 8}, {"BROADCAST-PACKETS-TRANSMITTED", 9},
    {"TRANSMITTED-DISCARD-PACKETS", 10},  {"TRANSMITTED-ERROR-PACKETS", 11},
    {"TRANSMIT-DROPPED-LINK-DOWN", 14},   {"CRC-ERRORS", 15},
    {"ILLEGAL-BYTES", 16},                {"ERROR-BYTES", 17},
    {"MAC-LOCAL-FAULTS", 18},             {"MAC-REMOTE-FAULTS", 19},
    {"RECEIVE-LENGTH-ERRORS", 20},
};
// Bucket i (of seven: 64, 127, 255, 511, 1023, 1522 and 9522 bytes) lies
// at 65 + i received and 76 + i transmitted; the four length counters of
// the receive side stand between the two runs.
constexpr const char *kBuckets[] = {"64", "127", "255", "511", "1023", "1522", "9522"};
constexpr PalmgateCounter kLengthCounters[] = {
    {"RECEIVE-UNDERSIZE", 72}, {"RECEIVE-FRAGMENT", 73}, {"RECEIVE-OVERSIZE", 74}, {"RECEIVE-JABBER", 75}};
constexpr PalmgateCounter kLast = {"MAC-SHORT-PACKET-DISCARD", 83};

} // namespace

u32 Adapter_PalmgateNS::LinkGetStats(std::list<std::string> &words, std::string &out)
{
    bool hex = false;
    const u64 *counters = nullptr;
    if (const u32 status = ReadCounterRecord(*this, words, kPalmgateHundredGigabitFamily, hex, counters))
        return status;
    CounterJson w(counters, hex);
    auto add = [&w](const std::string &key, unsigned index) { w.Add(key, index); };
    for (const PalmgateCounter &c : kPortCounters)
        add(c.key, c.index);
    for (unsigned i = 0; i < std::size(kBuckets); i++)
        add(std::string("PACKETS-RECEIVED-") + kBuckets[i], 65 + i);
    for (const PalmgateCounter &c : kLengthCounters)
        add(c.key, c.index);
    for (unsigned i = 0; i < std::size(kBuckets); i++)
        add(std::string("PACKETS-TRANSMITTED-") + kBuckets[i], 76 + i);
    add(kLast.key, kLast.index);
    out = w.Text();
    return 0;
}
