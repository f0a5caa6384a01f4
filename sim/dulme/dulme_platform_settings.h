// The settings the embedded WQ72 platforms share (the KestrolmDE platform
// of WQ72EM_x, sim/kestrolm/, and the Marlowen platform of WQ72EM_a,
// sim/marlowen/):
//   function-swap       on | off: bit 30 of the platform's swap register (default off)
//   nvm-version         a 32-bit value of TESK 0x28 of every port copy   (default 0x1A2B3)
//   firmware-version    a 32-bit value of TESK 0x30 of every port copy   (default 0x4C0)
//   side-band-log       a file: every side-band access of the function appended
//                       as a line "R|W <target> <register in hex> <value in hex>"
#ifndef ZKT_SIM_DULME_PLATFORM_SETTINGS_H
#define ZKT_SIM_DULME_PLATFORM_SETTINGS_H

#include <string>

#include "zel_types.h"

namespace zkt::sim {

struct DulmePlatformSettings {
    static constexpr const char *kSettings[] = {"function-swap", "nvm-version", "firmware-version", "side-band-log"};
    static constexpr u32 kNvmVersion = 0x28, kFirmwareVersion = 0x30, kSwapBit = 1u << 30;

    // False when the key is not one of these; else the setting's verdict.
    bool Configure(const std::string &key, const std::string &value, std::string *error, bool *handled);
    u32 SwapWord() const { return swapped ? kSwapBit : 0; }

    bool swapped = false;
    u32 nvm = 0x1A2B3, firmware = 0x4C0;
    std::string log;
};

} // namespace zkt::sim

#endif
