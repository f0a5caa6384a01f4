// The generic PHY operations of the shared 10-gigabit code: the default PHY
// set, clause-45 MDIO through the MAC's command and data registers (locked
// and unlocked), identification by address scan and id table, the generic
// reset, the manageability veto, copper capabilities and link set-up
// (generic and TN), the TN link check and over-temperature test, copper
// power and the firmware versions.
#include "../dulme_device_ids.h"
#include "dulme_api.h"
#include "dulme_osdep.h"

namespace {

using namespace zel::dulme;

constexpr u32 kMsca = 0x0425C, kMsrwd = 0x04260, kMmngc = 0x042D0;
constexpr u32 kMscaBusy = 0x40000000, kMscaAddress = 0x0, kMscaWrite = 0x04000000, kMscaRead = 0x0C000000;
constexpr u32 kMdioPolls = 100, kMdioPollUs = 10;
constexpr u32 kPma = 1, kPhyXs = 4, kDulmePhyAn = 7, kDulmePhyVendor = 30;
constexpr u32 kIdHigh = 2, kIdLow = 3, kSpeedAbility = 4, kExtAbility = 0x0B, kTnAlarm = 0x9005,
              kExtTAlarms3 = 0xCC02;
constexpr u32 kAnControl = 0, kAnAdvertisement = 0x10, kTnNextPage = 0x17, k10gControl = 0x20,
              kProvisioning1 = 0xC400;
constexpr u32 kVendorControl = 0, kVendorStatus = 1, kTnFirmware = 0x0B, kFirmware = 0x20;
constexpr u32 kResetPolls = 30, kResetWaitMs = 100;

struct IdType {
    u32 id;
    u32 type;
};
// The maker's integrated 10GBASE-T PHYs and the WQ79 ids are our own data.
constexpr IdType kIdTable[] = {
    {0x00A19410, dulme_phy_tn},     {0x03A1B420, dulme_phy_aq},     {0x03A1B4A0, dulme_phy_aq},
    {0x03A1B4B0, dulme_phy_aq},     {0x03A1B4C0, dulme_phy_aq},     {0x03A1B4D0, dulme_phy_aq},
    {0x0043A400, dulme_phy_qt},     {0x03429050, dulme_phy_nl},     {0x01540200, dulme_phy_ext_t},
    {0x01540210, dulme_phy_ext_t},  {0x01540220, dulme_phy_ext_t},  {0x01540230, dulme_phy_ext_t},
    {0x01540240, dulme_phy_ext_t},  {0x01540250, dulme_phy_ext_t},  {0x01410DD0, dulme_phy_ext_1g_t},
    {0x01410EA0, dulme_phy_ext_1g_t},
};
constexpr u32 kDefaultWq72PhyId = 0x03A1B4A0;
constexpr u16 kTnOverTemperatureId = 0x2A1C; // the ZV59 copper part with the TN alarm check

// Runs one MDIO command and waits for the busy bit to clear (as
// dulme_wait_mdio_idle answers), or the status of a command register write
// the OS layer could not make.
s32 MdioCommand(dulme_hw *hw, u32 command)
{
    const s32 status = DULME_WRITE_REG_STATUS(hw, kMsca, command | kMscaBusy);
    if (status != DULME_OK) {
        DULME_DEBUG("%s: MDIO command register write failed\n");
        return status;
    }
    return dulme_wait_mdio_idle(hw);
}

u32 Frame(dulme_hw *hw, u32 reg, u32 device)
{
    return (reg & 0xFFFF) | (device & 0x1F) << 16 | (hw->phy.addr & 0x1F) << 21;
}

// Clears and sets bits of a PHY register as read through the locked pair: a
// register that could not be read is not written (its other bits would be
// lost).
void ModifyPhyReg(dulme_hw *hw, u32 reg, u32 device, u16 clear, u16 set)
{
    u16 value = 0;
    if (hw->phy.ops.read_reg(hw, reg, device, &value) != DULME_OK)
        return;
    (void)hw->phy.ops.write_reg(hw, reg, device, (u16)((value & ~clear) | set));
}

void UpdateBits(dulme_hw *hw, u32 reg, u32 device, u16 bits, bool set)
{
    ModifyPhyReg(hw, reg, device, set ? 0 : bits, set ? bits : 0);
}

bool Wanted(dulme_hw *hw, u32 speed)
{
    return (hw->phy.autoneg_advertised & speed) && (hw->phy.speeds_supported & speed);
}

u32 SupportedSpeeds(dulme_hw *hw)
{
    u32 speed = 0;
    bool autoneg = false;
    (void)dulme_get_copper_link_capabilities_generic(hw, &speed, &autoneg);
    return speed;
}

void RestartAutoneg(dulme_hw *hw)
{
    if (!dulme_check_reset_blocked(hw))
        UpdateBits(hw, kAnControl, kDulmePhyAn, 0x200, true);
}

} // namespace

// Waits for the busy bit of the MDIO command register (clause 45 and 22
// alike) to clear: DULME_OK, the status of a command register read the OS
// layer could not make (a poll that did not read says nothing about the
// command), or DULME_ERR_PHY for a command that never completed.
s32 dulme_wait_mdio_idle(dulme_hw *hw)
{
    for (u32 i = 0; i < kMdioPolls; i++) {
        ZelDelayMicroseconds(kMdioPollUs);
        u32 msca = 0;
        const s32 status = DULME_READ_REG_STATUS(hw, kMsca, &msca);
        if (status != DULME_OK) {
            DULME_DEBUG("%s: MDIO command register read failed\n");
            return status;
        }
        if (!(msca & kMscaBusy))
            return DULME_OK;
    }
    return DULME_ERR_PHY;
}

s32 dulme_init_phy_ops_generic(dulme_hw *hw)
{
    DULME_TRACE();
    dulme_phy_operations &phy = hw->phy.ops;
    phy.identify = dulme_identify_phy_generic;
    phy.reset = dulme_reset_phy_generic;
    phy.read_reg = dulme_read_phy_reg_generic;
    phy.write_reg = dulme_write_phy_reg_generic;
    phy.read_reg_mdi = dulme_read_phy_reg_mdi;
    phy.write_reg_mdi = dulme_write_phy_reg_mdi;
    phy.setup_link = dulme_setup_phy_link_generic;
    phy.setup_link_speed = dulme_setup_phy_link_speed_generic;
    phy.check_link = nullptr;
    phy.get_firmware_version = dulme_get_phy_firmware_version_generic;
    phy.check_overtemp = dulme_tn_check_overtemp;
    phy.identify_sfp = dulme_identify_module_generic;
    phy.read_i2c_byte = dulme_read_i2c_byte_generic;
    phy.write_i2c_byte = dulme_write_i2c_byte_generic;
    phy.read_i2c_byte_unlocked = dulme_read_i2c_byte_generic_unlocked;
    phy.write_i2c_byte_unlocked = dulme_write_i2c_byte_generic_unlocked;
    phy.read_i2c_sff8472 = dulme_read_i2c_sff8472_generic;
    phy.read_i2c_eeprom = dulme_read_i2c_eeprom_generic;
    phy.write_i2c_eeprom = dulme_write_i2c_eeprom_generic;
    phy.i2c_bus_clear = dulme_i2c_bus_clear;
    hw->phy.sfp_type = 0xFFFF;
    return DULME_OK;
}

s32 dulme_read_phy_reg_mdi(dulme_hw *hw, u32 reg, u32 device, u16 *value)
{
    s32 status = MdioCommand(hw, Frame(hw, reg, device) | kMscaAddress);
    if (status == DULME_ERR_PHY) {
        DULME_DEBUG("%s: PHY address command did not complete.\n\n");
        DULME_DEBUG("%s: PHY address command did not complete, returning DULME_ERR_PHY\n");
    }
    if (status != DULME_OK)
        return status;
    status = MdioCommand(hw, Frame(hw, reg, device) | kMscaRead);
    if (status == DULME_ERR_PHY) {
        DULME_DEBUG("%s: PHY read command didn't complete\n\n");
        DULME_DEBUG("%s: PHY read command didn't complete, returning DULME_ERR_PHY\n");
    }
    if (status != DULME_OK)
        return status;
    // A data register that cannot be read is the read's answer, not a 0.
    u32 data = 0;
    status = DULME_READ_REG_STATUS(hw, kMsrwd, &data);
    if (status != DULME_OK) {
        DULME_DEBUG("%s: MDIO data register read failed\n");
        return status;
    }
    *value = (u16)(data >> 16);
    return DULME_OK;
}

s32 dulme_write_phy_reg_mdi(dulme_hw *hw, u32 reg, u32 device, u16 value)
{
    // Without the data in place no command is started.
    s32 status = DULME_WRITE_REG_STATUS(hw, kMsrwd, value);
    if (status != DULME_OK) {
        DULME_DEBUG("%s: MDIO data register write failed\n");
        return status;
    }
    status = MdioCommand(hw, Frame(hw, reg, device) | kMscaAddress);
    if (status == DULME_ERR_PHY)
        DULME_DEBUG("%s: PHY address cmd didn't complete\n\n");
    if (status != DULME_OK)
        return status;
    status = MdioCommand(hw, Frame(hw, reg, device) | kMscaWrite);
    if (status == DULME_ERR_PHY)
        DULME_DEBUG("%s: PHY write cmd didn't complete\n\n");
    return status;
}

s32 dulme_read_phy_reg_generic(dulme_hw *hw, u32 reg, u32 device, u16 *value)
{
    DULME_TRACE();
    const u32 mask = hw->phy.phy_semaphore_mask;
    if (hw->mac.ops.acquire_swfw_sync(hw, mask) != DULME_OK)
        return DULME_ERR_SWFW_SYNC;
    const s32 status = hw->phy.ops.read_reg_mdi(hw, reg, device, value);
    hw->mac.ops.release_swfw_sync(hw, mask);
    return status;
}

s32 dulme_write_phy_reg_generic(dulme_hw *hw, u32 reg, u32 device, u16 value)
{
    DULME_TRACE();
    const u32 mask = hw->phy.phy_semaphore_mask;
    if (hw->mac.ops.acquire_swfw_sync(hw, mask) != DULME_OK)
        return DULME_ERR_SWFW_SYNC;
    const s32 status = hw->phy.ops.write_reg_mdi(hw, reg, device, value);
    hw->mac.ops.release_swfw_sync(hw, mask);
    return status;
}

s32 dulme_identify_phy_generic(dulme_hw *hw)
{
    DULME_TRACE();
    if (!hw->phy.phy_semaphore_mask)
        hw->phy.phy_semaphore_mask = hw->bus.lan_id ? 0x4 : 0x2;
    if (hw->phy.type != dulme_phy_unknown)
        return DULME_OK;
    if (hw->phy.nw_mng_if_sel) {
        const u16 address = (u16)((hw->phy.nw_mng_if_sel >> 3) & 0x1F);
        return dulme_probe_phy(hw, address) ? DULME_OK : DULME_ERR_NO_PHY;
    }
    for (u16 address = 0; address < 32; address++) {
        if (dulme_probe_phy(hw, address))
            return DULME_OK;
    }
    hw->phy.addr = 0;
    if (hw->mac.type == kMacWq72) {
        DULME_DEBUG("%s: Unable to read PHY dev ID from HW, assuming default.\n");
        hw->phy.id = kDefaultWq72PhyId;
        hw->phy.type = dulme_get_phy_type_from_id(kDefaultWq72PhyId);
        return DULME_OK;
    }
    return DULME_ERR_NO_PHY;
}

bool dulme_validate_phy_addr(dulme_hw *hw, u32 address)
{
    DULME_TRACE();
    hw->phy.addr = address;
    u16 high = 0;
    (void)hw->phy.ops.read_reg_mdi(hw, kIdHigh, kPma, &high);
    DULME_DEBUG("%s: PHY ID HIGH is 0x%04X\n", high);
    return high != 0 && high != 0xFFFF;
}

bool dulme_probe_phy(dulme_hw *hw, u16 address)
{
    DULME_TRACE();
    if (!dulme_validate_phy_addr(hw, address)) {
        DULME_DEBUG("%s: Unable to validate PHY address 0x%04X\n", address);
        return false;
    }
    if (dulme_get_phy_id(hw) != DULME_OK)
        return false;
    hw->phy.type = dulme_get_phy_type_from_id(hw->phy.id);
    if (hw->phy.type == dulme_phy_unknown) {
        u16 ability = 0;
        (void)hw->phy.ops.read_reg(hw, kExtAbility, kPma, &ability);
        hw->phy.type = (ability & (0x4 | 0x20)) ? dulme_phy_cu_unknown : dulme_phy_generic;
    }
    return true;
}

s32 dulme_get_phy_id(dulme_hw *hw)
{
    DULME_TRACE();
    u16 high = 0, low = 0;
    s32 status = hw->phy.ops.read_reg(hw, kIdHigh, kPma, &high);
    if (status == DULME_OK) {
        hw->phy.id = (u32)high << 16;
        status = hw->phy.ops.read_reg(hw, kIdLow, kPma, &low);
        hw->phy.id |= low & 0xFFF0u;
        hw->phy.revision = low & 0xFu;
    }
    DULME_DEBUG("%s: PHY_ID_HIGH 0x%04X, PHY_ID_LOW 0x%04X\n", high, low);
    return status;
}

u32 dulme_get_phy_type_from_id(u32 id)
{
    u32 type = dulme_phy_unknown;
    for (const IdType &row : kIdTable) {
        if (row.id == id)
            type = row.type;
    }
    ZelMaskedDebugPrint(DULME_DEBUG_SHARED, "%s: phy type found is %d\n", __func__, (int)type);
    return type;
}

bool dulme_check_reset_blocked(dulme_hw *hw)
{
    DULME_TRACE();
    if (hw->mac.type == kMacZv58)
        return false;
    // Only a read that was made can show the veto clear: a manageability
    // control that could not be read blocks the reset.
    u32 mmngc = 0;
    if (DULME_READ_REG_STATUS(hw, kMmngc, &mmngc) != DULME_OK) {
        DULME_DEBUG("%s: MNG_VETO not read, reset blocked.\n");
        return true;
    }
    if (mmngc & 0x1) {
        DULME_DEBUG("%s: MNG_VETO bit detected.\n\n");
        return true;
    }
    return false;
}

s32 dulme_reset_phy_generic(dulme_hw *hw)
{
    DULME_TRACE();
    if (hw->phy.type == dulme_phy_unknown) {
        const s32 status = dulme_identify_phy(hw);
        if (status != DULME_OK)
            return status;
    }
    if (hw->phy.type == dulme_phy_none)
        return DULME_OK;
    if (!hw->phy.reset_if_overtemp && hw->phy.ops.check_overtemp &&
        hw->phy.ops.check_overtemp(hw) == DULME_ERR_OVER_TEMPERATURE)
        return DULME_OK;
    if (dulme_check_reset_blocked(hw))
        return DULME_OK;
    // A reset that was not written leaves bit 15 clear: the poll would take
    // it for a reset done.
    const s32 written = hw->phy.ops.write_reg(hw, 0, kPhyXs, 0x8000);
    if (written != DULME_OK) {
        DULME_DEBUG("%s: PHY reset not written\n");
        return written;
    }
    u16 word = 0;
    for (u32 i = 0; i < kResetPolls; i++) {
        ZelDelayMilliseconds(kResetWaitMs);
        const bool ext_t = hw->phy.type == dulme_phy_ext_t;
        const s32 status = hw->phy.ops.read_reg(hw, ext_t ? kExtTAlarms3 : 0, ext_t ? kPma : kPhyXs, &word);
        if (status != DULME_OK)
            return status;
        if (ext_t ? (word & 0x3) != 0 : !(word & 0x8000)) {
            ZelDelayMicroseconds(2);
            break;
        }
    }
    if (word & 0x8000) {
        DULME_DEBUG("%s: PHY reset polling failed to complete.\n\n");
        return DULME_ERR_RESET_TIMEOUT;
    }
    return DULME_OK;
}

s32 dulme_get_copper_link_capabilities_generic(dulme_hw *hw, u32 *speed, bool *autoneg)
{
    DULME_TRACE();
    *autoneg = true;
    s32 status = DULME_OK;
    if (!hw->phy.speeds_supported) {
        u16 ability = 0;
        status = hw->phy.ops.read_reg(hw, kSpeedAbility, kPma, &ability);
        if (status == DULME_OK) {
            if (ability & 0x1)
                hw->phy.speeds_supported |= DULME_LINK_SPEED_10GB_FULL;
            if (ability & 0x10)
                hw->phy.speeds_supported |= DULME_LINK_SPEED_1GB_FULL;
            if (ability & 0x20)
                hw->phy.speeds_supported |= DULME_LINK_SPEED_100_FULL;
            if (hw->mac.type == kMacWq72)
                hw->phy.speeds_supported |= DULME_LINK_SPEED_2_5GB_FULL | DULME_LINK_SPEED_5GB_FULL;
            if (hw->mac.type == kMacWq72EmX || hw->mac.type == kMacWq72EmA)
                hw->phy.speeds_supported &= ~DULME_LINK_SPEED_100_FULL;
        }
    }
    *speed = hw->phy.speeds_supported;
    return status;
}

s32 dulme_setup_phy_link_generic(dulme_hw *hw)
{
    DULME_TRACE();
    (void)SupportedSpeeds(hw);
    UpdateBits(hw, k10gControl, kDulmePhyAn, 0x1000, Wanted(hw, DULME_LINK_SPEED_10GB_FULL));
    u16 clear = 0x8000, set = Wanted(hw, DULME_LINK_SPEED_1GB_FULL) ? 0x8000 : 0;
    if (hw->mac.type == kMacWq72) {
        clear |= 0x0C00;
        if (Wanted(hw, DULME_LINK_SPEED_5GB_FULL))
            set |= 0x0800;
        if (Wanted(hw, DULME_LINK_SPEED_2_5GB_FULL))
            set |= 0x0400;
    }
    ModifyPhyReg(hw, kProvisioning1, kDulmePhyAn, clear, set);
    ModifyPhyReg(hw, kAnAdvertisement, kDulmePhyAn, 0x0180, Wanted(hw, DULME_LINK_SPEED_100_FULL) ? 0x0100 : 0);
    RestartAutoneg(hw);
    return DULME_OK;
}

s32 dulme_setup_phy_link_tnx(dulme_hw *hw)
{
    DULME_TRACE();
    const u32 speed = SupportedSpeeds(hw);
    const u32 advertised = hw->phy.autoneg_advertised;
    if (speed & DULME_LINK_SPEED_10GB_FULL)
        UpdateBits(hw, k10gControl, kDulmePhyAn, 0x1000, (advertised & DULME_LINK_SPEED_10GB_FULL) != 0);
    if (speed & DULME_LINK_SPEED_1GB_FULL)
        UpdateBits(hw, kTnNextPage, kDulmePhyAn, 0x4000, (advertised & DULME_LINK_SPEED_1GB_FULL) != 0);
    if (speed & DULME_LINK_SPEED_100_FULL)
        UpdateBits(hw, kAnAdvertisement, kDulmePhyAn, 0x0100, (advertised & DULME_LINK_SPEED_100_FULL) != 0);
    RestartAutoneg(hw);
    return DULME_OK;
}

s32 dulme_setup_phy_link_speed_generic(dulme_hw *hw, u32 speed, bool)
{
    DULME_TRACE();
    hw->phy.autoneg_advertised =
        speed & (DULME_LINK_SPEED_10GB_FULL | DULME_LINK_SPEED_5GB_FULL | DULME_LINK_SPEED_2_5GB_FULL |
                 DULME_LINK_SPEED_1GB_FULL | DULME_LINK_SPEED_100_FULL | DULME_LINK_SPEED_10_FULL);
    (void)dulme_setup_phy_link(hw);
    return DULME_OK;
}

s32 dulme_check_phy_link_tnx(dulme_hw *hw, u32 *speed, bool *up)
{
    DULME_TRACE();
    *speed = DULME_LINK_SPEED_10GB_FULL;
    *up = false;
    s32 status = DULME_OK;
    for (u32 i = 0; i < 10; i++) {
        ZelDelayMicroseconds(10);
        u16 value = 0;
        status = hw->phy.ops.read_reg(hw, kVendorStatus, kDulmePhyVendor, &value);
        if (value & 0x8) {
            *up = true;
            if (value & 0x10)
                *speed = DULME_LINK_SPEED_1GB_FULL;
            break;
        }
    }
    return status;
}

s32 dulme_set_copper_phy_power(dulme_hw *hw, bool on)
{
    DULME_TRACE();
    if (!on && dulme_mng_present(hw))
        return DULME_OK;
    u16 value = 0;
    const s32 status = hw->phy.ops.read_reg(hw, kVendorControl, kDulmePhyVendor, &value);
    if (status != DULME_OK)
        return status;
    if (on) {
        value = (u16)(value & ~0x0800);
    } else {
        if (dulme_check_reset_blocked(hw))
            return DULME_OK;
        value |= 0x0800;
    }
    return hw->phy.ops.write_reg(hw, kVendorControl, kDulmePhyVendor, value);
}

s32 dulme_get_phy_firmware_version_generic(dulme_hw *hw, u16 *version)
{
    DULME_TRACE();
    return hw->phy.ops.read_reg(hw, kFirmware, kDulmePhyVendor, version);
}

s32 dulme_get_phy_firmware_version_tnx(dulme_hw *hw, u16 *version)
{
    DULME_TRACE();
    return hw->phy.ops.read_reg(hw, kTnFirmware, kDulmePhyVendor, version);
}

s32 dulme_tn_check_overtemp(dulme_hw *hw)
{
    DULME_TRACE();
    if (hw->device_id != kTnOverTemperatureId)
        return DULME_OK;
    u16 alarm = 0;
    (void)hw->phy.ops.read_reg(hw, kTnAlarm, kPma, &alarm);
    if (alarm & 0x8) {
        DULME_DEBUG("%s: Device over temperature\n");
        return DULME_ERR_OVER_TEMPERATURE;
    }
    return DULME_OK;
}
