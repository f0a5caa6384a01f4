// Writing flash modules of a 40-gigabit adapter through the firmware: the
// FPA erased, the module written in pages under NVM ownership taken again
// before it lapses, each page's completion awaited, and after the EMP image
// module the firmware's reset with the admin queue, the tools-queue
// references and the adapter brought back; the update of a module at an
// offset built on a read of the whole module.
#include <string.h>

#include "ulvo_adapter.h"
#include "ulvo_common.h"
#include "ulvo_eeprom.h"
#include "ulvo_flash.h"
#include "ulvo_glue.h"
#include "ulvo_osdep.h"
#include "zel_debug.h"
#include "zel_firmware_calls.h"
#include "zel_generic.h"
#include "zel_os.h"

namespace {

constexpr u32 kUlvoFlashWriteErrors = 0x80000;
constexpr u32 kUlvoFlashWritePage = 4096;
constexpr u32 kTimer = 0x881BC;
constexpr u64 kReacquireMarginUs = 79999999;
constexpr u32 kUlvoFlashWriteBusyTries = 160, kUlvoFlashWriteBusyPauseMs = 50;
constexpr u32 kUlvoFlashWriteRoUpdateModule = 37;
constexpr STATUS_CODE kUlvoFlashWriteEraseFailed = 0xC86A2025u;
constexpr STATUS_CODE kUlvoFlashWriteWriteFailed = 0xC86A2051u;
constexpr STATUS_CODE kToolsQueue = 0xC86A2014u;

// The EMP image took over: the firmware resets, and the queues and the
// adapter come back as they were, with the tools-queue references the
// callers held before the write.
STATUS_CODE AfterFirmwareReset(ADAPTER_HANDLE handle, u32 references)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(handle);
    hw_40g *hw = &interface->hw;
    adapter->Flash.ReadOwnershipHeld = 0;
    adapter->Flash.WriteOwnershipHeld = 0;
    if (_ZelUlvoWaitForResetCompletion(handle) != ZEL_SUCCESS)
        return 0xC86A2005u;
    const bool driverless = _ZelUlvoIsDriverless();
    if (!driverless && ZelShutdownAdminQ(handle) != ZEL_SUCCESS)
        return 0xC86A2005u;
    interface->adapter_stopped = 0;
    if (interface->aq_initialized && !driverless && ZelInitializeAdminQ(handle, hw->num_asq_entries) != ZEL_SUCCESS)
        return 0xC86A2005u;
    if (references) {
        if (_ZelUlvoAquireToolsAq(handle, 1) != ZEL_SUCCESS)
            return 0xC86A2005u;
        hw->tools_aq_refcount = references;
    }
    interface->current_tx_queue = 0;
    interface->current_rx_queue = 0;
    _ZelResetAllTransmitBuffers(adapter);
    return ZelStartAdapter(handle);
}

} // namespace

STATUS_CODE _ZelUlvoEraseFlashModuleFpa(ADAPTER_HANDLE handle, u32 module)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    STATUS_CODE status = ZEL_SUCCESS;
    u32 fpa = 36, pointer = 0;
    if (module == 0 || !_ZelUlvoIsFlashModuleSupported(handle, module))
        status = ZEL_INVALID_PARAMETER;
    if (status == ZEL_SUCCESS)
        status = _ZelUlvoGetFlashModuleFpa(handle, module, &fpa);
    if (status == ZEL_SUCCESS)
        status = _ZelUlvoGetFlashModulePointerOffset(handle, fpa, &pointer);
    if (status == ZEL_SUCCESS)
        status = _ZelUlvoAcquireFlashOwnership(handle, 1);
    if (status == ZEL_SUCCESS) {
        u8 descriptor[32];
        _ZelUlvoWaitForAqEvent(handle, 0, 0, descriptor, sizeof(descriptor));
        if (ulvo_aq_erase_nvm(hw, (u8)pointer, 0, 0xFFFF, true, nullptr) != ULVO_SUCCESS)
            status = kUlvoFlashWriteEraseFailed;
        else
            status = _ZelUlvoWaitForAqEvent(handle, ulvo_aqc_opc_nvm_erase, 80000, descriptor, sizeof(descriptor));
        _ZelUlvoReleaseFlashOwnership(handle);
    }
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoFlashWriteErrors, "Error: _ZelUlvoEraseFlashModule returned %x\n", status);
        return kUlvoFlashWriteEraseFailed;
    }
    return ZEL_SUCCESS;
}

namespace {

STATUS_CODE UlvoFlashWriteWriteModule(ADAPTER_HANDLE handle, u32 module, u8 preservation, const u8 *data, u32 length)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!data || !length)
        return ZEL_INVALID_PARAMETER;
    if (!_ZelUlvoIsFlashModuleSupported(handle, module))
        return 0xC86A201Fu;
    u32 size = 0;
    if (_ZelUlvoGetFlashModuleSize(handle, module, &size) != ZEL_SUCCESS)
        return 0xC86A200Du;
    if (length > size)
        return 0xC86A2010u;
    u32 pointer = module == kUlvoFlashWriteRoUpdateModule ? 1 : 0, fpa = 36, fpa_pointer = 0;
    if ((module != 0 && module != kUlvoFlashWriteRoUpdateModule &&
         _ZelUlvoGetFlashModulePointerOffset(handle, module, &pointer) != ZEL_SUCCESS) ||
        _ZelUlvoGetFlashModuleFpa(handle, module, &fpa) != ZEL_SUCCESS ||
        _ZelUlvoGetFlashModulePointerOffset(handle, fpa, &fpa_pointer) != ZEL_SUCCESS)
        return kToolsQueue;
    const u32 references = hw->tools_aq_refcount;
    if (_ZelUlvoAcquireFlashOwnership(handle, 1) != ZEL_SUCCESS)
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    STATUS_CODE status = ZEL_SUCCESS;
    for (u32 done = 0; done < length && status == ZEL_SUCCESS;) {
        const u32 piece = length - done < kUlvoFlashWritePage ? length - done : kUlvoFlashWritePage;
        const bool last = done + piece >= length;
        s32 sent = ULVO_ERR_NOT_READY;
        u32 waits = 0;
        for (; sent == ULVO_ERR_NOT_READY && waits <= kUlvoFlashWriteBusyTries; waits++) {
            if (waits)
                ZelDelayMilliseconds(kUlvoFlashWriteBusyPauseMs);
            // Ownership about to lapse is taken again first. The deadline is a
            // reading of the 32-bit timer: the time left counts in its width,
            // so that a timer wrapping since the grant leaves it as near.
            const u32 now = ulvo_rd32(hw, kTimer);
            if ((u32)(hw->nvm.hw_semaphore_timeout - now) <= kReacquireMarginUs) {
                _ZelUlvoReleaseFlashOwnership(handle);
                if (_ZelUlvoAcquireFlashOwnership(handle, 1) != ZEL_SUCCESS) {
                    ZelMaskedDebugPrint(kUlvoFlashWriteErrors, "Can't reacquire NVM semaphore for NVM update.\n");
                    return kUlvoFlashWriteWriteFailed;
                }
            }
            u8 descriptor[32];
            _ZelUlvoWaitForAqEvent(handle, 0, 0, descriptor, sizeof(descriptor));
            sent = ulvo_aq_update_nvm(hw, (u8)pointer, done, (u16)piece, const_cast<u8 *>(data + done), last,
                                      preservation, nullptr);
        }
        if (waits > 1)
            ZelMaskedDebugPrint(kUlvoFlashWriteErrors, "Device was busy for %d ms while updating module.\n",
                                (waits - 1) * kUlvoFlashWriteBusyPauseMs);
        if (sent == ULVO_ERR_ADMIN_QUEUE_CRITICAL_ERROR) {
            status = 0xC86A0A06u;
        } else if (sent != ULVO_SUCCESS) {
            status = kUlvoFlashWriteWriteFailed;
        } else if (_ZelUlvoWaitForNvmUpdateCompletion(handle, (u8)module, (u8)fpa_pointer, done, piece) !=
                   ZEL_SUCCESS) {
            status = ZEL_TIMEOUT_ERROR;
        }
        done += piece;
    }
    if (module == ULVO_MODULE_EMP_IMAGE)
        ZelMaskedDebugPrint(0x80800, "EMP Image Update: EMPR reset start\n");
    _ZelUlvoReleaseFlashOwnership(handle);
    if (status == ZEL_SUCCESS && module == ULVO_MODULE_EMP_IMAGE)
        status = AfterFirmwareReset(handle, references);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(0x880000, "Error: _ZelUlvoWriteFlashModule returned %x\n", status);
    return status;
}

} // namespace

// Every failure, the refusals before the first page and a lost ownership
// too, ends with the status and its text.
STATUS_CODE _ZelUlvoWriteFlashModule(ADAPTER_HANDLE handle, u32 module, u8 preservation, const u8 *data, u32 length)
{
    const STATUS_CODE status = UlvoFlashWriteWriteModule(handle, module, preservation, data, length);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(0x880000, "Function %s returned error 0x%X - %s\n", __func__, status,
                            ZelGetStatusCodeDescription(status));
    return status;
}

STATUS_CODE _ZelUlvoUpdateFlashModuleEx(ADAPTER_HANDLE handle, u32 module, u8 preservation, u32 offset, u8 *data,
                                        u32 length)
{
    if (!_ZelUlvoHwFromHandle(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (module == 0 || !data)
        return ZEL_INVALID_PARAMETER;
    if (!_ZelUlvoIsFlashModuleSupported(handle, module))
        return 0xC86A201Fu;
    if (module == kUlvoFlashWriteRoUpdateModule && offset) {
        ZelMaskedDebugPrint(kUlvoFlashWriteErrors, "%s: Error - Partial update of RO Update Module not supported\n", __func__);
        return 0xC86A0007u;
    }
    if (_ZelUlvoAquireToolsAq(handle, 1) != ZEL_SUCCESS)
        return kToolsQueue;
    u32 size = 0;
    STATUS_CODE status = _ZelUlvoGetFlashModuleSize(handle, module, &size) == ZEL_SUCCESS ? ZEL_SUCCESS : 0xC86A200Du;
    if (status == ZEL_SUCCESS && (offset >= size || size - offset < length)) {
        ZelMaskedDebugPrint(kUlvoFlashWriteErrors, "%s: Error - Requested Offset+BufferSize overlaps module size 0x%X\n", __func__,
                            size);
        status = 0xC86A2010u;
    }
    u8 *whole = data;
    u32 whole_length = length;
    if (status == ZEL_SUCCESS && offset) {
        // The whole module, with the caller's bytes at the offset.
        whole = static_cast<u8 *>(ZelAllocateMemory(size));
        whole_length = size;
        if (!whole)
            status = ZEL_RESOURCE_ALLOCATION_FAILED;
        else if (_ZelUlvoReadFlashModule(handle, module, 0, whole, size) != ZEL_SUCCESS)
            status = 0xC86A2052u;
        else
            memcpy(whole + offset, data, length);
    }
    if (status == ZEL_SUCCESS && _ZelUlvoEraseFlashModuleFpa(handle, module) != ZEL_SUCCESS)
        status = kUlvoFlashWriteEraseFailed;
    if (status == ZEL_SUCCESS) {
        const STATUS_CODE written = _ZelUlvoWriteFlashModule(handle, module, preservation, whole, whole_length);
        // The firmware reset after the EMP image brings the queue back by itself.
        if (written != ZEL_SUCCESS)
            status = kUlvoFlashWriteWriteFailed;
    }
    if (whole != data)
        ZelFreeMemory(whole);
    _ZelUlvoReleaseToolsAq(handle);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(0x880000, "%s: Error 0x%X - %s. NVM Module (%d) update failed.\n", __func__, status,
                            ZelGetStatusCodeDescription(status), module);
    return status;
}

STATUS_CODE _ZelUlvoUpdateFlashModule(ADAPTER_HANDLE handle, u32 module, u32 offset, u8 *data, u32 length)
{
    return _ZelUlvoUpdateFlashModuleEx(handle, module, 2, offset, data, length);
}
