// The fan of the fan-equipped ZV58 adapter: its fan-fail signal on SDP pin 1
// (ESDP 0x20 bit 1) while the pin is an input (direction bit 9 clear); as an
// output the pin reads what was written. Setting "fan-failed on|off" (default
// off).
#ifndef ZKT_SIM_DULME_FAN_H
#define ZKT_SIM_DULME_FAN_H

#include <string>

#include "zel_types.h"

namespace zkt::sim {

class DulmeFan {
public:
    static constexpr const char *kSettings[] = {"fan-failed"};
    static constexpr u32 kPin = 0x2, kPinOutput = 0x200;

    bool Configure(const std::string &key, const std::string &value, std::string *error, bool *handled);
    // The SDP register as read, with the fan's pin driven.
    u32 PinsRead(u32 value) const;
    void SetFailed(bool failed) { failed_ = failed; }

private:
    bool failed_ = false;
};

} // namespace zkt::sim

#endif
