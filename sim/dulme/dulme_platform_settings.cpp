// The embedded WQ72 platforms' shared settings.
#include "sim/dulme/dulme_platform_settings.h"

#include "sim/core/model_settings.h"

namespace zkt::sim {

// Applies one key to the plain fields that the platforms read, clearing *handled for a foreign key
// so the caller can offer it elsewhere.
bool DulmePlatformSettings::Configure(const std::string &key, const std::string &value, std::string *error,
                                      bool *handled)
{
    *handled = true;
    if (key == "function-swap") {
        if (value != "on" && value != "off")
            return RefuseSetting(error, "function-swap is on or off");
        swapped = value == "on";
        return true;
    }
    if (key == "nvm-version" || key == "firmware-version") {
        unsigned long number = 0;
        // Parsing comes before the assignment, so a refused value leaves both version fields as
        // they were.
        if (!ParseSettingNumber(value, 0xFFFFFFFFul, &number))
            return RefuseSetting(error, key + " is a 32-bit value");
        (key == "nvm-version" ? nvm : firmware) = static_cast<u32>(number);
        return true;
    }
    if (key == "side-band-log") {
        log = value;
        return true;
    }
    *handled = false;
    return false;
}

} // namespace zkt::sim
