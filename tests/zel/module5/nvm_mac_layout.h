// A shadow-RAM layout holding every MAC address table of the 40-gigabit
// NVM, shared by the tests of the addresses and of the blank image writes.
#ifndef ZKT_TESTS_ZEL_MODULE5_NVM_MAC_LAYOUT_H
#define ZKT_TESTS_ZEL_MODULE5_NVM_MAC_LAYOUT_H

#include <vector>

#include "zel_types.h"

namespace zkt::test {

constexpr u32 kP = 0x480;                     // the auto-generated pointer area
constexpr u32 kPort1 = 0x510, kPort2 = 0x520; // the two port tables
constexpr u32 kSerial = 0x530, kSan = 0x540, kLan = 0x581, kManage = 0x5C8, kPfPorts = 0x640;

// A shadow RAM holding every table; PF n on port n % 4.
inline void MacLayout(std::vector<u16> &w, u16 map, u16 second)
{
    w[0] = 0x0040;
    w[7] = kP;
    w[41] = map;
    w[43] = second;
    w[kP + 11] = 0x500;
    w[kP + 12] = kPort1 - 0x500;
    w[kP + 13] = kPort2;
    w[kP + 14] = 0;
    w[kPort1 - 1] = 4 << 5;
    w[kP + 7] = kSerial;
    w[kP + 8] = 0;
    w[40] = kSan - 1;
    w[72] = 0x560;
    w[0x560 + 24] = 8;    // LAN entries from 0x578 + 8 + 1
    w[0x560 + 23] = 0x50; // manageability entries from 0x577 + 0x50 + 1
    w[kP + 21] = kPfPorts;
    w[kP + 22] = 0;
    for (u32 pf = 0; pf < 16; pf++) {
        w[kPfPorts + 2 * pf] = (u16)(pf % 4);
        w[kPfPorts + 2 * pf + 1] = 0;
    }
}

} // namespace zkt::test

#endif
