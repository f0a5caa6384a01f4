// Writing flash modules of a 40-gigabit port through its OS network driver
// (driverless mode): the FPA erased by sectors, the module written as one
// transaction of pages with the driver's readiness awaited between them,
// the firmware's reset after the EMP image, and the reset level an NVM-bank
// update asks for.
#include "ulvo_adapter.h"
#include "ulvo_adminq.h"
#include "ulvo_base_driver.h"
#include "ulvo_common.h"
#include "ulvo_eeprom.h"
#include "ulvo_flash.h"
#include "ulvo_glue.h"
#include "zel_debug.h"
#include "zel_flash_calls.h"

namespace {

constexpr u32 kUlvoFlashDriverWriteErrors = 0x80000;
constexpr u32 kUlvoFlashDriverWritePage = 4096;
constexpr u32 kKindStart = 0, kUlvoFlashDriverWriteKindContinue = 1, kUlvoFlashDriverWriteKindLast = 2;
constexpr u32 kRoUpdateModule = 37;
constexpr STATUS_CODE kEraseFailed = 0xC86A2025u;
constexpr STATUS_CODE kUlvoFlashDriverWriteWriteFailed = 0xC86A2051u;
constexpr const char *kCannotErase = "Error: Can not erase FPA.\n";

} // namespace

STATUS_CODE _ZelUlvoBaseDriverEraseFlashModuleFpa(ADAPTER_HANDLE handle, u32 module)
{
    u32 size = 0, fpa = 36, pointer = 0;
    const char *failure = nullptr;
    if (!_ZelUlvoIsFlashModuleSupported(handle, module))
        failure = "Error: Flash Module %d is not supported by this device.\n";
    else if (ZelGetFlashModuleSize(handle, module, &size) != ZEL_SUCCESS)
        failure = "Error: Can not retrieve module size.\n";
    else if (_ZelUlvoGetFlashModuleFpa(handle, module, &fpa) != ZEL_SUCCESS)
        failure = "Error: Can not retrieve FPA type for specified module.\n";
    else if (_ZelUlvoGetFlashModulePointerOffset(handle, fpa, &pointer) != ZEL_SUCCESS)
        failure = "Error: Can not retrieve module pointer for specified FPA.\n";
    if (!failure) {
        const STATUS_CODE erased = UlvoBaseDriverRetried(
            [&] { return _ZelBaseDriverEraseFlashModule(handle, (u8)pointer, size / kUlvoFlashDriverWritePage); });
        if (erased != ZEL_SUCCESS)
            failure = kCannotErase;
        else if (_ZelUlvoBaseDriverWaitForDriverReadiness(handle, 180000, 100000) != ZEL_SUCCESS)
            failure = "Error: Timeout waiting for erase completion.\n";
    }
    if (!failure)
        return ZEL_SUCCESS;
    // A refused erase is said once, by the closing line every failure ends with.
    if (failure != kCannotErase)
        ZelMaskedDebugPrint(kUlvoFlashDriverWriteErrors, failure, module);
    ZelMaskedDebugPrint(kUlvoFlashDriverWriteErrors, kCannotErase);
    return kEraseFailed;
}

namespace {

STATUS_CODE WriteModule(ADAPTER_HANDLE handle, u32 module, u8 preservation, u32 offset, const u8 *data, u32 length)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!data || module == 0)
        return ZEL_INVALID_PARAMETER;
    if (!_ZelUlvoIsFlashModuleSupported(handle, module)) {
        ZelMaskedDebugPrint(kUlvoFlashDriverWriteErrors, "Error: Flash Module %d is not supported by this device.\n", module);
        return 0xC86A201Fu;
    }
    if (module == kRoUpdateModule && offset) {
        ZelMaskedDebugPrint(kUlvoFlashDriverWriteErrors, "Error: Partial write of RO Update Module to Flash not supported.\n");
        return 0xC86A0007u;
    }
    u32 size = 0, pointer = 1;
    if (ZelGetFlashModuleSize(handle, module, &size) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoFlashDriverWriteErrors, "Error: Can not retrieve module size.\n");
        return 0xC86A200Du;
    }
    if (length != size) {
        ZelMaskedDebugPrint(kUlvoFlashDriverWriteErrors, "Error: Data buffer wrong size or buffer doesn't exist, buffer address %X buffer "
                                     "size: %X, module size %X.\n",
                            (u32)(uintptr_t)data, length, size);
        return 0xC86A2010u;
    }
    if (module != kRoUpdateModule && _ZelUlvoGetFlashModulePointerOffset(handle, module, &pointer) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoFlashDriverWriteErrors, "Error: Can not get module pointer.\n");
        return 0xC86A2014u;
    }
    // Only the selectors 1 and 2 pass through the driver.
    const u32 kept = preservation == 1 || preservation == 2 ? preservation : 0;
    const u32 pages = size / kUlvoFlashDriverWritePage;
    STATUS_CODE status = ZEL_SUCCESS;
    for (u32 page = 0; page < pages && status == ZEL_SUCCESS; page++) {
        const bool last = page + 1 == pages;
        const u32 kind = last ? kUlvoFlashDriverWriteKindLast : page == 0 ? kKindStart : kUlvoFlashDriverWriteKindContinue;
        const u32 at = page * kUlvoFlashDriverWritePage;
        ZelMaskedDebugPrint(kUlvoFlashDriverWriteErrors, "Write offset: 0x%X, data size %d.\n", at, kUlvoFlashDriverWritePage);
        status = UlvoBaseDriverRetried(
            [&] { return _ZelBaseDriverWriteFlash(handle, kind, kept, (u8)pointer, at, data + at, kUlvoFlashDriverWritePage); });
        if (status != ZEL_SUCCESS) {
            _ZelUlvoBaseDriverStopTransaction(handle, module);
            ZelMaskedDebugPrint(kUlvoFlashDriverWriteErrors, "Error: Can not write Flash %d, offset: %d.\n", module, at);
            status = kUlvoFlashDriverWriteWriteFailed;
        } else if (!last && _ZelUlvoBaseDriverWaitForDriverReadiness(handle, 4000, 20000) != ZEL_SUCCESS) {
            // A driver that does not come back ends the write with the
            // module's transaction stopped, not left open for the next
            // request to run into.
            _ZelUlvoBaseDriverStopTransaction(handle, module);
            status = kUlvoFlashDriverWriteWriteFailed;
        }
    }
    if (status == ZEL_SUCCESS) {
        if (module == ULVO_MODULE_EMP_IMAGE) {
            if (_ZelUlvoWaitForResetCompletion(handle) != ZEL_SUCCESS)
                ZelDelayMilliseconds(5000);
            else
                ZelMaskedDebugPrint(kUlvoFlashDriverWriteErrors, "EMP reset is finished.\n");
        }
        ZelMaskedDebugPrint(kUlvoFlashDriverWriteErrors, "Waiting for update module 0x%X completion.\n", module);
        const STATUS_CODE ready = _ZelUlvoBaseDriverWaitForDriverReadiness(handle, 180000, 100000);
        if (ready == 0xC86A0004u) {
            ZelMaskedDebugPrint(kUlvoFlashDriverWriteErrors, "Error: Waiting for completion timeout.\n");
            status = ready;
        } else if (ready != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kUlvoFlashDriverWriteErrors, "Error: Can't finish waiting for completion - error 0x%X occus.\n", ready);
            status = kUlvoFlashDriverWriteWriteFailed;
        }
    }
    if (module == ULVO_MODULE_EMP_IMAGE) {
        if (ulvo_aq_get_firmware_version(hw, &hw->fw_maj_ver, &hw->fw_min_ver, &hw->fw_build, &hw->api_maj_ver,
                                         &hw->api_min_ver, nullptr) != ULVO_SUCCESS)
            ZelMaskedDebugPrint(kUlvoFlashDriverWriteErrors, "Failed to fetch firmware version in base driver mode\n");
        ulvo_set_hw_flags(hw);
        if (status != ZEL_SUCCESS)
            status = 0xC86A2005u;
    }
    if (status == ZEL_SUCCESS && module == ULVO_MODULE_NVM_BANK) {
        hw->reset_required = 0;
        u8 event[32] = {};
        u32 event_size = sizeof(event);
        status = _ZelUlvoBaseDriverGetDescriptor(handle, 0x0703, 2, event, &event_size);
        if (status != ZEL_SUCCESS)
            ZelMaskedDebugPrint(kUlvoFlashDriverWriteErrors, "Can't read required reset level.\n");
        else
            hw->reset_required = event[16] == 0 ? 1 : event[16] == 1 ? 2 : 0;
    }
    return status;
}

} // namespace

// Every failure, the refusals before the first page too, ends with the
// status and its text.
STATUS_CODE _ZelUlvoBaseDriverWriteFlashModule(ADAPTER_HANDLE handle, u32 module, u8 preservation, u32 offset,
                                               const u8 *data, u32 length)
{
    const STATUS_CODE status = WriteModule(handle, module, preservation, offset, data, length);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kUlvoFlashDriverWriteErrors, "Function %s returned error 0x%X - %s\n", __func__, status,
                            ZelGetStatusCodeDescription(status));
    return status;
}

STATUS_CODE _ZelUlvoBaseDriverUpdateFlashModuleEx(ADAPTER_HANDLE handle, u32 module, u8 preservation, u32 offset,
                                                  u8 *data, u32 length)
{
    // Every failure, a driver that never gets ready too, ends with the
    // update's closing line.
    STATUS_CODE status = _ZelUlvoBaseDriverWaitForDriverReadiness(handle, 4000, 20000);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoFlashDriverWriteErrors, "Waiting for driver readiness failed, probably driver is not supporting extended "
                                     "communication.\n");
    } else if (module != 0) {
        ZelMaskedDebugPrint(kUlvoFlashDriverWriteErrors, "Erasing FPA for module 0x%X.\n", module);
        if (_ZelUlvoBaseDriverEraseFlashModuleFpa(handle, module) != ZEL_SUCCESS)
            status = kEraseFailed;
    }
    if (status == ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoFlashDriverWriteErrors, "Writing module 0x%X.\n", module);
        // The writer's own status, a refused argument too, is in its closing
        // line; the update answers the write step's.
        status = _ZelUlvoBaseDriverWriteFlashModule(handle, module, preservation, offset, data, length);
        if (status != ZEL_SUCCESS)
            status = kUlvoFlashDriverWriteWriteFailed;
    }
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kUlvoFlashDriverWriteErrors, "%s: Error 0x%X - %s. NVM Module (%d) update failed.\n", __func__, status,
                            ZelGetStatusCodeDescription(status), module);
    return status;
}

STATUS_CODE _ZelUlvoBaseDriverUpdateFlashModule(ADAPTER_HANDLE handle, u32 module, u32 offset, u8 *data, u32 length)
{
    return _ZelUlvoBaseDriverUpdateFlashModuleEx(handle, module, 2, offset, data, length);
}
