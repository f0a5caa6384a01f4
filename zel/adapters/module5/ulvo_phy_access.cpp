// PHY registers of a 40-gigabit port: the path by API, firmware, MAC type
// and device (the MAC's MDIO registers or the firmware's PHY-register
// commands), the Orrimo retimer over I2C or the firmware, the read two
// reads agree on, the cached PHY ID and the PHY address map.
#include "phy_flash.h"
#include "ulvo_ext_phy.h"
#include "ulvo_glue.h"
#include "ulvo_nvm_mac.h"
#include "ulvo_osdep.h"
#include "ulvo_phy.h"
#include "zel_debug.h"
#include "zel_phy_calls.h"

namespace {

constexpr STATUS_CODE kPhyFailed = 0xC86A2007u;
constexpr u32 kApiNineOrLater = 0x10008;
constexpr u8 kSelectExternal = 1, kSelectOrrimo = 3;

ADAPTER_STRUCTURE *AdapterOf(ADAPTER_HANDLE handle) { return _ZelHandleToStructurePtr(handle); }

u32 Api(const hw_40g *hw) { return (u32)hw->api_maj_ver << 16 | hw->api_min_ver; }
bool FirmwareSix(const hw_40g *hw) { return ((u32)hw->fw_maj_ver << 16 | hw->fw_min_ver) >= 0x60000; }
bool FirstMacFirmwareSix(ADAPTER_HANDLE handle, const hw_40g *hw)
{
    return AdapterOf(handle)->MacType == ULVO_MAC_TYPE_FIRST && FirmwareSix(hw);
}

enum class Path { kMdio, kFirmware, kFirmwareMdio };

Path PathOf(ADAPTER_HANDLE handle, const hw_40g *hw)
{
    if (Api(hw) > kApiNineOrLater)
        return Path::kFirmwareMdio;
    const u16 id = hw->device_id;
    if (!FirstMacFirmwareSix(handle, hw) || _ZelUlvoDeviceHasRole(id, ULVO_DEV_AQPHY) ||
        _ZelUlvoDeviceHasRole(id, ULVO_DEV_LDRV))
        return Path::kMdio;
    return Path::kFirmware;
}

u8 SelectedAddress(ADAPTER_STRUCTURE *adapter)
{
    return (u8)adapter->PhyAddressByPort[adapter->SelectedPhyIndex & 3];
}

STATUS_CODE Exit(const char *function, STATUS_CODE status)
{
    ZelMaskedDebugPrint(ZEL_DEBUG_PHY_READS | ZEL_DEBUG_PHY_WRITES, "Exiting %s - status 0x%08X\n", function,
                        status);
    return status;
}

void TraceRead(u32 page, u32 reg, u16 value)
{
    ZelMaskedDebugPrint(ZEL_DEBUG_PHY_READS, "PHY register read: %02X.%04X = %04X\n", page, reg, value);
}

// One firmware PHY-register command under the tools queue.
STATUS_CODE FirmwareAccess(ADAPTER_HANDLE handle, u8 select, u32 page, u32 reg, bool set_mdio, u8 mdio_number,
                           bool write, u16 *value, const char *queue_text)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    const STATUS_CODE taken = _ZelUlvoAquireToolsAq(handle, 1);
    if (taken != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(ZEL_DEBUG_PHY_READS | ZEL_DEBUG_PHY_WRITES, "%s", queue_text);
        return taken;
    }
    s32 status;
    if (write) {
        status = ulvo_aq_set_phy_register_ext(hw, select, (u8)page, false, set_mdio, mdio_number, reg, *value,
                                              nullptr);
    } else {
        u32 word = 0;
        status = ulvo_aq_get_phy_register_ext(hw, select, (u8)page, false, set_mdio, mdio_number, reg, &word,
                                              nullptr);
        if (status == ULVO_SUCCESS)
            *value = (u16)word;
    }
    // A give-back that failed leaves the queue armed for nobody: a failure of
    // the tools queue, which the access answers as it came.
    const STATUS_CODE given = _ZelUlvoGiveBackToolsAq(handle);
    if (status == ULVO_SUCCESS)
        return given;
    ZelMaskedDebugPrint(ZEL_DEBUG_PHY_READS | ZEL_DEBUG_PHY_WRITES,
                        write ? "ERROR: can't write PHY register via AQ command.\n"
                              : "ERROR: can't read PHY register via AQ command.\n");
    return kPhyFailed;
}

STATUS_CODE MdioAccess(ADAPTER_HANDLE handle, u32 page, u32 reg, bool write, u16 *value)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    const u8 address = SelectedAddress(AdapterOf(handle));
    const s32 status = write ? ulvo_write_phy_register(hw, (u8)page, (u16)reg, address, *value)
                             : ulvo_read_phy_register(hw, (u8)page, (u16)reg, address, value);
    if (status == ULVO_SUCCESS)
        return ZEL_SUCCESS;
    if (status == ULVO_ERR_UNKNOWN_PHY)
        ZelMaskedDebugPrint(ZEL_DEBUG_PHY_READS | ZEL_DEBUG_PHY_WRITES,
                            write ? "ERROR: unidentified phy access mode for write register.\n"
                                  : "ERROR: unidentified phy access mode for read register.\n");
    else
        ZelMaskedDebugPrint(ZEL_DEBUG_PHY_READS | ZEL_DEBUG_PHY_WRITES,
                            write ? "ERROR: write PHY register failure.\n" : "ERROR: read PHY register failure.\n");
    return kPhyFailed;
}

STATUS_CODE Access(ADAPTER_HANDLE handle, u32 page, u32 reg, bool write, u16 *value)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    switch (PathOf(handle, hw)) {
    case Path::kMdio:
        return MdioAccess(handle, page, reg, write, value);
    case Path::kFirmware:
        return FirmwareAccess(handle, kSelectExternal, page, reg, false, 0, write, value,
                              "ERROR: Failed to aquire Tool AQ.\n");
    default: {
        ADAPTER_STRUCTURE *adapter = AdapterOf(handle);
        return FirmwareAccess(handle, kSelectExternal, page, reg, true,
                              adapter->PhyPortMap[adapter->SelectedPhyIndex & 3], write, value,
                              "ERROR: Failed to aquire Tool AQ.\n");
    }
    }
}

STATUS_CODE OrrimoAccess(ADAPTER_HANDLE handle, u32 page, u32 reg, bool write, u16 *value)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (Api(hw) <= kApiNineOrLater)
        return write ? _ZelOrrimoWriteI2CPhyRegister16(handle, reg, *value)
                     : _ZelOrrimoReadI2CPhyRegister16(handle, reg, value);
    return FirmwareAccess(handle, kSelectOrrimo, page, reg, false, 0, write, value,
                          "ERROR: Failed to acquire Tool AQ.\n");
}

using AccessFn = STATUS_CODE (*)(ADAPTER_HANDLE, u32, u32, bool, u16 *);

STATUS_CODE Read(AccessFn access, const char *function, ADAPTER_HANDLE handle, u32 page, u32 reg, u16 *value)
{
    if (!value)
        return ZEL_INVALID_PARAMETER;
    const STATUS_CODE status = access(handle, page, reg, false, value);
    if (status == ZEL_SUCCESS)
        TraceRead(page, reg, *value);
    return Exit(function, status);
}

STATUS_CODE Write(AccessFn access, const char *function, ADAPTER_HANDLE handle, u32 page, u32 reg, u16 value)
{
    ZelMaskedDebugPrint(ZEL_DEBUG_PHY_WRITES, "PHY register write: %02X.%04X = %04X\n", page, reg, value);
    return Exit(function, access(handle, page, reg, true, &value));
}

} // namespace

STATUS_CODE _ZelUlvoReadPhyRegister16Ex(ADAPTER_HANDLE handle, u32 page, u32 reg, u16 *value)
{
    return Read(Access, __func__, handle, page, reg, value);
}

STATUS_CODE _ZelUlvoWritePhyRegister16Ex(ADAPTER_HANDLE handle, u32 page, u32 reg, u16 value)
{
    return Write(Access, __func__, handle, page, reg, value);
}

STATUS_CODE _ZelUlvoReadPhyRegister16(ADAPTER_HANDLE handle, u32 reg, u16 *value)
{
    return _ZelUlvoReadPhyRegister16Ex(handle, 1, reg, value);
}

STATUS_CODE _ZelUlvoWritePhyRegister16(ADAPTER_HANDLE handle, u32 reg, u16 value)
{
    return _ZelUlvoWritePhyRegister16Ex(handle, 1, reg, value);
}

STATUS_CODE _ZelUlvoReadPhyRegisterViaMacRegisters16Ex(ADAPTER_HANDLE handle, u32 page, u32 reg, u16 *value)
{
    if (!_ZelUlvoHwFromHandle(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    return Read(MdioAccess, __func__, handle, page, reg, value);
}

STATUS_CODE _ZelUlvoWritePhyRegisterViaMacRegisters16Ex(ADAPTER_HANDLE handle, u32 page, u32 reg, u16 value)
{
    if (!_ZelUlvoHwFromHandle(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    return Write(MdioAccess, __func__, handle, page, reg, value);
}

STATUS_CODE _ZelUlvoOrrimoReadPhyRegister16Ex(ADAPTER_HANDLE handle, u32 page, u32 reg, u16 *value)
{
    return Read(OrrimoAccess, __func__, handle, page, reg, value);
}

STATUS_CODE _ZelUlvoOrrimoWritePhyRegister16Ex(ADAPTER_HANDLE handle, u32 page, u32 reg, u16 value)
{
    return Write(OrrimoAccess, __func__, handle, page, reg, value);
}

STATUS_CODE _ZelUlvoOrrimoReadPhyRegister16(ADAPTER_HANDLE handle, u32 reg, u16 *value)
{
    return _ZelUlvoOrrimoReadPhyRegister16Ex(handle, 1, reg, value);
}

STATUS_CODE _ZelUlvoOrrimoWritePhyRegister16(ADAPTER_HANDLE handle, u32 reg, u16 value)
{
    return _ZelUlvoOrrimoWritePhyRegister16Ex(handle, 1, reg, value);
}

STATUS_CODE _ZelUlvoReadPhyRegisterSafe16Ex(ADAPTER_HANDLE handle, u32 page, u32 reg, u16 *value)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw || !value)
        return ZEL_INVALID_PARAMETER;
    STATUS_CODE status;
    if (FirstMacFirmwareSix(handle, hw)) {
        status = FirmwareAccess(handle, kSelectExternal, page, reg, false, 0, false, value,
                                "ERROR: Failed to aquire Tool AQ.\n");
    } else {
        // A register that is still settling: two reads of three must agree.
        u16 first = 0, second = 0, third = 0;
        status = ZelReadPhyRegister16Ex(handle, page, reg, &first);
        if (status == ZEL_SUCCESS) {
            ulvo_msec_delay(500);
            status = ZelReadPhyRegister16Ex(handle, page, reg, &second);
        }
        if (status == ZEL_SUCCESS && first == second) {
            *value = first;
        } else if (status == ZEL_SUCCESS) {
            ulvo_msec_delay(500);
            status = ZelReadPhyRegister16Ex(handle, page, reg, &third);
            if (status == ZEL_SUCCESS && (third == first || third == second)) {
                *value = third;
            } else if (status == ZEL_SUCCESS) {
                ulvo_msec_delay(500);
                status = kPhyFailed;
            }
        }
    }
    if (status == ZEL_SUCCESS)
        TraceRead(page, reg, *value);
    return Exit(__func__, status);
}

STATUS_CODE _ZelUlvoGetPhyId(ADAPTER_HANDLE handle, u32 *id)
{
    ADAPTER_STRUCTURE *adapter = AdapterOf(handle);
    if (!adapter || !id)
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(ZEL_DEBUG_PHY_READS, "Entering: %s\n", __func__);
    STATUS_CODE status = ZEL_SUCCESS;
    if (adapter->ExternalPhyId == 0 || adapter->ExternalPhyId == ULVO_PHY_ID_UNREAD) {
        u16 high = 0, low = 0;
        if (_ZelUlvoDeviceHasRole(adapter->DeviceId, ULVO_DEV_ORRIMO)) {
            status = _ZelUlvoReadPhyRegisterSafe16Ex(handle, 0, 0x19F, &low);
        } else {
            status = _ZelUlvoReadPhyRegisterSafe16Ex(handle, 1, 2, &high);
            if (status == ZEL_SUCCESS)
                status = _ZelUlvoReadPhyRegisterSafe16Ex(handle, 1, 3, &low);
        }
        if (status != ZEL_SUCCESS)
            return status;
        adapter->ExternalPhyId = (u32)high << 16 | low;
    }
    *id = adapter->ExternalPhyId;
    ZelMaskedDebugPrint(ZEL_DEBUG_PHY_READS, "%s returns PHY ID = 0x%X\n", __func__, *id);
    return ZEL_SUCCESS;
}

u32 _ZelUlvoGetPhyAddress(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = AdapterOf(handle);
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!adapter || !hw)
        return 0;
    u32 *addresses = adapter->PhyAddressByPort;
    if (!addresses[0] && !addresses[1] && !addresses[2] && !addresses[3]) {
        const u8 mdio_port = (u8)hw->func_caps.mdio_port_num;
        for (u8 index = 0; index < 4; index++)
            _ZelUlvoGetExternalPhyAddress(handle, mdio_port, index, &addresses[index]);
        for (u32 pf = 0; pf < 4; pf++) {
            u32 port = 0xFF;
            if (_ZelUlvoReadPfPortNum(handle, pf, &port, nullptr, 0) == ZEL_SUCCESS && port < 4)
                adapter->PhyPortMap[port] = (u8)pf;
        }
    }
    return addresses[adapter->SelectedPhyIndex & 3];
}

STATUS_CODE _ZelUlvoSetPhyAddress(ADAPTER_HANDLE handle, u32 address)
{
    ADAPTER_STRUCTURE *adapter = AdapterOf(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    for (u8 index = 0; index < 4; index++) {
        if (adapter->PhyAddressByPort[index] == address) {
            adapter->SelectedPhyIndex = index;
            return ZEL_SUCCESS;
        }
    }
    return ZEL_INVALID_PARAMETER;
}
