// Whole flash images on the WQ70 and the WQ72 family: the protected write
// (module by module from a combo image), the shared write (the shadow-RAM
// bank and every module, keeping the free-area words), the adapter's MAC
// addresses kept in an image's bank, the direct-mode write and verify, the
// minimal rollback revisions and the checks of an image before an update.
#include <string.h>

#include <vector>

#include "dulme_adapter.h"
#include "dulme_eeprom_image.h"
#include "dulme_flash.h"
#include "dulme_flash_update.h"
#include "shared/dulme_wq72_api.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_flash.h"
#include "zel_flash_calls.h"
#include "zel_generic.h"
#include "zel_status.h"

namespace {

using namespace zel::dulme;

constexpr u32 kDulmeFlashImagesFlash = 0x80000, kBoth = 0xC0000;
constexpr u32 kFirstModule = 1, kModuleEnd = 27;
constexpr STATUS_CODE kEepromWriteFailure = 0xC86A200Cu, kNoMemory = 0xC86A2013u;

std::vector<u16> WordsOf(const u8 *bytes, u32 length)
{
    std::vector<u16> words(length / 2);
    for (u32 i = 0; i < words.size(); i++)
        words[i] = (u16)(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return words;
}

void BytesOf(const std::vector<u16> &words, u8 *bytes)
{
    for (u32 i = 0; i < words.size(); i++) {
        bytes[2 * i] = (u8)words[i];
        bytes[2 * i + 1] = (u8)(words[i] >> 8);
    }
}

STATUS_CODE ProtectedWrite(ADAPTER_HANDLE handle, bool wq70, u8 *image, u32 length, u32 flags,
                           ZEL_PROGRESS_CALLBACK progress)
{
    std::vector<u32> modules;
    for (u32 module = kFirstModule; module < kModuleEnd; module++) {
        if (ZelIsFlashModuleSupported(handle, module))
            modules.push_back(module);
    }
    if (progress)
        progress(0);
    if (modules.empty()) {
        if (wq70)
            return ZEL_INVALID_PARAMETER;
        ZelMaskedDebugPrint(kDulmeFlashImagesFlash, "Error: _ZelWQ72WriteProtectedFlashImageEx returned %x\n",
                            DULME_PROTECTED_WRITE_STOPPED | kModuleEnd);
        return DULME_PROTECTED_WRITE_STOPPED | kModuleEnd;
    }
    bool last_empty = false;
    for (u32 i = 0; i < modules.size(); i++) {
        const u32 module = modules[i];
        last_empty = false;
        if (module == 7 && (flags & DULME_UPDATE_MODULE_ID))
            continue;
        u8 *data = nullptr;
        u32 size = 0;
        STATUS_CODE status = ZelGetModuleFromComboImage(handle, module, image, length, &data, &size);
        if (status == DULME_FLASH_REGION_EMPTY) {
            ZelMaskedDebugPrint(kDulmeFlashImagesFlash, "Warning: Empty module pointer %x\n", module);
            last_empty = true;
            continue;
        }
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kDulmeFlashImagesFlash, "Error: Problem updating module %x\n", module);
            return wq70 ? DULME_FLASH_IMAGE_BAD : DULME_PROTECTED_WRITE_STOPPED | module;
        }
        status = ZelUpdateFlashModule(handle, module, data, size);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kDulmeFlashImagesFlash, "Error: Problem updating module %x\n", module);
            return DULME_PROTECTED_WRITE_STOPPED | module;
        }
        if (progress)
            progress((u32)(100 * (i + 1) / modules.size()));
    }
    return wq70 && last_empty ? DULME_FLASH_REGION_EMPTY : ZEL_SUCCESS;
}

// The image's shadow-RAM bank as words.
STATUS_CODE BankWords(ADAPTER_HANDLE handle, u8 *image, u32 length, std::vector<u16> *words, u8 **bank = nullptr)
{
    u8 *data = nullptr;
    u32 size = 0;
    const STATUS_CODE status = ZelGetModuleFromComboImage(handle, 0, image, length, &data, &size);
    if (status != ZEL_SUCCESS)
        return status;
    *words = WordsOf(data, size);
    if (bank)
        *bank = data;
    return ZEL_SUCCESS;
}

// Words 64 and 65 (the free area's pointer and size) of the adapter into the
// bank copy. A failed read is the result and leaves the copy as it was: with
// the image's own words the write would move the adapter's free area.
STATUS_CODE AdaptersFreeAreaWords(ADAPTER_HANDLE handle, std::vector<u16> *words)
{
    u16 kept[2] = {};
    for (u32 i = 0; i < 2; i++) {
        const u32 w = 64 + i;
        if (w >= words->size())
            continue;
        const STATUS_CODE status = ZelReadEeprom16(handle, w, &kept[i]);
        if (status != ZEL_SUCCESS)
            return status;
    }
    for (u32 i = 0; i < 2 && 64 + i < words->size(); i++)
        (*words)[64 + i] = kept[i];
    return ZEL_SUCCESS;
}

u32 Little32(const u8 *bytes)
{
    return (u32)bytes[0] | (u32)bytes[1] << 8 | (u32)bytes[2] << 16 | (u32)bytes[3] << 24;
}

} // namespace

STATUS_CODE _ZelWQ72WriteProtectedFlashImageEx(ADAPTER_HANDLE handle, u8 *image, u32 length, u32 flags,
                                               ZEL_PROGRESS_CALLBACK progress)
{
    if (!OpenAdapter(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    return ProtectedWrite(handle, false, image, length, flags, progress);
}

STATUS_CODE _ZelWQ72WriteProtectedFlashImage(ADAPTER_HANDLE handle, u8 *image, u32 length,
                                             ZEL_PROGRESS_CALLBACK progress)
{
    return _ZelWQ72WriteProtectedFlashImageEx(handle, image, length, 0, progress);
}

STATUS_CODE _ZelWQ70WriteProtectedFlashImageEx(ADAPTER_HANDLE handle, u8 *image, u32 length, u32 flags,
                                               ZEL_PROGRESS_CALLBACK progress)
{
    if (!OpenAdapter(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    return ProtectedWrite(handle, true, image, length, flags, progress);
}

STATUS_CODE _ZelWQ72WriteSharedFlashImageEx(ADAPTER_HANDLE handle, u8 *image, u32 length, u32 flags,
                                            ZEL_PROGRESS_CALLBACK progress)
{
    if (!OpenAdapter(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    auto failed = [](STATUS_CODE status) {
        ZelMaskedDebugPrint(kDulmeFlashImagesFlash, "Error: _ZelWQ72WriteSharedFlashImageEx returned %x\n", status);
        return status;
    };
    STATUS_CODE status = ZEL_SUCCESS;
    if (ZelGetFlashProgrammingMode(handle) == 0 && !(flags & DULME_UPDATE_SIGNING_KEY)) {
        status = ZelValidateImageForUpdate(handle, 0xFFFFFFFFu, image, length);
        if (status != ZEL_SUCCESS)
            return failed(status);
    }
    std::vector<u16> words;
    const u8 keep_nothing = (flags & DULME_UPDATE_FREE_AREA_SIZE) ? 1 : 0;
    // The bank goes first and again after the modules, which move the free area.
    for (int pass = 0; pass < 2; pass++) {
        if (pass == 0) {
            status = BankWords(handle, image, length, &words);
            if (status != ZEL_SUCCESS) {
                ZelMaskedDebugPrint(kDulmeFlashImagesFlash, "Error: Problem updating module %x\n", 0);
                return failed(status);
            }
        }
        if ((status = AdaptersFreeAreaWords(handle, &words)) != ZEL_SUCCESS)
            return failed(status);
        ZelMaskedDebugPrint(kBoth, "Writing EEPROM portion of shared flash image.\n");
        status = _ZelDulmeWriteSharedEepromImage(handle, words.data(), (u32)words.size(), keep_nothing, 0, nullptr);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kDulmeFlashImagesFlash, "Error: Problem updating module %x\n", 0);
            return failed(status);
        }
        if (pass == 0) {
            status = _ZelWQ72WriteProtectedFlashImageEx(handle, image, length, flags, progress);
            if (status != ZEL_SUCCESS)
                return failed(status);
        }
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelWQ70WriteSharedFlashImageEx(ADAPTER_HANDLE handle, u8 *image, u32 length, u32 flags,
                                            ZEL_PROGRESS_CALLBACK progress)
{
    if (!OpenAdapter(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    auto failed = [](STATUS_CODE status) {
        ZelMaskedDebugPrint(kDulmeFlashImagesFlash, "Error: _ZelWQ70WriteSharedFlashImageEx returned %x\n", status);
        return status;
    };
    u32 offset = 0;
    if (ZelGetFlashModuleOffset(handle, 20, &offset) == DULME_FLASH_POINTERS_CORRUPTED)
        return ZelGenericWriteSharedFlashImage(handle, image, length, progress);
    STATUS_CODE status = _ZelWQ70WriteProtectedFlashImageEx(handle, image, length, flags, progress);
    if (status != ZEL_SUCCESS && status != DULME_FLASH_REGION_EMPTY)
        return failed(status);
    std::vector<u16> words;
    status = BankWords(handle, image, length, &words);
    if (status == DULME_FLASH_REGION_EMPTY) {
        ZelMaskedDebugPrint(kDulmeFlashImagesFlash, "Warning: Empty module pointer %x\n", 0);
        return status;
    }
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kDulmeFlashImagesFlash, "Error: Problem updating module %x\n", 0);
        return failed(DULME_FLASH_IMAGE_BAD);
    }
    ZelMaskedDebugPrint(kBoth, "Writing EEPROM portion of shared flash image.\n");
    if (_ZelDulmeWriteSharedEepromImage(handle, words.data(), (u32)words.size(),
                                        (flags & DULME_UPDATE_FREE_AREA_SIZE) ? 1 : 0, 0, nullptr) != ZEL_SUCCESS)
        return failed(kEepromWriteFailure);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelWQ72PreserveMacAddressInFlashImage(ADAPTER_HANDLE handle, u8 *image, u32 length)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    std::vector<u16> words;
    u8 *bank = nullptr;
    const STATUS_CODE status = BankWords(handle, image, length, &words, &bank);
    if (status != ZEL_SUCCESS)
        return status;
    if (words.size() <= 63)
        return kNoMemory;
    // A device word that could not be read leaves the image as it was.
    const STATUS_CODE carried = _ZelDulmeWriteMacAddressToImage(handle, words.data(), (u32)words.size());
    if (carried != ZEL_SUCCESS)
        return carried;
    const s32 checksum = dulme_calc_checksum_WQ72(HwOf(adapter), words.data(), (u32)words.size());
    if (checksum >= 0)
        words[63] = (u16)checksum;
    BytesOf(words, bank);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelWQ72DebugWriteFlashImage(ADAPTER_HANDLE handle, u8 *image, u32 length, ZEL_PROGRESS_CALLBACK progress)
{
    const STATUS_CODE status = _ZelWQ72PreserveMacAddressInFlashImage(handle, image, length);
    return status != ZEL_SUCCESS ? status : ZelGenericWriteFlashImage(handle, image, length, progress);
}

STATUS_CODE _ZelWQ72DebugVerifyFlash(ADAPTER_HANDLE handle, u32 start, const u8 *image, u32 length, u32 *mismatch,
                                     ZEL_PROGRESS_CALLBACK progress)
{
    if (!image)
        return ZEL_INVALID_PARAMETER;
    std::vector<u8> copy(image, image + length);
    const STATUS_CODE status = _ZelWQ72PreserveMacAddressInFlashImage(handle, copy.data(), length);
    return status != ZEL_SUCCESS ? status : _ZelVerifyFlash(handle, start, copy.data(), length, mismatch, progress);
}

STATUS_CODE _ZelWQ72GetMinimalRollbackRevision(ADAPTER_HANDLE handle, u32 module, u32, u32 *revision)
{
    if (!OpenAdapter(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!revision)
        return ZEL_INVALID_PARAMETER;
    if (!ZelIsFlashModuleSupported(handle, module) || !ZelIsFlashModuleSigned(handle, module)) {
        ZelMaskedDebugPrint(kDulmeFlashImagesFlash, "ERROR: Failed to get minimal valid revision, wrong module.\n");
        return DULME_EEPROM_READ_FAILED;
    }
    static constexpr struct {
        u32 module, low;
    } kWords[] = {{7, 0x48}, {9, 0x46}, {20, 0x4A}};
    for (const auto &row : kWords) {
        u16 low = 0, high = 0;
        if (row.module != module)
            continue;
        if (ZelReadEeprom16(handle, row.low, &low) != ZEL_SUCCESS ||
            ZelReadEeprom16(handle, row.low + 1, &high) != ZEL_SUCCESS)
            break;
        *revision = (u32)low | (u32)high << 16;
        return ZEL_SUCCESS;
    }
    ZelMaskedDebugPrint(kDulmeFlashImagesFlash, "ERROR: Failed to get minimal rollback version \n");
    return DULME_EEPROM_READ_FAILED;
}

STATUS_CODE _ZelWQ72ValidateImageForUpdate(ADAPTER_HANDLE handle, u32 flags, u8 *image, u32 length)
{
    ZelMaskedDebugPrint(0x10000, "Entering %s\n", __func__);
    if (!OpenAdapter(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (flags & DULME_UPDATE_FREE_AREA_SIZE) {
        std::vector<u16> words;
        STATUS_CODE status = BankWords(handle, image, length, &words);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kDulmeFlashImagesFlash, "ERROR 0x%X: Cannot get module %d from image\n", status, 0);
            return status;
        }
        u32 pointer = 0;
        status = ZelGetFlashModulePointerOffset(handle, 29, &pointer);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kDulmeFlashImagesFlash, "ERROR 0x%X: Cannot get FPA module %d pointer offset\n", status, 29);
            return status;
        }
        u16 running = 0;
        status = ZelReadEeprom16(handle, pointer + 1, &running);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kDulmeFlashImagesFlash, "ERROR 0x%X: Cannot get FPA module %d size\n", status, 29);
            return status;
        }
        if (pointer + 1 >= words.size() || words[pointer + 1] != running) {
            ZelMaskedDebugPrint(kDulmeFlashImagesFlash, "ERROR 0x%X: FPA Module %d size mismatch\n", DULME_FLASH_IMAGE_BAD, 29);
            return DULME_FLASH_IMAGE_BAD;
        }
    }
    // The signed header fields, by flag: offset from the header's start, width.
    struct Field {
        u32 flag, at, width;
        const char *unreadable, *different;
    };
    static const Field kFields[] = {
        {DULME_UPDATE_MODULE_ID, 60, 4, "ERROR 0x%X: Could not read LAD ModuleID for module %d\n",
         "ERROR 0x%X: LAD ModuleID for module %d do not match\n"},
        {DULME_UPDATE_MODULE_SIZE, 24, 4, "ERROR 0x%X: Could not read Module Size for module %d\n",
         "ERROR 0x%X: Module Size for module %d do not match\n"},
        {DULME_UPDATE_SECURITY_REVISION, 40, 4, nullptr, nullptr},
        {DULME_UPDATE_DEVICE_ID, 644, 2, "ERROR 0x%X: Could not read DeviceID for module %d\n",
         "ERROR 0x%X: Device ID for module %d do not match\n"},
        {DULME_UPDATE_SIGNING_KEY, 128, 260, "ERROR 0x%X: Could not read module %d RSA Private Key\n",
         "ERROR 0x%X: RSA Private Key for module %d do not match\n"},
    };
    for (u32 module = kFirstModule; module < kModuleEnd; module++) {
        if (!ZelIsFlashModuleSupported(handle, module) || !ZelIsFlashModuleSigned(handle, module))
            continue;
        u8 *data = nullptr;
        u32 size = 0;
        STATUS_CODE status = ZelGetModuleFromComboImage(handle, module, image, length, &data, &size);
        if (status == DULME_FLASH_REGION_EMPTY)
            continue;
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kDulmeFlashImagesFlash, "ERROR 0x%X: Cannot get module %d from image\n", status, module);
            return status;
        }
        if (module == 21)
            continue;
        const u32 header = module == 7 ? size - 660 : 0;
        for (const Field &field : kFields) {
            if (!(flags & field.flag) || header + field.at + field.width > size)
                continue;
            u8 running[260] = {};
            const u8 *fresh = data + header + field.at;
            if (field.flag == DULME_UPDATE_SECURITY_REVISION) {
                u32 revision = 0;
                const bool opt_in = ZelIsOptInSupported(handle) != 0;
                status = opt_in ? _ZelWQ72GetMinimalRollbackRevision(handle, module, 0, &revision)
                                : ZelReadFlashModule(handle, module, header + 40, running, 4);
                if (status != ZEL_SUCCESS) {
                    ZelMaskedDebugPrint(kDulmeFlashImagesFlash,
                                        opt_in ? "ERROR 0x%X: Could not read module %d Minimal Security Revision\n"
                                               : "ERROR 0x%X: Could not read module %d Security Revision\n",
                                        status, module);
                    return status;
                }
                if (!opt_in)
                    revision = Little32(running);
                if (_ZelWQ72GetNvmUpdateBehavior(handle) != 3 && Little32(fresh) < revision) {
                    ZelMaskedDebugPrint(kDulmeFlashImagesFlash,
                                        "ERROR 0x%X: Module %d has Security Revision lower than one in running NVM\n",
                                        DULME_LOWER_SECURITY_REVISION, module);
                    return DULME_LOWER_SECURITY_REVISION;
                }
                continue;
            }
            status = ZelReadFlashModule(handle, module, header + field.at, running, field.width);
            if (status != ZEL_SUCCESS) {
                ZelMaskedDebugPrint(kDulmeFlashImagesFlash, field.unreadable, status, module);
                return status;
            }
            if (memcmp(running, fresh, field.width) != 0) {
                ZelMaskedDebugPrint(kDulmeFlashImagesFlash, field.different, DULME_FLASH_IMAGE_BAD, module);
                return DULME_FLASH_IMAGE_BAD;
            }
        }
    }
    return ZEL_SUCCESS;
}
