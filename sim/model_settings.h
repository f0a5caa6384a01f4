// Helpers of the device models' topology settings: a refusal with its reason
// and an unsigned number (decimal, 0x hexadecimal or 0 octal) up to a limit.
#ifndef ZKT_SIM_MODEL_SETTINGS_H
#define ZKT_SIM_MODEL_SETTINGS_H

#include <stdlib.h>

#include <string>

namespace zkt::sim {

// Sets the reason (when asked for) and answers false.
inline bool RefuseSetting(std::string *error, const std::string &text)
{
    if (error)
        *error = text;
    return false;
}

// The whole text as a number no larger than max.
inline bool ParseSettingNumber(const std::string &text, unsigned long max, unsigned long *value)
{
    if (text.empty())
        return false;
    char *end = nullptr;
    *value = strtoul(text.c_str(), &end, 0);
    return end && *end == '\0' && *value <= max;
}

} // namespace zkt::sim

#endif
