/* The 100-gigabit family's identity data, shared by modules 7 and 8, the
 * simulated host and the tests: the maker's vendor ID, module 7's three
 * device-ID sets (with the multi-port-mode subset of the third), the
 * simulator model's device ID, both validity codes and both device-name
 * tables. The agent's 100-gigabit road (0x1590 to 0x159D) lies inside the
 * second and third sets. */
#ifndef ZEL_MODULE7_OZUK_DEVICE_DATA_H
#define ZEL_MODULE7_OZUK_DEVICE_DATA_H

#include "module_table.h"
#include "zel_branding.h"
#include "zel_pci.h"
#include "zel_types.h"

namespace zel::ozuk {

inline constexpr u16 kVendorId = ZEL_MAKER_VENDOR_ID_DEFAULT;
inline constexpr u32 kValidityCode = ZEL_MODULE_VALIDITY_CODE(ZEL_MODULE_100_GIGABIT);
inline constexpr u32 kSimulatorValidityCode = ZEL_MODULE_VALIDITY_CODE(ZEL_MODULE_100_GIGABIT_MODEL);

/* Shared-code MAC type 1: the system-on-chip part, and the system-on-chip
 * family whose firmware speaks this admin queue (a range of IDs). */
inline constexpr u16 kType1Ids[] = {0x15B0};
inline constexpr u16 kSocFamilyFirstId = 0x1870, kSocFamilyLastId = 0x1882;
/* Shared-code MAC type 2. */
inline constexpr u16 kType2Ids[] = {0x1590, 0x1591, 0x1592, 0x1593, 0x1594, 0x1595};
/* Shared-code MAC type 3; the first six of the second row run in multi-port mode. */
inline constexpr u16 kType3Ids[] = {0x1596, 0x1597, 0x1598, 0x1599, 0x159A, 0x159B, 0x159C,
                                    0x159D, 0x15A0, 0x15A1, 0x15A2, 0x15A3, 0x15A4, 0x15A5,
                                    0x15A6, 0x15A7, 0x15A8, 0x15A9, 0x15AA, 0x15AB};
inline constexpr u16 kMultiPortIds[] = {0x15A0, 0x15A1, 0x15A2, 0x15A3, 0x15A4, 0x15A5};
/* The simulator model's function (module 8). */
inline constexpr u16 kSimulatorId = 0x15F0;

/* The devices of the simulated host's built-in machine. */
inline constexpr u16 kDefaultAdapterId = 0x1592;

template <unsigned N> constexpr bool Contains(const u16 (&ids)[N], u16 id)
{
    for (u16 candidate : ids) {
        if (candidate == id)
            return true;
    }
    return false;
}

/* The shared-code MAC type of a device ID of the maker's vendor (0: none). */
constexpr u32 SharedMacTypeOf(u16 device_id)
{
    if (Contains(kType1Ids, device_id) || (device_id >= kSocFamilyFirstId && device_id <= kSocFamilyLastId))
        return 1;
    if (Contains(kType2Ids, device_id))
        return 2;
    if (Contains(kType3Ids, device_id))
        return 3;
    return 0;
}

/* Module 7's device names: rows of a subsystem first, the device's own row after them. */
inline constexpr DEVICE_NAME_ROW kModule7Names[] = {
    {kVendorId, 0x15B0, kVendorId, 0x0001, 0xFF, "OKL-S 100GbE Dual-Port Adapter", "OKL-S"},
    {kVendorId, 0x15B0, kVendorId, 0x0002, 0xFF, "OKL-S 100GbE Quad-Port Adapter", "OKL-S"},
    {kVendorId, 0x1590, kVendorId, 0x0001, 0xFF, "OKL-C 100GbE Dual-Port Adapter", "OKL-C"},
    {kVendorId, 0x1590, kVendorId, 0x0002, 0xFF, "OKL-C 100GbE Quad-Port Adapter", "OKL-C"},
    {kVendorId, 0x1591, kVendorId, 0x0001, 0xFF, "OKL-C 100GbE Dual-Port Adapter", "OKL-C"},
    {kVendorId, 0x1591, kVendorId, 0x0002, 0xFF, "OKL-C 100GbE Quad-Port Adapter", "OKL-C"},
    {kVendorId, 0x1592, kVendorId, 0x0001, 0xFF, "OKL-C 100GbE Dual-Port Adapter", "OKL-C"},
    {kVendorId, 0x1592, kVendorId, 0x0002, 0xFF, "OKL-C 100GbE Quad-Port Adapter", "OKL-C"},
    {kVendorId, 0x1593, kVendorId, 0x0001, 0xFF, "OKL-C 100GbE Dual-Port Adapter", "OKL-C"},
    {kVendorId, 0x1593, kVendorId, 0x0002, 0xFF, "OKL-C 100GbE Quad-Port Adapter", "OKL-C"},
    {kVendorId, 0x1594, kVendorId, 0x0001, 0xFF, "OKL-C 100GbE Dual-Port Adapter", "OKL-C"},
    {kVendorId, 0x1594, kVendorId, 0x0002, 0xFF, "OKL-C 100GbE Quad-Port Adapter", "OKL-C"},
    {kVendorId, 0x1595, kVendorId, 0x0001, 0xFF, "OKL-C 100GbE Dual-Port Adapter", "OKL-C"},
    {kVendorId, 0x1595, kVendorId, 0x0002, 0xFF, "OKL-C 100GbE Quad-Port Adapter", "OKL-C"},
    {kVendorId, 0x1596, kVendorId, 0x0001, 0xFF, "OKL-E 100GbE Dual-Port Adapter", "OKL-E"},
    {kVendorId, 0x1596, kVendorId, 0x0002, 0xFF, "OKL-E 100GbE Quad-Port Adapter", "OKL-E"},
    {kVendorId, 0x1597, kVendorId, 0x0001, 0xFF, "OKL-E 100GbE Dual-Port Adapter", "OKL-E"},
    {kVendorId, 0x1597, kVendorId, 0x0002, 0xFF, "OKL-E 100GbE Quad-Port Adapter", "OKL-E"},
    {kVendorId, 0x1598, kVendorId, 0x0001, 0xFF, "OKL-E 100GbE Dual-Port Adapter", "OKL-E"},
    {kVendorId, 0x1598, kVendorId, 0x0002, 0xFF, "OKL-E 100GbE Quad-Port Adapter", "OKL-E"},
    {kVendorId, 0x1599, kVendorId, 0x0001, 0xFF, "OKL-E 100GbE Dual-Port Adapter", "OKL-E"},
    {kVendorId, 0x1599, kVendorId, 0x0002, 0xFF, "OKL-E 100GbE Quad-Port Adapter", "OKL-E"},
    {kVendorId, 0x159A, kVendorId, 0x0001, 0xFF, "OKL-E 100GbE Dual-Port Adapter", "OKL-E"},
    {kVendorId, 0x159A, kVendorId, 0x0002, 0xFF, "OKL-E 100GbE Quad-Port Adapter", "OKL-E"},
    {kVendorId, 0x159B, kVendorId, 0x0001, 0xFF, "OKL-E 100GbE Dual-Port Adapter", "OKL-E"},
    {kVendorId, 0x159B, kVendorId, 0x0002, 0xFF, "OKL-E 100GbE Quad-Port Adapter", "OKL-E"},
    {kVendorId, 0x159C, kVendorId, 0x0001, 0xFF, "OKL-E 100GbE Dual-Port Adapter", "OKL-E"},
    {kVendorId, 0x159C, kVendorId, 0x0002, 0xFF, "OKL-E 100GbE Quad-Port Adapter", "OKL-E"},
    {kVendorId, 0x159D, kVendorId, 0x0001, 0xFF, "OKL-E 100GbE Dual-Port Adapter", "OKL-E"},
    {kVendorId, 0x159D, kVendorId, 0x0002, 0xFF, "OKL-E 100GbE Quad-Port Adapter", "OKL-E"},
    {kVendorId, 0x15A0, kVendorId, 0x0001, 0xFF, "OKL-E 100GbE Dual-Port Adapter", "OKL-E"},
    {kVendorId, 0x15A0, kVendorId, 0x0002, 0xFF, "OKL-E 100GbE Quad-Port Adapter", "OKL-E"},
    {kVendorId, 0x15A1, kVendorId, 0x0001, 0xFF, "OKL-E 100GbE Dual-Port Adapter", "OKL-E"},
    {kVendorId, 0x15A1, kVendorId, 0x0002, 0xFF, "OKL-E 100GbE Quad-Port Adapter", "OKL-E"},
    {kVendorId, 0x15A2, kVendorId, 0x0001, 0xFF, "OKL-E 100GbE Dual-Port Adapter", "OKL-E"},
    {kVendorId, 0x15A2, kVendorId, 0x0002, 0xFF, "OKL-E 100GbE Quad-Port Adapter", "OKL-E"},
    {kVendorId, 0x15A3, kVendorId, 0x0001, 0xFF, "OKL-E 100GbE Dual-Port Adapter", "OKL-E"},
    {kVendorId, 0x15A3, kVendorId, 0x0002, 0xFF, "OKL-E 100GbE Quad-Port Adapter", "OKL-E"},
    {kVendorId, 0x15A4, kVendorId, 0x0001, 0xFF, "OKL-E 100GbE Dual-Port Adapter", "OKL-E"},
    {kVendorId, 0x15A5, kVendorId, 0x0001, 0xFF, "OKL-E 100GbE Dual-Port Adapter", "OKL-E"},
    {kVendorId, 0x15A6, kVendorId, 0x0001, 0xFF, "OKL-E 100GbE Dual-Port Adapter", "OKL-E"},
    {kVendorId, 0x15A7, kVendorId, 0x0001, 0xFF, "OKL-E 100GbE Dual-Port Adapter", "OKL-E"},
    {kVendorId, 0x15A8, kVendorId, 0x0001, 0xFF, "OKL-E 100GbE Dual-Port Adapter", "OKL-E"},
    {kVendorId, 0x15A9, kVendorId, 0x0001, 0xFF, "OKL-E 100GbE Dual-Port Adapter", "OKL-E"},
    {kVendorId, 0x15AA, kVendorId, 0x0001, 0xFF, "OKL-E 100GbE Dual-Port Adapter", "OKL-E"},
    {kVendorId, 0x15AB, kVendorId, 0x0001, 0xFF, "OKL-E 100GbE Dual-Port Adapter", "OKL-E"},
    {kVendorId, 0x15B0, 0xFFFF, 0xFFFF, 0xFF, "OKL-S 100GbE SoC Network Controller", "OKL-S"},
    {kVendorId, 0x1590, 0xFFFF, 0xFFFF, 0xFF, "OKL-C 100GbE Controller", "OKL-C"},
    {kVendorId, 0x1591, 0xFFFF, 0xFFFF, 0xFF, "OKL-C 100GbE Controller", "OKL-C"},
    {kVendorId, 0x1592, 0xFFFF, 0xFFFF, 0xFF, "OKL-C 100GbE Controller", "OKL-C"},
    {kVendorId, 0x1593, 0xFFFF, 0xFFFF, 0xFF, "OKL-C 100GbE Controller", "OKL-C"},
    {kVendorId, 0x1594, 0xFFFF, 0xFFFF, 0xFF, "OKL-C 100GbE Controller", "OKL-C"},
    {kVendorId, 0x1595, 0xFFFF, 0xFFFF, 0xFF, "OKL-C 100GbE Controller", "OKL-C"},
    {kVendorId, 0x1596, 0xFFFF, 0xFFFF, 0xFF, "OKL-E 100GbE Controller", "OKL-E"},
    {kVendorId, 0x1597, 0xFFFF, 0xFFFF, 0xFF, "OKL-E 100GbE Controller", "OKL-E"},
    {kVendorId, 0x1598, 0xFFFF, 0xFFFF, 0xFF, "OKL-E 100GbE Controller", "OKL-E"},
    {kVendorId, 0x1599, 0xFFFF, 0xFFFF, 0xFF, "OKL-E 100GbE Controller", "OKL-E"},
    {kVendorId, 0x159A, 0xFFFF, 0xFFFF, 0xFF, "OKL-E 100GbE Controller", "OKL-E"},
    {kVendorId, 0x159B, 0xFFFF, 0xFFFF, 0xFF, "OKL-E 100GbE Controller", "OKL-E"},
    {kVendorId, 0x159C, 0xFFFF, 0xFFFF, 0xFF, "OKL-E 100GbE Controller", "OKL-E"},
    {kVendorId, 0x159D, 0xFFFF, 0xFFFF, 0xFF, "OKL-E 100GbE Controller", "OKL-E"},
    {kVendorId, 0x15A0, 0xFFFF, 0xFFFF, 0xFF, "OKL-E 100GbE Controller", "OKL-E"},
    {kVendorId, 0x15A1, 0xFFFF, 0xFFFF, 0xFF, "OKL-E 100GbE Controller", "OKL-E"},
    {kVendorId, 0x15A2, 0xFFFF, 0xFFFF, 0xFF, "OKL-E 100GbE Controller", "OKL-E"},
    {kVendorId, 0x15A3, 0xFFFF, 0xFFFF, 0xFF, "OKL-E 100GbE Controller", "OKL-E"},
    {kVendorId, 0x15A4, 0xFFFF, 0xFFFF, 0xFF, "OKL-E 100GbE Controller", "OKL-E"},
    {kVendorId, 0x15A5, 0xFFFF, 0xFFFF, 0xFF, "OKL-E 100GbE Controller", "OKL-E"},
    {kVendorId, 0x15A6, 0xFFFF, 0xFFFF, 0xFF, "OKL-E 100GbE Controller", "OKL-E"},
    {kVendorId, 0x15A7, 0xFFFF, 0xFFFF, 0xFF, "OKL-E 100GbE Controller", "OKL-E"},
    {kVendorId, 0x15A8, 0xFFFF, 0xFFFF, 0xFF, "OKL-E 100GbE Controller", "OKL-E"},
    {kVendorId, 0x15A9, 0xFFFF, 0xFFFF, 0xFF, "OKL-E 100GbE Controller", "OKL-E"},
    {kVendorId, 0x15AA, 0xFFFF, 0xFFFF, 0xFF, "OKL-E 100GbE Controller", "OKL-E"},
    {kVendorId, 0x15AB, 0xFFFF, 0xFFFF, 0xFF, "OKL-E 100GbE Controller", "OKL-E"},
};
static_assert(sizeof(kModule7Names) / sizeof(kModule7Names[0]) == 73, "73 rows of module 7");

/* Module 8's device name. */
inline constexpr DEVICE_NAME_ROW kModule8Names[] = {
    {kVendorId, kSimulatorId, 0xFFFF, 0xFFFF, 0xFF, "OKL 100GbE Simulator Model", "OKL-X"},
};

} // namespace zel::ozuk

#endif
