// The thin copper families' MAC registers on a gigabit function: the
// thermal sensor 0x8100 (bit 31 a valid reading, bits 8:0 the temperature
// as a 9-bit two's-complement number), the SPD flag 0xE14 (bit 0) and the
// 10BASE-Te flag 0xE38 (bit 1), which are storage.
//
// Setting:
//   thermal-reading  -256 to 255: the sensor reads that many degrees, valid;
//                    invalid: bit 31 clear (default: the sensor as the model
//                    has it; with the setting, the JQ80's temperature
//                    override no longer reaches the sensor register)
#ifndef ZKT_SIM_THIN_COPPER_MAC_H
#define ZKT_SIM_THIN_COPPER_MAC_H

#include <string>

#include "zel_types.h"

namespace zkt::sim {

class RegisterFile;

class ThinCopperMac {
public:
    static constexpr const char *kSettings[] = {"thermal-reading"};
    static constexpr u32 kThermal = 0x8100, kValid = 0x80000000u;

    // False when the key is not this block's; else the setting's verdict.
    bool Configure(const std::string &key, const std::string &value, std::string *error, bool *handled);
    void Install(RegisterFile &registers) const;

private:
    bool set_ = false;
    u32 word_ = 0;
};

} // namespace zkt::sim

#endif
