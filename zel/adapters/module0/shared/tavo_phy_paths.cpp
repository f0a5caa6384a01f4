// The PHY register paths: the MDI control register, the paged schemes that
// put the page into the page-select register, the serial PHY interface through
// the I2C command register, and the SFP module's EEPROM behind it.
#include "tavo_api.h"
#include "tavo_osdep.h"
#include "tavo_phy_ids.h"
#include "tavo_regs.h"

namespace {

constexpr u32 kMdicData = 0x0000FFFFu;
constexpr u32 kMdicRegShift = 16;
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
constexpr u32 kI2cOpWrite = 0x00000000u;
constexpr u32 kI2cReady = 0x20000000u;
constexpr u32 kI2cError = 0x80000000u;
constexpr u32 kI2cPolls = 200;

constexpr u32 kMdicControl = 0x00E04u; // MDIO destination of the ZV20 generation
constexpr u32 kMdicDestination = 0x80000000u;
constexpr u32 kPhyPageSelect = 0x1F;
constexpr u32 kPhyMaxRegister = 0x1F;

} // namespace

// ---- Register access ----

s32 tavo_read_phy_reg_mdic(tavo_hw *hw, u32 offset, u16 *data)
{
    if (!data || offset > kPhyMaxRegister) {
        TAVO_DEBUGOUT("%s: PHY Address %u is out of range\n", (unsigned)offset);
        return TAVO_E_PARAM;
    }
    tavo_write_reg(hw, TAVO_MDIC, kMdicOpRead | (hw->phy.addr << kMdicPhyShift) | (offset << kMdicRegShift));
    for (u32 i = 0; i < kMdicPolls; i++) {
        const u32 mdic = tavo_read_reg(hw, TAVO_MDIC);
        if (mdic & kMdicReady) {
            if (mdic & kMdicError) {
                TAVO_DEBUGOUT("%s: MDI Error\n");
                return TAVO_E_PHY;
            }
            *data = (u16)(mdic & kMdicData);
            return TAVO_OK;
        }
        tavo_usec_delay(50);
    }
    TAVO_DEBUGOUT("%s: MDI Read did not complete\n");
    return TAVO_E_PHY;
}

s32 tavo_write_phy_reg_mdic(tavo_hw *hw, u32 offset, u16 data)
{
    if (offset > kPhyMaxRegister) {
        TAVO_DEBUGOUT("%s: PHY Address %u is out of range\n", (unsigned)offset);
        return TAVO_E_PARAM;
    }
    tavo_write_reg(hw, TAVO_MDIC,
                   kMdicOpWrite | (hw->phy.addr << kMdicPhyShift) | (offset << kMdicRegShift) | data);
    for (u32 i = 0; i < kMdicPolls; i++) {
        const u32 mdic = tavo_read_reg(hw, TAVO_MDIC);
        if (mdic & kMdicReady)
            return (mdic & kMdicError) ? TAVO_E_PHY : TAVO_OK;
        tavo_usec_delay(50);
    }
    TAVO_DEBUGOUT("%s: MDI Write did not complete\n");
    return TAVO_E_PHY;
}

s32 tavo_set_page_zgq(tavo_hw *hw, u16 page)
{
    return tavo_write_phy_reg_mdic(hw, kPhyPageSelect, page);
}

// Registers above 31 carry their page: the page-select register takes the
// whole address first.
static s32 AccessZgq(tavo_hw *hw, u32 offset, u16 *read_data, u16 write_data)
{
    s32 status = tavo_acquire_phy(hw);
    if (status != TAVO_OK)
        return status;
    if (offset > kPhyMaxRegister)
        status = tavo_set_page_zgq(hw, (u16)offset);
    if (status == TAVO_OK)
        status = read_data ? tavo_read_phy_reg_mdic(hw, offset & kPhyMaxRegister, read_data)
                           : tavo_write_phy_reg_mdic(hw, offset & kPhyMaxRegister, write_data);
    tavo_release_phy(hw);
    return status;
}

s32 tavo_read_phy_reg_zgq(tavo_hw *hw, u32 offset, u16 *data)
{
    if (!data)
        return TAVO_E_PARAM;
    return AccessZgq(hw, offset, data, 0);
}

s32 tavo_write_phy_reg_zgq(tavo_hw *hw, u32 offset, u16 data)
{
    return AccessZgq(hw, offset, nullptr, data);
}

s32 tavo_read_phy_reg_zv20(tavo_hw *hw, u32 offset, u16 *data)
{
    // The MDIO destination is this port's own MDIO interface.
    tavo_write_reg(hw, kMdicControl, tavo_read_reg(hw, kMdicControl) & ~kMdicDestination);
    return tavo_read_phy_reg_zgq(hw, offset, data);
}

s32 tavo_write_phy_reg_zv20(tavo_hw *hw, u32 offset, u16 data)
{
    tavo_write_reg(hw, kMdicControl, tavo_read_reg(hw, kMdicControl) & ~kMdicDestination);
    return tavo_write_phy_reg_zgq(hw, offset, data);
}

s32 tavo_read_phy_reg_vt70q(tavo_hw *hw, u32 offset, u16 *data)
{
    return tavo_read_phy_reg_zgq(hw, offset, data);
}

s32 tavo_write_phy_reg_vt70q(tavo_hw *hw, u32 offset, u16 data)
{
    return tavo_write_phy_reg_zgq(hw, offset, data);
}

static s32 I2cCommand(tavo_hw *hw, u32 command, u16 *data)
{
    tavo_write_reg(hw, kI2cCmd, command);
    for (u32 i = 0; i < kI2cPolls; i++) {
        tavo_usec_delay(50);
        const u32 value = tavo_read_reg(hw, kI2cCmd);
        if (value & kI2cReady) {
            if (value & kI2cError)
                return TAVO_E_PHY;
            if (data) // the interface returns the bytes swapped
                *data = (u16)(((value & 0xFF00u) >> 8) | ((value & 0xFFu) << 8));
            return TAVO_OK;
        }
    }
    TAVO_DEBUGOUT("%s: I2CCMD did not complete\n");
    return TAVO_E_PHY;
}

s32 tavo_read_phy_reg_sgmii_zv15(tavo_hw *hw, u32 offset, u16 *data)
{
    if (!data || offset > 0xFF)
        return TAVO_E_PARAM;
    s32 status = tavo_acquire_phy(hw);
    if (status != TAVO_OK)
        return status;
    status = I2cCommand(hw, kI2cOpRead | (hw->phy.addr << kI2cPhyShift) | (offset << kI2cRegShift), data);
    tavo_release_phy(hw);
    return status;
}

s32 tavo_write_phy_reg_sgmii_zv15(tavo_hw *hw, u32 offset, u16 data)
{
    if (offset > 0xFF)
        return TAVO_E_PARAM;
    s32 status = tavo_acquire_phy(hw);
    if (status != TAVO_OK)
        return status;
    const u16 swapped = (u16)((data >> 8) | (data << 8));
    status = I2cCommand(hw, kI2cOpWrite | (hw->phy.addr << kI2cPhyShift) | (offset << kI2cRegShift) | swapped,
                        nullptr);
    tavo_release_phy(hw);
    return status;
}

// ---- The SFP module's EEPROM through the I2C command register ----

// Offsets 0-255 are the module's identification EEPROM, 256-511 its
// diagnostics page (the second device address).
static s32 SfpCommand(tavo_hw *hw, u32 offset, bool read, u8 write_value, u8 *read_value)
{
    if (offset > 511)
        return TAVO_E_PHY;
    const u32 device = offset > 255 ? 1u : 0u;
    const u32 command = ((offset & 0xFFu) << kI2cRegShift) | (device << kI2cPhyShift) |
                        (read ? kI2cOpRead : kI2cOpWrite | write_value);
    tavo_write_reg(hw, kI2cCmd, command);
    for (u32 i = 0; i < kI2cPolls; i++) {
        tavo_usec_delay(50);
        const u32 value = tavo_read_reg(hw, kI2cCmd);
        if (!(value & kI2cReady))
            continue;
        if (value & kI2cError)
            return TAVO_E_PHY;
        if (read_value)
            *read_value = (u8)value;
        return TAVO_OK;
    }
    TAVO_DEBUGOUT("%s: I2CCMD did not complete\n");
    return TAVO_E_PHY;
}

s32 tavo_read_sfp_data_byte(tavo_hw *hw, u16 offset, u8 *data)
{
    if (!data)
        return TAVO_E_PARAM;
    return SfpCommand(hw, offset, true, 0, data);
}

s32 tavo_write_sfp_data_byte(tavo_hw *hw, u16 offset, u8 data)
{
    return SfpCommand(hw, offset, false, data, nullptr);
}
