// Flash reads through the firmware's NVM read command: a range of one flash
// module in chunks that keep to 4 KiB boundaries, and the whole flash by
// pages, both retrying a busy firmware with the NVM given back in between.
#include <string.h>

#include <memory>

#include "ozuk_common.h"
#include "ozuk_i_bracket.h"
#include "zel_debug.h"
#include "zel_flash_calls.h"

namespace {

using namespace zel::ozuk;

constexpr u32 kOzukIFlashReadFlash = 0x80000;
constexpr u32 kPage = 4096;
constexpr u32 kRetries = 4;
constexpr u32 kBusyMirror = 0x82004;
constexpr u32 kBusy = 12;
constexpr STATUS_CODE kOzukIFlashReadAqFailed = 0xC86A0A02u;

bool BusyInWindow(hw_100g *hw)
{
    return (ozuk_rd32(hw, kBusyMirror) >> 16) == kBusy;
}

bool BusyByMode(hw_100g *hw)
{
    return ozuk_uses_register_window(hw) ? BusyInWindow(hw) : hw->cq[OZUK_CQ_ADMIN].sq_last_retval == kBusy;
}

// Reads [offset, offset + length) of one module type in chunks; done counts
// what arrived. A busy firmware gets the ownership back for 50 ms, and the
// chunk is repeated once it is taken again; an ownership that cannot be
// taken again ends the read with the acquire's own status.
STATUS_CODE ReadChunks(ADAPTER_HANDLE handle, hw_100g *hw, u16 type, u32 offset, u8 *buffer, u32 length,
                       bool shadow_ram)
{
    std::unique_ptr<OwnershipHold> owner;
    u32 done = 0, retries = 0;
    while (done < length) {
        u32 chunk = offset % kPage ? kPage - offset % kPage : kPage;
        if (chunk > length - done)
            chunk = length - done;
        if (!owner) {
            owner.reset(new OwnershipHold(handle, false));
            if (owner->status() != ZEL_SUCCESS) {
                ZelMaskedDebugPrint(kOzukIFlashReadFlash, "ERROR: Failed to acquire flash ownership\n");
                return ZEL_RESOURCE_UNAVAILABLE;
            }
        }
        const bool last = done + chunk >= length;
        if (ozuk_aq_read_nvm(hw, type, offset, (u16)chunk, buffer + done, last, shadow_ram, nullptr) == OZUK_SUCCESS) {
            retries = 0;
            done += chunk;
            offset += chunk;
            continue;
        }
        ZelMaskedDebugPrint(kOzukIFlashReadFlash, "ERROR: Read module failed\n");
        if (++retries > kRetries) {
            ZelMaskedDebugPrint(kOzukIFlashReadFlash, "ERROR: AQ 0x0701 failed\n");
            return kOzukIFlashReadAqFailed;
        }
        if (!BusyInWindow(hw))
            return kOzukIFlashReadAqFailed;
        ZelMaskedDebugPrint(kOzukIFlashReadFlash, "Reacquire NVM semaphore\n");
        owner.reset();
        ozuk_msec_delay(50);
        owner.reset(new OwnershipHold(handle, false));
        if (owner->status() != ZEL_SUCCESS)
            return owner->status();
    }
    return ZEL_SUCCESS;
}

// The module read behind _ZelOzukReadFlashModule, which reports its
// failures.
STATUS_CODE ReadModule(ADAPTER_HANDLE handle, u32 module, u32 offset, u8 *buffer, u32 length)
{
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (!hw || !buffer || !ZelIsFlashModuleSupported(handle, module))
        return ZEL_INVALID_PARAMETER;
    ToolsQueueHold tools(handle);
    if (tools.status() != ZEL_SUCCESS)
        return tools.status();
    u32 size = 0;
    STATUS_CODE status = ZelGetFlashModuleSize(handle, module, &size);
    if (status != ZEL_SUCCESS)
        return status;
    if (offset >= size)
        return ZEL_SUCCESS;
    if (size - offset < length) {
        ZelMaskedDebugPrint(kOzukIFlashReadFlash, "ERROR: Requested Offset+BufferSize overlaps module size.\n");
        return ZEL_INVALID_PARAMETER;
    }
    u32 type = 0;
    if (module != 0) {
        status = ZelGetFlashModulePointerOffset(handle, module, &type);
    } else {
        u32 bank = 0;
        status = ZelGetFlashModuleOffset(handle, 0, &bank);
        offset += bank;
    }
    if (status != ZEL_SUCCESS)
        return status;
    memset(buffer, 0xFF, length);
    return ReadChunks(handle, hw, (u16)type, offset, buffer, length, true);
}

} // namespace

STATUS_CODE _ZelOzukReadFlashModule(ADAPTER_HANDLE handle, u32 module, u32 offset, u8 *buffer, u32 length)
{
    ZelMaskedDebugPrint(0x10000, "Entering %s\n", __func__);
    const STATUS_CODE status = ReadModule(handle, module, offset, buffer, length);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kOzukIFlashReadFlash, "ERROR: NVM Module read failed (0x%X)\n", status);
    return status;
}

STATUS_CODE _ZelOzukReadFlashImageByPages(ADAPTER_HANDLE handle, u8 *buffer, u32 *size, ZEL_PROGRESS_CALLBACK progress)
{
    ZelMaskedDebugPrint(0x10000, "Entering %s\n", __func__);
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (!hw || !buffer || !size)
        return ZEL_INVALID_PARAMETER;
    u32 flash = 0;
    STATUS_CODE status = ZelGetFlashSize(handle, &flash);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukIFlashReadFlash, "ERROR: Failed to getting Flash Size\n");
        return status;
    }
    if (*size < flash) {
        // Nothing is read into a buffer too small for the flash.
        *size = flash;
        return 0xC86A0002u;
    }
    ToolsQueueHold tools(handle);
    if (tools.status() != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukIFlashReadFlash, "ERROR: Failed to acquire Tools Queue\n");
        return tools.status();
    }
    std::unique_ptr<OwnershipHold> owner(new OwnershipHold(handle, false));
    if (owner->status() != ZEL_SUCCESS)
        return owner->status();
    u32 retries = 0;
    for (u32 offset = 0; offset < flash;) {
        const u32 page = flash - offset < kPage ? flash - offset : kPage;
        if (ozuk_aq_read_nvm(hw, 0, offset, (u16)page, buffer + offset, true, false, nullptr) == OZUK_SUCCESS) {
            retries = 0;
            if (progress && offset % 10000 == 0)
                progress((u8)((u64)offset * 100 / flash));
            offset += page;
            continue;
        }
        ZelMaskedDebugPrint(kOzukIFlashReadFlash, "ERROR: Read module failed\n");
        if (++retries > kRetries) {
            ZelMaskedDebugPrint(kOzukIFlashReadFlash, "ERROR: AQ 0x0701 failed\n");
            return kOzukIFlashReadAqFailed;
        }
        if (!BusyByMode(hw)) {
            ZelMaskedDebugPrint(kOzukIFlashReadFlash, "ERROR: Read flash failed (0x%X)\n", kOzukIFlashReadAqFailed);
            return kOzukIFlashReadAqFailed;
        }
        ZelMaskedDebugPrint(kOzukIFlashReadFlash, "Reacquire NVM semaphore\n");
        owner.reset();
        ozuk_msec_delay(50);
        owner.reset(new OwnershipHold(handle, false));
        if (owner->status() != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kOzukIFlashReadFlash, "ERROR: Failed to acquire flash ownership\n");
            return owner->status();
        }
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukReadFlashImage(ADAPTER_HANDLE handle, u8 *buffer, u32 *size, ZEL_PROGRESS_CALLBACK progress)
{
    ZelMaskedDebugPrint(0x10000, "Entering %s\n", __func__);
    if (!size)
        return ZEL_INVALID_PARAMETER;
    u32 flash = 0;
    const STATUS_CODE known = ZelGetFlashSize(handle, &flash);
    if (known != ZEL_SUCCESS || !buffer || *size < flash) {
        *size = flash;
        return 0xC86A0002u;
    }
    for (u32 offset = 0; offset + 4 <= flash; offset += 4) {
        u32 word = 0;
        const STATUS_CODE status = ZelReadFlash32(handle, offset, &word);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kOzukIFlashReadFlash, "ERROR: Read flash failed (0x%X)\n", status);
            return status;
        }
        memcpy(buffer + offset, &word, 4);
        if (progress && offset % 10000 == 0)
            progress((u8)((u64)offset * 100 / flash));
    }
    return ZEL_SUCCESS;
}
