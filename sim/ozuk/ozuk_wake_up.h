// The wake-up unit of the simulated 100-gigabit function: the wake-up
// status 0x9DB80 (bit 2 a wake-up happened, bit 1 by a magic packet, bit 0
// by a link change; a written 1 clears its bit), the wake-up enable bit 0
// of 0xB8080 and the filter control 0x9DC00 (bit 1 the magic-packet
// filter). A magic packet for the port's address received while the unit
// and its magic filter are enabled sets bits 2 and 1. The setting
// `wake-up-events none` makes the unit see no frame (a wake-up logic that
// never reports).
#ifndef ZKT_SIM_OZUK_WAKE_UP_H
#define ZKT_SIM_OZUK_WAKE_UP_H

#include <string>
#include <vector>

#include "zel_types.h"

namespace zkt::sim {

class RegisterFile;

class OzukWakeUp {
public:
    static constexpr const char *kSetting = "wake-up-events";
    static constexpr u32 kStatus = 0x9DB80, kEnable = 0xB8080, kFilterControl = 0x9DC00;
    static constexpr u32 kHappened = 0x4, kMagic = 0x2, kMagicFilter = 0x2;

    // "on" or "none".
    bool Configure(const std::string &value, std::string *error);
    void Install(RegisterFile *registers);
    // A frame the port received, `station` its address (6 bytes).
    void FrameReceived(const std::vector<u8> &frame, const u8 *station);

private:
    RegisterFile *registers_ = nullptr;
    bool events_ = true;
};

} // namespace zkt::sim

#endif
