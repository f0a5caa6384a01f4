/* Module 6's NVM modules, checksums and verification. */
#include "pn40r_nvm.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>

#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_generic.h"
#include "nvm/eeprom_slots.h"
#include "zel_flash.h"
#include "zel_flash_calls.h"
#include "zel_status.h"

namespace {

constexpr u32 kPn40rNvmTrace = ZEL_DEBUG_EEPROM;

using Buffer = Pn40rBuffer;

Buffer Allocate(u32 size) { return Pn40rAllocateBuffer(size); }

bool IsBankOrMiddle(u32 module) { return module >= PN40R_MODULE_MAC && module <= PN40R_MODULE_BANK_A; }

u32 PointerPosition(u32 module)
{
    switch (module) {
    case PN40R_MODULE_MAC:
        return 13;
    case PN40R_MODULE_24:
        return 17;
    case PN40R_MODULE_BANK_B:
        return 25;
    case PN40R_MODULE_BANK_A:
        return 21;
    default:
        return 0;
    }
}

u32 Pointer(const u8 *bytes) { return (u32)bytes[0] << 16 | (u32)bytes[1] << 8 | bytes[2]; }

/* The bytes of a module that verification leaves out. */
bool Skipped(u32 module, u32 i)
{
    const u32 place = module == PN40R_MODULE_BANK_B ? 126 : _ZelPn40rGetModuleChecksumOffset(module);
    if (module != PN40R_MODULE_BANK_A && (i == place || i == place + 1))
        return true;
    if (module == PN40R_MODULE_BASE && ((i >= 1 && i <= 3) || i == 11))
        return true;
    if (module == PN40R_MODULE_MAC && ((i >= 8 && i <= 79) || (i >= 92 && i <= 123)))
        return true;
    return false;
}

} // namespace

u8 _ZelPn40rIsFlashModuleSupported(ADAPTER_HANDLE, u32 module)
{
    return (module >= PN40R_MODULE_BASE && module <= PN40R_MODULE_BANK_A) || module == PN40R_MODULE_ACTIVE_BANK;
}

STATUS_CODE _ZelPn40rGetFlashModulePointer(ADAPTER_HANDLE, u32 module, u32 *position)
{
    if (!position || !(module == PN40R_MODULE_BASE || IsBankOrMiddle(module)))
        return ZEL_INVALID_PARAMETER;
    *position = PointerPosition(module);
    return ZEL_SUCCESS;
}

u32 _ZelPn40rGetModuleSizeOffsetInBaseConf(u32 module)
{
    switch (module) {
    case PN40R_MODULE_MAC:
        return 12;
    case PN40R_MODULE_24:
        return 16;
    case PN40R_MODULE_BANK_B:
        return 24;
    case PN40R_MODULE_BANK_A:
        return 20;
    default:
        return 0;
    }
}

u32 _ZelPn40rGetModuleChecksumOffset(u32 module)
{
    switch (module) {
    case PN40R_MODULE_BASE:
        return 126;
    case PN40R_MODULE_MAC:
        return 4094;
    case PN40R_MODULE_24:
        return 4;
    case PN40R_MODULE_BANK_B:
    case PN40R_MODULE_BANK_A:
        return 126;
    default:
        return 0;
    }
}

STATUS_CODE _ZelPn40rGetFlashModuleOffset(ADAPTER_HANDLE handle, u32 module, u32 *offset)
{
    if (!offset)
        return ZEL_INVALID_PARAMETER;
    if (module == PN40R_MODULE_BASE) {
        *offset = 0;
        return ZEL_SUCCESS;
    }
    if (!IsBankOrMiddle(module)) {
        ZelMaskedDebugPrint(kPn40rNvmTrace, "Error: Unknown module %d\n", (int)module);
        return ZEL_INVALID_PARAMETER;
    }
    u8 bytes[3] = {};
    for (u32 i = 0; i < 3; i++) {
        const STATUS_CODE status = ZelReadFlash8(handle, PointerPosition(module) + i, &bytes[i]);
        if (status != ZEL_SUCCESS)
            return status;
    }
    *offset = Pointer(bytes);
    if (*offset == 0 || *offset == 0xFFFFFF) {
        ZelMaskedDebugPrint(kPn40rNvmTrace, "Pointer for module %d is empty\n", (int)module);
        return PN40R_FLASH_REGION_EMPTY;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelPn40rGetFlashModuleSize(ADAPTER_HANDLE handle, u32 module, u32 *size)
{
    if (!size)
        return ZEL_INVALID_PARAMETER;
    if (module == PN40R_MODULE_BASE) {
        *size = PN40R_BASE_SIZE;
        return ZEL_SUCCESS;
    }
    if (!IsBankOrMiddle(module))
        return ZEL_INVALID_PARAMETER;
    u8 byte = 0;
    const STATUS_CODE status = ZelReadFlash8(handle, _ZelPn40rGetModuleSizeOffsetInBaseConf(module), &byte);
    if (status != ZEL_SUCCESS)
        return status;
    if (byte == 0 || byte == 0xFF) {
        ZelMaskedDebugPrint(kPn40rNvmTrace, "Module %d size corrupted!\n", (int)module);
        return PN40R_POINTERS_CORRUPTED;
    }
    *size = (u32)byte * 4096;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelPn40rGetFlashModuleSizeFromBuffer(ADAPTER_HANDLE handle, u32 module, u8 *image, u32 length, u32 *size)
{
    if (!size)
        return ZEL_INVALID_PARAMETER;
    if (module == PN40R_MODULE_BASE) {
        *size = PN40R_BASE_SIZE;
        return ZEL_SUCCESS;
    }
    if (!IsBankOrMiddle(module))
        return ZEL_INVALID_PARAMETER;
    if (!image)
        return ZEL_RESOURCE_UNAVAILABLE;
    const u32 position = _ZelPn40rGetModuleSizeOffsetInBaseConf(module);
    const u32 base_length = length < PN40R_BASE_SIZE ? 0 : PN40R_BASE_SIZE;
    if (base_length <= position) {
        ZelMaskedDebugPrint(kPn40rNvmTrace, "Module size offset is higher than Base Configuration module size!\n");
        return PN40R_POINTERS_CORRUPTED;
    }
    const u8 byte = image[position];
    if (byte == 0 || byte == 0xFF) {
        ZelMaskedDebugPrint(kPn40rNvmTrace, "Module size value in Base Configuration module is corrupted!\n");
        return PN40R_POINTERS_CORRUPTED;
    }
    *size = (u32)byte * 4096;
    (void)handle;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelPn40rGetModuleFromComboImage(ADAPTER_HANDLE handle, u32 module, u8 *image, u32 length, u8 **found,
                                             u32 *module_length)
{
    if (!image || !found || !module_length || !(module == PN40R_MODULE_BASE || IsBankOrMiddle(module)))
        return ZEL_INVALID_PARAMETER;
    STATUS_CODE status = ZEL_SUCCESS;
    *found = nullptr;
    if (length < PN40R_BASE_SIZE) {
        ZelMaskedDebugPrint(kPn40rNvmTrace, "Given image is too small!\n");
        status = ZEL_FLASH_IMAGE_BAD;
    } else if ((status = _ZelPn40rGetFlashModuleSizeFromBuffer(handle, module, image, length, module_length)) !=
               ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kPn40rNvmTrace, "Failed to get module %d from buffer!\n", (int)module);
    } else if (module == PN40R_MODULE_BASE) {
        *found = image;
        return ZEL_SUCCESS;
    } else {
        const u32 pointer = Pointer(image + PointerPosition(module));
        if (pointer == 0 || pointer == 0xFFFFFF) {
            *module_length = 0;
            ZelMaskedDebugPrint(kPn40rNvmTrace, "Pointer for module %d is empty\n", (int)module);
            status = PN40R_FLASH_REGION_EMPTY;
        } else if ((u64)pointer + *module_length > length) {
            if (module == PN40R_MODULE_BANK_B && pointer < length) {
                /* Bank B may be cut off by the end of the file. */
                *module_length = length - pointer;
            } else {
                *module_length = 0;
                ZelMaskedDebugPrint(kPn40rNvmTrace,
                                    "Corrupted image detected! ModuleOffset + ModuleSize exceeds buffer size\n");
                status = ZEL_FLASH_IMAGE_BAD;
            }
        }
        if (status == ZEL_SUCCESS) {
            *found = image + pointer;
            return ZEL_SUCCESS;
        }
    }
    ZelMaskedDebugPrint(kPn40rNvmTrace, "Error: _ZelPn40rGetModuleFromComboImage returned %x\n", status);
    return status;
}

STATUS_CODE _ZelPn40rReadFlashModule(ADAPTER_HANDLE handle, u32 module, u32 offset, u8 *buffer, u32 length)
{
    u32 size = 0;
    if (!buffer || !(module == PN40R_MODULE_BASE || IsBankOrMiddle(module)) ||
        _ZelPn40rGetFlashModuleSize(handle, module, &size) != ZEL_SUCCESS || offset >= size)
        return ZEL_INVALID_PARAMETER;
    memset(buffer, 0xFF, length);
    if (size - offset < length) {
        length = size - offset;
        ZelMaskedDebugPrint(kPn40rNvmTrace, "Warning: Requested Offset+BufferSize overlaps module size.\nRead size reduced to %d\n",
                            (int)length);
    }
    u32 module_offset = 0;
    STATUS_CODE status = _ZelPn40rGetFlashModuleOffset(handle, module, &module_offset);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kPn40rNvmTrace, "Failed to obtain module offset for module %d\n", (int)module);
    } else {
        ZelMaskedDebugPrint(kPn40rNvmTrace, "Requested to read Module=%d of size=0x%X from offset=0x%X\n", (int)module, length,
                            offset);
        u32 flash_size = 0;
        if (ZelGetFlashSize(handle, &flash_size) != ZEL_SUCCESS || (u64)module_offset + offset + length > flash_size) {
            ZelMaskedDebugPrint(kPn40rNvmTrace, "Error: Requested read region overlaps flash size!\n");
            status = ZEL_INVALID_PARAMETER;
        } else if (length == 0) {
            return ZEL_SUCCESS;
        } else {
            status = _ZelPn40rReadFlashData(handle, module_offset + offset, buffer, &length, nullptr);
        }
    }
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kPn40rNvmTrace, "Error: _ZelPn40rReadFlashModule returned %x\n", status);
    return status;
}

STATUS_CODE _ZelPn40rWriteFlashModule(ADAPTER_HANDLE handle, u32 module, const u8 *data, u32 length)
{
    if (!data || !(module == PN40R_MODULE_BASE || IsBankOrMiddle(module)))
        return ZEL_INVALID_PARAMETER;
    u32 offset = 0, size = 0;
    STATUS_CODE status = _ZelPn40rGetFlashModuleOffset(handle, module, &offset);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kPn40rNvmTrace, "ERROR: Could not get flash module offset.\n");
    else
        status = _ZelPn40rGetFlashModuleSize(handle, module, &size);
    if (status == ZEL_SUCCESS && length > size) {
        ZelMaskedDebugPrint(kPn40rNvmTrace, "Module too big for module area.\n");
        status = ZEL_FLASH_TOO_SMALL_FOR_IMAGE;
    }
    if (status == ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kPn40rNvmTrace, "Upgrading NVM module %d\n", (int)module);
        status = ZelWriteFlashRegion(handle, const_cast<u8 *>(data), length, offset, nullptr);
    }
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kPn40rNvmTrace, "Error: _ZelPn40rWriteFlashModule returned %x\n", status);
    return status;
}

/* The bytes a module's checksum covers: 126 of the base configuration, the
 * whole of a bank or middle module as the device sizes it. */
static STATUS_CODE _ZelPn40rGetModuleChecksumAreaSize(ADAPTER_HANDLE handle, u32 module, u32 *covered)
{
    *covered = 126;
    if (module == PN40R_MODULE_BASE)
        return ZEL_SUCCESS;
    STATUS_CODE status = ZEL_WRONG_MODULE_FOR_DEVICE;
    if (IsBankOrMiddle(module))
        status = _ZelPn40rGetFlashModuleSize(handle, module, covered);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kPn40rNvmTrace, "Could not get checksum area size.\n");
    return status;
}

STATUS_CODE _ZelPn40rCalculateModuleChecksumFromBuffer(ADAPTER_HANDLE handle, u32 module, const u8 *bytes,
                                                       u32 length, u16 *checksum)
{
    if (!bytes || !checksum)
        return ZEL_INVALID_PARAMETER;
    u32 covered = 0;
    const STATUS_CODE status = _ZelPn40rGetModuleChecksumAreaSize(handle, module, &covered);
    if (status != ZEL_SUCCESS)
        return status;
    if (length < covered) {
        ZelMaskedDebugPrint(kPn40rNvmTrace, "Buffer too small.\n");
        return ZEL_FLASH_IMAGE_BAD;
    }
    const bool bank = module == PN40R_MODULE_BANK_A || module == PN40R_MODULE_BANK_B;
    const u32 place = _ZelPn40rGetModuleChecksumOffset(module);
    u16 sum = 0;
    for (u32 i = 0; i < covered; i++)
        if (bank || (i != place && i != place + 1))
            sum = (u16)(sum + bytes[i]);
    *checksum = (u16)(sum - PN40R_CHECKSUM_BASE);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelPn40rGetActiveBank(ADAPTER_HANDLE handle, u32 *bank)
{
    u8 byte = 0;
    const STATUS_CODE status = ZelReadFlash8(handle, 11, &byte);
    if (status == ZEL_SUCCESS)
        *bank = (byte & 1) ? PN40R_MODULE_BANK_B : PN40R_MODULE_BANK_A;
    return status;
}


/* Reads a whole module from the flash into a new buffer. */
static STATUS_CODE ReadWhole(ADAPTER_HANDLE handle, u32 module, Buffer *buffer, u32 *size)
{
    STATUS_CODE status = ZelGetFlashModuleSize(handle, module, size);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kPn40rNvmTrace, "Error reading module size.\n");
        return status;
    }
    *buffer = Allocate(*size);
    if (!*buffer)
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    status = ZelReadFlashModule(handle, module, 0, buffer->get(), *size);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kPn40rNvmTrace, "Failed to read NVM Module %d.\n", (int)module);
    return status;
}

static STATUS_CODE PlainChecksum(ADAPTER_HANDLE handle, u32 module, Buffer *buffer, u16 *checksum)
{
    u32 size = 0;
    STATUS_CODE status = ReadWhole(handle, module, buffer, &size);
    if (status != ZEL_SUCCESS)
        return status;
    status = _ZelPn40rCalculateModuleChecksumFromBuffer(handle, module, buffer->get(), size, checksum);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kPn40rNvmTrace, "Failed to calculate checksum.\n");
    return status;
}

STATUS_CODE _ZelPn40rGetModuleChecksum(ADAPTER_HANDLE handle, u32 module, u16 *checksum)
{
    if (!checksum)
        return ZEL_INVALID_PARAMETER;
    Buffer buffer;
    STATUS_CODE status = PlainChecksum(handle, module, &buffer, checksum);
    if (status != ZEL_SUCCESS)
        return status;
    // The bank the combined checksum covers is read, not guessed: taken for
    // bank A after a failed read, a checksum of the wrong bank would be
    // compared or written.
    u32 partner = 0;
    if (module == PN40R_MODULE_BASE) {
        status = _ZelPn40rGetActiveBank(handle, &partner);
        if (status != ZEL_SUCCESS)
            return status;
    } else if (module == PN40R_MODULE_BANK_A || module == PN40R_MODULE_BANK_B)
        partner = PN40R_MODULE_BASE;
    if (!partner)
        return ZEL_SUCCESS;
    Buffer other;
    u16 other_checksum = 0;
    status = PlainChecksum(handle, partner, &other, &other_checksum);
    if (status == ZEL_SUCCESS)
        *checksum = (u16)(*checksum + other_checksum + PN40R_CHECKSUM_BASE);
    return status;
}

STATUS_CODE _ZelPn40rValidateNvmChecksums(ADAPTER_HANDLE handle)
{
    for (u32 module = PN40R_MODULE_BASE; module <= PN40R_MODULE_24; module++) {
        u16 computed = 0;
        STATUS_CODE status = _ZelPn40rGetModuleChecksum(handle, module, &computed);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kPn40rNvmTrace, "Error getting module %d checksum.\n", (int)module);
            return status;
        }
        u32 offset = 0;
        status = _ZelPn40rGetFlashModuleOffset(handle, module, &offset);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kPn40rNvmTrace, "Error getting module %d offset.\n", (int)module);
            return status;
        }
        u16 stored = 0;
        status = ZelReadFlash16(handle, offset + _ZelPn40rGetModuleChecksumOffset(module), &stored);
        if (status != ZEL_SUCCESS)
            return status;
        if (stored != computed) {
            ZelMaskedDebugPrint(kPn40rNvmTrace, "Checksum verification for module %d failed.\n", (int)module);
            return ZEL_FLASH_IMAGE_BAD;
        }
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelPn40rUpdateModuleChecksum(ADAPTER_HANDLE handle, u32 module)
{
    Buffer buffer;
    u16 checksum = 0;
    STATUS_CODE status = PlainChecksum(handle, module, &buffer, &checksum);
    if (status != ZEL_SUCCESS)
        return status;
    if (module == PN40R_MODULE_MAC || module == PN40R_MODULE_24) {
        const u32 place = _ZelPn40rGetModuleChecksumOffset(module);
        buffer.get()[place] = (u8)checksum;
        buffer.get()[place + 1] = (u8)(checksum >> 8);
        u32 offset = 0;
        status = _ZelPn40rGetFlashModuleOffset(handle, module, &offset);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kPn40rNvmTrace, "Failed to get flash module %d offset.\n", (int)module);
            return status;
        }
        status = _ZelPn40rWriteFlashRegion(handle, buffer.get(), PN40R_BASE_SIZE, offset, nullptr);
    } else if (module == PN40R_MODULE_BASE) {
        Buffer bank;
        u16 bank_checksum = 0;
        u32 active = 0;
        status = _ZelPn40rGetActiveBank(handle, &active);
        if (status == ZEL_SUCCESS)
            status = PlainChecksum(handle, active, &bank, &bank_checksum);
        if (status != ZEL_SUCCESS)
            return status;
        const u16 sum = (u16)(checksum + bank_checksum + PN40R_CHECKSUM_BASE);
        buffer.get()[126] = (u8)sum;
        buffer.get()[127] = (u8)(sum >> 8);
        status = _ZelPn40rWriteFlashRegion(handle, buffer.get(), PN40R_BASE_SIZE, 0, nullptr);
    } else {
        Buffer base;
        u16 base_checksum = 0;
        status = PlainChecksum(handle, PN40R_MODULE_BASE, &base, &base_checksum);
        if (status != ZEL_SUCCESS)
            return status;
        const u16 sum = (u16)(checksum + base_checksum + PN40R_CHECKSUM_BASE);
        base.get()[126] = (u8)sum;
        base.get()[127] = (u8)(sum >> 8);
        status = _ZelPn40rWriteFlashModule(handle, PN40R_MODULE_BASE, base.get(), PN40R_BASE_SIZE);
    }
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kPn40rNvmTrace, "Failed to write module %d checksum.\n", (int)module);
    return status;
}

STATUS_CODE _ZelPn40rUpdateNvmChecksums(ADAPTER_HANDLE handle)
{
    for (u32 module = PN40R_MODULE_BASE; module <= PN40R_MODULE_24; module++) {
        const STATUS_CODE status = _ZelPn40rUpdateModuleChecksum(handle, module);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kPn40rNvmTrace, "Error updating module %d checksum.\n", (int)module);
            return status;
        }
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelPn40rVerifyNvmModule(ADAPTER_HANDLE handle, const u8 *image, u32 length, u32 module, u32 *position,
                                     ZEL_PROGRESS_CALLBACK)
{
    if (!image || !position)
        return ZEL_INVALID_PARAMETER;
    if (module == PN40R_MODULE_ACTIVE_BANK) {
        const STATUS_CODE read = _ZelPn40rGetActiveBank(handle, &module);
        if (read != ZEL_SUCCESS)
            return read;
        const bool bank_a = module == PN40R_MODULE_BANK_A;
        ZelMaskedDebugPrint(kPn40rNvmTrace, "%s: Warning - verification will be done on currently active module Bank %s\n",
                            __func__, bank_a ? "A" : "B");
    }
    u32 size = 0;
    STATUS_CODE status = ZelGetFlashModuleSize(handle, module, &size);
    if (status != ZEL_SUCCESS)
        return status;
    Buffer device = Allocate(size);
    if (!device) {
        ZelMaskedDebugPrint(kPn40rNvmTrace, "%s: Error 0x%X - memory allocation failed for module %d\n", __func__,
                            ZEL_RESOURCE_ALLOCATION_FAILED, (int)module);
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    }
    u8 *found = nullptr;
    u32 found_length = 0;
    status = ZelGetModuleFromComboImage(handle, module, const_cast<u8 *>(image), length, &found, &found_length);
    if (status == PN40R_FLASH_REGION_EMPTY) {
        ZelMaskedDebugPrint(kPn40rNvmTrace, "%s: Warning 0x%X - Module %d is empty\n", __func__, status, (int)module);
        return status;
    }
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kPn40rNvmTrace, "%s: Error 0x%X - get module %d form NVM Image failed\n", __func__, status,
                            (int)module);
        return status;
    }
    status = ZelReadFlashModule(handle, module, 0, device.get(), size);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kPn40rNvmTrace, "%s: Error 0x%X - read module %d failed\n", __func__, status, (int)module);
        return status;
    }
    /* The comparison stays inside the device's module. */
    const u32 compared = found_length < size ? found_length : size;
    for (u32 i = 0; i < compared; i++) {
        if (Skipped(module, i) || found[i] == device.get()[i])
            continue;
        *position = i;
        ZelMaskedDebugPrint(kPn40rNvmTrace, "%s: Error 0x%X - module %d verification failed on offset 0x%X\n", __func__,
                            ZEL_FLASH_IMAGE_BAD, (int)module, i);
        return ZEL_FLASH_IMAGE_BAD;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelPn40rVerifyNvm(ADAPTER_HANDLE handle, const u8 *image, u32 length, u32 *failed_module, u32 *position,
                               ZEL_PROGRESS_CALLBACK progress)
{
    for (u32 module = PN40R_MODULE_BASE; module <= PN40R_MODULE_BANK_A; module++) {
        if (module == PN40R_MODULE_BANK_B)
            continue;
        if (module == PN40R_MODULE_BANK_A) {
            u32 active = 0;
            const STATUS_CODE read = _ZelPn40rGetActiveBank(handle, &active);
            if (read != ZEL_SUCCESS) {
                if (failed_module)
                    *failed_module = module;
                return read;
            }
            if (active != PN40R_MODULE_BANK_A) {
                ZelMaskedDebugPrint(kPn40rNvmTrace, "%s: Bank B cannot be active on properly configured device\n",
                                    __func__);
                return ZEL_FLASH_IMAGE_BAD;
            }
        }
        const STATUS_CODE status = _ZelPn40rVerifyNvmModule(handle, image, length, module, position, nullptr);
        if (status != ZEL_SUCCESS) {
            if (failed_module)
                *failed_module = module;
            ZelMaskedDebugPrint(kPn40rNvmTrace, "%s: Error 0x%X - module %d verification failed\n", __func__, status,
                                (int)module);
            return status;
        }
        if (progress)
            progress((module * 100 - 2100) / 5);
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelPn40rVerifyNvmFileImage(ADAPTER_HANDLE handle, u8 *image, u32 length)
{
    if (!image || length < PN40R_BASE_SIZE)
        return ZEL_FLASH_IMAGE_BAD;
    if (image[11] & 1) {
        ZelMaskedDebugPrint(kPn40rNvmTrace, "Error: Images with active bank B are not supported\n");
        return ZEL_FLASH_IMAGE_BAD;
    }
    for (const u32 module : {PN40R_MODULE_BASE, PN40R_MODULE_24}) {
        u8 *found = nullptr;
        u32 found_length = 0;
        STATUS_CODE status = _ZelPn40rGetModuleFromComboImage(handle, module, image, length, &found, &found_length);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kPn40rNvmTrace, "Error: Problem getting module %x from file\n", module);
            return status;
        }
        u16 checksum = 0;
        status = _ZelPn40rCalculateModuleChecksumFromBuffer(handle, module, found, found_length, &checksum);
        if (status == ZEL_SUCCESS && module == PN40R_MODULE_BASE) {
            u8 *bank = nullptr;
            u32 bank_length = 0;
            u16 bank_checksum = 0;
            status = _ZelPn40rGetModuleFromComboImage(handle, PN40R_MODULE_BANK_A, image, length, &bank, &bank_length);
            if (status == ZEL_SUCCESS)
                status = _ZelPn40rCalculateModuleChecksumFromBuffer(handle, PN40R_MODULE_BANK_A, bank, bank_length,
                                                                    &bank_checksum);
            checksum = (u16)(checksum + bank_checksum + PN40R_CHECKSUM_BASE);
        }
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kPn40rNvmTrace, "Failed to calculate checksum.\n");
            return status;
        }
        const u32 place = _ZelPn40rGetModuleChecksumOffset(module);
        const u16 stored = (u16)(found[place] | found[place + 1] << 8);
        if (stored != checksum) {
            ZelMaskedDebugPrint(kPn40rNvmTrace, "Module %x checksum verification in NVM file failed.\n", module);
            return ZEL_FLASH_IMAGE_BAD;
        }
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelPn40rValidateImageForUpdate(ADAPTER_HANDLE handle, u32, u8 *image, u32 length)
{
    return _ZelPn40rVerifyNvmFileImage(handle, image, length);
}

STATUS_CODE _ZelPn40rReadETrackId(ADAPTER_HANDLE handle, u32 *etrack)
{
    if (!etrack)
        return ZEL_INVALID_PARAMETER;
    const STATUS_CODE status = ZelReadFlash32(handle, PN40R_ETRACK_OFFSET, etrack);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kPn40rNvmTrace, "%s: Error reading ETrackId: 0x%08x\n", __func__, status);
        *etrack = 0xDEADBEAF;
    }
    return status;
}

STATUS_CODE _ZelPn40rWriteETrackId(ADAPTER_HANDLE handle, u32 etrack)
{
    const STATUS_CODE status = ZelWriteFlash32(handle, PN40R_ETRACK_OFFSET, etrack);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kPn40rNvmTrace, "%s: Error writing ETrackId: 0x%08x\n", __func__, status);
    return status;
}

STATUS_CODE _ZelPn40rGetEepromVersion(ADAPTER_HANDLE handle, char *text)
{
    if (!text)
        return ZEL_INVALID_PARAMETER;
    u32 word = 0;
    const STATUS_CODE status = ZelReadFlash32(handle, 4, &word);
    if (status != ZEL_SUCCESS)
        return status;
    snprintf(text, 64, "%.02x.%02x.%.01x", (word >> 16) & 0xFF, (word >> 24) & 0xFF, (word >> 8) & 0xF);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelPn40rGetOriginalETrackIdOffset(u32 *offset)
{
    if (offset)
        *offset = PN40R_ETRACK_OFFSET;
    return ZEL_SUCCESS;
}

void _ZelPn40rInitNvmFunctions(ADAPTER_FUNCTION_TABLE *table)
{
    ZEL_SET_SLOT(table, IsFlashModuleSupported, _ZelPn40rIsFlashModuleSupported);
    ZEL_SET_SLOT(table, GetFlashModulePointerOffset, _ZelPn40rGetFlashModulePointer);
    ZEL_SET_SLOT(table, GetFlashModuleOffset, _ZelPn40rGetFlashModuleOffset);
    ZEL_SET_SLOT(table, GetFlashModuleSize, _ZelPn40rGetFlashModuleSize);
    ZEL_SET_SLOT(table, GetFlashModuleSizeFromBuffer, _ZelPn40rGetFlashModuleSizeFromBuffer);
    ZEL_SET_SLOT(table, GetModuleFromComboImage, _ZelPn40rGetModuleFromComboImage);
    ZEL_SET_SLOT(table, ReadFlashModule, _ZelPn40rReadFlashModule);
    ZEL_SET_SLOT(table, ValidateEepromChecksum, _ZelPn40rValidateNvmChecksums);
    ZEL_SET_SLOT(table, UpdateEepromChecksum, _ZelPn40rUpdateNvmChecksums);
    ZEL_SET_SLOT(table, UpdateFlashModuleChecksum, _ZelPn40rUpdateModuleChecksum);
    ZEL_SET_SLOT(table, VerifyNvmModule, _ZelPn40rVerifyNvmModule);
    ZEL_SET_SLOT(table, VerifyNvm, _ZelPn40rVerifyNvm);
    ZEL_SET_SLOT(table, ValidateImageForUpdate, _ZelPn40rValidateImageForUpdate);
    ZEL_SET_SLOT(table, ReadETrackId, _ZelPn40rReadETrackId);
    ZEL_SET_SLOT(table, WriteETrackId, _ZelPn40rWriteETrackId);
    ZEL_SET_SLOT(table, GetEepromVersion, _ZelPn40rGetEepromVersion);
}
