// The QSM PHY behind a 100-gigabit port: its resets through the reset
// control register, the EEPROM window opened under NVM ownership and the PHY
// interface, and the firmware versions over its SBus window. The window's
// register steps, the SBus reads and the EEPROM operations are the QSM
// PHY's own and shared with the 40-gigabit module.
#include "ozuk_ext_phy.h"
#include "../module5/ulvo_phy_memory.h"
#include "zel_debug.h"
#include "zel_flash_calls.h"
#include "zel_phy_calls.h"

u16 Global_OzukQsmFusesControl = 0;

namespace {

using namespace zel::ozuk;

constexpr u32 kOzukExtPhyQsmTrace = ZEL_DEBUG_SDK_TRACE;
constexpr u32 kPrint = ZEL_DEBUG_PHY_READS | ZEL_DEBUG_PHY_WRITES;
constexpr u32 kVendor = 31, kResetControl = 0xF404;

} // namespace

STATUS_CODE _ZelOzukQsmResetPhy(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(kOzukExtPhyQsmTrace, "Entering: %s\n", "_ZelOzukQsmResetPhyEx");
    return ZelWritePhyRegister16Ex(handle, kVendor, kResetControl, 0xE000);
}

STATUS_CODE _ZelOzukQsmResetPhyEx(ADAPTER_HANDLE handle, u32 flags)
{
    ZelMaskedDebugPrint(kOzukExtPhyQsmTrace, "Entering: %s\n", __func__);
    const u16 value = (u16)(((flags & 1) ? 0x4000 : 0) | ((flags & 2) ? 0x8000 : 0) | ((flags & 4) ? 0x2000 : 0));
    if (!value)
        return ZEL_INVALID_PARAMETER;
    return ZelWritePhyRegister16Ex(handle, kVendor, kResetControl, value);
}

// What the preparation took is given back when a later step fails: the
// caller sees the failure and holds nothing.
STATUS_CODE _ZelOzukQsmPrepareEepromAccess(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(kOzukExtPhyQsmTrace, "Entering: %s\n", __func__);
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    STATUS_CODE status = ZelAcquireFlashOwnership(handle, 1);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kPrint, "ERROR: Failed to get NVM ownership (to arbitrate PHY flash access).\n");
        return status;
    }
    if ((status = ZelAcquirePhyInterfaceOwnership(handle)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kPrint, "ERROR: Failed to turn off FW link management.\n");
        ZelReleaseFlashOwnership(handle);
        return status;
    }
    if ((status = _ZelQsmOpenEepromWindow(handle, &Global_OzukQsmFusesControl)) != ZEL_SUCCESS) {
        ZelReleasePhyInterfaceOwnership(handle);
        ZelReleaseFlashOwnership(handle);
        return status;
    }
    adapter->PhyFlash.OwnershipHeld = 1;
    ZelMaskedDebugPrint(kOzukExtPhyQsmTrace, "Exiting: %s\n", __func__);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukQsmReleaseEepromAccess(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(kOzukExtPhyQsmTrace, "Entering: %s\n", __func__);
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (adapter->PhyFlash.OwnershipHeld != 1) {
        ZelMaskedDebugPrint(kPrint, "Warning. Resources for QSM EEPROM access are already released.\n");
        ZelMaskedDebugPrint(kOzukExtPhyQsmTrace, "Exiting: %s\n", __func__);
        return ZEL_SUCCESS;
    }
    // The ownerships are given back also when restoring the window fails.
    STATUS_CODE result = _ZelQsmCloseEepromWindow(handle, Global_OzukQsmFusesControl);
    STATUS_CODE status = ZelReleasePhyInterfaceOwnership(handle);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kPrint, "ERROR: Failed to turn off FW link management.\n");
        result = result != ZEL_SUCCESS ? result : status;
    }
    status = ZelReleaseFlashOwnership(handle);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kPrint, "ERROR: Failed to get NVM ownership (to arbitrate PHY flash access).\n");
        result = result != ZEL_SUCCESS ? result : status;
    }
    adapter->PhyFlash.OwnershipHeld = 0;
    ZelMaskedDebugPrint(kOzukExtPhyQsmTrace, "Exiting: %s\n", __func__);
    return result;
}

STATUS_CODE _ZelOzukQsmGetFirmwareVersionSerdes(ADAPTER_HANDLE handle, u16 *version, u16 *build)
{
    ZelMaskedDebugPrint(kOzukExtPhyQsmTrace, "Entering: %s\n", __func__);
    return _ZelUlvoQsmGetFirmwareVersionSerdes(handle, version, build);
}

STATUS_CODE _ZelOzukQsmGetFirmwareVersionSbus(ADAPTER_HANDLE handle, u16 *version, u16 *build)
{
    ZelMaskedDebugPrint(kOzukExtPhyQsmTrace, "Entering: %s\n", __func__);
    return _ZelUlvoQsmGetFirmwareVersionSbus(handle, version, build);
}

// Word 0 receives the version and, for the SBus master and the SerDes, word 2
// the build, both marked valid; every other word keeps its value, unmarked.
STATUS_CODE _ZelOzukQsmGetFirmwareVersionEx(ADAPTER_HANDLE handle, u32 kind, PHY_FIRMWARE_VERSION_RECORD *record)
{
    ZelMaskedDebugPrint(kOzukExtPhyQsmTrace, "Entering: %s\n", __func__);
    if (!record || kind < 1 || kind > 3)
        return ZEL_INVALID_PARAMETER;
    u16 version = 0, build = 0;
    const STATUS_CODE status = kind == 1   ? _ZelOzukQsmGetFirmwareVersionSbus(handle, &version, &build)
                               : kind == 2 ? _ZelOzukQsmGetFirmwareVersionSerdes(handle, &version, &build)
                                           : ZelReadPhyRegister16Ex(handle, kVendor, 0, &version);
    if (status != ZEL_SUCCESS)
        return status;
    for (u32 &word : record->Field)
        word &= ~ZEL_PHY_VERSION_VALID;
    record->Field[0] = version | ZEL_PHY_VERSION_VALID;
    if (kind != 3)
        record->Field[2] = build | ZEL_PHY_VERSION_VALID;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukQsmGetFirmwareVersionExString(ADAPTER_HANDLE handle, u32 kind, char *text, u32 size)
{
    ZelMaskedDebugPrint(kOzukExtPhyQsmTrace, "Entering: %s\n", __func__);
    // The text of the shared QSM record (read into a zeroed record).
    return _ZelUlvoQsmGetFirmwareVersionExString(handle, kind, text, size);
}
