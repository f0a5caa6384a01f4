// The Wendrak SerDes of the ZV59 (MAC type 0x30002) as its HSS object sees
// it: the lane and pattern control 0x42B8, the pattern words 0x42C4 and
// 0x42C8 and the test control 0x42F0 are storage; the bit-error counter
// 0x4308 counts the errors of the virtual time since its last read at the
// set rate and clears on read; a write of the frequency-offset select 0x16000 latches
// the offset into 0x16038 (bits 12:4 the size, bit 13 set for a positive
// offset); in the core analog window (sim/blocks/core_analog.h) the MSE
// engine puts its reading into (1, 0x5E) and (1, 0x5F) once (1, 0x42) is
// written with bits 0 and 5 set, and clears them when (1, 0x42) is written
// 0; (1, 0x86) holds the receive signal height and (0, 0xBC) the crosstalk
// control.
//
// Settings:
//   serdes-mse      the mean-squared error the engine reads, 0 to 16383 (default 400)
//   serdes-rx-height the signal height of (1, 0x86), 0 to 127          (default 40)
//   serdes-xtx      the crosstalk control byte (0, 0xBC), 0 to 255      (default 0x40)
//   ber-errors      bit errors per second, 0 to 100000, or "bad": the
//                   counter reads 0x7FFF                               (default 0)
//   ppm             the frequency offset, -511 to 511                  (default 0)
#ifndef ZKT_SIM_DULME_WENDRAK_H
#define ZKT_SIM_DULME_WENDRAK_H

#include <string>

#include "sim/blocks/core_analog.h"
#include "sim/blocks/register_file.h"

namespace zkt::sim {

class VirtualClock;

class DulmeWendrak {
public:
    static constexpr const char *kSettings[] = {"serdes-mse", "serdes-rx-height", "serdes-xtx", "ber-errors", "ppm"};
    static constexpr u32 kErrorCounter = 0x4308, kPpmSelect = 0x16000, kPpmResult = 0x16038;

    bool Configure(const std::string &key, const std::string &value, std::string *error, bool *handled);
    void Install(RegisterFile *registers, VirtualClock *clock, CoreAnalog *analog);

private:
    u32 ReadCounter();

    RegisterFile *registers_ = nullptr;
    VirtualClock *clock_ = nullptr;
    CoreAnalog *analog_ = nullptr;
    u32 mse_ = 400;
    u32 rx_height_ = 40;
    u32 xtx_ = 0x40;
    u32 errors_per_second_ = 0;
    bool bad_counter_ = false;
    int ppm_ = 0;
    u64 counted_until_ns_ = 0;
    u64 carry_ = 0; // error-nanoseconds short of a whole error
};

} // namespace zkt::sim

#endif
