/* Module 6's NVM image update: single modules with the bank switch, shared
 * images that keep the device's pointers and MAC areas, whole images. */
#include "pn40r_nvm.h"

#include <stdlib.h>
#include <string.h>

#include <memory>

#include "zel_debug.h"
#include "zel_flash.h"
#include "zel_flash_calls.h"
#include "zel_generic.h"
#include "zel_status.h"

namespace {

constexpr u32 kPn40rNvmUpdateTrace = ZEL_DEBUG_EEPROM;

using Buffer = Pn40rBuffer;

void PutPointer(u8 *at, u32 value)
{
    at[0] = (u8)(value >> 16);
    at[1] = (u8)(value >> 8);
    at[2] = (u8)value;
}

/* The active bank as read from the flash. A failed read is an error, not
 * bank A: taken for bank A, an update would write over an active bank B. */
STATUS_CODE ActiveBank(ADAPTER_HANDLE handle, u32 *bank)
{
    const STATUS_CODE status = _ZelPn40rGetActiveBank(handle, bank);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kPn40rNvmUpdateTrace, "Error: Could not read the active bank.\n");
    return status;
}

} // namespace

STATUS_CODE _ZelPn40rSwitchActiveModules(ADAPTER_HANDLE handle, u32 module)
{
    u32 size = 0;
    if (_ZelPn40rGetFlashModuleSize(handle, PN40R_MODULE_BASE, &size) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kPn40rNvmUpdateTrace, "Failed to get Base Configuration Module Size.\n");
        return ZEL_FLASH_IMAGE_BAD;
    }
    Buffer base = Pn40rAllocateBuffer(size);
    if (!base) {
        ZelMaskedDebugPrint(kPn40rNvmUpdateTrace, "Failed to allocate memory for Base Configuration Module.\n");
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    }
    STATUS_CODE status = _ZelPn40rReadFlashModule(handle, PN40R_MODULE_BASE, 0, base.get(), size);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kPn40rNvmUpdateTrace, "Failed to read Base Configuration Module.\n");
        return status;
    }
    if (module == PN40R_MODULE_BANK_A)
        base.get()[11] &= (u8)~1u;
    else
        base.get()[11] |= 1;
    u32 offset = 0;
    status = _ZelPn40rGetFlashModuleOffset(handle, module, &offset);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kPn40rNvmUpdateTrace, "Failed to change active bank address.\n");
        return status;
    }
    PutPointer(base.get() + 1, offset);
    u32 base_offset = 0;
    status = _ZelPn40rGetFlashModuleOffset(handle, PN40R_MODULE_BASE, &base_offset);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kPn40rNvmUpdateTrace, "Failed to get Base Configuration Module Offset.\n");
        return status;
    }
    status = _ZelPn40rWriteFlashRegion(handle, base.get(), size, base_offset, nullptr);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kPn40rNvmUpdateTrace, "Failed to write Base Configuration Module with new pointers.\n");
    return status;
}

STATUS_CODE _ZelPn40rPreserveModulePointers(ADAPTER_HANDLE handle, u8 *base)
{
    u8 device[4] = {};
    for (u32 i = 0; i < 4; i++) {
        const STATUS_CODE status = ZelReadFlash8(handle, i == 3 ? 11 : i + 1, &device[i]);
        if (status != ZEL_SUCCESS)
            return status;
    }
    base[11] = (u8)((base[11] & ~1u) | (device[3] & 1));
    for (const u32 module : {PN40R_MODULE_MAC, PN40R_MODULE_24, PN40R_MODULE_BANK_A, PN40R_MODULE_BANK_B}) {
        u32 offset = 0, position = 0;
        STATUS_CODE status = _ZelPn40rGetFlashModuleOffset(handle, module, &offset);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kPn40rNvmUpdateTrace, "Failed to obtain module offset for module %d\n", (int)module);
            return status;
        }
        status = _ZelPn40rGetFlashModulePointer(handle, module, &position);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kPn40rNvmUpdateTrace, "Failed to obtain module pointer for module %d\n", (int)module);
            return status;
        }
        PutPointer(base + position, offset);
    }
    memcpy(base + 1, device, 3);
    return ZEL_SUCCESS;
}

/* Copies the MAC-address areas of the device's own module 23 into the
 * image's module 23 and reseals its checksum. The device's areas are read
 * where the device keeps them: at the image's pointer they may be anything. */
STATUS_CODE _ZelPn40rPreserveMacAddresses(ADAPTER_HANDLE handle, u8 *image, u32 length)
{
    if (!image || length < 16) {
        ZelMaskedDebugPrint(kPn40rNvmUpdateTrace, "Module pointer points outside Buffer size boundry.\n");
        return ZEL_FLASH_IMAGE_BAD;
    }
    const u32 pointer = (u32)image[13] << 16 | (u32)image[14] << 8 | image[15];
    if (pointer == 0) {
        ZelMaskedDebugPrint(kPn40rNvmUpdateTrace, "Pointer for module %d is empty\n", (int)PN40R_MODULE_MAC);
        return PN40R_FLASH_REGION_EMPTY;
    }
    u32 size = 0;
    STATUS_CODE status = _ZelPn40rGetFlashModuleSize(handle, PN40R_MODULE_MAC, &size);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kPn40rNvmUpdateTrace, "Error reading module size.\n");
        return status;
    }
    if ((u64)pointer + size > length) {
        ZelMaskedDebugPrint(kPn40rNvmUpdateTrace, "Module pointer points outside Buffer size boundry.\n");
        return ZEL_FLASH_IMAGE_BAD;
    }
    u32 device = 0;
    status = _ZelPn40rGetFlashModuleOffset(handle, PN40R_MODULE_MAC, &device);
    if (status != ZEL_SUCCESS)
        return status;
    // Every word is read before the image is touched: a word that could not
    // be read would put zeros where the device's addresses belong, and the
    // image would then write them over the device's.
    u8 areas[124] = {};
    for (const u32 first : {8u, 92u}) {
        const u32 last = first == 8 ? 79 : 123;
        for (u32 at = first; at + 3 <= last; at += 4) {
            u32 word = 0;
            status = ZelReadFlash32(handle, device + at, &word);
            if (status != ZEL_SUCCESS) {
                ZelMaskedDebugPrint(kPn40rNvmUpdateTrace, "Failed to read the device's MAC addresses.\n");
                return status;
            }
            for (u32 i = 0; i < 4; i++)
                areas[at + i] = (u8)(word >> (8 * i));
        }
    }
    for (const u32 first : {8u, 92u}) {
        const u32 last = first == 8 ? 79 : 123;
        memcpy(image + pointer + first, areas + first, last - first + 1);
    }
    u16 checksum = 0;
    status = _ZelPn40rCalculateModuleChecksumFromBuffer(handle, PN40R_MODULE_MAC, image + pointer, size, &checksum);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kPn40rNvmUpdateTrace, "Failed to calculate module checksum.\n");
        return status;
    }
    image[pointer + 4094] = (u8)checksum;
    image[pointer + 4095] = (u8)(checksum >> 8);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelPn40rUpdateFlashModule(ADAPTER_HANDLE handle, u32 module, u32 offset, u8 *data, u32 length)
{
    if (!(module == PN40R_MODULE_BASE || (module >= PN40R_MODULE_MAC && module <= PN40R_MODULE_BANK_A))) {
        ZelMaskedDebugPrint(kPn40rNvmUpdateTrace, "Error: Not supported module: %d.\n", (int)module);
        return ZEL_INVALID_PARAMETER;
    }
    STATUS_CODE status = ZEL_SUCCESS;
    Buffer merged;
    u32 size = 0;
    u32 active = 0;
    const bool bank = module == PN40R_MODULE_BANK_A || module == PN40R_MODULE_BANK_B;
    if (bank && (status = ActiveBank(handle, &active)) != ZEL_SUCCESS) {
        // Which bank runs is unknown: nothing is written.
    } else if (bank && module == active) {
        ZelMaskedDebugPrint(kPn40rNvmUpdateTrace, "Error: Trying to overwrite active bank.\n");
        status = ZEL_FLASH_WRITE_FAILED;
    } else if ((status = _ZelPn40rGetFlashModuleSize(handle, module, &size)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kPn40rNvmUpdateTrace, "Error reading module size.\n");
    } else if (!data || offset >= size || size - offset < length) {
        ZelMaskedDebugPrint(kPn40rNvmUpdateTrace, "Error: Requested Offset+BufferSize overlaps module size.\n");
        status = data ? ZEL_FLASH_IMAGE_BAD : ZEL_INVALID_PARAMETER;
    } else {
        if (offset != 0) {
            merged = Pn40rAllocateBuffer(size);
            if (!merged)
                status = ZEL_RESOURCE_ALLOCATION_FAILED;
            else if ((status = _ZelPn40rReadFlashModule(handle, module, 0, merged.get(), size)) != ZEL_SUCCESS)
                ZelMaskedDebugPrint(kPn40rNvmUpdateTrace, "Error reading module %d.\n", (int)module);
            if (status == ZEL_SUCCESS) {
                memcpy(merged.get() + offset, data, length);
                data = merged.get();
                length = size;
            }
        }
        if (status == ZEL_SUCCESS && module == PN40R_MODULE_BASE) {
            if (length < 28) {
                status = ZEL_FLASH_IMAGE_BAD;
            } else if ((status = _ZelPn40rPreserveModulePointers(handle, data)) != ZEL_SUCCESS) {
                ZelMaskedDebugPrint(kPn40rNvmUpdateTrace, "Could not preserve modules pointers.\n");
            }
        }
        if (status == ZEL_SUCCESS && (status = _ZelPn40rWriteFlashModule(handle, module, data, length)) != ZEL_SUCCESS)
            ZelMaskedDebugPrint(kPn40rNvmUpdateTrace, "Error writing module %d.\n", (int)module);
        if (status == ZEL_SUCCESS && (module == PN40R_MODULE_BANK_A || module == PN40R_MODULE_BANK_B) &&
            (status = _ZelPn40rSwitchActiveModules(handle, module)) != ZEL_SUCCESS)
            ZelMaskedDebugPrint(kPn40rNvmUpdateTrace, "Error switching active module to %d.\n", (int)module);
        if (status == ZEL_SUCCESS && (status = _ZelPn40rUpdateModuleChecksum(handle, module)) != ZEL_SUCCESS)
            ZelMaskedDebugPrint(kPn40rNvmUpdateTrace, "Error updating module %d checksum.\n", (int)module);
    }
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kPn40rNvmUpdateTrace, "Error: _ZelPn40rUpdateFlashModule returned %x\n", status);
    return status;
}

/* With the device's pointers kept, an image module larger than the device's
 * module would run into the next one: such an image is refused whole. */
static STATUS_CODE CheckModuleSizes(ADAPTER_HANDLE handle, u8 *image, u32 length, u32 flags, u32 active)
{
    for (const u32 module : {PN40R_MODULE_MAC, PN40R_MODULE_24, PN40R_MODULE_BANK_A, PN40R_MODULE_BANK_B}) {
        if ((module == PN40R_MODULE_24 && (flags & 0x10)) || module == active)
            continue;
        u32 device = 0, in_image = 0;
        STATUS_CODE status = _ZelPn40rGetFlashModuleSize(handle, module, &device);
        if (status == ZEL_SUCCESS)
            status = _ZelPn40rGetFlashModuleSizeFromBuffer(handle, module, image, length, &in_image);
        if (status != ZEL_SUCCESS)
            return status;
        if (in_image > device) {
            ZelMaskedDebugPrint(kPn40rNvmUpdateTrace, "Module too big for module area.\n");
            return ZEL_FLASH_TOO_SMALL_FOR_IMAGE;
        }
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelPn40rWriteSharedFlashImageEx(ADAPTER_HANDLE handle, u8 *image, u32 length, u32 flags,
                                             ZEL_PROGRESS_CALLBACK progress)
{
    if (progress)
        progress(0);
    STATUS_CODE status = ZEL_SUCCESS;
    if (!(flags & 0x20) && (status = ZelValidateImageForUpdate(handle, 0, image, length)) != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kPn40rNvmUpdateTrace, "Error: NVM image file verification failed\n");
    /* The bank active at the start is kept; the other one, once written,
     * becomes active. */
    u32 active = 0;
    if (status == ZEL_SUCCESS)
        status = ActiveBank(handle, &active);
    if (status == ZEL_SUCCESS)
        status = CheckModuleSizes(handle, image, length, flags, active);
    for (u32 module = PN40R_MODULE_BASE; status == ZEL_SUCCESS && module <= PN40R_MODULE_BANK_A; module++) {
        if (module == PN40R_MODULE_24 && (flags & 0x10)) {
            ZelMaskedDebugPrint(kPn40rNvmUpdateTrace, "Skipping update of module %x\n", module);
            continue;
        }
        if (module == active)
            continue;
        if (module == PN40R_MODULE_MAC && !(flags & 0x2) &&
            (status = _ZelPn40rPreserveMacAddresses(handle, image, length)) != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kPn40rNvmUpdateTrace, "Error: Problem preserving mac addresses\n");
            break;
        }
        u8 *found = nullptr;
        u32 found_length = 0;
        status = ZelGetModuleFromComboImage(handle, module, image, length, &found, &found_length);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kPn40rNvmUpdateTrace, "Error: Problem getting module %x from file\n", module);
            break;
        }
        status = ZelUpdateFlashModule(handle, module, found, found_length);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kPn40rNvmUpdateTrace, "Error: Problem updating module %x\n", module);
            break;
        }
        if (progress)
            progress((module * 100 - 2100) / 5);
    }
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kPn40rNvmUpdateTrace, "Error: _ZelPn40rWriteSharedFlashImageEx returned %x\n", status);
        return status;
    }
    if (progress)
        progress(100);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelPn40rWriteFlashImageEx(ADAPTER_HANDLE handle, u8 *image, u32 length, u32 flags,
                                       ZEL_PROGRESS_CALLBACK progress)
{
    STATUS_CODE status = ZEL_SUCCESS;
    if (!(flags & 0x2) && (status = _ZelPn40rPreserveMacAddresses(handle, image, length)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kPn40rNvmUpdateTrace, "Preserve MAC addresses failed!");
        return status;
    }
    // Programs only clear bits: over cells the erase did not reach the image
    // would not be what was written.
    status = ZelEraseFlashImage(handle);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kPn40rNvmUpdateTrace, "Flash could not be erased\n");
        return status;
    }
    status = ZelWriteFlashRegionEx(handle, image, length, 0, flags & 1, progress);
    if (status != ZEL_SUCCESS)
        return status;
    return _ZelPn40rUpdateNvmChecksums(handle);
}

STATUS_CODE _ZelPn40rWriteFlashImage(ADAPTER_HANDLE handle, u8 *image, u32 length, ZEL_PROGRESS_CALLBACK progress)
{
    return _ZelPn40rWriteFlashImageEx(handle, image, length, 0, progress);
}

void _ZelPn40rInitNvmUpdateFunctions(ADAPTER_FUNCTION_TABLE *table)
{
    ZEL_SET_SLOT(table, UpdateFlashModule, _ZelPn40rUpdateFlashModule);
    ZEL_SET_SLOT(table, WriteFlashImage, _ZelPn40rWriteFlashImage);
    ZEL_SET_SLOT(table, WriteFlashImageEx, _ZelPn40rWriteFlashImageEx);
    ZEL_SET_SLOT(table, WriteSharedFlashImageEx, _ZelPn40rWriteSharedFlashImageEx);
}
