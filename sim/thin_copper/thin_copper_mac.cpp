// The thin copper families' thermal reading.
#include "sim/thin_copper/thin_copper_mac.h"

#include <stdlib.h>

#include "sim/blocks/register_file.h"
#include "sim/core/model_settings.h"

namespace zkt::sim {

bool ThinCopperMac::Configure(const std::string &key, const std::string &value, std::string *error, bool *handled)
{
    *handled = key == "thermal-reading";
    if (!*handled)
        return false;
    if (value == "invalid") {
        set_ = true;
        word_ = 0;
        return true;
    }
    char *end = nullptr;
    const long degrees = strtol(value.c_str(), &end, 10);
    if (value.empty() || *end || degrees < -256 || degrees > 255)
        return RefuseSetting(error, "thermal-reading is -256 to 255 or invalid");
    set_ = true;
    word_ = kValid | ((u32)degrees & 0x1FF);
    return true;
}

void ThinCopperMac::Install(RegisterFile &registers) const
{
    if (!set_)
        return;
    const u32 word = word_;
    registers.OnRead(kThermal, [word](u64, u32) { return word; });
}

} // namespace zkt::sim
