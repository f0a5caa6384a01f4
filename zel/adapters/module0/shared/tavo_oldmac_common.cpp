// Pieces the older MAC families share: the MAC register write through the
// I/O-port window, the family counter list, the copper power-down that
// leaves the PHY to manageability, and each MAC type's PHY register road
// (the family's own routine, the one its PHY set-up binds with, so that any
// other set-up of the PHY reaches it the same way).
#include "tavo_oldmac.h"

#include "../kzq6x_adapter.h"
#include "tavo_osdep.h"
#include "tavo_regs.h"

namespace {

// Statistics registers the families read (and so clear) after the generic
// ones: the ZQ63 family stops after 18, the PCI families after 21, the PCI
// Express families read all 30.
constexpr u32 kFamilyCounters[] = {
    0x405C, 0x4060, 0x4064, 0x4068, 0x406C, 0x4070, 0x40D8, 0x40DC, 0x40E0, 0x40E4,
    0x40E8, 0x40EC, 0x4004, 0x400C, 0x4034, 0x403C, 0x40F8, 0x40FC, 0x40B4, 0x40B8,
    0x40BC, 0x4100, 0x4124, 0x4104, 0x4108, 0x410C, 0x4110, 0x4118, 0x411C, 0x4120,
};
static_assert(sizeof(kFamilyCounters) / sizeof(kFamilyCounters[0]) == TAVO_COUNTERS_PCIE);

constexpr u32 kMancSmbusEnable = 0x00000001u;
constexpr u32 kRctl = 0x00100u;

} // namespace

void _ZelTAVOWriteMacRegPortIo(void *adapter_handle, u32 offset, u32 value)
{
    if (_ZelKzq6xWriteMacRegisterIo32(static_cast<ADAPTER_HANDLE>(adapter_handle), offset, value) != ZEL_SUCCESS)
        ZelMaskedDebugPrint(ZEL_DEBUG_SHARED_CODE, "%s: I/O port write of register 0x%05X failed\n",
                            "_ZelTAVOWriteMacRegPortIo", offset);
}

u32 _ZelTAVOReadMacRegPortIo(void *adapter_handle, u32 offset)
{
    u32 value = 0;
    if (_ZelKzq6xReadMacRegisterIo32(static_cast<ADAPTER_HANDLE>(adapter_handle), offset, &value) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(ZEL_DEBUG_SHARED_CODE, "%s: I/O port read of register 0x%05X failed\n",
                            "_ZelTAVOReadMacRegPortIo", offset);
        return 0xFFFFFFFFu;
    }
    return value;
}

void tavo_clear_family_counters(tavo_hw *hw, u32 count)
{
    tavo_clear_hw_cntrs_base_generic(hw);
    for (u32 i = 0; i < count && i < TAVO_COUNTERS_PCIE; i++)
        tavo_read_reg(hw, kFamilyCounters[i]);
}

void tavo_quiesce_mac_oldmac(tavo_hw *hw, const char *routine)
{
    TAVO_DEBUGOUT_AS(routine, "%s: Masking off all interrupts\n");
    tavo_write_reg(hw, TAVO_IMC, 0xFFFFFFFFu);
    tavo_write_reg(hw, kRctl, 0);
    tavo_write_reg(hw, TAVO_TCTL, 0x00000008u);
    tavo_write_flush(hw);
    tavo_msec_delay(10);
}

void tavo_zero_mta_oldmac(tavo_hw *hw, const char *routine, bool flush)
{
    TAVO_DEBUGOUT_AS(routine, "%s: Zeroing the MTA\n");
    for (u32 i = 0; i < hw->mac.mcast_table_size; i++) {
        tavo_write_reg_array(hw, TAVO_MTA, i, 0);
        if (flush)
            tavo_write_flush(hw);
    }
}

void tavo_power_down_phy_copper_mng(tavo_hw *hw)
{
    if (!(tavo_read_reg(hw, TAVO_MANC) & kMancSmbusEnable))
        tavo_power_down_phy_copper(hw);
}

namespace {

// The ZQ62 has no PHY: its set-up binds nothing over the generic routines.
void BindNoPhyRoad(tavo_hw *) {}

// Each older family's road by the family's installer, so the MAC types of a
// family are the ones the installer table gives it.
struct FamilyPhyRoad {
    tavo_family_installer installer;
    void (*bind)(tavo_hw *);
};
constexpr FamilyPhyRoad kFamilyPhyRoads[] = {
    {tavo_init_function_pointers_zq62, BindNoPhyRoad},
    {tavo_init_function_pointers_zq63, tavo_set_phy_access_zq63},
    {tavo_init_function_pointers_zq60, tavo_set_phy_access_zq60},
    {tavo_init_function_pointers_zq61, tavo_set_phy_access_zq61},
    {tavo_init_function_pointers_zv11, tavo_set_phy_access_zv11},
    {tavo_init_function_pointers_tv3lan, tavo_set_phy_access_tv3lan},
};

} // namespace

bool tavo_set_phy_access_oldmac(tavo_hw *hw)
{
    const tavo_family_installer installer = tavo_get_family_installer(hw->mac.type);
    for (const FamilyPhyRoad &road : kFamilyPhyRoads) {
        if (installer && road.installer == installer) {
            road.bind(hw);
            return true;
        }
    }
    return false;
}
