// The simulated cable's pairs and the TDR engine's timing and encodings.
#include "sim/gigabit/gbe_cable_tdr.h"

#include <cmath>

#include "sim/core/model_settings.h"
#include "sim/core/virtual_clock.h"

namespace zkt::sim {

namespace {

// Holds the state and distance of four cable pairs and the start time of the last measurement, and
// turns the pairs into result words on request. Configure replaces the pairs, Start notes the
// time, and running() compares it with the clock. The encoders read the current pairs without
// looking at the measurement, so a caller has to check running() itself.
struct StateName {
    const char *name;
    GbeCableTdr::State state;
    bool distance; // takes @metres
};
constexpr StateName kStates[] = {
    {"good", GbeCableTdr::State::Good, false},     {"open", GbeCableTdr::State::Open, true},
    {"short", GbeCableTdr::State::Short, true},    {"mismatch", GbeCableTdr::State::Mismatch, true},
    {"error", GbeCableTdr::State::Error, false},   {"busy", GbeCableTdr::State::Busy, false},
};

bool ParsePair(const std::string &text, GbeCableTdr::Pair *pair)
{
    const size_t at = text.find('@');
    const std::string name = text.substr(0, at);
    for (const StateName &entry : kStates) {
        if (name != entry.name)
            continue;
        // A distance is required for the states that take one and refused for the others: open@12
        // passes, while open and good@5 do not.
        if (entry.distance != (at != std::string::npos))
            return false;
        unsigned long metres = 0;
        if (entry.distance && !ParseSettingNumber(text.substr(at + 1), 175ul, &metres))
            return false;
        *pair = {entry.state, (u32)metres};
        return true;
    }
    return false;
}

} // namespace

// A key it does not know returns true with *mine false, so the return value alone does not tell
// that a setting was used.
bool GbeCableTdr::Configure(const std::string &key, const std::string &value, std::string *error, bool *mine)
{
    *mine = key == "tdr-pairs" || key == "tdr-finish";
    if (!*mine)
        return true;
    if (key == "tdr-finish") {
        if (value != "normal" && value != "never" && value != "invalid")
            return RefuseSetting(error, "tdr-finish must be normal, never or invalid");
        finish_ = value == "never" ? Finish::Never : value == "invalid" ? Finish::Invalid : Finish::Normal;
        return true;
    }
    // Parsed into a local array first, so a refused text leaves the current pairs as they were.
    std::array<Pair, 4> pairs{};
    size_t from = 0;
    for (u32 k = 0; k < 4; k++) {
        const size_t comma = value.find(',', from);
        const bool last = k == 3;
        // The first three pairs must be followed by a comma and the last must not, which refuses
        // three entries as well as five.
        if ((comma == std::string::npos) != last ||
            !ParsePair(value.substr(from, last ? std::string::npos : comma - from), &pairs[k]))
            return RefuseSetting(error, "tdr-pairs must be four comma-separated pairs: good, open@M, short@M, "
                                        "mismatch@M (M 0 to 175), error or busy");
        from = comma + 1;
    }
    pairs_ = pairs;
    return true;
}

u64 GbeCableTdr::Now() const
{
    return clock_ ? clock_->Peek() : 0;
}

void GbeCableTdr::Start()
{
    started_ = true;
    started_at_ = Now();
    measurements_++;
}

bool GbeCableTdr::running() const
{
    return started_ && (finish_ == Finish::Never || Now() < started_at_ + kMeasureNs);
}

// For 10 metres, 38.751 / 0.8018 is 48.33, rounded up to 49; going back, 49 * 0.8018 - 28.751 is
// 10.5, which cuts to 10. 175 metres gives 255, so the count fits in eight bits.
u16 GbeCableTdr::M88Count(const Pair &pair)
{
    if (pair.state == State::Good)
        return 0;
    // The smallest count whose metres, cut to an integer, are the pair's.
    return (u16)std::ceil((pair.metres + 28.751) / 0.8018);
}

u16 GbeCableTdr::M88Word(u32 pair) const
{
    // Indexed by the state's enumerator value, so the entries must keep the order of the enum.
    static constexpr u16 kStateBits[] = {0x0000, 0x4000, 0x2000, 0x0000, 0x6000, 0x6000};
    return (u16)(kStateBits[(int)StateOf(pair)] | M88Count(pairs_[pair & 3]));
}

u16 GbeCableTdr::Jq40Codes() const
{
    static constexpr u16 kCodes[] = {1, 2, 3, 5, 0, 9};
    u16 codes = 0;
    for (u32 k = 0; k < 4; k++)
        codes |= (u16)(kCodes[(int)StateOf(k)] << (4 * k));
    return codes;
}

u16 GbeCableTdr::EkwSkarnStatus(u32 pair) const
{
    static constexpr u16 kBits[] = {0x0000, 0x0200, 0x0100, 0x0000, 0x0300, 0x0300};
    return (u16)(kBits[(int)StateOf(pair)] | (pairs_[pair & 3].metres & 0xFF));
}

u16 GbeCableTdr::LodricWord(u32 pair) const
{
    // The metres sit in bits 2 to 9, above the pair number: 10 metres on pair 2 gives 0x2A before
    // the state bits are added.
    static constexpr u16 kBits[] = {0x0000, 0x8000, 0x8000, 0x4000, 0xC000, 0xC000};
    return (u16)(kBits[(int)StateOf(pair)] | (pairs_[pair & 3].metres & 0xFF) << 2 | (pair & 3));
}

u16 GbeCableTdr::YskCodes() const
{
    // Differs from the table in Jq40Codes in its fourth entry, which here shares the code of the
    // first.
    static constexpr u16 kCodes[] = {1, 2, 3, 1, 0, 9};
    u16 codes = 0;
    for (u32 k = 0; k < 4; k++)
        codes |= (u16)(kCodes[(int)StateOf(k)] << (4 * k));
    return codes;
}

} // namespace zkt::sim
