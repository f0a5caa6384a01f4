// The OS layer's settings, defaults in os_settings.h.
#include "os_settings.h"

namespace zel::os {

OsSettings &Settings()
{
    static OsSettings settings;
    return settings;
}

} // namespace zel::os
