// The external PHY of a 40-gigabit port: its kind by device ID, the
// information filled at open, the PHY addresses of the MDIO/I2C select
// register, the PHY debug mode that takes link management away from the
// firmware, the PHY interface ownership, the QSM (chip register or GPIO
// pulse), Orrimo and Nerida resets, the SFP type, and the external-PHY rows
// of the operation table. The Halvik reset is in ulvo_halvik.cpp.
#include "generic_slots.h"
#include "phy_flash.h"
#include "ulvo_ext_phy.h"
#include "ulvo_glue.h"
#include "ulvo_osdep.h"
#include "ulvo_phy.h"
#include "zel_debug.h"
#include "zel_link_calls.h"
#include "zel_phy_calls.h"

namespace {

constexpr u32 kPrint = ZEL_DEBUG_PHY_READS | ZEL_DEBUG_PHY_WRITES;
constexpr STATUS_CODE kAdminFailed = 0xC86A0A02u, kNotOutput = 0xC86A2005u;
constexpr u32 kSelect = 0x881C0, kI2cParameters = 0x881AC, kGpioControl = 0x88100, kGpioStatus = 0x8817C,
              kGpioSet = 0x88184;

struct TypeRow {
    ULVO_EXT_PHY_SETTING setting;
    u32 type;
};
constexpr TypeRow kTypes[] = {{ULVO_IDS_QSM, ULVO_EXT_PHY_QSM},
                              {ULVO_IDS_RETIMER, ULVO_EXT_PHY_ORRIMO},
                              {ULVO_IDS_NERIDA, ULVO_EXT_PHY_NERIDA},
                              {ULVO_IDS_FIRST_HALVIK, ULVO_EXT_PHY_HALVIK},
                              {ULVO_IDS_SECOND_HALVIK, ULVO_EXT_PHY_NERIDA},
                              {ULVO_IDS_PLAIN, ULVO_EXT_PHY_PLAIN}};

STATUS_CODE ReadRegister(ADAPTER_HANDLE handle, u32 offset, u32 *value)
{
    return _ZelUlvoIsReadWriteMacRegister32Accessible(handle) ? ZelReadMacRegister32(handle, offset, value)
                                                              : _ZelUlvoReadMacRegister32Aq(handle, offset, value);
}

u8 MdioPort(ADAPTER_HANDLE handle) { return (u8)_ZelUlvoHwFromHandle(handle)->func_caps.mdio_port_num; }

// SFP types of the link's PHY type: direct attach and copper 0, optical and
// backplane 1; others are left to the module's identifier.
constexpr u8 kPassiveTypes[] = {10, 11, 17, 18, 19, 22, 23, 24, 32, 36, 48, 49};
constexpr u8 kOpticalTypes[] = {1, 2, 3, 4, 12, 13, 20, 21, 25, 26, 27, 28, 29, 30, 31, 33, 34, 35};

template <size_t N> bool In(const u8 (&set)[N], u32 value)
{
    for (u8 entry : set) {
        if (entry == value)
            return true;
    }
    return false;
}

} // namespace

STATUS_CODE _ZelUlvoGetExternalPhyType(ADAPTER_HANDLE handle, u32 *type)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (!adapter || !type)
        return ZEL_INVALID_PARAMETER;
    for (const TypeRow &row : kTypes) {
        if (_ZelUlvoDeviceInSetting(adapter->DeviceId, row.setting)) {
            *type = row.type;
            return ZEL_SUCCESS;
        }
    }
    return ZEL_INVALID_PARAMETER;
}

STATUS_CODE _ZelUlvoFillExternalPhyInfo(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!adapter || !hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    adapter->ExternalPhyInfoValid = 0;
    if (hw->func_caps.mdio_port_mode == 2) {
        // A port whose parameters cannot be read keeps them: its bits 5-7
        // set over zeros would clear everything else in the register.
        for (u32 port = 0; port < 4; port++) {
            u32 value = 0;
            if (ZelReadMacRegister32(handle, kI2cParameters + 4 * port, &value) == ZEL_SUCCESS)
                ZelWriteMacRegister32(handle, kI2cParameters + 4 * port, value | 0xE0);
        }
    }
    const STATUS_CODE status = _ZelUlvoGetExternalPhyType(handle, &adapter->ExternalPhyType);
    if (status != ZEL_SUCCESS)
        return status;
    // The PHY of this port is the one the access layer's calls reach.
    adapter->SelectedPhyIndex = (u8)(hw->port & 3);
    ZelGetPhyAddress(handle);
    adapter->ExternalPhyId = ULVO_PHY_ID_UNREAD;
    adapter->ExternalPhyLanPort = (u8)ZelGetLanPort(handle);
    adapter->ExternalPhyInfoValid = 1;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoGetExternalPhyAddress(ADAPTER_HANDLE handle, u8 mdio_port, u8 index, u32 *address)
{
    if (mdio_port > 3 || index > 3 || !address)
        return ZEL_INVALID_PARAMETER;
    u32 value = 0;
    const STATUS_CODE status = ReadRegister(handle, kSelect + 4u * mdio_port, &value);
    if (status != ZEL_SUCCESS)
        return status;
    *address = (value >> (5 * index + 5)) & 0x1F;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoSetPhyDebugMode(ADAPTER_HANDLE handle, u8 enable, u8 all_link_functions)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    ZelMaskedDebugPrint(kPrint, "%s PHY Debug mode.\n", enable == 1 ? "Enabling" : "Disabling");
    const STATUS_CODE taken = _ZelUlvoAquireToolsAq(handle, 1);
    if (taken != ZEL_SUCCESS)
        return taken;
    const u8 flags = all_link_functions == 1 ? 0x30 : enable == 1 ? 0x10 : 0;
    const s32 status = ulvo_aq_set_phy_debug(hw, flags, nullptr);
    const STATUS_CODE given = _ZelUlvoGiveBackToolsAq(handle);
    return status != ULVO_SUCCESS ? kAdminFailed : given;
}

STATUS_CODE _ZelUlvoAcquirePhyInterface(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u16 id = adapter->DeviceId;
    const bool all = _ZelUlvoDeviceInSetting(id, ULVO_IDS_NERIDA) || _ZelUlvoDeviceInSetting(id, ULVO_IDS_RETIMER) ||
                     _ZelUlvoDeviceInSetting(id, ULVO_IDS_PLAIN);
    return _ZelUlvoSetPhyDebugMode(handle, 1, all ? 1 : 0);
}

STATUS_CODE _ZelUlvoReleasePhyInterface(ADAPTER_HANDLE handle)
{
    return _ZelUlvoSetPhyDebugMode(handle, 0, 0);
}

STATUS_CODE _ZelUlvoQsmResetPhyEx(ADAPTER_HANDLE handle, u16 flags)
{
    u16 value = 0;
    if (flags & 1)
        value |= 0x4000;
    if (flags & 2)
        value |= 0x8000;
    if (flags & 4)
        value |= 0x2000;
    if (value)
        return _ZelUlvoWritePhyRegister16Ex(handle, 31, 0xF404, value);
    if (flags & 8)
        return _ZelUlvoQsmResetPhyViaGpio(handle);
    return ZEL_INVALID_PARAMETER;
}

STATUS_CODE _ZelUlvoQsmResetPhy(ADAPTER_HANDLE handle)
{
    return _ZelUlvoQsmResetPhyEx(handle, 15);
}

STATUS_CODE _ZelUlvoQsmResetPhyViaGpio(ADAPTER_HANDLE handle)
{
    if (!_ZelUlvoHwFromHandle(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u32 pin = MdioPort(handle) < 2 ? 16 : 17;
    u32 control = 0;
    STATUS_CODE status = ZelReadMacRegister32(handle, kGpioControl + 4 * pin, &control);
    if (status != ZEL_SUCCESS)
        return status;
    if ((control & 0x390) != 0x10)
        return kNotOutput;
    // A pulse: the pin flips and comes back to where it started.
    for (int edge = 0; edge < 2; edge++) {
        u32 levels = 0;
        ZelReadMacRegister32(handle, kGpioStatus, &levels);
        ZelWriteMacRegister32(handle, kGpioSet, ((levels >> pin) & 1) ? 0x40 | pin : 0x60 | pin);
        ulvo_msec_delay(100);
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoResetWithPhyInterface(ADAPTER_HANDLE handle, STATUS_CODE (*body)(ADAPTER_HANDLE))
{
    STATUS_CODE status = ZelAcquirePhyInterfaceOwnership(handle);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kPrint, "Can't disable link management.\n");
        return status;
    }
    status = body(handle);
    ZelReleasePhyInterfaceOwnership(handle);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kPrint, "Can't Reset PHY.\n");
    return status;
}

STATUS_CODE _ZelUlvoOrrimoResetPhy(ADAPTER_HANDLE handle)
{
    return _ZelUlvoResetWithPhyInterface(handle, _ZelOrrimoReloadPhyEeprom);
}

STATUS_CODE _ZelUlvoNeridaResetPhy(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (!adapter || !_ZelUlvoHwFromHandle(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u32 remembered = ZelGetPhyAddress(handle);
    STATUS_CODE status = ZelAcquirePhyInterfaceOwnership(handle);
    if (status != ZEL_SUCCESS)
        return status;
    // The select register says which devices are there: unread, nothing is
    // known to be reset, and the read's failure is the answer.
    u32 select = 0;
    const STATUS_CODE read = ReadRegister(handle, kSelect + 4u * MdioPort(handle), &select);
    const u32 mask = (select >> 1) & 0xF;
    auto reset_all = [&]() {
        STATUS_CODE first = ZEL_SUCCESS;
        for (u32 k = 0; k < 4; k++) {
            if (!(mask & (1u << k)))
                continue;
            ZelSetPhyAddress(handle, adapter->PhyAddressByPort[k]);
            const STATUS_CODE one = _ZelNeridaResetPhy(handle);
            if (one != ZEL_SUCCESS && first == ZEL_SUCCESS)
                first = one;
        }
        return first;
    };
    // One retry of the whole set when any of them failed.
    status = read;
    if (status == ZEL_SUCCESS && (status = reset_all()) != ZEL_SUCCESS)
        status = reset_all();
    ZelSetPhyAddress(handle, remembered);
    ZelReleasePhyInterfaceOwnership(handle);
    ulvo_msec_delay(500);
    return status;
}

u32 _ZelUlvoGetSfpType(ADAPTER_HANDLE handle)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw || _ZelUlvoAquireToolsAq(handle, 1) != ZEL_SUCCESS)
        return 2;
    ulvo_link_status link = {};
    const bool answered = ulvo_aq_get_link_info(hw, true, &link, nullptr) == ULVO_SUCCESS;
    _ZelUlvoReleaseToolsAq(handle);
    const u32 type = answered ? link.phy_type : 0;
    if (type < 50 && In(kPassiveTypes, type))
        return 0;
    if (type < 50 && In(kOpticalTypes, type))
        return 1;
    u8 identifier = 0;
    if (ZelReadI2CEeprom8(handle, 0, &identifier) != ZEL_SUCCESS)
        return 2;
    return identifier == 0x03 || identifier == 0x0C || identifier == 0x0D ? 3 : 2;
}

void _ZelUlvoFillExternalPhySlots(ADAPTER_STRUCTURE *adapter, INIT_FLAGS)
{
    ADAPTER_FUNCTION_TABLE *table = &adapter->Functions;
    const u16 id = adapter->DeviceId;
    ZEL_SET_SLOT(table, ReadPhyRegister16, _ZelUlvoReadPhyRegister16);
    ZEL_SET_SLOT(table, ReadPhyRegister16Ex, _ZelUlvoReadPhyRegister16Ex);
    ZEL_SET_SLOT(table, WritePhyRegister16, _ZelUlvoWritePhyRegister16);
    ZEL_SET_SLOT(table, WritePhyRegister16Ex, _ZelUlvoWritePhyRegister16Ex);
    ZEL_SET_SLOT(table, GetPhyId, _ZelUlvoGetPhyId);
    ZEL_SET_SLOT(table, GetPhyAddress, _ZelUlvoGetPhyAddress);
    ZEL_SET_SLOT(table, SetPhyAddress, _ZelUlvoSetPhyAddress);
    ZEL_SET_SLOT(table, GetSfpType, _ZelUlvoGetSfpType);
    ZEL_SET_SLOT(table, GetPhyFirmwareVersion, _ZelNeridaGetExternalPhyFirmwareVersion);
    ZEL_SET_SLOT(table, AcquirePhyInterfaceOwnership, _ZelUlvoAcquirePhyInterface);
    ZEL_SET_SLOT(table, ReleasePhyInterfaceOwnership, _ZelUlvoReleasePhyInterface);
    if (_ZelUlvoDeviceHasRole(id, ULVO_DEV_AQPHY) || _ZelUlvoDeviceHasRole(id, ULVO_DEV_LDRV) ||
        _ZelUlvoDeviceHasRole(id, ULVO_DEV_BASET2))
        ZEL_SET_SLOT(table, ResetPhy, _ZelUlvoNeridaResetPhy);
    if (_ZelUlvoDeviceHasRole(id, ULVO_DEV_ORRIMO)) {
        ZEL_SET_SLOT(table, ReadPhyRegister16, _ZelUlvoOrrimoReadPhyRegister16);
        ZEL_SET_SLOT(table, ReadPhyRegister16Ex, _ZelUlvoOrrimoReadPhyRegister16Ex);
        ZEL_SET_SLOT(table, WritePhyRegister16, _ZelUlvoOrrimoWritePhyRegister16);
        ZEL_SET_SLOT(table, WritePhyRegister16Ex, _ZelUlvoOrrimoWritePhyRegister16Ex);
        ZEL_SET_SLOT(table, GetPhyAddress, _ZelOrrimoGetI2CPhyAddress);
        ZEL_SET_SLOT(table, GetPhyFirmwareVersion, _ZelOrrimoGetPhyFirmwareVersion);
        ZEL_SET_SLOT(table, GetPhyFirmwareVersionEx, _ZelOrrimoGetPhyFirmwareVersionEx);
        ZEL_SET_SLOT(table, GetPhyFirmwareVersionExString, _ZelOrrimoGetPhyFirmwareVersionExString);
        ZEL_SET_SLOT(table, ResetPhy, _ZelUlvoOrrimoResetPhy);
    }
    if (_ZelUlvoDeviceHasRole(id, ULVO_DEV_QSM)) {
        ZEL_SET_SLOT(table, ResetPhy, _ZelUlvoQsmResetPhy);
        ZEL_SET_SLOT(table, ReadThermalData, _ZelUlvoQsmReadThermalData);
        ZEL_SET_SLOT(table, SetLineLoopback, _ZelUlvoQsmSetLineLoopback);
        ZEL_SET_SLOT(table, GetFecModeFromPhy, _ZelUlvoQsmGetFecMode);
        ZEL_SET_SLOT(table, SetFecModeToPhy, _ZelUlvoQsmSetFecMode);
    }
    if (_ZelUlvoDeviceHasRole(id, ULVO_DEV_TQM))
        ZEL_SET_SLOT(table, ResetPhy, _ZelUlvoTqmResetPhy);
}
