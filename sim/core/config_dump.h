// Configuration spaces in the text form of the PCI lister's hexadecimal dump
// (one header line naming the function, then lines of an offset and up to
// 16 bytes, a blank line between functions): reading them into bytes and
// writing bytes out in that form, which the lister's dump-file option reads.
#ifndef ZKT_SIM_CONFIG_DUMP_H
#define ZKT_SIM_CONFIG_DUMP_H

#include <string>
#include <vector>

#include "sim/core/machine.h"

namespace zkt::sim {

struct ConfigDump {
    PciAddress address;
    std::string title;      // the rest of the header line
    std::vector<u8> bytes;  // from offset 0; 64 to 4096 bytes
};

// Every function of a dump text; false with "<origin>:<line>: <problem>".
bool ParseConfigDumps(const std::string &text, const std::string &origin, std::vector<ConfigDump> *dumps,
                      std::string *error);
bool ReadConfigDumpFile(const std::string &path, std::vector<ConfigDump> *dumps, std::string *error);

// One function's dump: the header line, 16 bytes a line, a blank line.
std::string FormatConfigDump(const PciAddress &address, const std::string &title, const u8 *bytes, size_t length);

} // namespace zkt::sim

#endif
