// The flash's modules and shadow-RAM banks, on the device and in image
// buffers: which modules exist, their pointer and size words, the active
// copy the control word names, the valid bank, one module out of a whole
// image, and the kind of an image by its first bytes.
#include <string.h>

#include "ozuk_adapter.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_flash_calls.h"

namespace {

using namespace zel::ozuk;

constexpr u32 kOzukFlashModulesTrace = 0x10000;
constexpr u32 kOzukFlashModulesError = 0x80000;
constexpr u32 kBankBytes = 0x10000;
constexpr STATUS_CODE kBadIndex = 0xC86A200Fu;
constexpr STATUS_CODE kBadImage = 0xC86A2010u;

struct ModuleWords {
    u32 module;
    u32 pointer_word;
    u8 copy_bit; // of the control word: the second copy is active
    bool is_signed;
    const char *suffix;
};
const ModuleWords kModules[] = {
    {7, 0x44, 0x08, true, " (OROM)"},
    {13, 0x46, 0x10, false, " (NETLIST)"},
    {14, 0x42, 0x20, true, " (NVM)"},
};

const ModuleWords *Find(u32 module)
{
    for (const ModuleWords &entry : kModules) {
        if (entry.module == module)
            return &entry;
    }
    return nullptr;
}

u32 DecodePointer(u16 pointer)
{
    return pointer & 0x8000 ? (u32)(pointer & 0x7FFF) * 4096 : (u32)pointer * 2;
}

bool BankValid(u8 first_byte)
{
    return (first_byte & 0xC0) == 0x40;
}

STATUS_CODE PickBank(u8 bank0, u8 bank1, u32 *offset)
{
    const bool valid0 = BankValid(bank0), valid1 = BankValid(bank1);
    if (valid1 && !valid0) {
        *offset = kBankBytes;
        return ZEL_SUCCESS;
    }
    if (valid0 && !valid1) {
        *offset = 0;
        return ZEL_SUCCESS;
    }
    ZelMaskedDebugPrint(kOzukFlashModulesError, "ERROR: both banks marked %s\n", valid0 ? "valid" : "not valid");
    return kBadIndex;
}

// A word of the image, when the buffer holds both its bytes.
bool ImageWord(const u8 *image, u32 size, u32 word, u16 *value)
{
    if ((u64)2 * word + 1 >= size)
        return false;
    *value = (u16)(image[2 * word] | image[2 * word + 1] << 8);
    return true;
}

// The valid bank of the device, read with the given word read.
STATUS_CODE ValidBankOffset(ADAPTER_HANDLE handle, u32 *offset, STATUS_CODE (*read16)(ADAPTER_HANDLE, u32, u16 *))
{
    if (!offset) {
        ZelMaskedDebugPrint(kOzukFlashModulesError, "ERROR: Invalid parameter\n");
        return ZEL_INVALID_PARAMETER;
    }
    u16 bank0 = 0, bank1 = 0;
    STATUS_CODE status = read16(handle, 0, &bank0);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukFlashModulesError, "ERROR: Flash read failed\n");
        return status;
    }
    status = read16(handle, kBankBytes, &bank1);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukFlashModulesError, "ERROR: flash read failed\n");
        return status;
    }
    return PickBank((u8)bank0, (u8)bank1, offset);
}

} // namespace

u8 _ZelOzukIsFlashModuleSupported(ADAPTER_HANDLE handle, u32 module)
{
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (!hw)
        return 0;
    if (module == 0 || module == 13 || module == 14)
        return 1;
    return module == 7 && !hw->multi_port_mode ? 1 : 0;
}

u8 _ZelOzukIsFlashModuleSigned(ADAPTER_HANDLE handle, u32 module)
{
    const ModuleWords *entry = Find(module);
    return ZelIsFlashModuleSupported(handle, module) && entry && entry->is_signed ? 1 : 0;
}

STATUS_CODE _ZelOzukGetFlashModulePointerOffset(ADAPTER_HANDLE handle, u32 module, u32 *word)
{
    ZelMaskedDebugPrint(kOzukFlashModulesTrace, "Entering %s\n", __func__);
    const ModuleWords *entry = Find(module);
    if (!OpenAdapter(handle) || !word || !entry)
        return ZEL_INVALID_PARAMETER;
    *word = entry->pointer_word;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukGetFlashModuleSize(ADAPTER_HANDLE handle, u32 module, u32 *size)
{
    ZelMaskedDebugPrint(kOzukFlashModulesTrace, "Entering %s\n", __func__);
    if (!OpenAdapter(handle) || !size)
        return ZEL_INVALID_PARAMETER;
    if (module == 0) {
        *size = kBankBytes;
        return ZEL_SUCCESS;
    }
    const ModuleWords *entry = Find(module);
    if (!entry)
        return ZEL_INVALID_PARAMETER;
    *size = 0;
    u16 sectors = 0;
    const STATUS_CODE status = ZelReadEeprom16(handle, entry->pointer_word + 1, &sectors);
    if (status == ZEL_SUCCESS)
        *size = (u32)sectors * 4096;
    return status;
}

STATUS_CODE _ZelOzukGetShadowRamValidBankOffset(ADAPTER_HANDLE handle, u32 *offset)
{
    ZelMaskedDebugPrint(kOzukFlashModulesTrace, "Entering %s\n", __func__);
    return ValidBankOffset(handle, offset, ZelReadFlash16);
}

STATUS_CODE _ZelOzukSpiGetShadowRamValidBankOffset(ADAPTER_HANDLE handle, u32 *offset)
{
    ZelMaskedDebugPrint(kOzukFlashModulesTrace, "Entering %s\n", __func__);
    return ValidBankOffset(handle, offset, _ZelOzukSpiReadFlash16);
}


STATUS_CODE _ZelOzukGetFlashModuleOffset(ADAPTER_HANDLE handle, u32 module, u32 *offset)
{
    ZelMaskedDebugPrint(kOzukFlashModulesTrace, "Entering %s\n", __func__);
    if (!offset || !ZelIsFlashModuleSupported(handle, module))
        return ZEL_INVALID_PARAMETER;
    if (module == 0) {
        const STATUS_CODE status = _ZelOzukGetShadowRamValidBankOffset(handle, offset);
        if (status != ZEL_SUCCESS)
            ZelMaskedDebugPrint(kOzukFlashModulesError, "ERROR: Failed to get Shadow Ram offset.\n");
        return status;
    }
    u32 word = 0;
    STATUS_CODE status = ZelGetFlashModulePointerOffset(handle, module, &word);
    if (status != ZEL_SUCCESS)
        return status;
    u16 pointer = 0, control = 0;
    status = ZelReadEeprom16(handle, word, &pointer);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukFlashModulesError, "ERROR: Failed to read module (%d) pointer\n", module);
        return status;
    }
    *offset = DecodePointer(pointer);
    status = ZelReadEeprom16(handle, 0, &control);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukFlashModulesError, "ERROR: Failed to read NVM Control Word.\n");
        return status;
    }
    u32 size = 0;
    status = _ZelOzukGetFlashModuleSize(handle, module, &size);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukFlashModulesError, "ERROR: Failed to read Module size.\n");
        return status;
    }
    if (control & Find(module)->copy_bit)
        *offset += size;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukGetShadowRamValidBankOffsetFromImage(const u8 *image, u32 size, u32 *offset)
{
    ZelMaskedDebugPrint(kOzukFlashModulesTrace, "Entering %s\n", __func__);
    // Both banks' first bytes must be inside the image.
    if (!image || !offset || size <= kBankBytes)
        return ZEL_INVALID_PARAMETER;
    return PickBank(image[0], image[kBankBytes], offset);
}

STATUS_CODE _ZelOzukGetFlashModuleSizeFromBuffer(ADAPTER_HANDLE, u32 module, u8 *image, u32 size, u32 *out)
{
    ZelMaskedDebugPrint(kOzukFlashModulesTrace, "Entering %s\n", __func__);
    u32 bank = 0;
    const STATUS_CODE status = _ZelOzukGetShadowRamValidBankOffsetFromImage(image, size, &bank);
    if (status != ZEL_SUCCESS)
        return status;
    if (module == 0) {
        *out = kBankBytes;
        return ZEL_SUCCESS;
    }
    const ModuleWords *entry = Find(module);
    u16 sectors = 0;
    if (entry && !ImageWord(image, size, bank / 2 + entry->pointer_word + 1, &sectors))
        return kBadImage;
    if (entry)
        *out = (u32)sectors * 4096;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukGetFlashModuleOffsetFromImage(ADAPTER_HANDLE handle, const u8 *image, u32 size, u32 module,
                                                  u32 *offset)
{
    ZelMaskedDebugPrint(kOzukFlashModulesTrace, "Entering %s\n", __func__);
    if (!offset || !ZelIsFlashModuleSupported(handle, module))
        return ZEL_INVALID_PARAMETER;
    u32 bank = 0;
    STATUS_CODE status = _ZelOzukGetShadowRamValidBankOffsetFromImage(image, size, &bank);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukFlashModulesError, "ERROR: Failed to get Shadow Ram offset from image.\n");
        return status;
    }
    if (module == 0) {
        *offset = bank;
        return ZEL_SUCCESS;
    }
    u32 word = 0;
    status = ZelGetFlashModulePointerOffset(handle, module, &word);
    if (status != ZEL_SUCCESS)
        return status;
    const ModuleWords *entry = Find(module);
    u16 pointer = 0, control = 0;
    if (!ImageWord(image, size, bank / 2 + word, &pointer) || !ImageWord(image, size, bank / 2, &control))
        return kBadImage;
    *offset = DecodePointer(pointer);
    ZelMaskedDebugPrint(kOzukFlashModulesError, "Module 0x%X%s offset in image: 0x%X\n", module, entry ? entry->suffix : "", *offset);
    u32 module_size = 0;
    status = _ZelOzukGetFlashModuleSizeFromBuffer(handle, module, const_cast<u8 *>(image), size, &module_size);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukFlashModulesError, "ERROR: Failed to read Module size from image.\n");
        return status;
    }
    if (entry && (control & entry->copy_bit))
        *offset += module_size;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukGetModuleFromComboImage(ADAPTER_HANDLE handle, u32 module, u8 *image, u32 size, u8 **out,
                                            u32 *module_size)
{
    ZelMaskedDebugPrint(kOzukFlashModulesTrace, "Entering %s\n", __func__);
    if (!out || !module_size || !ZelIsFlashModuleSupported(handle, module))
        return ZEL_INVALID_PARAMETER;
    if (_ZelOzukGetFlashModuleSizeFromBuffer(handle, module, image, size, module_size) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukFlashModulesError, "ERROR: Failed to read Module size from image.\n");
        return kBadImage;
    }
    u32 offset = 0;
    if (_ZelOzukGetFlashModuleOffsetFromImage(handle, image, size, module, &offset) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukFlashModulesError, "ERROR: Failed to read Module offset from image.\n");
        return kBadImage;
    }
    if (offset > size) {
        ZelMaskedDebugPrint(kOzukFlashModulesError, "ERROR: Module offset = %x exceeds buf size = %x\n", offset, size);
        return ZEL_INVALID_PARAMETER;
    }
    // A module that runs past the image's end is refused here, where it is
    // taken out, so that no caller reads beyond the buffer.
    if ((u64)offset + *module_size > size) {
        ZelMaskedDebugPrint(kOzukFlashModulesError, "ERROR: Module end = %x exceeds buf size = %x\n", offset + *module_size, size);
        return kBadImage;
    }
    *out = image + offset;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukGetFlashImageType(const u8 *image, u32 size, u32 *type)
{
    if (!image || !type || size < 20)
        return ZEL_INVALID_PARAMETER;
    static const u8 kSpiHeader[20] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x5A, 0xA5, 0xF0, 0x0F};
    static const u8 kPackageHeader[16] = {0xF0, 0x18, 0x87, 0x8C, 0xCB, 0x7D, 0x49, 0x43,
                                          0x98, 0x00, 0xA0, 0x2F, 0x05, 0x9A, 0xCA, 0x02};
    *type = 2;
    if (memcmp(image, kSpiHeader, sizeof(kSpiHeader)) == 0)
        *type = 1;
    else if (memcmp(image, kPackageHeader, sizeof(kPackageHeader)) == 0)
        *type = 4;
    else if ((image[16] | image[17] << 8 | image[18] << 16 | (u32)image[19] << 24) == 0x0FF0A55Au)
        *type = 3;
    return ZEL_SUCCESS;
}
