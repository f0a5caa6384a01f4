// The firmware peer's classification store: the tables that update buffers
// (command 0x0C42) change. It keeps the boost TCAM entries of section types
// 56 and 66 by address, and a log of the buffers applied. A malformed buffer
// is refused with its error offset and information written into the buffer's
// first 8 bytes.
#ifndef ZKT_SIM_OZUK_PKG_STORE_H
#define ZKT_SIM_OZUK_PKG_STORE_H

#include <map>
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

    // Boost TCAM entries (88 bytes) by section type, then address.
    std::map<u32, std::map<u16, std::vector<u8>>> boost_tcam;
    std::vector<Applied> updates;
    // Knob: a return code other than 0 refuses every update with it and the
    // given error offset and information.
    struct {
        u8 rc;
        u32 offset, info;
    } refuse = {};
};

} // namespace zkt::sim

#endif
