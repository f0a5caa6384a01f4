// Values the OS layer takes as settings: paths and names of the platform.
#ifndef ZEL_OS_SETTINGS_H
#define ZEL_OS_SETTINGS_H

#include <string>

namespace zel::os {

struct OsSettings {
    // The OS layer's own log, appended when debug lines go to no other file.
    std::string log_file = "/var/log/ovklinux.log";
};

OsSettings &Settings();

} // namespace zel::os

#endif
