// Gigabit PHY access and set-up: detection, plain and paged register access
// with the shared code's status mapped to the access layer's, the JQ84's
// mPHY registers, PHY identity and address, PHY reset, page extraction, the
// firmware's PHY-reset block, the SFP module's EEPROM, the wake-up register
// window of the yqd PHYs and the PHY init script of the tv3lan parts.
#include "kzq6x_adapter.h"
#include "mapped_register.h"
#include "public_call.h"
#include "shared/tavo_osdep.h"
#include "shared/tavo_phy_access.h"
#include "shared/tavo_phy_ids.h"
#include "shared/tavo_regs.h"
#include "zel_debug.h"

namespace {

using namespace zel::module0;

constexpr u32 kM88PageSelect = 22;
constexpr u32 kM88HighPageSelect = 29;
constexpr u32 kM88LastRegister = 31;
constexpr u32 kPageShift = 5;
constexpr u32 kWakeupMask = 0x1C0;
constexpr u32 kManageabilityPhyResetBlock = 1u << 18;

// PHY accesses through the MDI control register at PHY address 1 for the
// wake-up window, inside the PHY's ownership.
s32 WakeupWrite(tavo_hw *hw, u32 reg, u16 value)
{
    return tavo_write_phy_reg_mdic(hw, reg, value);
}

s32 WakeupRead(tavo_hw *hw, u32 reg, u16 *value)
{
    return tavo_read_phy_reg_mdic(hw, reg, value);
}

// The tv3lan PHY init script: register = value, in order.
struct ScriptWrite {
    u32 reg;
    u16 value;
};
constexpr ScriptWrite kTv3lanPhyScript[] = {
    {0x0, 0x8000},    {0x2F5B, 0x9018}, {0x2F52, 0x0000}, {0x2FB1, 0x8B24}, {0x2FB2, 0xF8F0}, {0x2010, 0x10B0},
    {0x2011, 0x0000}, {0x20DD, 0x249A}, {0x20DE, 0x00D3}, {0x28B4, 0x04CE}, {0x2F70, 0x29E4}, {0x1F, 0x0000},
    {0x0, 0x0140},    {0x1F30, 0x1606}, {0x1F31, 0xB814}, {0x1F35, 0x012A}, {0x1F3E, 0x0067}, {0x1F54, 0x0065},
    {0x1F55, 0x002A}, {0x1F56, 0x002A}, {0x1F72, 0x3FB0}, {0x1F76, 0xC0FF}, {0x1F78, 0xF9EF}, {0x1F79, 0x0210},
    {0x1895, 0x0003}, {0x1796, 0x0008}, {0x1F98, 0xD008}, {0x187A, 0x0800}, {0x1F, 0x0000}, {0x0, 0x1340},
};
static_assert(sizeof(kTv3lanPhyScript) / sizeof(kTv3lanPhyScript[0]) == 30, "the script has 30 writes");

// The ready check of the plain accesses: codes 1 and 3 first open the MDIO
// lines of their extended control register.
// Codes 1 and 3 clock their MDIO frames out and in on pins of the control
// registers.
bool BitBangedMdio(ADAPTER_STRUCTURE *adapter)
{
    const u32 code = CodeOf(adapter);
    return code == 1 || code == 3;
}

// The MDIO pins of the bit-banged parts are set in the extended control
// register before an access. A register that cannot be read is left alone
// (its 0 would clear the other bits kept there) and the access is not made
// without its pins.
STATUS_CODE PrepareMdio(ADAPTER_STRUCTURE *adapter)
{
    if (!BitBangedMdio(adapter))
        return ZEL_SUCCESS;
    u32 value = 0;
    if (ZelReadMacRegister32(adapter, TAVO_CTRL_EXT, &value) != ZEL_SUCCESS)
        return KZQ6X_PHY_ACCESS_FAILED;
    return WriteRegister(adapter, TAVO_CTRL_EXT, value | 0x00000F10u) == ZEL_SUCCESS ? ZEL_SUCCESS
                                                                               : KZQ6X_PHY_ACCESS_FAILED;
}

// A bit-banged frame tells nothing of a clock edge or data bit that never
// reached the pins: an access one of whose register accesses failed read
// or wrote something other than the register asked for, and fails.
STATUS_CODE BitBangChecked(ADAPTER_STRUCTURE *adapter, const zel::core::RegisterAccessWatch &watch, s32 shared)
{
    if (shared != TAVO_OK)
        return KZQ6X_PHY_ACCESS_FAILED;
    return BitBangedMdio(adapter) && watch.Checked(ZEL_SUCCESS) != ZEL_SUCCESS ? KZQ6X_PHY_ACCESS_FAILED
                                                                               : ZEL_SUCCESS;
}

// A paged access on the six paged M88 PHYs: the page register of the
// register's range is saved, set, and written back whatever the access gave.
STATUS_CODE PagedM88(ADAPTER_HANDLE handle, u32 page, u32 reg, u16 *read_value, u16 write_value)
{
    if (reg > kM88LastRegister)
        return ZEL_INVALID_PARAMETER;
    const u32 select = reg <= 28 ? kM88PageSelect : kM88HighPageSelect;
    const u16 page_value = (u16)(select == kM88HighPageSelect ? page & 0x3F : page);
    u16 saved = 0;
    STATUS_CODE status = _ZelKzq6xReadPhyRegister16(handle, select, &saved);
    if (status != ZEL_SUCCESS)
        return status; // a page register that cannot be read is not changed
    status = _ZelKzq6xWritePhyRegister16(handle, select, page_value);
    if (status != ZEL_SUCCESS)
        return status;
    status = read_value ? _ZelKzq6xReadPhyRegister16(handle, reg, read_value)
                        : _ZelKzq6xWritePhyRegister16(handle, reg, write_value);
    _ZelKzq6xWritePhyRegister16(handle, select, saved);
    return status;
}

bool IsOwnInternalPhy(const tavo_hw *hw)
{
    return (hw->phy.type == tavo_phy_vt70q && hw->phy.id == TAVO_PHY_ID_JQ40) ||
           (hw->phy.type == tavo_phy_qzt && hw->phy.id == TAVO_PHY_ID_JQ63);
}

STATUS_CODE PagedAccess(ADAPTER_HANDLE handle, u32 page, u32 reg, u16 *read_value, u16 write_value)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const tavo_hw *hw = HwOf(adapter);
    if (hw->phy.type == tavo_phy_yqd && (page == 800 || page == 801)) {
        u16 value = write_value;
        const STATUS_CODE status =
            _ZelKzq6xAccessPhyWakeupRegMemory(handle, reg, &value, read_value ? 1 : 0, page == 801 ? 1 : 0);
        // Reads and writes of the window are traced together, under the
        // PHY read class.
        if (status == ZEL_SUCCESS) {
            if (read_value)
                *read_value = value;
            ZelMaskedDebugPrint(ZEL_DEBUG_PHY_READS, read_value ? "Read PHY Register Page %d, offset 0x%08x = 0x%04x\n"
                                                                : "Write PHY Register Page %d, offset 0x%08x = 0x%04x\n",
                                (int)page, reg, value);
        } else {
            ZelMaskedDebugPrint(ZEL_DEBUG_PHY_READS, read_value ? "FAILED to read PHY Register Page %d, offset 0x%08x\n"
                                                                : "FAILED to write PHY Register Page %d, offset 0x%08x\n",
                                (int)page, reg);
        }
        return status;
    }
    if (hw->phy.type == tavo_phy_m88 && tavo_is_paged_m88(hw->phy.id))
        return PagedM88(handle, page, reg, read_value, write_value);
    if (IsOwnInternalPhy(hw)) {
        const u32 encoded = (page << 16) | reg;
        return read_value ? _ZelKzq6xReadPhyRegister16(handle, encoded, read_value)
                          : _ZelKzq6xWritePhyRegister16(handle, encoded, write_value);
    }
    // The access layer's paged form: one plain access with the page in the
    // register number.
    const u32 encoded = (page << kPageShift) | (reg & 0x1F);
    return read_value ? _ZelKzq6xReadPhyRegister16(handle, encoded, read_value)
                      : _ZelKzq6xWritePhyRegister16(handle, encoded, write_value);
}

} // namespace

u32 _ZelKzq6xDetectPhy(ADAPTER_STRUCTURE *adapter)
{
    tavo_hw *hw = HwOf(adapter);
    if (hw->phy.id && hw->phy.type != tavo_phy_unknown)
        return hw->phy.type;
    return (u32)tavo_init_phy_params(hw);
}

STATUS_CODE _ZelKzq6xReadPhyRegister16(ADAPTER_HANDLE handle, u32 reg, u16 *value)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!value)
        return ZEL_INVALID_PARAMETER;
    const STATUS_CODE prepared = PrepareMdio(adapter);
    if (prepared != ZEL_SUCCESS)
        return prepared;
    _ZelKzq6xDetectPhy(adapter);
    u16 data = 0;
    const zel::core::RegisterAccessWatch watch;
    const STATUS_CODE status = BitBangChecked(adapter, watch, tavo_read_phy_reg(HwOf(adapter), reg, &data));
    if (status != ZEL_SUCCESS)
        return status; // the caller's value is left as it was
    *value = data;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xWritePhyRegister16(ADAPTER_HANDLE handle, u32 reg, u16 value)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const STATUS_CODE prepared = PrepareMdio(adapter);
    if (prepared != ZEL_SUCCESS)
        return prepared;
    _ZelKzq6xDetectPhy(adapter);
    const zel::core::RegisterAccessWatch watch;
    return BitBangChecked(adapter, watch, tavo_write_phy_reg(HwOf(adapter), reg, value));
}

STATUS_CODE _ZeIKzq6xReadPhyRegister16Ex(ADAPTER_HANDLE handle, u32 page, u32 reg, u16 *value)
{
    if (!value)
        return ZEL_INVALID_PARAMETER;
    return PagedAccess(handle, page, reg, value, 0);
}

STATUS_CODE _ZelKzq6xWritePhyRegister16Ex(ADAPTER_HANDLE handle, u32 page, u32 reg, u16 value)
{
    return PagedAccess(handle, page, reg, nullptr, value);
}

STATUS_CODE _ZeIKzq6xReadMphyRegister32(ADAPTER_HANDLE handle, u32 address, u32 *value)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || !value)
        return ZEL_INVALID_PARAMETER;
    if (tavo_read_phy_reg_mphy(HwOf(adapter), address, value) != TAVO_OK) {
        ZelMaskedDebugPrint(ZEL_DEBUG_PHY_READS, "Could not read mPHY data\n");
        return KZQ6X_MPHY_READ_FAILED;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xWriteMphyRegister32(ADAPTER_HANDLE handle, u32 address, u32 value, u8 line_override)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_PARAMETER;
    if (tavo_write_phy_reg_mphy(HwOf(adapter), address, value, line_override != 0) != TAVO_OK) {
        ZelMaskedDebugPrint(ZEL_DEBUG_PHY_WRITES, "Could not write mPHY data\n");
        return KZQ6X_MPHY_WRITE_FAILED;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xGetPhyId(ADAPTER_HANDLE handle, u32 *id)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || !id)
        return ZEL_INVALID_PARAMETER;
    _ZelKzq6xDetectPhy(adapter);
    *id = HwOf(adapter)->phy.id;
    return ZEL_SUCCESS;
}

u32 _ZelKzq6xGetPhyAddress(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return 0xFFFFFFFFu;
    _ZelKzq6xDetectPhy(adapter);
    const tavo_hw *hw = HwOf(adapter);
    return hw->phy.id ? hw->phy.addr : 0xFFFFFFFFu;
}

STATUS_CODE _ZelKzq6xSetPhyAddress(ADAPTER_HANDLE handle, u32 address)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || address > 31)
        return ZEL_INVALID_PARAMETER;
    HwOf(adapter)->phy.addr = address;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xResetPhy(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || !HwOf(adapter)->phy.id)
        return ZEL_INVALID_ADAPTER_HANDLE;
    ZelMaskedDebugPrint(ZEL_DEBUG_RESET, "Calling into shared code to reset the PHY\n");
    s32 result;
    {
        DebugClassScope scope(ZEL_DEBUG_RESET, ZEL_DEBUG_SHARED_CODE);
        result = tavo_phy_hw_reset(HwOf(adapter));
    }
    if (result == TAVO_OK)
        return ZEL_SUCCESS;
    return result == TAVO_E_NOT_IMPLEMENTED ? ZEL_NOT_IMPLEMENTED : KZQ6X_PHY_RESET_FAILED;
}

// Answers 1 (a page-select register: the value reduced to its page) or 0.
STATUS_CODE _ZelKzq6xExtractPhyPage(ADAPTER_HANDLE handle, u16 reg, u16 *value)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || !value)
        return 0;
    switch (HwOf(adapter)->phy.type) {
    case tavo_phy_m88:
        if (reg == kM88PageSelect) {
            *value &= 0xFF;
            return 1;
        }
        if (reg == kM88HighPageSelect) {
            *value &= 0x3F;
            return 1;
        }
        return 0;
    case tavo_phy_vt70q:
        return reg == kM88PageSelect ? 1 : 0;
    default:
        if (reg == 31) {
            *value = (u16)(*value >> 5);
            return 1;
        }
        return 0;
    }
}

u8 _ZelKzq6xCheckIfPhyResetIsBlocked(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || !(adapter->InitFlags & KZQ6X_FLAG_PHY_RESET_BLOCK_CHECK))
        return 0;
    // A manageability control that cannot be read counts as blocking: the
    // PHY is not reset behind the firmware's back.
    u32 manc = 0;
    if (ZelReadMacRegister32(adapter, TAVO_MANC, &manc) != ZEL_SUCCESS)
        return 1;
    return (manc & kManageabilityPhyResetBlock) ? 1 : 0;
}

STATUS_CODE _ZelKzq6xReadI2CEeprom8(ADAPTER_HANDLE handle, u32 offset, u8 *value)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || !value || offset > 0xFFFF)
        return KZQ6X_SFP_ACCESS_FAILED;
    return tavo_read_sfp_data_byte(HwOf(adapter), (u16)offset, value) == TAVO_OK ? ZEL_SUCCESS
                                                                                 : KZQ6X_SFP_ACCESS_FAILED;
}

STATUS_CODE _ZelKzq6xWriteI2CEeprom8(ADAPTER_HANDLE handle, u32 offset, u8 value)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || offset > 0xFFFF)
        return KZQ6X_SFP_ACCESS_FAILED;
    return tavo_write_sfp_data_byte(HwOf(adapter), (u16)offset, value) == TAVO_OK ? ZEL_SUCCESS
                                                                                  : KZQ6X_SFP_ACCESS_FAILED;
}

STATUS_CODE _ZelKzq6xAccessPhyWakeupRegMemory(ADAPTER_HANDLE handle, u32 address, u16 *value, u8 read, u8 host_page)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || !value)
        return ZEL_INVALID_PARAMETER;
    tavo_hw *hw = HwOf(adapter);
    s32 status = tavo_acquire_phy(hw);
    if (status != TAVO_OK) {
        ZelMaskedDebugPrint(kWakeupMask, "Couldnt acquire PHY\n");
        return KZQ6X_PHY_ACCESS_FAILED;
    }
    hw->phy.addr = 1;
    u16 saved = 0;
    const char *failure = nullptr;
    if ((status = WakeupWrite(hw, 31, 769 << 5)) != TAVO_OK || (status = WakeupRead(hw, 17, &saved)) != TAVO_OK) {
        failure = "Couldnt read PHY page 769\n";
    } else if ((status = WakeupWrite(hw, 17, (u16)(saved & ~0x30u))) != TAVO_OK) {
        failure = "Couldnt clear PHY page 769 bit 4\n";
    } else if ((status = WakeupWrite(hw, 17, (u16)((saved & ~0x30u) | 0x4u))) != TAVO_OK) {
        failure = "Couldnt write PHY page 769 bit 2\n";
    } else if ((status = WakeupWrite(hw, 31, host_page ? 0x6420 : 0x6400)) != TAVO_OK ||
               (status = WakeupWrite(hw, 17, (u16)address)) != TAVO_OK) {
        failure = "Couldnt write address opcode to page 800\n";
    } else if ((status = read ? WakeupRead(hw, 18, value) : WakeupWrite(hw, 18, *value)) != TAVO_OK) {
        failure = "Couldnt read data value from page 800\n";
    } else if ((status = WakeupWrite(hw, 31, 769 << 5)) != TAVO_OK || (status = WakeupWrite(hw, 17, saved)) != TAVO_OK) {
        failure = "Couldnt clear PHY page 769 bit 2\n";
    }
    if (failure)
        ZelMaskedDebugPrint(kWakeupMask, "%s", failure);
    tavo_release_phy(hw);
    return status == TAVO_OK ? ZEL_SUCCESS : KZQ6X_PHY_ACCESS_FAILED;
}

STATUS_CODE _ZelKzq6xPhyInitScripts(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (CodeOf(adapter) != 40 || HwOf(adapter)->phy.type != tavo_phy_zgq_3)
        return ZEL_SUCCESS;
    STATUS_CODE status = ZEL_SUCCESS;
    for (const ScriptWrite &write : kTv3lanPhyScript)
        status = _ZelKzq6xWritePhyRegister16(handle, write.reg, write.value);
    return status;
}
