// The ZV59's Wendrak SerDes: error counter, frequency offset and the MSE
// engine in the analog window.
#include "sim/dulme/dulme_wendrak.h"

#include <algorithm>
#include <cstdlib>

#include "sim/core/virtual_clock.h"

namespace zkt::sim {

namespace {

constexpr u64 kSecondNs = 1000000000ull;

bool ParseNumber(const std::string &value, long low, long high, long *out)
{
    char *end = nullptr;
    const long number = strtol(value.c_str(), &end, 0);
    if (value.empty() || *end || number < low || number > high)
        return false;
    *out = number;
    return true;
}

} // namespace

bool DulmeWendrak::Configure(const std::string &key, const std::string &value, std::string *error, bool *handled)
{
    *handled = true;
    auto refuse = [error](const char *reason) {
        if (error)
            *error = reason;
        return false;
    };
    long number = 0;
    if (key == "serdes-mse") {
        if (!ParseNumber(value, 0, 0x3FFF, &number))
            return refuse("serdes-mse is 0 to 16383");
        mse_ = (u32)number;
        return true;
    }
    if (key == "serdes-rx-height") {
        if (!ParseNumber(value, 0, 127, &number))
            return refuse("serdes-rx-height is 0 to 127");
        rx_height_ = (u32)number;
        return true;
    }
    if (key == "serdes-xtx") {
        if (!ParseNumber(value, 0, 255, &number))
            return refuse("serdes-xtx is 0 to 255");
        xtx_ = (u32)number;
        return true;
    }
    if (key == "ber-errors") {
        bad_counter_ = value == "bad";
        if (bad_counter_)
            return true;
        if (!ParseNumber(value, 0, 100000, &number))
            return refuse("ber-errors is 0 to 100000 or bad");
        errors_per_second_ = (u32)number;
        return true;
    }
    if (key == "ppm") {
        if (!ParseNumber(value, -511, 511, &number))
            return refuse("ppm is -511 to 511");
        ppm_ = (int)number;
        return true;
    }
    *handled = false;
    return false;
}

void DulmeWendrak::Install(RegisterFile *registers, VirtualClock *clock, CoreAnalog *analog)
{
    registers_ = registers;
    clock_ = clock;
    analog_ = analog;
    counted_until_ns_ = clock_ ? clock_->Peek() : 0;
    registers_->OnRead(kErrorCounter, [this](u64, u32) { return ReadCounter(); });
    registers_->OnWrite(kPpmSelect, [this](u64, u32, u32) {
        const u32 size = (u32)(ppm_ < 0 ? -ppm_ : ppm_);
        registers_->Poke(kPpmResult, (size & 0x1FF) << 4 | (ppm_ > 0 ? 0x2000u : 0));
    });
    analog_->Poke(1, 0x86, (u8)rx_height_);
    analog_->Poke(0, 0xBC, (u8)xtx_);
    analog_->OnByteWrite([this](u32 space, u8 reg, u8 byte) {
        if (space != 1 || reg != 0x42)
            return;
        if ((byte & 0x21) == 0x21) {
            analog_->Poke(1, 0x5E, (u8)(mse_ & 0xFF));
            analog_->Poke(1, 0x5F, (u8)((mse_ >> 8) & 0x3F));
        } else if (byte == 0) {
            analog_->Poke(1, 0x5E, 0);
            analog_->Poke(1, 0x5F, 0);
        }
    });
}

u32 DulmeWendrak::ReadCounter()
{
    if (bad_counter_)
        return 0x7FFF;
    // The errors of the time since the last read, at the set rate.
    const u64 now = clock_ ? clock_->Peek() : 0;
    // (The counter saturates long before 1000 seconds of errors.)
    const u64 elapsed = std::min<u64>(now - counted_until_ns_, 1000 * kSecondNs);
    const u64 scaled = elapsed * errors_per_second_ + carry_;
    counted_until_ns_ = now;
    carry_ = scaled % kSecondNs;
    const u64 errors = scaled / kSecondNs;
    return errors > 0x7FFE ? 0x7FFE : (u32)errors;
}

} // namespace zkt::sim
