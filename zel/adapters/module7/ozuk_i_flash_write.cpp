// Updates of one flash module through the firmware: erase with its event,
// 4 KiB pages with their completion events and retries on a busy NVM, the
// required reset the NVM module's last page reports, and the write-activate
// that ends a write whose flags ask for it.
#include <string.h>

#include <memory>

#include "ozuk_common.h"
#include "ozuk_i_bracket.h"
#include "zel_debug.h"
#include "zel_flash_calls.h"
#include "zel_os.h"

namespace {

using namespace zel::ozuk;

constexpr u32 kOzukIFlashWriteFlash = 0x80000;
constexpr u32 kOzukIFlashWritePage = 4096;
constexpr u32 kWriteRetries = 4;
constexpr STATUS_CODE kOzukIFlashWriteAqFailed = 0xC86A0A02u;
constexpr STATUS_CODE kUpdateFailed = 0xC86A2F00u;
constexpr u32 kActivateAny = 0x7000;
constexpr u32 kDebugWindow = 0xB6138;

u8 PreservationOf(u32 flags)
{
    if (flags & 0x200)
        return 0;
    if (flags & 0x80)
        return 2;
    if (flags & 0x400)
        return 4;
    return 6;
}

u32 DefaultFlags(u32 module)
{
    switch (module) {
    case 14:
        return 0x1080;
    case 7:
        return 0x2080;
    case 13:
        return 0x4080;
    default:
        return 0x80;
    }
}

} // namespace

STATUS_CODE _ZelOzukIsPendingUpdate(ADAPTER_HANDLE handle, u32 *pending)
{
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (!hw || !pending)
        return ZEL_INVALID_PARAMETER;
    ToolsQueueHold tools(handle);
    if (tools.status() != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukIFlashWriteFlash, "ERROR: Could not acquire Tools Q \n");
        return tools.status();
    }
    ozuk_common_caps &caps = hw->dev_caps.common_cap;
    caps.nvm_pending = caps.orom_pending = caps.netlist_pending = 0;
    if (ozuk_get_caps(hw) != OZUK_SUCCESS) {
        ZelMaskedDebugPrint(0x10000, "Can't get device capabilities \n");
        return kOzukIFlashWriteAqFailed;
    }
    if (caps.nvm_pending)
        *pending |= 0x200000;
    if (caps.orom_pending)
        *pending |= 0x80000;
    if (caps.netlist_pending)
        *pending |= 0x100000;
    ZelMaskedDebugPrint(kOzukIFlashWriteFlash, "Releasing Tools Q\n");
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukCheckAndPerformRollback(ADAPTER_HANDLE handle, u32 flags)
{
    if (!OpenAdapter(handle))
        return ZEL_INVALID_PARAMETER;
    if (_ZelOzukIsRecoveryMode(handle)) {
        ZelMaskedDebugPrint(kOzukIFlashWriteFlash, "Device is in recovery  mode, rollback is not supported\n");
        return ZEL_SUCCESS;
    }
    u32 pending = 0;
    STATUS_CODE status = _ZelOzukIsPendingUpdate(handle, &pending);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukIFlashWriteFlash, "Pending Update function is failed with error 0x%x\n", status);
        return status;
    }
    if ((flags & 0x40000) && pending) {
        ZelMaskedDebugPrint(kOzukIFlashWriteFlash, "Rollback is required to update new image\n");
        status = _ZelOzukWriteActivate(handle, 0x10000);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kOzukIFlashWriteFlash, "Write activate function failed with error 0x%x\n", status);
            return status;
        }
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukEraseFlashModuleFpa(ADAPTER_HANDLE handle, u32 module)
{
    ZelMaskedDebugPrint(0x10000, "Entering %s\n", __func__);
    OZUK_PRIVATE *block = PrivateOf(OpenAdapter(handle));
    if (!block)
        return ZEL_INVALID_ADAPTER_HANDLE;
    ToolsQueueHold tools(handle);
    if (tools.status() != ZEL_SUCCESS)
        return tools.status();
    u32 type = 0;
    STATUS_CODE status = ZelGetFlashModulePointerOffset(handle, module, &type);
    if (status != ZEL_SUCCESS)
        return status;
    OwnershipHold owner(handle, true);
    if (owner.status() != ZEL_SUCCESS)
        return owner.status();
    if (ozuk_aq_erase_nvm(&block->Hw, (u16)type, nullptr) != OZUK_SUCCESS) {
        owner.Release();
        ZelReleaseFlashOwnership(handle);
        ZelMaskedDebugPrint(kOzukIFlashWriteFlash, "ERROR: NVM module %d erase failed 0x%X\n", module, 0xC86A2025u);
        return 0xC86A2025u;
    }
    if (!block->RegisterWindowToolsQueue) {
        status = _ZelOzukWaitForEventCompletion(handle, OZUK_AQC_NVM_ERASE);
        if (status != ZEL_SUCCESS)
            ZelMaskedDebugPrint(kOzukIFlashWriteFlash, "ERROR: %s %x \n", __func__, status);
    }
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kOzukIFlashWriteFlash, "ERROR: NVM module %d erase failed 0x%X\n", module, status);
    return status;
}

STATUS_CODE _ZelOzukWriteFlashModule(ADAPTER_HANDLE handle, u32 module, u8 *data, u32 *length, u32 flags)
{
    ZelMaskedDebugPrint(0x10000, "Entering %s\n", __func__);
    OZUK_PRIVATE *block = PrivateOf(OpenAdapter(handle));
    if (!block || !data || !length)
        return ZEL_INVALID_PARAMETER;
    hw_100g *hw = &block->Hw;
    ToolsQueueHold tools(handle);
    if (tools.status() != ZEL_SUCCESS)
        return tools.status();
    u32 size = 0, type = 0;
    STATUS_CODE status = ZelGetFlashModuleSize(handle, module, &size);
    if (status == ZEL_SUCCESS && module != 0)
        status = ZelGetFlashModulePointerOffset(handle, module, &type);
    if (status != ZEL_SUCCESS)
        return status;
    std::unique_ptr<OwnershipHold> owner(new OwnershipHold(handle, true));
    if (owner->status() != ZEL_SUCCESS)
        return owner->status();
    const u8 preservation = PreservationOf(flags);
    const bool debug_window = block->ProgrammingMode1 && block->RegisterWindowToolsQueue;
    // The debug window's enable bit is changed over the register as read:
    // one that cannot be read is not written over zeros, and the write
    // answers the read's failure (after its pages when it is the clear).
    u32 window = 0;
    if (debug_window) {
        status = ozuk_rd32_checked(hw, kDebugWindow, &window);
        if (status != ZEL_SUCCESS)
            return status;
        ozuk_wr32(hw, kDebugWindow, window | 1);
    }
    u32 reset_type = 1, retries = 0;
    for (u32 offset = 0; offset < *length && status == ZEL_SUCCESS;) {
        ZelMaskedDebugPrint(kOzukIFlashWriteFlash, "Updating page %d...\n", offset / kOzukIFlashWritePage);
        const bool last = offset + kOzukIFlashWritePage >= *length;
        const u32 page = last ? *length - offset : kOzukIFlashWritePage;
        if (ozuk_aq_update_nvm(hw, (u16)type, offset, (u16)page, data + offset, last, false, preservation, nullptr) !=
            OZUK_SUCCESS) {
            ZelMaskedDebugPrint(kOzukIFlashWriteFlash, "ERROR: ozuk_aq_update_nvm page %d failed\n", offset / kOzukIFlashWritePage);
            if (++retries >= kWriteRetries) {
                status = kOzukIFlashWriteAqFailed;
                break;
            }
            ZelMaskedDebugPrint(kOzukIFlashWriteFlash, "Reacquire NVM semaphore\n");
            owner.reset();
            ozuk_usec_delay(50);
            owner.reset(new OwnershipHold(handle, true));
            status = owner->status();
            continue;
        }
        status = _ZelOzukWaitForNvmUpdateCompletion(handle, (u8)type, offset, (u16)page, &reset_type);
        if (status != ZEL_SUCCESS)
            break;
        if (last) {
            if (module == 14) {
                block->RequiredResetType = reset_type ? 2 : 1;
                ZelMaskedDebugPrint(kOzukIFlashWriteFlash, reset_type ? "Required reset type: PERST\n" : "Required reset type: POR\n");
            }
            ZelMaskedDebugPrint(kOzukIFlashWriteFlash, "Flash module update complete.\n");
        }
        offset += page;
    }
    if (debug_window) {
        const STATUS_CODE read = ozuk_rd32_checked(hw, kDebugWindow, &window);
        if (read == ZEL_SUCCESS)
            ozuk_wr32(hw, kDebugWindow, window & ~1u);
        else if (status == ZEL_SUCCESS)
            status = read;
    }
    if (status == ZEL_SUCCESS && (flags & kActivateAny)) {
        status = _ZelOzukWriteActivate(handle, flags);
        if (status != ZEL_SUCCESS)
            ZelMaskedDebugPrint(kOzukIFlashWriteFlash, "Write activate function failed with error 0x%x\n", status);
    }
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kOzukIFlashWriteFlash, "ERROR: NVM module %d write failed 0x%X\n", module, status);
    return status;
}

STATUS_CODE _ZelOzukUpdateFlashModuleEx(ADAPTER_HANDLE handle, u32 module, u32 offset, u8 *data, u32 length,
                                        u32 flags)
{
    ZelMaskedDebugPrint(0x10000, "Entering %s\n", __func__);
    STATUS_CODE inner = ZEL_SUCCESS;
    u8 *staged = nullptr;
    if (module == 0 || !ZelIsFlashModuleSupported(handle, module) || !data) {
        ZelMaskedDebugPrint(kOzukIFlashWriteFlash, "Flash module unsupported or module == SHADOW RAM");
        inner = ZEL_INVALID_PARAMETER;
    }
    std::unique_ptr<ToolsQueueHold> tools;
    u32 size = 0;
    if (inner == ZEL_SUCCESS) {
        tools.reset(new ToolsQueueHold(handle));
        inner = tools->status();
    }
    if (inner == ZEL_SUCCESS)
        inner = ZelGetFlashModuleSize(handle, module, &size);
    if (inner == ZEL_SUCCESS && (offset >= size || size - offset < length)) {
        ZelMaskedDebugPrint(kOzukIFlashWriteFlash, "ERROR: Requested Offset + BufferSize overlaps module size 0x%X\n", size);
        inner = 0xC86A2010u;
    }
    u8 *image = data;
    u32 written = length;
    if (inner == ZEL_SUCCESS && offset > 0) {
        staged = static_cast<u8 *>(ZelAllocateMemory(size));
        if (!staged) {
            inner = ZEL_RESOURCE_ALLOCATION_FAILED;
        } else {
            memset(staged, 0xFF, size);
            inner = ZelReadFlashModule(handle, module, 0, staged, size);
            memcpy(staged + offset, data, length);
            image = staged;
            written = size;
        }
    }
    if (inner == ZEL_SUCCESS)
        inner = _ZelOzukCheckAndPerformRollback(handle, flags);
    if (inner == ZEL_SUCCESS)
        inner = _ZelOzukEraseFlashModuleFpa(handle, module);
    if (inner == ZEL_SUCCESS)
        inner = _ZelOzukWriteFlashModule(handle, module, image, &written, flags);
    if (staged)
        ZelFreeMemory(staged);
    if (inner == ZEL_SUCCESS)
        return ZEL_SUCCESS;
    ZelMaskedDebugPrint(kOzukIFlashWriteFlash, "ERROR: NVM Module (0x%X) update failed (0x%X).\n", module, inner);
    return kUpdateFailed | (module & 0xFF);
}

STATUS_CODE _ZelOzukUpdateFlashModule(ADAPTER_HANDLE handle, u32 module, u32 offset, u8 *data, u32 length)
{
    return _ZelOzukUpdateFlashModuleEx(handle, module, offset, data, length, DefaultFlags(module));
}
