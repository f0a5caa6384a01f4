// Comparing a 40-gigabit device's flash with a combo image: which side runs
// an adaptive NVM (its metadata pointers in place), and the module-by-module
// verification that skips or refuses the metadata module by that test.
#include <string.h>

#include <vector>

#include "ulvo_adapter.h"
#include "ulvo_eeprom.h"
#include "ulvo_flash.h"
#include "ulvo_glue.h"
#include "zel_debug.h"
#include "zel_flash.h"
#include "zel_flash_calls.h"

namespace {

constexpr u32 kUlvoFlashVerifyErrors = 0x80000;
constexpr u16 kAnvmMapVersion = 0x2023;
// The pointer words an adaptive NVM fills: metadata, and two of its areas.
constexpr u32 kAnvmWords[] = {77, 73, 78};
constexpr u32 kMetadataModule = 12, kLastVerified = 26;
constexpr STATUS_CODE kUlvoFlashVerifyBadImage = 0xC86A2010u;

bool AnvmWords(const u16 *words)
{
    for (u32 i = 0; i < 3; i++)
        if ((words[i] & 0x7FFF) == 0x7FFF)
            return false;
    return true;
}

} // namespace

STATUS_CODE _ZelUlvoIsAdaptiveNvmEnabled(ADAPTER_HANDLE handle, const u8 *image, u32 length, u8 *image_anvm,
                                         u8 *device_anvm)
{
    if (!image_anvm || !device_anvm)
        return ZEL_INVALID_PARAMETER;
    *image_anvm = 0;
    *device_anvm = 0;
    u8 *bank = nullptr;
    u32 bank_size = 0;
    STATUS_CODE status = ZelGetModuleFromComboImage(handle, 0, const_cast<u8 *>(image), length, &bank, &bank_size);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoFlashVerifyErrors, "ERROR 0x%X: Cannot get ShadowRAM module from image\n", status);
        return status;
    }
    std::vector<u16> words(bank_size / 2);
    for (u32 i = 0; i < words.size(); i++)
        words[i] = (u16)(bank[2 * i] | bank[2 * i + 1] << 8);
    u16 image_map = 0;
    status = _ZelUlvoGetNvmMapVersion(handle, &image_map, nullptr, words.data(), (u32)words.size());
    if (status != ZEL_SUCCESS)
        return status;
    u16 image_words[3] = {0xFFFF, 0xFFFF, 0xFFFF};
    if (image_map > kAnvmMapVersion)
        for (u32 i = 0; i < 3; i++)
            image_words[i] = kAnvmWords[i] < words.size() ? words[kAnvmWords[i]] : 0xFFFF;
    u16 device_map = 0;
    status = _ZelUlvoGetNvmMapVersion(handle, &device_map, nullptr, nullptr, 0);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoFlashVerifyErrors, "ERROR 0x%X: Failed to get NVM map version\n", status);
        return status;
    }
    u16 device_words[3] = {0xFFFF, 0xFFFF, 0xFFFF};
    if (device_map > kAnvmMapVersion) {
        for (u32 i = 0; i < 3; i++) {
            status = _ZelUlvoReadWord(handle, kAnvmWords[i], &device_words[i], nullptr, 0);
            if (status != ZEL_SUCCESS)
                return status;
        }
    }
    *image_anvm = AnvmWords(image_words);
    *device_anvm = AnvmWords(device_words);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoVerifyNvm(ADAPTER_HANDLE handle, const u8 *image, u32 length, u32 *failed_module, u32 *mismatch,
                              ZEL_PROGRESS_CALLBACK progress)
{
    static const char kName[] = "_ZelUlvoVerifyNvm";
    if (!image || !failed_module || !mismatch)
        return ZEL_INVALID_PARAMETER;
    STATUS_CODE status = _ZelUlvoAquireToolsAq(handle, 1);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoFlashVerifyErrors, "%s: Error: Unable to acquire admin queue \n", kName);
        return status;
    }
    u16 map = 0;
    status = _ZelUlvoGetNvmMapVersion(handle, &map, nullptr, nullptr, 0);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kUlvoFlashVerifyErrors, "ERROR: Failed to get NVM map version\n");
    std::vector<u32> modules;
    for (u32 module = 1; status == ZEL_SUCCESS && module <= kLastVerified; module++) {
        if (!_ZelUlvoIsFlashModuleSupported(handle, module))
            continue;
        if ((module == 5 || module == 6) && map != 0x1016 && map <= 0x2010)
            continue;
        modules.push_back(module);
    }
    for (u32 index = 0; status == ZEL_SUCCESS && index < modules.size(); index++) {
        const u32 module = modules[index];
        bool compare = true;
        if (module == kMetadataModule) {
            u8 image_anvm = 0, device_anvm = 0;
            status = _ZelUlvoIsAdaptiveNvmEnabled(handle, image, length, &image_anvm, &device_anvm);
            if (status != ZEL_SUCCESS)
                break;
            if (image_anvm != device_anvm) {
                status = kUlvoFlashVerifyBadImage;
                ZelMaskedDebugPrint(kUlvoFlashVerifyErrors, "%s: Error 0x%X - Adaptive NVM is not supported in both Image and Flash\n",
                                    kName, status);
                break;
            }
            compare = image_anvm != 0;
        }
        if (compare) {
            status = ZelVerifyNvmModule(handle, image, length, module, mismatch, nullptr);
            if (status != ZEL_SUCCESS) {
                *failed_module = module;
                ZelMaskedDebugPrint(kUlvoFlashVerifyErrors, "%s: Error 0x%X - module %d verification failed\n", kName, status, module);
                break;
            }
        }
        if (progress)
            progress(100 * (index + 1) / (u32)modules.size());
    }
    _ZelUlvoReleaseToolsAq(handle);
    return status;
}
