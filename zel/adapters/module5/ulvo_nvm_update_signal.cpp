// The update bracket of a 40-gigabit NVM: the firmware is told when an
// update starts and when the last open one ends, and refuses the start while
// its NVM is locked down. Brackets nest; only the complete that closes the
// outermost one sends the end. Also the first write of the preservation-rules
// module that an image brings to a device that had none.
#include "ulvo_nvm_update_signal.h"

#include "function_table.h"
#include "ulvo_adapter.h"
#include "ulvo_common.h"
#include "ulvo_glue.h"
#include "zel_debug.h"
#include "zel_firmware_calls.h"
#include "zel_flash_calls.h"

namespace {

constexpr u32 kUpdate = 0x80000, kAqErrors = 0x40000, kEntering = 0x10000;
constexpr STATUS_CODE kLockedDown = 0xC86A2E00u, kNotStarted = 0xC86A2E01u, kAqFailed = 0xC86A0A02u;
constexpr u32 kUlvoNvmUpdateSignalPreservationRulesModule = 20;
// The MAC type whose firmware reports a changed lockdown only on a fresh
// capability read, from this admin-queue API version (major << 16 | minor).
constexpr u32 kRereadMacType = 0x50001, kRereadApi = 0x1000C;

const char kLockdownUnknown[] = "Getting FW lockdown status failed!\n";
const char kLockdownInPlace[] = "FW lockdown is in place, cannot start update!\n";
const char kToolsAqFailed[] = "Failed to acquire Tools AQ!\n";

// The start or end signal on the tools queue, taken here and always given
// back; the send's result and the firmware's error through the pointers.
STATUS_CODE SendSignal(ADAPTER_HANDLE handle, hw_40g *hw, u8 start, s32 *sent, u32 *firmware_error)
{
    const STATUS_CODE taken = _ZelUlvoAquireToolsAq(handle, 1);
    if (taken != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUpdate, kToolsAqFailed);
        return taken;
    }
    *sent = ulvo_aq_nvm_update_in_process(hw, start, nullptr);
    *firmware_error = hw->asq_last_status;
    _ZelUlvoReleaseToolsAq(handle);
    return ZEL_SUCCESS;
}

} // namespace

STATUS_CODE _ZelUlvoGetFwLockdownSupport(ADAPTER_HANDLE handle, u8 *supported)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!supported)
        return ZEL_INVALID_PARAMETER;
    *supported = hw->dev_caps.fw_lockdown_support ? 1 : 0;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoGetFwLockdownStatus(ADAPTER_HANDLE handle, u8 *locked)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    const ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (!hw || !adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!locked)
        return ZEL_INVALID_PARAMETER;
    const u32 api = (u32)hw->api_maj_ver << 16 | hw->api_min_ver;
    if (adapter->MacType == kRereadMacType && api >= kRereadApi) {
        const STATUS_CODE status = _ZelUlvoDiscoverCapabilities(handle, ulvo_aqc_opc_list_dev_capabilities);
        if (status != ZEL_SUCCESS)
            return status;
    }
    *locked = hw->dev_caps.fw_lockdown_status ? 1 : 0;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoSignalUpdateInProcess(ADAPTER_HANDLE handle)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    u8 supported = 0;
    STATUS_CODE status = ZelGetFwLockdownSupport(handle, &supported);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUpdate, kLockdownUnknown);
        return status;
    }
    if (!supported) {
        hw->update_refcount++;
        return ZEL_SUCCESS;
    }
    if (hw->update_refcount == 0) {
        u8 locked = 0;
        if ((status = ZelGetFwLockdownStatus(handle, &locked)) != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kUpdate, kLockdownUnknown);
            return status;
        }
        if (locked) {
            ZelMaskedDebugPrint(kUpdate, kLockdownInPlace);
            return kLockedDown;
        }
    }
    s32 sent = 0;
    u32 firmware_error = 0;
    if ((status = SendSignal(handle, hw, 1, &sent, &firmware_error)) != ZEL_SUCCESS)
        return status;
    if (sent != ULVO_SUCCESS) {
        if (firmware_error == ULVO_AQ_RC_EACCES) {
            ZelMaskedDebugPrint(kUpdate, kLockdownInPlace);
            return kLockedDown;
        }
        ZelMaskedDebugPrint(kAqErrors, "AQ NVM Update in Process failed: %d, aq_err=%x \n", sent, firmware_error);
        return kAqFailed;
    }
    if (hw->update_refcount == 0)
        ZelMaskedDebugPrint(kUpdate, "Update flow started.\n");
    hw->update_refcount++;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoSignalUpdateEnded(ADAPTER_HANDLE handle)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (hw->update_refcount == 0) {
        ZelMaskedDebugPrint(kUpdate, "Unexpected condition: software attempted to end update flow which was not "
                                     "started or was already ended.\n");
        return kNotStarted;
    }
    if (--hw->update_refcount > 0)
        return ZEL_SUCCESS;
    u8 supported = 0;
    STATUS_CODE status = ZelGetFwLockdownSupport(handle, &supported);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUpdate, kLockdownUnknown);
        return status;
    }
    if (!supported)
        return ZEL_SUCCESS;
    s32 sent = 0;
    u32 firmware_error = 0;
    if ((status = SendSignal(handle, hw, 0, &sent, &firmware_error)) != ZEL_SUCCESS)
        return status;
    if (sent != ULVO_SUCCESS) {
        ZelMaskedDebugPrint(kUpdate, "Failed to end update flow!\n");
        return kAqFailed;
    }
    ZelMaskedDebugPrint(kUpdate, "Update flow ended.\n");
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoPrepareUpdate(ADAPTER_HANDLE handle, void *, u8 *, void *, void *, u32, u8, u32)
{
    ZelMaskedDebugPrint(kEntering, "Entering: %s\n", __func__);
    return _ZelUlvoSignalUpdateInProcess(handle);
}

STATUS_CODE _ZelUlvoCompleteUpdate(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(kEntering, "Entering: %s\n", __func__);
    return _ZelUlvoSignalUpdateEnded(handle);
}

STATUS_CODE _ZelUlvoUpdatePreservationRulesModuleIfSupported(ADAPTER_HANDLE handle, u8 *image, u32 image_size)
{
    if (!ZelIsFlashModuleSupported(handle, kUlvoNvmUpdateSignalPreservationRulesModule))
        return ZEL_SUCCESS;
    ZelMaskedDebugPrint(kUpdate, "Updating module %d (Preservation Rules module).\n", kUlvoNvmUpdateSignalPreservationRulesModule);
    u8 *module = nullptr;
    u32 size = 0;
    const STATUS_CODE status =
        ZelGetModuleFromComboImage(handle, kUlvoNvmUpdateSignalPreservationRulesModule, image, image_size, &module, &size);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUpdate, "ERROR 0x%X: Cannot get module %d from image\n", status,
                            kUlvoNvmUpdateSignalPreservationRulesModule);
        return status;
    }
    return ZelUpdateFlashModule(handle, kUlvoNvmUpdateSignalPreservationRulesModule, module, size);
}

void _ZelUlvoFillUpdateSignalSlots(ADAPTER_STRUCTURE *adapter)
{
    ADAPTER_FUNCTION_TABLE *table = &adapter->Functions;
    ZEL_SET_SLOT(table, GetFwLockdownSupport, _ZelUlvoGetFwLockdownSupport);
    ZEL_SET_SLOT(table, GetFwLockdownStatus, _ZelUlvoGetFwLockdownStatus);
    ZEL_SET_SLOT(table, PrepareUpdate, _ZelUlvoPrepareUpdate);
    ZEL_SET_SLOT(table, CompleteUpdate, _ZelUlvoCompleteUpdate);
}
