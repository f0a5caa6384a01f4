// The OS layer's settings, defaults in os_settings.h.
#include "os_settings.h"

#include "os_platform.h"

namespace zel::os {

OsSettings &Settings()
{
    static OsSettings settings;
    return settings;
}

std::string DriverModuleFilePath(const SystemIdentity &identity)
{
    const OsSettings &settings = Settings();
    std::string path = !settings.special_platform_node.empty() && identity.node == settings.special_platform_node
                           ? settings.driver_module_path_special
                           : settings.driver_module_path;
    const size_t at = path.find("%s");
    if (at != std::string::npos)
        path.replace(at, 2, identity.release);
    return path;
}

} // namespace zel::os
