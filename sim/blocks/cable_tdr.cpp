// The simulated cable's pairs and the TDR engine's timing and encodings.
#include "sim/blocks/cable_tdr.h"

#include <cmath>

#include "sim/core/model_settings.h"
#include "sim/core/virtual_clock.h"

namespace zkt::sim {

namespace {

struct StateName {
    const char *name;
    CableTdr::State state;
    bool distance; // takes @metres
};
constexpr StateName kStates[] = {
    {"good", CableTdr::State::Good, false},     {"open", CableTdr::State::Open, true},
    {"short", CableTdr::State::Short, true},    {"mismatch", CableTdr::State::Mismatch, true},
    {"error", CableTdr::State::Error, false},   {"busy", CableTdr::State::Busy, false},
};

bool ParsePair(const std::string &text, CableTdr::Pair *pair)
{
    const size_t at = text.find('@');
    const std::string name = text.substr(0, at);
    for (const StateName &entry : kStates) {
        if (name != entry.name)
            continue;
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

bool CableTdr::Configure(const std::string &key, const std::string &value, std::string *error, bool *mine)
{
    *mine = false;
    for (const char *name : kSettings)
        *mine = *mine || key == name;
    if (!*mine)
        return true;
    unsigned long number = 0;
    if (key == "odrin-dc") {
        const bool negative = !value.empty() && value[0] == '-';
        if (!ParseSettingNumber(negative ? value.substr(1) : value, negative ? 128ul : 127ul, &number))
            return RefuseSetting(error, "odrin-dc must be -128 to 127");
        odrin_dc_ = negative ? -(s32)number : (s32)number;
        return true;
    }
    if (key == "odrin-noise") {
        if (!ParseSettingNumber(value, 20ul, &number))
            return RefuseSetting(error, "odrin-noise must be 0 to 20");
        odrin_noise_ = (u32)number;
        return true;
    }
    if (key == "odrin-link") {
        if (value != "drops" && value != "stays-up")
            return RefuseSetting(error, "odrin-link must be drops or stays-up");
        odrin_link_up_ = value == "stays-up";
        return true;
    }
    if (key == "tdr-flicker") {
        if (value != "on" && value != "off")
            return RefuseSetting(error, "tdr-flicker must be on or off");
        flicker_ = value == "on";
        return true;
    }
    if (key == "tdr-finish") {
        if (value != "normal" && value != "never" && value != "invalid")
            return RefuseSetting(error, "tdr-finish must be normal, never or invalid");
        finish_ = value == "never" ? Finish::Never : value == "invalid" ? Finish::Invalid : Finish::Normal;
        return true;
    }
    std::array<Pair, 4> pairs{};
    size_t from = 0;
    for (u32 k = 0; k < 4; k++) {
        const size_t comma = value.find(',', from);
        const bool last = k == 3;
        if ((comma == std::string::npos) != last ||
            !ParsePair(value.substr(from, last ? std::string::npos : comma - from), &pairs[k]))
            return RefuseSetting(error, "tdr-pairs must be four comma-separated pairs: good, open@M, short@M, "
                                        "mismatch@M (M 0 to 175), error or busy");
        from = comma + 1;
    }
    pairs_ = pairs;
    return true;
}

u64 CableTdr::Now() const
{
    return clock_ ? clock_->Peek() : 0;
}

void CableTdr::Start()
{
    started_ = true;
    started_at_ = Now();
    measurements_++;
}

bool CableTdr::running() const
{
    return started_ && (finish_ == Finish::Never || Now() < started_at_ + kMeasureNs);
}

u16 CableTdr::M88Count(const Pair &pair)
{
    if (pair.state == State::Good)
        return 0;
    // The smallest count whose metres, cut to an integer, are the pair's.
    return (u16)std::ceil((pair.metres + 28.751) / 0.8018);
}

u16 CableTdr::M88Word(u32 pair) const
{
    static constexpr u16 kStateBits[] = {0x0000, 0x4000, 0x2000, 0x0000, 0x6000, 0x6000};
    return (u16)(kStateBits[(int)StateOf(pair)] | M88Count(pairs_[pair & 3]));
}

u16 CableTdr::YorskWord(u32 pair) const
{
    const Pair &p = pairs_[pair & 3];
    if (p.state != State::Open && p.state != State::Short)
        return 0;
    u16 count = (u16)std::ceil((p.metres + 8.751) / 0.8018);
    if ((count & 0xF) == 0)
        count++; // a word whose bits 3:0 are clear reads as a good pair
    return (u16)((p.state == State::Open ? 0x8000 : 0) | count);
}

u16 CableTdr::Jq40Codes() const
{
    static constexpr u16 kCodes[] = {1, 2, 3, 5, 0, 9};
    u16 codes = 0;
    for (u32 k = 0; k < 4; k++)
        codes |= (u16)(kCodes[(int)StateOf(k)] << (4 * k));
    return codes;
}

u16 CableTdr::EkwSkarnStatus(u32 pair) const
{
    static constexpr u16 kBits[] = {0x0000, 0x0200, 0x0100, 0x0000, 0x0300, 0x0300};
    return (u16)(kBits[(int)StateOf(pair)] | (pairs_[pair & 3].metres & 0xFF));
}

u16 CableTdr::LodricWord(u32 pair) const
{
    static constexpr u16 kBits[] = {0x0000, 0x8000, 0x8000, 0x4000, 0xC000, 0xC000};
    return (u16)(kBits[(int)StateOf(pair)] | (pairs_[pair & 3].metres & 0xFF) << 2 | (pair & 3));
}

u16 CableTdr::Copper10gStatus() const
{
    static constexpr u16 kCodes[] = {0, 2, 3, 1, 1, 1}; // by State
    u16 codes = 0;
    for (u32 k = 0; k < 4; k++)
        codes |= (u16)(kCodes[(int)StateOf(k)] << (4 * k));
    return codes;
}

u16 CableTdr::NeridaStatus() const
{
    // Pair A in bits 14:12 down to pair D in bits 2:0.
    static constexpr u16 kCodes[] = {0, 7, 4, 5, 1, 6}; // by State
    u16 codes = 0;
    for (u32 k = 0; k < 4; k++)
        codes |= (u16)(kCodes[(int)StateOf(k)] << (4 * (3 - k)));
    return codes;
}

u16 CableTdr::FastEthernetWord(u32 pair, u32 read) const
{
    const Pair &p = pairs_[pair & 3];
    // The count in fifths of 4 m: the smallest that reads back as the metres.
    u16 word = (u16)(((p.metres * 5 + 3) / 4) & 0x1FF);
    switch (StateOf(pair)) {
    case State::Good:
        word = 0;
        break;
    case State::Open:
        word |= 0x0200;
        break;
    case State::Short:
        word |= 0x0400;
        break;
    default:
        word |= 0x0600;
        break;
    }
    return flicker_ && (read & 1) ? (u16)(word ^ 0x0001) : word;
}

u16 CableTdr::YskCodes() const
{
    static constexpr u16 kCodes[] = {1, 2, 3, 1, 0, 9};
    u16 codes = 0;
    for (u32 k = 0; k < 4; k++)
        codes |= (u16)(kCodes[(int)StateOf(k)] << (4 * k));
    return codes;
}

} // namespace zkt::sim

namespace zkt::sim {

u32 CableTdr::OdrinSampleOf(u32 metres)
{
    // Distances in tenths of a metre: 0, 0, 0.1, then 0.8 a sample and 0.9
    // at every seventh sample from 7 on (104, 229 and 250 among them).
    static constexpr u32 kLongSteps[] = {7,   14,  21,  28,  35,  42,  49,  56,  63,  70,  77,  84,
                                         91,  98,  104, 111, 118, 125, 132, 139, 146, 153, 160, 167,
                                         174, 181, 188, 195, 202, 209, 216, 223, 229, 236, 243, 250};
    u32 tenths = 1;
    if (metres == 0)
        return 0;
    for (u32 sample = 3; sample < kOdrinSamples; sample++) {
        bool long_step = false;
        for (u32 s : kLongSteps)
            long_step = long_step || s == sample;
        tenths += long_step ? 9 : 8;
        if (tenths >= metres * 10)
            return sample;
    }
    return kOdrinSamples - 1;
}

std::vector<u8> CableTdr::OdrinCapture(u32 pair)
{
    std::vector<u8> capture(kOdrinCaptureBytes, 0);
    capture[0] = 0x7F;
    const auto clamp = [](s32 value) { return (u8)(s8)(value < -128 ? -128 : value > 127 ? 127 : value); };
    for (u32 i = 5; i < 15; i++)
        capture[i] = clamp(odrin_dc_);
    const Pair &p = pairs_[pair & 3];
    // A pair the PHY cannot measure echoes no sync byte.
    if (p.state == State::Error)
        capture[0] = 0;
    const u32 fault = OdrinSampleOf(p.metres);
    static constexpr s32 kEcho[] = {0, 110, -120, 30, 0, 0}; // by State
    for (u32 i = 0; i < kOdrinSamples; i++) {
        s32 sample = odrin_dc_;
        if (i == fault)
            sample += kEcho[(int)p.state];
        if (odrin_noise_) {
            noise_state_ = noise_state_ * 1103515245u + 12345u;
            sample += (s32)((noise_state_ >> 16) % (2 * odrin_noise_ + 1)) - (s32)odrin_noise_;
        }
        capture[19 + i] = clamp(sample);
    }
    return capture;
}

} // namespace zkt::sim
