// The SBus master's eye-gather service: command words, the synthetic eye and
// the block-by-block results in the controller registers.
#include "sim/serdes/sbm_eye_service.h"

#include <algorithm>
#include <cmath>

#include "sim/core/virtual_clock.h"
#include "sim/serdes/scpu_model.h"

namespace zkt::sim {

namespace {

// Computes a whole gather when its command arrives and hands it out later, block by block. Command
// keeps the start, count and step that the next gather uses, and fills entries_ through ErrorsAt
// and Encode. Expect then decides from the hold, stall, burst and clock settings whether the
// requested block may show in the controller registers. Setup commands must therefore come before
// the gather, and the gather before the block request.
int Signed12(unsigned value) { return (value & 0x800) ? (int)value - 0x1000 : (int)value; }
double Tail(double distance, double sigma) { return 0.5 * std::erfc(distance / (sigma * std::sqrt(2.0))); }

} // namespace

std::uint16_t SbmEyeService::Encode(std::uint64_t errors)
{
    if (errors <= 0x1FFF)
        return (std::uint16_t)errors;
    unsigned shift = 0;
    // Shifting stops with the mantissa in 0x1000-0x1FFF, so its top bit is implied and dropped.
    // 10000 (0x2710) shifts once to 0x1388 and encodes as 0x2388.
    while ((errors >> shift) > 0x1FFF)
        shift++;
    if (shift + 1 > 15 || (shift + 1 == 15 && ((errors >> shift) & 0xFFF) == 0xFFF))
        return 0xFFFE; // the largest count short of the time-out mark
    return (std::uint16_t)((shift + 1) << 12 | ((errors >> shift) & 0xFFF));
}

std::uint64_t SbmEyeService::ErrorsAt(int eye, double phase, double dac, std::uint64_t bits) const
{
    const SyntheticEye &e = eyes[eye < 0 ? 0 : eye % kEyes];
    // Beyond the eye's edge the distance turns negative and a tail passes 0.5, hence the cap. With
    // the default width of 48, phase 24 at the centre DAC gives 0.5.
    const double ber = std::min(0.5, Tail(e.width / 2 - std::fabs(phase - e.center_phase), e.sigma_phase) +
                                         Tail(e.height / 2 - std::fabs(dac - e.center_dac), e.sigma_dac));
    return (std::uint64_t)std::llround(ber * (double)bits);
}

std::uint16_t SbmEyeService::Command(std::uint16_t data, std::uint64_t dwell_words, int eye)
{
    const unsigned value = data & 0xFFF;
    const std::uint64_t bits = dwell_words * bits_per_word;
    auto gather = [&](bool row, double fixed) {
        entries_.clear();
        for (unsigned i = 0; i < count_; i++) {
            const double moving = start_ + (double)i * step_;
            const unsigned point = (unsigned)entries_.size();
            // Points are numbered by their place in the gather, so the same timeouts set applies
            // to every gather.
            entries_.push_back(timeouts.count(point) ? 0xFFFF
                                                     : Encode(row ? ErrorsAt(eye, moving, fixed, bits)
                                                                  : ErrorsAt(eye, fixed, moving, bits)));
        }
        gathers_++;
        started_ns_ = clock ? clock->Peek() : 0;
        // At the default rate, 25,781,250 bits take 1,000,000 ns. A rate of 0 makes results ready
        // at once.
        point_ns_ = bits_per_second ? bits * 1'000'000'000ull / bits_per_second : 0;
    };
    switch (data >> 12) {
    case 0x0:
        if (value == 7)
            return (std::uint16_t)options_;
        if (value == 8)
            return (std::uint16_t)(std::int16_t)phase_center;
        if (value == 0x26)
            return (std::uint16_t)(std::int16_t)(phase_center + start_);
        return 0;
    case 0x1: lane_ = value & 0xFF; break;
    case 0x2: start_ = Signed12(value); break;
    case 0x3: count_ = value; break;
    case 0x4: step_ = (int)value; break;
    case 0x6: phase_mult_ = value; break;
    case 0x7: options_ = value; break;
    case 0x9: {
        const unsigned byte = value >> 8 & 3;
        // Bits 8-9 pick the byte to replace: 0x9234 puts 0x34 into bits 16-23 and keeps the rest.
        mean_threshold_ = (mean_threshold_ & ~(0xFFu << 8 * byte)) | (value & 0xFF) << 8 * byte;
        break;
    }
    case 0xA: gather(true, Signed12(value)); break;
    case 0xB: gather(false, Signed12(value)); break;
    case 0xC: gather(false, eyes[eye < 0 ? 0 : eye % kEyes].center_phase); break;
    default: break;
    }
    return 0x2F;
}

void SbmEyeService::Expect(SbusRegisters &regs, std::uint32_t controller, std::uint32_t block)
{
    // Kept so that Poll can repeat the request while results are held or still being counted.
    requested_ = block;
    // Rounds up: five points make two blocks, and the second is padded with zeros.
    const std::uint32_t blocks = (std::uint32_t)(entries_.size() + 3) / 4;
    if (hold_from != 0 && gathers_ >= hold_from && !released) {
        holding = true;
        regs.Set(controller, 0x12, 0);
        return;
    }
    holding = false;
    counting_ = false;
    if (clock && !stall && block != 0 && block <= blocks) {
        // The last block may be short, so it waits for the points that exist and not for a full
        // four.
        const std::uint64_t points = burst ? entries_.size() : std::min<std::uint64_t>(4ull * block, entries_.size());
        if (clock->Peek() < started_ns_ + points * point_ns_) {
            counting_ = true;
            regs.Set(controller, 0x12, burst ? 0 : block - 1);
            return;
        }
    }
    // A block outside the gather leaves the ready count and data as they were; only a stall zeroes
    // the count.
    if (stall || block == 0 || block > blocks) {
        if (stall)
            regs.Set(controller, 0x12, 0);
        return;
    }
    if (burst)
        block = blocks;
    auto entry = [&](std::size_t i) -> std::uint32_t { return i < entries_.size() ? entries_[i] : 0; };
    const std::size_t at = (std::size_t)(block - 1) * 4;
    regs.Set(controller, 0x13, entry(at) << 16 | entry(at + 1));
    regs.Set(controller, 0x16, entry(at + 2) << 16 | entry(at + 3));
    regs.Set(controller, 0x12, block);
}

} // namespace zkt::sim
