// One flash module of a WQ70 or WQ72-family adapter: its size inside an
// image, taking it out of a combo image, reading it from the flash, updating
// part of it, and writing it (WQ72: into the free provisioning area, then
// authenticated by the firmware; WQ70: in place or into the free area with
// the two pointer words swapped).
#include <string.h>

#include <vector>

#include "dulme_adapter.h"
#include "dulme_eeprom_image.h"
#include "dulme_flash.h"
#include "dulme_flash_update.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_flash.h"
#include "zel_flash_calls.h"
#include "zel_phy_calls.h"
#include "zel_status.h"

namespace {

using namespace zel::dulme;

constexpr u32 kDulmeFlashModulesFlash = 0x80000;
constexpr u32 kFreeArea = 29;
constexpr u32 kUpdating = 0x200, kRegisterSemaphore = 0x80000000u;
constexpr STATUS_CODE kUnavailable = 0xC86A2014u, kDulmeFlashModulesEepromWriteFailure = 0xC86A200Cu, kCrcFailed = 0xC86A202Au;

// The family differences of the module operations.
struct Family {
    const char *name; // for the failure lines
    u32 bank;         // the second shadow-RAM bank's offset in a combo image
    u32 smallest;     // the smallest combo image
    STATUS_CODE (*pointer)(ADAPTER_HANDLE, u32, u32 *);
};
const Family kDulmeFlashModulesWq70 = {"WQ70", 4096, 8192, _ZelWQ70GetFlashModulePointer};
const Family kDulmeFlashModulesWq72 = {"WQ72", 0x4000, 0x8000, _ZelWQ72GetFlashModulePointer};

u16 Little16(const u8 *bytes)
{
    return (u16)(bytes[0] | bytes[1] << 8);
}

u32 DulmeFlashModulesSectorRule(u16 word)
{
    return (word & 0x8000) ? (u32)(word & 0x7FFF) << 12 : word;
}

// The image's valid shadow-RAM bank (bits 6-7 of its first byte = 01), or ~0.
u32 ValidBank(const u8 *image, u32 length, u32 second)
{
    for (u32 bank : {0u, second}) {
        if (bank < length && (image[bank] & 0xC0) == 0x40)
            return bank;
    }
    return ~0u;
}

STATUS_CODE Failed(const char *operation, const Family &family, STATUS_CODE status)
{
    ZelMaskedDebugPrint(kDulmeFlashModulesFlash, "Error: _Zel%s%s returned %x\n", family.name, operation, status);
    return status;
}

STATUS_CODE ModuleFromCombo(ADAPTER_HANDLE handle, const Family &family, u32 module, u8 *image, u32 length,
                            u8 **module_out, u32 *size_out)
{
    if (!module_out || !size_out || !image || !ZelIsFlashModuleSupported(handle, module))
        return ZEL_INVALID_PARAMETER;
    u32 size = 0;
    STATUS_CODE status = ZelGetFlashModuleSizeFromBuffer(handle, module, image, length, &size);
    if (status != ZEL_SUCCESS)
        return status;
    if (length < family.smallest) {
        ZelMaskedDebugPrint(kDulmeFlashModulesFlash, "Given image is too small!\n");
        return DULME_FLASH_IMAGE_BAD;
    }
    const u32 bank = ValidBank(image, length, family.bank);
    if (bank == ~0u) {
        ZelMaskedDebugPrint(kDulmeFlashModulesFlash, "No valid Shadow RAM bank found in image!\n");
        return DULME_FLASH_IMAGE_BAD;
    }
    const bool wq72 = &family == &kDulmeFlashModulesWq72;
    if (module == 0) {
        *module_out = image + bank;
        *size_out = size;
        return ZEL_SUCCESS;
    }
    if (wq72 && module == 7 && (image[bank + 33] & 0x8))
        return DULME_FLASH_REGION_EMPTY;
    u32 word = 0;
    status = family.pointer(handle, module, &word);
    if (status != ZEL_SUCCESS)
        return status;
    const u32 pointer_bank = wq72 && module == 21 ? 0 : bank;
    const u16 pointer = Little16(image + pointer_bank + 2 * word);
    if (pointer == 0 || pointer == 0xFFFF) {
        ZelMaskedDebugPrint(kDulmeFlashModulesFlash, "Pointer for module %d is empty\n", module);
        *size_out = 0;
        return DULME_FLASH_REGION_EMPTY;
    }
    const u32 offset = DulmeFlashModulesSectorRule(pointer);
    if ((u64)offset + size > length) {
        *size_out = 0;
        ZelMaskedDebugPrint(kDulmeFlashModulesFlash, "Corrupted image detected!\nModuleOffset + ModuleSize exceeds buffer size\n");
        return DULME_FLASH_IMAGE_BAD;
    }
    if (wq72 && module == 21 && image[offset] == 0xFF)
        return DULME_FLASH_REGION_EMPTY;
    *module_out = image + offset;
    *size_out = size;
    return ZEL_SUCCESS;
}

STATUS_CODE ReadModule(ADAPTER_HANDLE handle, const Family &family, u32 module, u32 offset, u8 *buffer, u32 length)
{
    u32 size = 0;
    if (!buffer || !ZelIsFlashModuleSupported(handle, module) || ZelGetFlashModuleSize(handle, module, &size) != ZEL_SUCCESS ||
        offset >= size)
        return ZEL_INVALID_PARAMETER;
    memset(buffer, 0xFF, length);
    if ((u64)offset + length > size) {
        length = size - offset;
        ZelMaskedDebugPrint(kDulmeFlashModulesFlash, "Warning: Requested Offset+BufferSize overlaps module size.\nRead size reduced to %d\n",
                            length);
    }
    u32 start = 0, flash = 0;
    STATUS_CODE status = ZelGetFlashModuleOffset(handle, module, &start);
    if (status != ZEL_SUCCESS)
        return Failed("ReadFlashModule", family, status);
    ZelMaskedDebugPrint(kDulmeFlashModulesFlash, "Requested to read Module=%d of size=0x%X from offset=0x%X\n", module, length, offset);
    status = ZelGetFlashSize(handle, &flash);
    if (status != ZEL_SUCCESS)
        return Failed("ReadFlashModule", family, status);
    const u64 at = (u64)start + offset;
    if (at + length > flash) {
        ZelMaskedDebugPrint(kDulmeFlashModulesFlash, "Error: Requested read region overlaps flash size!\n");
        return ZEL_INVALID_PARAMETER;
    }
    if (&family == &kDulmeFlashModulesWq70) {
        status = ZelMemReadFlashData(handle, (u32)at, length, buffer, nullptr);
    } else {
        const u32 aligned = length & ~3u;
        status = aligned ? _ZelDulmeHostIfReadFlashData(handle, (u32)at, aligned, buffer, nullptr) : ZEL_SUCCESS;
        for (u32 i = aligned; i < length && status == ZEL_SUCCESS; i++)
            status = ZelReadFlash8(handle, (u32)at + i, &buffer[i]);
    }
    return status == ZEL_SUCCESS ? status : Failed("ReadFlashModule", family, status);
}

STATUS_CODE UpdateModule(ADAPTER_HANDLE handle, const Family &family, u32 module, u32 offset, u8 *data, u32 length)
{
    if (!ZelIsFlashModuleSupported(handle, module))
        return Failed("UpdateFlashModule", family, &family == &kDulmeFlashModulesWq70 ? ZEL_WRONG_MODULE_FOR_DEVICE : ZEL_INVALID_PARAMETER);
    u32 size = 0;
    if (ZelGetFlashModuleSize(handle, module, &size) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kDulmeFlashModulesFlash, "Error reading module size.\n");
        return Failed("UpdateFlashModule", family, ZEL_FLASH_DOES_NOT_EXIST);
    }
    if (!data || offset >= size || (u64)offset + length > size) {
        ZelMaskedDebugPrint(kDulmeFlashModulesFlash, "Error: Requested Offset+BufferSize overlaps module size.\n");
        return Failed("UpdateFlashModule", family, DULME_FLASH_IMAGE_BAD);
    }
    std::vector<u8> whole;
    if (offset != 0) {
        whole.assign(size, 0xFF);
        if (ZelReadFlashModule(handle, module, 0, whole.data(), size) != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kDulmeFlashModulesFlash, "Error reading module %d.\n", module);
            return Failed("UpdateFlashModule", family, DULME_FLASH_READ_FAILED);
        }
        memcpy(whole.data() + offset, data, length);
        data = whole.data();
        length = size;
    }
    const STATUS_CODE written = &family == &kDulmeFlashModulesWq70 ? _ZelWQ70WriteFlashModule(handle, module, data, length)
                                                  : _ZelWQ72WriteFlashModule(handle, module, data, length);
    if (written != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kDulmeFlashModulesFlash, "Error writing module %d.\n", module);
        return Failed("UpdateFlashModule", family, DULME_FLASH_WRITE_FAILED);
    }
    return ZEL_SUCCESS;
}

// The free provisioning area: its offset and size.
STATUS_CODE FreeArea(ADAPTER_HANDLE handle, u32 *offset, u32 *size, STATUS_CODE size_failure)
{
    if (ZelGetFlashModuleOffset(handle, kFreeArea, offset) != ZEL_SUCCESS)
        return kUnavailable;
    if (ZelGetFlashModuleSize(handle, kFreeArea, size) != ZEL_SUCCESS)
        return size_failure;
    return ZEL_SUCCESS;
}

} // namespace

STATUS_CODE _ZelWQ72GetFlashModuleSizeFromBuffer(ADAPTER_HANDLE handle, u32 module, u8 *image, u32 image_bytes,
                                                 u32 *size)
{
    if (!OpenAdapter(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!size || !image)
        return ZEL_INVALID_PARAMETER;
    static constexpr struct {
        u32 module, size;
    } kFixed[] = {{0, 0x4000}, {12, 2048}, {21, 8192}};
    for (const auto &fixed : kFixed) {
        if (fixed.module == module) {
            *size = fixed.size;
            return ZEL_SUCCESS;
        }
    }
    if (module != 7 && module != 9 && module != 20 && module != kFreeArea)
        return ZEL_INVALID_PARAMETER;
    const u32 bank = ValidBank(image, image_bytes, 0x4000);
    const u16 word = bank != ~0u && bank + 2 * 65 + 1 < image_bytes ? Little16(image + bank + 2 * 65) : 0xFFFF;
    if (word == 0 || word == 0xFFFF) {
        ZelMaskedDebugPrint(kDulmeFlashModulesFlash, "Shadow RAM FPA size offset corrupted!\n");
        return DULME_FLASH_POINTERS_CORRUPTED;
    }
    *size = (u32)word << 12;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelWQ72GetModuleFromComboImage(ADAPTER_HANDLE handle, u32 module, u8 *image, u32 length, u8 **module_out,
                                            u32 *size_out)
{
    const STATUS_CODE status = ModuleFromCombo(handle, kDulmeFlashModulesWq72, module, image, length, module_out, size_out);
    return status == ZEL_SUCCESS ? status : Failed("GetModuleFromComboImage", kDulmeFlashModulesWq72, status);
}

STATUS_CODE _ZelWQ70GetModuleFromComboImage(ADAPTER_HANDLE handle, u32 module, u8 *image, u32 length, u8 **module_out,
                                            u32 *size_out)
{
    const STATUS_CODE status = ModuleFromCombo(handle, kDulmeFlashModulesWq70, module, image, length, module_out, size_out);
    return status == ZEL_SUCCESS ? status : Failed("GetModuleFromComboImage", kDulmeFlashModulesWq70, status);
}

STATUS_CODE _ZelWQ72ReadFlashModule(ADAPTER_HANDLE handle, u32 module, u32 offset, u8 *buffer, u32 length)
{
    return ReadModule(handle, kDulmeFlashModulesWq72, module, offset, buffer, length);
}

STATUS_CODE _ZelWQ70ReadFlashModule(ADAPTER_HANDLE handle, u32 module, u32 offset, u8 *buffer, u32 length)
{
    return ReadModule(handle, kDulmeFlashModulesWq70, module, offset, buffer, length);
}

STATUS_CODE _ZelWQ72UpdateFlashModule(ADAPTER_HANDLE handle, u32 module, u32 offset, u8 *data, u32 length)
{
    return UpdateModule(handle, kDulmeFlashModulesWq72, module, offset, data, length);
}

STATUS_CODE _ZelWQ70UpdateFlashModule(ADAPTER_HANDLE handle, u32 module, u32 offset, u8 *data, u32 length)
{
    return UpdateModule(handle, kDulmeFlashModulesWq70, module, offset, data, length);
}

STATUS_CODE _ZelWQ72WriteFlashModule(ADAPTER_HANDLE handle, u32 module, u8 *data, u32 length)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    dulme_hw *hw = HwOf(adapter);
    if (module == 9 && hw->mac.slow_platform)
        return ZEL_SUCCESS;
    if (!ZelIsFlashModuleSupported(handle, module) || !data || length == 0)
        return ZEL_INVALID_PARAMETER;
    u32 area = 0, area_size = 0;
    STATUS_CODE status = FreeArea(handle, &area, &area_size, ZEL_FLASH_DOES_NOT_EXIST);
    if (status != ZEL_SUCCESS)
        return Failed("WriteFlashModule", kDulmeFlashModulesWq72, status);
    if (length > area_size) {
        ZelMaskedDebugPrint(kDulmeFlashModulesFlash, "Module too big for provisioning area.\n");
        return Failed("WriteFlashModule", kDulmeFlashModulesWq72, DULME_FLASH_TOO_SMALL);
    }
    ZelMaskedDebugPrint(kDulmeFlashModulesFlash, "Upgrading NVM module - redirecting writes to 1st free area\n");
    std::vector<u16> kept;
    if (module == 20) {
        u32 words = 0;
        status = ZelGetEepromSize(handle, &words);
        if (status == ZEL_SUCCESS) {
            kept.resize(words);
            status = ZelReadEepromBuffer16(handle, 0, words, kept.data());
        }
        if (status != ZEL_SUCCESS)
            return Failed("WriteFlashModule", kDulmeFlashModulesWq72, status);
    }
    ZelMaskedDebugPrint(kDulmeFlashModulesFlash, "Writing new image to free area\n");
    // A read of SW_FW_SYNC takes its register semaphore (bit 31); every
    // write gives it back.
    const u32 sync_register = hw->rvals[DULME_RV_SW_FW_SYNC];
    // A SW_FW_SYNC that could not be read shows no other update and is not
    // written over from nothing (the semaphores it holds would be dropped).
    u32 sync = 0;
    status = ZelReadMacRegister32(adapter, sync_register, &sync);
    if (status != ZEL_SUCCESS)
        return Failed("WriteFlashModule", kDulmeFlashModulesWq72, status);
    if (sync & kUpdating) {
        ZelWriteMacRegister32(adapter, sync_register, sync & ~kRegisterSemaphore);
        ZelMaskedDebugPrint(kDulmeFlashModulesFlash, "Another image update in progress, wait until it's finished and retry\n");
        return Failed("WriteFlashModule", kDulmeFlashModulesWq72, DULME_UPDATE_IN_PROGRESS);
    }
    ZelWriteMacRegister32(adapter, sync_register, (sync | kUpdating) & ~kRegisterSemaphore);
    status = ZelWriteFlashRegion(handle, data, length, area, nullptr);
    ZelReadMacRegister32(adapter, sync_register, &sync);
    ZelWriteMacRegister32(adapter, sync_register, sync & ~(kUpdating | kRegisterSemaphore));
    if (status != ZEL_SUCCESS)
        return Failed("WriteFlashModule", kDulmeFlashModulesWq72, DULME_FLASH_WRITE_FAILED);
    status = _ZelDulmeHostIfFlashModuleUpdate(handle, module);
    if (status != ZEL_SUCCESS)
        return Failed("WriteFlashModule", kDulmeFlashModulesWq72, status);
    if (module == 20) {
        ZelMaskedDebugPrint(kDulmeFlashModulesFlash, "Reverting MAC Address and RW words\n");
        status = _ZelDulmeWriteSharedEepromImage(handle, kept.data(), (u32)kept.size(), 1, 0, nullptr);
    } else if (module == 9 && length > 1535) {
        status = ZelWriteEeprom16(handle, 0x19, (u16)(data[1534] << 8 | data[1535]));
        if (status == ZEL_SUCCESS)
            status = ZelReloadPhyImage(handle);
    }
    return status == ZEL_SUCCESS ? status : Failed("WriteFlashModule", kDulmeFlashModulesWq72, status);
}

STATUS_CODE _ZelWQ70WriteFlashModule(ADAPTER_HANDLE handle, u32 module, u8 *data, u32 length)
{
    if (!OpenAdapter(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!data || length == 0)
        return ZEL_INVALID_PARAMETER;
    const bool in_place = module == 7 || module == 9;
    u32 target = 0, room = 0;
    if (in_place) {
        if (ZelGetFlashModuleOffset(handle, module, &target) != ZEL_SUCCESS)
            return kUnavailable;
        if (ZelGetFlashModuleSize(handle, module, &room) != ZEL_SUCCESS)
            return DULME_FLASH_IMAGE_BAD;
    } else {
        const STATUS_CODE status = FreeArea(handle, &target, &room, DULME_FLASH_IMAGE_BAD);
        if (status != ZEL_SUCCESS)
            return status;
    }
    if (length > room) {
        ZelMaskedDebugPrint(kDulmeFlashModulesFlash, "Module too big for provisioning area.\n");
        return DULME_FLASH_TOO_SMALL;
    }
    ZelMaskedDebugPrint(kDulmeFlashModulesFlash, "Writing new image to free area\n");
    if (ZelWriteFlashRegion(handle, data, length, target, nullptr) != ZEL_SUCCESS)
        return DULME_FLASH_WRITE_FAILED;
    // A module written into the free area makes it its home: the two pointer
    // words trade places. One written in place keeps its pointer.
    if (!in_place && module != 0) {
        u32 own = 0, free_word = 0;
        _ZelWQ70GetFlashModulePointer(handle, module, &own);
        _ZelWQ70GetFlashModulePointer(handle, kFreeArea, &free_word);
        u16 own_value = 0, free_value = 0;
        if (ZelReadEeprom16(handle, own, &own_value) != ZEL_SUCCESS ||
            ZelReadEeprom16(handle, free_word, &free_value) != ZEL_SUCCESS)
            return DULME_EEPROM_READ_FAILED;
        if (ZelWriteEeprom16(handle, own, free_value) != ZEL_SUCCESS ||
            ZelWriteEeprom16(handle, free_word, own_value) != ZEL_SUCCESS)
            return kDulmeFlashModulesEepromWriteFailure;
        if (ZelUpdateEepromChecksumAndCrc(handle) != ZEL_SUCCESS)
            return kCrcFailed;
    }
    if (module == 9)
        return ZelReloadPhyImage(handle);
    return ZEL_SUCCESS;
}
