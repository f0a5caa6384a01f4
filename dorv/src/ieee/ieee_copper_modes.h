// The copper PHY test-mode words shared by the 10 GbE and 40 GbE IEEE test
// routines: the 10GBASE-T test-mode register's word by setting, the
// 1000BASE-T bits 15:13 and the 100 Mb/s bits 1:0, and the PHY vendors.
#ifndef DORV_IEEE_COPPER_MODES_H
#define DORV_IEEE_COPPER_MODES_H

#include "ieee_roles.h"
#include "zel_phy_calls.h"

namespace dorv::ieee {

inline constexpr u16 kNeridaVendor = 0x03A1;
inline constexpr u16 kTnVendor = 0x00A1;

// The Lodric code or the Nerida code: the 10 GbE copper PHYs.
inline bool IsCopperVendor(u16 vendor)
{
    return vendor == kRoles.lodricVendor || vendor == kNeridaVendor;
}

// MMD 1 register 0x0084: the word of settings 20-30 (10GBASE-T), 31-41
// (2.5GBASE-T) and 42-52 (5GBASE-T), by position within the group.
inline u16 CopperTestModeWord(u32 setting)
{
    static constexpr u16 kWords[] = {0x2000, 0x4000, 0x6000, 0x8400, 0x8800, 0x9000,
                                     0x9400, 0x9800, 0xA000, 0xC000, 0xE000};
    const u32 k = setting >= 42 ? setting - 42 : setting >= 31 ? setting - 31 : setting - 20;
    return k < 11 ? kWords[k] : 0;
}

// Bits 15:13 of the 1000BASE-T settings 15-19 (15 clears them).
inline u16 GigabitTestBits(u32 setting)
{
    return setting >= 16 && setting <= 19 ? (u16)((setting - 15) << 13) : 0;
}

// Bits 1:0 of MMD 29 register 0xC501 for the 100 Mb/s settings 10-14.
inline u16 FastEthernetTestBits(u32 setting)
{
    switch (setting) {
    case 10:
        return 3;
    case 11:
    case 13:
        return 1;
    case 12:
        return 2;
    default:
        return 0;
    }
}

// Clause-45 register access (device as the page): a read that gives 0 when
// it fails, and a read-modify-write whose write status is the answer. A
// register that could not be read is not written (its other bits would go):
// the read's failure is the answer.
inline u16 ReadMmd(ADAPTER_HANDLE handle, u32 device, u32 reg, STATUS_CODE *status = nullptr)
{
    u16 value = 0;
    const STATUS_CODE read = ZelReadPhyRegister16Ex(handle, device, reg, &value);
    if (status)
        *status = read;
    return value;
}
inline STATUS_CODE ModifyMmd(ADAPTER_HANDLE handle, u32 device, u32 reg, u16 clear, u16 set)
{
    STATUS_CODE read = ZEL_SUCCESS;
    const u16 value = ReadMmd(handle, device, reg, &read);
    if (read != ZEL_SUCCESS)
        return read;
    return ZelWritePhyRegister16Ex(handle, device, reg, (u16)((value & ~clear) | set));
}

} // namespace dorv::ieee

#endif
