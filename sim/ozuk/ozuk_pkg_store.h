// The firmware peer's classification store: the tables that update buffers
// (command 0x0C42) change. It keeps the boost TCAM entries of section types
// 56 and 66 by address, and a log of the buffers applied; and the list of
// packages the firmware holds (command 0x0C43). A malformed buffer
// is refused with its error offset and information written into the buffer's
// first 8 bytes.
#ifndef ZKT_SIM_OZUK_PKG_STORE_H
#define ZKT_SIM_OZUK_PKG_STORE_H

#include <array>
#include <map>
#include <string>
#include <vector>

#include "zel_types.h"

namespace zkt::sim {

class OzukPkgStore {
public:
    struct Applied {
        u16 sections;
        bool last;
    };
    // Applies one update buffer of the given length; the firmware's return
    // code (0, or 14 for a malformed buffer).
    u8 Update(std::vector<u8> &buffer, u32 length, bool last);

    // Takes one downloaded package buffer (command 0x0C40); the last one
    // makes the buffers received the active package. The return code.
    u8 Download(std::vector<u8> &buffer, bool last);
    std::vector<std::vector<u8>> pending, active;
    std::vector<bool> download_marks;
    // Fills the sections a request names (buffer format, command 0x0C41)
    // with the data of the first section of each type in the active package.
    u8 Upload(std::vector<u8> &buffer, u32 length) const; // the last-buffer bit of each download command

    // Boost TCAM entries (88 bytes) by section type, then address.
    std::map<u32, std::map<u16, std::vector<u8>>> boost_tcam;
    std::vector<Applied> updates;

    // The package list (command 0x0C43): the NVM's default package, active.
    struct Package {
        std::array<u8, 4> version;
        std::string name;
        bool in_nvm, active, active_at_boot, modified;
    };
    std::vector<Package> packages = {{{1, 3, 4, 0}, "ozuk default package", true, true, true, false}};
    // Writes the list into a 164-byte answer: the count of packages, then
    // as many 40-byte entries as fit.
    u8 InfoList(std::vector<u8> &buffer) const;
    // Knob: a return code other than 0 refuses every update with it and the
    // given error offset and information.
    struct {
        u8 rc;
        u32 offset, info;
    } refuse = {};
};

} // namespace zkt::sim

#endif
