// The Halvik PHY's processor RAM as its firmware load writes it: single
// words through the address and data registers, streamed image words, and
// the image check a PMA reset after a stream reports.
#include "sim/halvik/halvik_phy.h"

namespace zkt::sim {

namespace {

constexpr unsigned kRamAddressLow = 0xA819, kRamAddressHigh = 0xA81A, kRamDataLow = 0xA81B,
                   kRamDataHigh = 0xA81C, kRamControl = 0xA817;

} // namespace

std::uint32_t HalvikPhy::RamWord(std::uint32_t address) const
{
    const auto found = ram_.find(address);
    return found == ram_.end() ? 0 : found->second;
}

void HalvikPhy::RamWritten(unsigned reg, std::uint16_t value)
{
    auto stored = [this](unsigned r) { return (std::uint32_t)Peek(1, r); };
    if (reg == kRamControl) {
        const std::uint32_t address = stored(kRamAddressHigh) << 16 | stored(kRamAddressLow);
        streaming_ = value == 0x38;
        if (value == 0x0009)
            ram_[address] = stored(kRamDataHigh) << 16 | stored(kRamDataLow);
        if (streaming_) {
            stream_at_ = address;
            streamed_ = 0;
        }
        return;
    }
    if (reg == kRamDataLow && streaming_) {
        ram_[stream_at_] = stored(kRamDataHigh) << 16 | value;
        stream_at_ += 4;
        streamed_++;
    }
}

void HalvikPhy::ImageChecked()
{
    if (streamed_ == 0)
        return;
    std::uint16_t &status = regs_[Key(kVendor, kStatusWord)];
    status = (std::uint16_t)((status & 0x3FFF) | (image_crc_bad ? 0x8000 : 0x4000));
}

} // namespace zkt::sim
