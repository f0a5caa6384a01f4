// The PHY register paths: the MDI control register, the serial PHY interface
// and the SFP module's bytes through the I2C command register, and the paged
// schemes of each PHY kind that put the page into a page-select register (or
// reach a wake-up or debug window) before the plain access.
#include "tavo_phy_paths.h"

#include "tavo_api.h"
#include "tavo_osdep.h"
#include "tavo_phy_access.h"
#include "tavo_phy_ids.h"
#include "tavo_regs.h"

namespace {

constexpr u32 kMdicData = 0x0000FFFFu;
constexpr u32 kMdicRegShift = 16;
constexpr u32 kMdicRegMask = 0x001F0000u;
constexpr u32 kMdicPhyShift = 21;
constexpr u32 kMdicOpWrite = 0x04000000u;
constexpr u32 kMdicOpRead = 0x08000000u;
constexpr u32 kMdicReady = 0x10000000u;
constexpr u32 kMdicError = 0x40000000u;
constexpr u32 kMdicPolls = 1920;

constexpr u32 kI2cCmd = 0x01028u;
constexpr u32 kI2cRegShift = 16;
constexpr u32 kI2cPhyShift = 24;
constexpr u32 kI2cOpRead = 0x08000000u;
constexpr u32 kI2cReady = 0x20000000u;
constexpr u32 kI2cError = 0x80000000u;
constexpr u32 kI2cPolls = 200;
constexpr u32 kI2cMaxRegister = 0xFF;
constexpr u32 kSfpMaxOffset = 511;

constexpr u32 kPhyMaxRegister = 0x1F;
constexpr u32 kMultiPageRegister = 15; // registers above it take a page select first
constexpr u32 kZgqPageSelect = 31;
constexpr u32 kBmPageSelect = 22;
constexpr u32 kPageShift = 5;

constexpr u32 kWakeupPage = 800;
constexpr u32 kPortControlPage = 769;
constexpr u32 kPortControl = 17;
constexpr u32 kWakeupAddressOpcode = 17;
constexpr u32 kWakeupDataOpcode = 18;
constexpr u16 kPortControlWakeupEnable = 0x0004;
constexpr u16 kPortControlKeep = 0xFFCB; // bits 2, 4 and 5 cleared
constexpr u32 kEkwPage0 = 768;
constexpr u32 kEkwDebugAddress = 16;
constexpr u32 kEkwDebugAddressEkw = 29;
constexpr u32 kEkwDebugGate = 0x43;
constexpr u16 kEkwDebugGateValue = 0x7EFF;
constexpr u16 kControlPowerDown = 0x0800;

constexpr u32 kGigabitDisabledRegister = 0x0F10;
constexpr u32 kGigabitDisabled = 0x40;
constexpr u32 kZv17LateRevision = 2;

// The paged offset's page and its register number (bits 0-4, with bits
// 21-31 moved down to bits 5-15).
u32 PageOf(u32 offset)
{
    return (offset >> kPageShift) & 0xFFFF;
}

u32 RegisterOf(u32 offset)
{
    return (offset & kPhyMaxRegister) | ((offset >> (21 - kPageShift)) & ~kPhyMaxRegister & 0xFFFF);
}

// One MDIO transaction; read_data null makes it a write.
s32 Mdio(tavo_hw *hw, const char *routine, u32 reg, u16 *read_data, u16 write_data)
{
    if (reg > kPhyMaxRegister) {
        // The number would spill into the PHY address field.
        TAVO_DEBUGOUT_AS(routine, "%s: PHY register %u is out of range\n", (unsigned)reg);
        return TAVO_E_PARAM;
    }
    const bool read = read_data != nullptr;
    u32 command = (hw->phy.addr << kMdicPhyShift) | (reg << kMdicRegShift);
    command |= read ? kMdicOpRead : kMdicOpWrite | write_data;
    tavo_write_reg(hw, TAVO_MDIC, command);
    if (hw->phy.type == tavo_phy_zv17 && hw->revision_id <= kZv17LateRevision)
        tavo_msec_delay(10);
    u32 mdic = 0;
    u32 i = 0;
    for (; i < kMdicPolls; i++) {
        tavo_usec_delay(50);
        mdic = tavo_read_reg(hw, TAVO_MDIC);
        if (mdic & kMdicReady)
            break;
    }
    if (!(mdic & kMdicReady)) {
        TAVO_DEBUGOUT_AS(routine, read ? "%s: MDI Read did not complete\n" : "%s: MDI Write did not complete\n");
        return TAVO_E_PHY;
    }
    if (mdic & kMdicError) {
        TAVO_DEBUGOUT_AS(routine, "%s: MDI Error\n");
        return TAVO_E_PHY;
    }
    const u32 echoed = (mdic & kMdicRegMask) >> kMdicRegShift;
    if (echoed != reg) {
        TAVO_DEBUGOUT_AS(routine,
                         read ? "%s: MDI Read offset error - requested %d, returned %d\n"
                              : "%s: MDI Write offset error - requested %d, returned %d\n",
                         (int)reg, (int)echoed);
        return TAVO_E_PHY;
    }
    if (read)
        *read_data = (u16)(mdic & kMdicData);
    if (hw->mac.type == tavo_wkh2lan)
        tavo_usec_delay(100);
    return TAVO_OK;
}

s32 MdioAccess(tavo_hw *hw, const char *routine, u32 reg, u16 *data, bool read)
{
    return Mdio(hw, routine, reg, read ? data : nullptr, read ? 0 : *data);
}

// Polls the I2C command register: the value once ready, or nothing.
bool I2cWait(tavo_hw *hw, u32 *value)
{
    for (u32 i = 0; i < kI2cPolls; i++) {
        tavo_usec_delay(50);
        *value = tavo_read_reg(hw, kI2cCmd);
        if (*value & kI2cReady)
            return true;
    }
    return false;
}

u16 Swapped(u32 value)
{
    return (u16)(((value & 0xFF00u) >> 8) | ((value & 0xFFu) << 8));
}

s32 I2cPhy(tavo_hw *hw, const char *routine, u32 offset, u16 *read_data, u16 write_data)
{
    const bool read = read_data != nullptr;
    if (offset > kI2cMaxRegister) {
        // The number would spill into the device address field.
        TAVO_DEBUGOUT_AS(routine, "%s: PHY register %u is out of range\n", (unsigned)offset);
        return TAVO_E_PARAM;
    }
    u32 command = (hw->phy.addr << kI2cPhyShift) | (offset << kI2cRegShift);
    command |= read ? kI2cOpRead : Swapped(write_data);
    tavo_write_reg(hw, kI2cCmd, command);
    u32 value = 0;
    if (!I2cWait(hw, &value)) {
        TAVO_DEBUGOUT_AS(routine, read ? "%s: I2CCMD Read did not complete\n" : "%s: I2CCMD Write did not complete\n");
        return TAVO_E_PHY;
    }
    if (value & kI2cError) {
        TAVO_DEBUGOUT_AS(routine, "%s: I2CCMD Error bit set\n");
        return TAVO_E_PHY;
    }
    if (read)
        *read_data = Swapped(value);
    return TAVO_OK;
}

// ---- Paged schemes ----

s32 ZgqAccess(tavo_hw *hw, const char *routine, u32 offset, u16 *data, bool read, bool locked)
{
    if (!locked) {
        if (!hw->phy.ops.acquire)
            return TAVO_OK;
        const s32 status = hw->phy.ops.acquire(hw);
        if (status != TAVO_OK)
            return status;
    }
    s32 status = TAVO_OK;
    if (offset > kMultiPageRegister)
        status = Mdio(hw, routine, kZgqPageSelect, nullptr, (u16)offset);
    if (status == TAVO_OK)
        status = MdioAccess(hw, routine, offset & kPhyMaxRegister, data, read);
    if (!locked)
        tavo_release_phy(hw);
    return status;
}

s32 M88Access(tavo_hw *hw, const char *routine, u32 offset, u16 *data, bool read)
{
    if (!hw->phy.ops.acquire)
        return TAVO_OK;
    const s32 status = hw->phy.ops.acquire(hw);
    if (status != TAVO_OK)
        return status;
    const s32 result = MdioAccess(hw, routine, offset & kPhyMaxRegister, data, read);
    tavo_release_phy(hw);
    return result;
}

// The ZV20 generation's access: one MDIO transaction under the PHY
// semaphore, with MDICNFG (the PHY the port's MDIO reaches) left as it is.
// A register 0-31 is reached as it stands, with no page select written; only
// a paged number (page << 5 | register, the access layer's paged form)
// selects its page through register 31 first.
s32 SemaphoredMdio(tavo_hw *hw, const char *routine, u32 offset, u16 *data, bool read)
{
    s32 status = tavo_acquire_phy(hw);
    if (status != TAVO_OK)
        return status;
    if (offset > kPhyMaxRegister)
        status = Mdio(hw, routine, kZgqPageSelect, nullptr, (u16)offset);
    if (status == TAVO_OK)
        status = MdioAccess(hw, routine, offset & kPhyMaxRegister, data, read);
    tavo_release_phy(hw);
    return status;
}

s32 QztAccess(tavo_hw *hw, const char *routine, u32 offset, u16 *data, bool read)
{
    const u8 device = (u8)((offset >> 16) & 0xFF);
    if (device) {
        const u16 address = (u16)offset;
        return read ? tavo_read_xmdio_reg(hw, address, device, data) : tavo_write_xmdio_reg(hw, address, device, *data);
    }
    const s32 status = tavo_acquire_phy(hw);
    if (status != TAVO_OK)
        return status;
    const s32 result = MdioAccess(hw, routine, offset & 0xFFFF, data, read);
    tavo_release_phy(hw);
    return result;
}

s32 Vt70qAccess(tavo_hw *hw, const char *routine, u32 offset, u16 *data, bool read)
{
    s32 status = tavo_acquire_phy(hw);
    if (status != TAVO_OK)
        return status;
    status = Mdio(hw, routine, kBmPageSelect, nullptr, (u16)(offset >> 16));
    if (status == TAVO_OK)
        status = MdioAccess(hw, routine, offset & 0xFFFF, data, read);
    tavo_release_phy(hw);
    return status;
}

s32 YqdAccess(tavo_hw *hw, const char *routine, u32 offset, u16 *data, bool read)
{
    s32 status = tavo_acquire_phy(hw);
    if (status != TAVO_OK)
        return status;
    const u32 page = offset / 32;
    if (page == kWakeupPage) {
        status = tavo_access_phy_wakeup_reg_yqd(hw, offset, data, read, false);
        tavo_release_phy(hw);
        return status;
    }
    hw->phy.addr = tavo_get_phy_addr_for_yqd_page(page, offset);
    if (offset > kMultiPageRegister) {
        status = hw->phy.addr == 1 ? Mdio(hw, routine, kZgqPageSelect, nullptr, (u16)(page << kPageShift))
                                   : Mdio(hw, routine, kBmPageSelect, nullptr, (u16)page);
        if (status != TAVO_OK) {
            tavo_release_phy(hw);
            return status;
        }
    }
    status = MdioAccess(hw, routine, offset & kPhyMaxRegister, data, read);
    tavo_release_phy(hw);
    return status;
}

s32 Yqd2Access(tavo_hw *hw, const char *routine, u32 offset, u16 *data, bool read)
{
    s32 status = tavo_acquire_phy(hw);
    if (status != TAVO_OK)
        return status;
    if (PageOf(offset) == kWakeupPage) {
        status = tavo_access_phy_wakeup_reg_yqd(hw, offset, data, read, false);
        tavo_release_phy(hw);
        return status;
    }
    hw->phy.addr = 1;
    if (offset > kMultiPageRegister)
        status = Mdio(hw, routine, kBmPageSelect, nullptr, (u16)(offset >> kPageShift));
    if (status == TAVO_OK)
        status = MdioAccess(hw, routine, offset & kPhyMaxRegister, data, read);
    tavo_release_phy(hw);
    return status;
}

s32 EkwAccess(tavo_hw *hw, const char *routine, u32 offset, u16 *data, bool read, bool locked, bool page_set)
{
    u32 page = PageOf(offset);
    const u32 reg = RegisterOf(offset);
    const u32 address = tavo_get_phy_addr_for_ekw_page(page);
    hw->phy.addr = address;
    if (!locked) {
        const s32 status = tavo_acquire_phy(hw);
        if (status != TAVO_OK)
            return status;
    }
    s32 status = TAVO_OK;
    if (page == kWakeupPage) {
        status = tavo_access_phy_wakeup_reg_yqd(hw, offset, data, read, page_set);
    } else if (page > 0 && page < kEkwPage0) {
        status = tavo_access_phy_debug_regs_ekw(hw, offset, data, read);
    } else {
        if (!page_set) {
            if (page == kEkwPage0)
                page = 0;
            if (!read && hw->phy.type == tavo_phy_ekw && hw->phy.revision != 0 && hw->phy.addr == 2 &&
                (reg & kPhyMaxRegister) == 0 && (*data & kControlPowerDown)) {
                u16 gate = kEkwDebugGateValue;
                status = tavo_access_phy_debug_regs_ekw(hw, kEkwDebugGate, &gate, false);
            }
            if (status == TAVO_OK && reg > kMultiPageRegister) {
                status = tavo_set_page_zgq(hw, (u16)(page << kPageShift));
                hw->phy.addr = address;
            }
        }
        if (status == TAVO_OK) {
            TAVO_DEBUGOUT_AS(routine,
                             read ? "%s: reading PHY page %d (or 0x%x shifted) reg 0x%x\n"
                                  : "%s: writing PHY page %d (or 0x%x shifted) reg 0x%x\n",
                             (int)page, (unsigned)(page << kPageShift), (unsigned)reg);
            status = MdioAccess(hw, routine, reg & kPhyMaxRegister, data, read);
        }
    }
    if (!locked)
        tavo_release_phy(hw);
    return status;
}

} // namespace

// ---- Register access ----

s32 tavo_read_phy_reg_mdic(tavo_hw *hw, u32 offset, u16 *data)
{
    TAVO_DEBUGFUNC();
    if (!data)
        return TAVO_E_PARAM;
    return Mdio(hw, __func__, offset, data, 0);
}

s32 tavo_write_phy_reg_mdic(tavo_hw *hw, u32 offset, u16 data)
{
    TAVO_DEBUGFUNC();
    return Mdio(hw, __func__, offset, nullptr, data);
}

s32 tavo_read_phy_reg_i2c(tavo_hw *hw, u32 offset, u16 *data)
{
    TAVO_DEBUGFUNC();
    if (!data)
        return TAVO_E_PARAM;
    return I2cPhy(hw, __func__, offset, data, 0);
}

s32 tavo_write_phy_reg_i2c(tavo_hw *hw, u32 offset, u16 data)
{
    TAVO_DEBUGFUNC();
    if (hw->phy.addr == 0 || hw->phy.addr > 7) {
        TAVO_DEBUGOUT("%s: PHY I2C Address %d is out of range.\n", (int)hw->phy.addr);
        return TAVO_E_CONFIG;
    }
    return I2cPhy(hw, __func__, offset, nullptr, data);
}

s32 tavo_set_page_zgq(tavo_hw *hw, u16 page)
{
    TAVO_DEBUGFUNC();
    hw->phy.addr = 1;
    TAVO_DEBUGOUT("%s: Setting page 0x%x\n", (unsigned)page);
    return Mdio(hw, __func__, kZgqPageSelect, nullptr, page);
}

s32 tavo_read_phy_reg_zgq(tavo_hw *hw, u32 offset, u16 *data)
{
    TAVO_DEBUGFUNC();
    if (!data)
        return TAVO_E_PARAM;
    return ZgqAccess(hw, __func__, offset, data, true, false);
}

s32 tavo_read_phy_reg_zgq_locked(tavo_hw *hw, u32 offset, u16 *data)
{
    TAVO_DEBUGFUNC();
    if (!data)
        return TAVO_E_PARAM;
    return ZgqAccess(hw, __func__, offset, data, true, true);
}

s32 tavo_write_phy_reg_zgq(tavo_hw *hw, u32 offset, u16 data)
{
    TAVO_DEBUGFUNC();
    return ZgqAccess(hw, __func__, offset, &data, false, false);
}

s32 tavo_write_phy_reg_zgq_locked(tavo_hw *hw, u32 offset, u16 data)
{
    TAVO_DEBUGFUNC();
    return ZgqAccess(hw, __func__, offset, &data, false, true);
}

s32 tavo_read_phy_reg_m88(tavo_hw *hw, u32 offset, u16 *data)
{
    TAVO_DEBUGFUNC();
    if (!data)
        return TAVO_E_PARAM;
    return M88Access(hw, __func__, offset, data, true);
}

s32 tavo_write_phy_reg_m88(tavo_hw *hw, u32 offset, u16 data)
{
    TAVO_DEBUGFUNC();
    return M88Access(hw, __func__, offset, &data, false);
}

s32 tavo_read_phy_reg_zv20(tavo_hw *hw, u32 offset, u16 *data)
{
    TAVO_DEBUGFUNC();
    if (!data)
        return TAVO_E_PARAM;
    return SemaphoredMdio(hw, __func__, offset, data, true);
}

s32 tavo_write_phy_reg_zv20(tavo_hw *hw, u32 offset, u16 data)
{
    TAVO_DEBUGFUNC();
    return SemaphoredMdio(hw, __func__, offset, &data, false);
}

s32 tavo_read_phy_reg_qzt(tavo_hw *hw, u32 offset, u16 *data)
{
    TAVO_DEBUGFUNC();
    if (!data)
        return TAVO_E_PARAM;
    return QztAccess(hw, __func__, offset, data, true);
}

s32 tavo_write_phy_reg_qzt(tavo_hw *hw, u32 offset, u16 data)
{
    TAVO_DEBUGFUNC();
    return QztAccess(hw, __func__, offset, &data, false);
}

s32 tavo_read_phy_reg_vt70q(tavo_hw *hw, u32 offset, u16 *data)
{
    TAVO_DEBUGFUNC();
    if (!data)
        return TAVO_E_PARAM;
    return Vt70qAccess(hw, __func__, offset, data, true);
}

s32 tavo_write_phy_reg_vt70q(tavo_hw *hw, u32 offset, u16 data)
{
    TAVO_DEBUGFUNC();
    return Vt70qAccess(hw, __func__, offset, &data, false);
}

s32 tavo_read_phy_reg_yqd(tavo_hw *hw, u32 offset, u16 *data)
{
    TAVO_DEBUGFUNC();
    if (!data)
        return TAVO_E_PARAM;
    return YqdAccess(hw, __func__, offset, data, true);
}

s32 tavo_write_phy_reg_yqd(tavo_hw *hw, u32 offset, u16 data)
{
    TAVO_DEBUGFUNC();
    return YqdAccess(hw, __func__, offset, &data, false);
}

s32 tavo_read_phy_reg_yqd2(tavo_hw *hw, u32 offset, u16 *data)
{
    TAVO_DEBUGFUNC();
    if (!data)
        return TAVO_E_PARAM;
    return Yqd2Access(hw, __func__, offset, data, true);
}

s32 tavo_write_phy_reg_yqd2(tavo_hw *hw, u32 offset, u16 data)
{
    TAVO_DEBUGFUNC();
    return Yqd2Access(hw, __func__, offset, &data, false);
}

s32 tavo_read_phy_reg_ekw(tavo_hw *hw, u32 offset, u16 *data)
{
    TAVO_DEBUGFUNC();
    return data ? EkwAccess(hw, __func__, offset, data, true, false, false) : TAVO_E_PARAM;
}

s32 tavo_read_phy_reg_ekw_locked(tavo_hw *hw, u32 offset, u16 *data)
{
    TAVO_DEBUGFUNC();
    return data ? EkwAccess(hw, __func__, offset, data, true, true, false) : TAVO_E_PARAM;
}

s32 tavo_read_phy_reg_page_ekw(tavo_hw *hw, u32 offset, u16 *data)
{
    TAVO_DEBUGFUNC();
    return data ? EkwAccess(hw, __func__, offset, data, true, true, true) : TAVO_E_PARAM;
}

s32 tavo_write_phy_reg_ekw(tavo_hw *hw, u32 offset, u16 data)
{
    TAVO_DEBUGFUNC();
    return EkwAccess(hw, __func__, offset, &data, false, false, false);
}

s32 tavo_write_phy_reg_ekw_locked(tavo_hw *hw, u32 offset, u16 data)
{
    TAVO_DEBUGFUNC();
    return EkwAccess(hw, __func__, offset, &data, false, true, false);
}

s32 tavo_write_phy_reg_page_ekw(tavo_hw *hw, u32 offset, u16 data)
{
    TAVO_DEBUGFUNC();
    return EkwAccess(hw, __func__, offset, &data, false, true, true);
}

// ---- The wake-up and debug windows ----

s32 tavo_enable_phy_wakeup_reg_access_yqd(tavo_hw *hw, u16 *saved)
{
    TAVO_DEBUGFUNC();
    if (!saved)
        return TAVO_E_PARAM;
    hw->phy.addr = 1;
    s32 status = tavo_set_page_zgq(hw, (u16)(kPortControlPage << kPageShift));
    if (status != TAVO_OK) {
        TAVO_DEBUGOUT("%s: Could not set Port Control page\n");
        return status;
    }
    status = Mdio(hw, __func__, kPortControl, saved, 0);
    if (status != TAVO_OK) {
        TAVO_DEBUGOUT("%s: Could not read PHY register %d.%d\n", (int)kPortControlPage, (int)kPortControl);
        return status;
    }
    status = Mdio(hw, __func__, kPortControl, nullptr, (u16)((*saved & kPortControlKeep) | kPortControlWakeupEnable));
    if (status != TAVO_OK) {
        TAVO_DEBUGOUT("%s: Could not write PHY register %d.%d\n", (int)kPortControlPage, (int)kPortControl);
        return status;
    }
    return tavo_set_page_zgq(hw, (u16)(kWakeupPage << kPageShift));
}

s32 tavo_disable_phy_wakeup_reg_access_yqd(tavo_hw *hw, u16 *saved)
{
    TAVO_DEBUGFUNC();
    if (!saved)
        return TAVO_E_PARAM;
    s32 status = tavo_set_page_zgq(hw, (u16)(kPortControlPage << kPageShift));
    if (status != TAVO_OK) {
        TAVO_DEBUGOUT("%s: Could not set Port Control page\n");
        return status;
    }
    status = Mdio(hw, __func__, kPortControl, nullptr, *saved);
    if (status != TAVO_OK)
        TAVO_DEBUGOUT("%s: Could not restore PHY register %d.%d\n", (int)kPortControlPage, (int)kPortControl);
    return status;
}

s32 tavo_access_phy_wakeup_reg_yqd(tavo_hw *hw, u32 offset, u16 *data, bool read, bool page_set)
{
    TAVO_DEBUGFUNC();
    if (!data)
        return TAVO_E_PARAM;
    const u32 page = PageOf(offset);
    const u32 reg = RegisterOf(offset);
    if (hw->mac.type == tavo_wkhlan && !(tavo_read_reg(hw, kGigabitDisabledRegister) & kGigabitDisabled))
        TAVO_DEBUGOUT("%s: Attempting to access page %d while gig enabled.\n", (int)page);
    u16 saved = 0;
    s32 status;
    if (!page_set) {
        status = tavo_enable_phy_wakeup_reg_access_yqd(hw, &saved);
        if (status != TAVO_OK) {
            TAVO_DEBUGOUT("%s: Could not enable PHY wakeup reg access\n");
            return status;
        }
    }
    TAVO_DEBUGOUT("%s: Accessing PHY page %d reg 0x%x\n", (int)page, (unsigned)reg);
    status = Mdio(hw, __func__, kWakeupAddressOpcode, nullptr, (u16)reg);
    if (status != TAVO_OK) {
        TAVO_DEBUGOUT("%s: Could not write address opcode to page %d\n", (int)page);
        return status;
    }
    status = MdioAccess(hw, __func__, kWakeupDataOpcode, data, read);
    if (status != TAVO_OK) {
        TAVO_DEBUGOUT("%s: Could not access PHY reg %d.%d\n", (int)page, (int)reg);
        return status;
    }
    if (!page_set)
        return tavo_disable_phy_wakeup_reg_access_yqd(hw, &saved);
    return TAVO_OK;
}

s32 tavo_access_phy_debug_regs_ekw(tavo_hw *hw, u32 offset, u16 *data, bool read)
{
    TAVO_DEBUGFUNC();
    if (!data)
        return TAVO_E_PARAM;
    hw->phy.addr = 2;
    const u32 address_port = hw->phy.type == tavo_phy_ekw ? kEkwDebugAddressEkw : kEkwDebugAddress;
    s32 status = Mdio(hw, __func__, address_port, nullptr, (u16)(offset & 0x3F));
    if (status != TAVO_OK) {
        TAVO_DEBUGOUT("%s: Could not write the Address Offset port register\n");
        return status;
    }
    status = MdioAccess(hw, __func__, address_port + 1, data, read);
    if (status != TAVO_OK)
        TAVO_DEBUGOUT("%s: Could not access the Data port register\n");
    return status;
}

// ---- The serial PHY interface of the ZV15 generation ----

s32 tavo_read_phy_reg_sgmii_zv15(tavo_hw *hw, u32 offset, u16 *data)
{
    TAVO_DEBUGFUNC();
    if (!data)
        return TAVO_E_PARAM;
    if (offset > kI2cMaxRegister) {
        TAVO_DEBUGOUT("%s: PHY Address %u is out of range\n", (unsigned)offset);
        return TAVO_E_PARAM;
    }
    s32 status = tavo_acquire_phy(hw);
    if (status != TAVO_OK)
        return status;
    status = tavo_read_phy_reg_i2c(hw, offset, data);
    tavo_release_phy(hw);
    return status;
}

s32 tavo_write_phy_reg_sgmii_zv15(tavo_hw *hw, u32 offset, u16 data)
{
    TAVO_DEBUGFUNC();
    if (offset > kI2cMaxRegister) {
        TAVO_DEBUGOUT("%s: PHY Address %d is out of range\n", (int)offset);
        return TAVO_E_PARAM;
    }
    s32 status = tavo_acquire_phy(hw);
    if (status != TAVO_OK)
        return status;
    status = tavo_write_phy_reg_i2c(hw, offset, data);
    tavo_release_phy(hw);
    return status;
}

// ---- The SFP module's bytes through the I2C command register ----
// Offsets 0-255 are the module's identification memory, 256-511 its
// diagnostics page; the register moves a 16-bit word whose low byte is the
// byte at the offset.

s32 tavo_read_sfp_data_byte(tavo_hw *hw, u16 offset, u8 *data)
{
    TAVO_DEBUGFUNC();
    if (!data)
        return TAVO_E_PARAM;
    if (offset > kSfpMaxOffset) {
        TAVO_DEBUGOUT("%s: I2CCMD command address exceeds upper limit\n");
        return TAVO_E_PHY;
    }
    tavo_write_reg(hw, kI2cCmd, ((u32)offset << kI2cRegShift) | kI2cOpRead);
    u32 value = 0;
    if (!I2cWait(hw, &value)) {
        TAVO_DEBUGOUT("%s: I2CCMD Read did not complete\n");
        return TAVO_E_PHY;
    }
    if (value & kI2cError) {
        TAVO_DEBUGOUT("%s: I2CCMD Error bit set\n");
        return TAVO_E_PHY;
    }
    *data = (u8)value;
    return TAVO_OK;
}

// A read-modify-write of the word: the read's other byte goes back with the
// new one.
s32 tavo_write_sfp_data_byte(tavo_hw *hw, u16 offset, u8 data)
{
    TAVO_DEBUGFUNC();
    if (offset > kSfpMaxOffset) {
        TAVO_DEBUGOUT("%s: I2CCMD command address exceeds upper limit\n");
        return TAVO_E_PHY;
    }
    const u32 address = (u32)offset << kI2cRegShift;
    tavo_write_reg(hw, kI2cCmd, address | kI2cOpRead);
    u32 value = 0;
    for (u32 i = 0; i < kI2cPolls; i++) {
        tavo_usec_delay(50);
        value = tavo_read_reg(hw, kI2cCmd);
        if (!(value & kI2cReady))
            continue;
        if (value & kI2cOpRead) {
            if (value & kI2cError)
                break; // the read failed: nothing to write back
            tavo_write_reg(hw, kI2cCmd, (value & 0xFF00u) | address | data);
            value = 0;
            continue;
        }
        break; // the write is done
    }
    if (!(value & kI2cReady)) {
        TAVO_DEBUGOUT("%s: I2CCMD Write did not complete\n");
        return TAVO_E_PHY;
    }
    if (value & kI2cError) {
        TAVO_DEBUGOUT("%s: I2CCMD Error bit set\n");
        return TAVO_E_PHY;
    }
    return TAVO_OK;
}
