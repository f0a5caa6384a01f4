// Images that carry several NVM modules in one flash: writing such an image
// module by module and verifying the flash module by module against it,
// built only from the flash-module operations of the function table, and
// the call that asks the family for the type of an image.
#include <vector>

#include "flash_serial_internal.h"
#include "eeprom_slots.h"

using zel::flash::Report;

namespace {

constexpr u32 kModuleCount = 27;          // module IDs 0 to 26 take part
constexpr u32 kSkippedVerifyModule = 21;  // never verified

template <u32 Slot> typename zel::core::SlotSignature<Slot>::Type SlotOf(ADAPTER_HANDLE adapter)
{
    return zel::core::GetSlot<Slot>(&_ZelHandleToStructurePtr(adapter)->Functions);
}

// Bytes as 16-bit words, low byte first; an odd last byte is left out.
std::vector<u16> ToWords(const u8 *bytes, u32 length)
{
    std::vector<u16> words(length / 2);
    for (u32 i = 0; i < words.size(); i++)
        words[i] = (u16)(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return words;
}

std::vector<u32> SupportedModules(ADAPTER_HANDLE adapter, u32 first, bool skip_unverified)
{
    std::vector<u32> modules;
    for (u32 module = first; module < kModuleCount; module++) {
        if (skip_unverified && module == kSkippedVerifyModule)
            continue;
        if (ZelIsFlashModuleSupported(adapter, module) == 1)
            modules.push_back(module);
    }
    return modules;
}

} // namespace

// Only an adapter whose NVM lives in the flash takes a shared image. The
// manageability CRCs and the shared EEPROM writer are reached through their
// slots (105 and 109): a family without the first cannot take one, one
// without the second fails only when the EEPROM module is among its modules.
STATUS_CODE ZelGenericWriteSharedFlashImageEx(ADAPTER_HANDLE adapter, u8 *image, u32 length, u32 flags,
                                              ZEL_PROGRESS_CALLBACK progress)
{
    ZelMaskedDebugPrint(ZEL_DEBUG_SDK_TRACE, "Entering ZelGenericWriteSharedFlashImageEx. \n");
    if (!_ZelIsHandleValid(adapter))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!image)
        return ZEL_INVALID_PARAMETER;
    const EEPROM_INFO *eeprom_info = ZelGetEepromInfo(adapter);
    if (!eeprom_info || eeprom_info->eeprom_type != ZEL_EEPROM_TYPE_FLASH)
        return ZEL_NOT_IMPLEMENTED;
    const auto write_eeprom = SlotOf<ZEL_SLOT_WriteSharedEepromImage>(adapter);
    const auto crcs = SlotOf<ZEL_SLOT_EvaluateManageabilityCrcs>(adapter);
    u32 flash_size = 0;
    ZelGetFlashSize(adapter, &flash_size);
    if (length < ZEL_SHARED_IMAGE_MIN_SIZE || length > flash_size)
        return ZEL_FLASH_IMAGE_BAD;

    std::vector<u16> words = ToWords(image, length);
    if (!crcs)
        return ZEL_NOT_IMPLEMENTED;
    STATUS_CODE status = crcs(adapter, words.data(), (u32)words.size(), 1);
    if (status != ZEL_SUCCESS)
        return status;
    for (u32 i = 0; i < words.size(); i++) {
        image[2 * i] = (u8)words[i];
        image[2 * i + 1] = (u8)(words[i] >> 8);
    }

    const std::vector<u32> modules = SupportedModules(adapter, 0, false);
    for (u32 k = 0; k < modules.size() && status == ZEL_SUCCESS; k++) {
        const u32 module = modules[k];
        Report(progress, (u64)k * 100 / modules.size());
        u8 *module_data = nullptr;
        u32 module_length = 0;
        if (ZelGetModuleFromComboImage(adapter, module, image, length, &module_data, &module_length) != ZEL_SUCCESS ||
            (module_length != 0 && (!module_data || module_data < image || module_length > length ||
                                    (u64)(module_data - image) + module_length > length))) {
            status = ZEL_FLASH_IMAGE_BAD;
            break;
        }
        if (module == ZEL_FLASH_MODULE_EEPROM) {
            std::vector<u16> eeprom = ToWords(module_data, module_length);
            if (!write_eeprom || write_eeprom(adapter, eeprom.data(), module_length,
                                              (u8)((flags & ZEL_SHARED_IMAGE_PRESERVE) != 0), 1, nullptr) != ZEL_SUCCESS)
                status = ZEL_EEPROM_WRITE_FAILURE;
        } else if (module == ZEL_FLASH_MODULE_OPTION_ROM && (flags & ZEL_SHARED_IMAGE_SKIP_OPTION_ROM)) {
            continue;
        } else {
            status = ZelUpdateFlashModule(adapter, module, module_data, module_length);
        }
    }
    Report(progress, 100);
    return status;
}

STATUS_CODE ZelGenericWriteSharedFlashImage(ADAPTER_HANDLE adapter, u8 *image, u32 length,
                                            ZEL_PROGRESS_CALLBACK progress)
{
    return ZelGenericWriteSharedFlashImageEx(adapter, image, length, 0, progress);
}

// Every supported module is compared whole; an empty module pointer in the
// image skips that module, any other failure stops at it.
STATUS_CODE ZelGenericVerifyNvm(ADAPTER_HANDLE adapter, const u8 *image, u32 length, u32 *failed_module,
                                u32 *failed_offset, ZEL_PROGRESS_CALLBACK progress)
{
    static const char kName[] = "ZelGenericVerifyNvm";
    if (!_ZelIsHandleValid(adapter))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!image || !failed_offset)
        return ZEL_INVALID_PARAMETER;
    const std::vector<u32> modules = SupportedModules(adapter, 1, true);
    for (u32 k = 0; k < modules.size(); k++) {
        const u32 module = modules[k];
        u32 module_size = 0;
        STATUS_CODE status = ZelGetFlashModuleSize(adapter, module, &module_size);
        if (status != ZEL_SUCCESS)
            return status;
        status = _ZelGenericVerifyNvmModule(adapter, image, length, module, failed_offset, nullptr);
        Report(progress, (u64)(k + 1) * 100 / modules.size());
        if (status == ZEL_FLASH_REGION_EMPTY) {
            ZelMaskedDebugPrint(ZEL_DEBUG_FLASH, "%s: Warning 0x%X - Empty module %d pointer\n", kName, status,
                                (int)module);
            continue;
        }
        if (status != ZEL_SUCCESS) {
            if (failed_module)
                *failed_module = module;
            ZelMaskedDebugPrint(ZEL_DEBUG_FLASH, "%s: Error 0x%X - module %d verification failed\n", kName, status,
                                (int)module);
            return status;
        }
    }
    return ZEL_SUCCESS;
}

// The slot is called without the adapter; the handle is still checked before
// its table is read.
STATUS_CODE ZelGetFlashImageType(ADAPTER_HANDLE adapter, const u8 *image, u32 length, u32 *type)
{
    if (!_ZelIsHandleValid(adapter))
        return ZEL_INVALID_ADAPTER_HANDLE;
    const auto slot = SlotOf<ZEL_SLOT_GetFlashImageType>(adapter);
    if (!slot)
        return ZEL_NOT_IMPLEMENTED;
    return slot(image, length, type);
}
