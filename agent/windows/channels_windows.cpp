// The Windows build has no serial device paths (its serial channel opens a
// COM port by number); the setting exists for the shared command line.
#include <string>

#include "serial_channel.h"

std::string &SerialDevicePath()
{
    static std::string path;
    return path;
}
