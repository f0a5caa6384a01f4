// Adapter_Oskaland's "LINK GET-STATS" (38 port counters of the refreshed
// statistics record, decimal or hexadecimal) and "LINK GET-TTL" (the time to
// link measured by the OKL PHY's time-to-link component).
#include <cstdlib>
#include <sstream>
#include <string>

#include "adapter_oskaland.h"
#include "dorv.h"
#include "json_writer.h"
#include "number_word.h"
#include "oskaland_words.h"
#include "ttl_ctrl.h"

namespace {

constexpr u64 kHundredGigabitFamily = 7;

struct Counter {
    const char *key;
    unsigned word;
};
// Down the receive and transmit totals first, then the size buckets.
constexpr Counter kCounters[] = {
    {"GOOD-OCTETS-RECEIVED", 0},         {"UNICAST-PACKETS-RECEIVED", 1},     {"MULTICAST-PACKETS-RECEIVED", 2},
    {"BROADCAST-PACKETS-RECEIVED", 3},   {"RECEIVE-DISCARD-PACKETS", 4},      {"RECEIVE-ERROR-PACKETS", 5},
    {"GOOD-OCTETS-TRANSMITTED", 6},      {"UNICAST-PACKETS-TRANSMITTED", 7},  {"MULTICAST-PACKETS-TRANSMITTED", 8},
    {"BROADCAST-PACKETS-TRANSMITTED", 9}, {"TRANSMITTED-DISCARD-PACKETS", 10}, {"TRANSMITTED-ERROR-PACKETS", 11},
    {"TRANSMIT-DROPPED-LINK-DOWN", 14},  {"CRC-ERRORS", 15},                  {"ILLEGAL-BYTES", 16},
    {"ERROR-BYTES", 17},                 {"MAC-LOCAL-FAULTS", 18},            {"MAC-REMOTE-FAULTS", 19},
    {"RECEIVE-LENGTH-ERRORS", 20},       {"PACKETS-RECEIVED-64", 65},         {"PACKETS-RECEIVED-127", 66},
    {"PACKETS-RECEIVED-255", 67},        {"PACKETS-RECEIVED-511", 68},        {"PACKETS-RECEIVED-1023", 69},
    {"PACKETS-RECEIVED-1522", 70},       {"PACKETS-RECEIVED-9522", 71},       {"RECEIVE-UNDERSIZE", 72},
    {"RECEIVE-FRAGMENT", 73},            {"RECEIVE-OVERSIZE", 74},            {"RECEIVE-JABBER", 75},
    {"PACKETS-TRANSMITTED-64", 76},      {"PACKETS-TRANSMITTED-127", 77},     {"PACKETS-TRANSMITTED-255", 78},
    {"PACKETS-TRANSMITTED-511", 79},     {"PACKETS-TRANSMITTED-1023", 80},    {"PACKETS-TRANSMITTED-1522", 81},
    {"PACKETS-TRANSMITTED-9522", 82},    {"MAC-SHORT-PACKET-DISCARD", 83},
};
static_assert(std::size(kCounters) == 38);

// The longest wait a time-to-link number may ask for: ten minutes. A
// negative or larger one would hold the agent's only command thread.
constexpr s64 kTtlMaxMs = 600000;

// A time-to-link number: leading blanks and a sign, digits up to the first
// other character (none: 0); its whole value must be a time from 0 to the
// longest wait (a value that only fits once cut to 32 bits is refused).
bool IsTtlNumber(const std::string &text) { return ReadNumber(text, NumberForm::Lenient(), 0, kTtlMaxMs, nullptr); }

s64 TtlNumber(const std::string &text)
{
    s64 value = 0;
    ReadNumber(text, NumberForm::Lenient(), 0, kTtlMaxMs, &value);
    return value;
}

} // namespace

u32 Adapter_Oskaland::LinkGetStats(std::list<std::string> &words, std::string &result)
{
    OskalandWords read({{"F:", [](const std::string &v) { return v == "HEX" || v == "DEC"; }}},
                       OskalandWords::Style::kLenient, false);
    if (read.Read(*this, words) != 0)
        return 1;
    const bool hex = read.Value("F:") == "HEX";
    if (const u32 status = GetStats())
        return status;
    if (deviceFamily != kHundredGigabitFamily)
        return 1;
    const auto *counters = static_cast<const u64 *>(DorvGetHardwareStatsStruct(&adapterNode));
    if (!counters)
        return 1;
    JSONWriter w;
    for (const Counter &c : kCounters) {
        if (hex) {
            std::ostringstream text;
            text << std::hex << counters[c.word];
            w.AddKeyValue(c.key, text.str());
        } else {
            w.AddKeyValue(c.key, static_cast<uint64_t>(counters[c.word]));
        }
    }
    result = w.GetJsonString();
    return 0;
}

u32 Adapter_Oskaland::LinkGetTTL(std::list<std::string> &words, std::string &)
{
    OskalandWords read({{"GDI:", IsTtlNumber},
                        {"GDS:", IsTtlNumber},
                        {"T:", IsTtlNumber},
                        {"ST:", IsTtlNumber},
                        {"PS:", IsTtlNumber},
                        {"LD:", [](const std::string &v) { return v == "AN-RESTART"; }}},
                       OskalandWords::Style::kStrict);
    if (read.Read(*this, words) != 0)
        return 1;
    _TTL_PARAMS params = LinkTtlDefaults();
    params.laneText = "NONE";
    const std::pair<const char *, u64 _TTL_PARAMS::*> numbers[] = {
        {"GDI:", &_TTL_PARAMS::glitchDurationMs}, {"GDS:", &_TTL_PARAMS::glitchSampleIntervalMs},
        {"T:", &_TTL_PARAMS::timeoutMs},          {"ST:", &_TTL_PARAMS::initialWaitMs},
        {"PS:", &_TTL_PARAMS::pollIntervalMs}};
    for (const auto &[prefix, field] : numbers) {
        if (read.Has(prefix))
            params.*field = static_cast<u64>(TtlNumber(read.Value(prefix)));
    }
    if (setCurrentPhy("OKL") != 0)
        return 1;
    Phy *okl = getCurrentPhy();
    TtlCtrl *ttl = okl ? okl->getTtlCtrlObj() : nullptr;
    return ttl ? ttl->runTtl(params) : ZEL_NOT_IMPLEMENTED;
}
