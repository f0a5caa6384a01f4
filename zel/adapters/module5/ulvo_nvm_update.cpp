// The whole update of a running 40-gigabit NVM from a combo image: the
// firmware-reset delay held for its length, the structured update module by
// module with the shadow RAM's own fields kept, the EMP image's pre-update,
// and the two transitions between flat and structured NVMs.
#include <string.h>

#include <vector>

#include "function_table.h"
#include "ulvo_adapter.h"
#include "ulvo_eeprom.h"
#include "ulvo_flash.h"
#include "ulvo_glue.h"
#include "ulvo_nvm_update_signal.h"
#include "ulvo_secure_update.h"
#include "ulvo_sr_image.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_firmware_calls.h"
#include "zel_flash_calls.h"

namespace {

constexpr u32 kTrace = 0x880000, kUlvoNvmUpdateErrors = 0x80000;
constexpr u32 kResetDelayRegister = 0xB8180, kUpdateResetDelay = 31;
constexpr u32 kMinimumImage = 0x400000;
constexpr u32 kLastModule = 26, kMetadataModule = 12, kFlatModule = 7, kEmpFpaModule = 29;
constexpr u32 kPreservationRulesModule = 20;
constexpr STATUS_CODE kBadImage = 0xC86A2010u, kWriteFailed = 0xC86A2051u, kModuleFailed = 0xC86A2F00u;
constexpr u32 kRecoveryFlags = 0x8000004Au, kTransitionFlags = 0x8000000Au;
// The EMP image that needs a first update to a version taking adaptive NVMs:
// the device it names and its LAD module ID.
constexpr u16 kDoubleUpdateDevice = 0x4E30;
constexpr u32 kDoubleUpdateLadId = 1;
constexpr u32 kEmpDeviceIdAt = 644, kEmpLadIdAt = 60;
constexpr u32 kImageETrackAt = 90;

u32 Le32(const u8 *bytes)
{
    u32 value = 0;
    memcpy(&value, bytes, 4);
    return value;
}

// The shadow-RAM module of a combo image as words.
STATUS_CODE ShadowRamWords(ADAPTER_HANDLE handle, u8 *image, u32 length, std::vector<u16> *words)
{
    u8 *bank = nullptr;
    u32 size = 0;
    const STATUS_CODE status = ZelGetModuleFromComboImage(handle, 0, image, length, &bank, &size);
    if (status != ZEL_SUCCESS)
        return status;
    words->resize(size / 2);
    memcpy(words->data(), bank, words->size() * 2);
    return ZEL_SUCCESS;
}

// The shadow-RAM module written with the device's own fields kept.
STATUS_CODE UpdateShadowRam(ADAPTER_HANDLE handle, u8 *bank, u32 size, u32 flags)
{
    std::vector<u16> words(size / 2), current(size / 2);
    memcpy(words.data(), bank, words.size() * 2);
    STATUS_CODE status = ZEL_SUCCESS;
    if (!(flags & ULVO_UPDATE_NO_PF_ALLOCATION) &&
        (status = _ZelUlvoPreserveMfpConfig(handle, words.data(), (u32)words.size())) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoNvmUpdateErrors, "ERROR: Can not update image to write");
        return status;
    }
    if (!(flags & ULVO_UPDATE_NO_FEATURES) &&
        (status = _ZelUlvoPreserveFeatureConfig(handle, words.data(), (u32)words.size())) != ZEL_SUCCESS &&
        status != ZEL_FEATURE_NOT_ENABLED) {
        ZelMaskedDebugPrint(kUlvoNvmUpdateErrors, "ERROR: Can not update image to write (preserve Feature Configuration)");
        return status;
    }
    u32 sr_words = 0;
    if ((status = ZelGetEepromSize(handle, &sr_words)) != ZEL_SUCCESS)
        return status;
    const u32 count = sr_words < words.size() ? sr_words : (u32)words.size();
    if ((status = ZelReadEepromBuffer16(handle, 0, count, current.data())) != ZEL_SUCCESS)
        return status;
    return ZelWriteEepromImage(handle, words.data(), count, (flags & ULVO_UPDATE_NO_MAC) ? 1 : 0, current.data());
}

} // namespace

STATUS_CODE _ZelUlvoPreUpdateEmpImage(ADAPTER_HANDLE handle, u8 *image, u32 length)
{
    u8 *module = nullptr;
    u32 size = 0;
    STATUS_CODE status = ZelGetModuleFromComboImage(handle, kEmpFpaModule, image, length, &module, &size);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoNvmUpdateErrors, "ERROR 0x%X: Cannot get ShadowRAM module from image\n", status);
        return status;
    }
    if (size < ULVO_EMP_VERSION_OFFSET + 4) {
        ZelMaskedDebugPrint(kTrace, "The EMP image needs no double update.\n");
        return ZEL_SUCCESS;
    }
    const u16 device = (u16)(module[kEmpDeviceIdAt] | module[kEmpDeviceIdAt + 1] << 8);
    if (device != kDoubleUpdateDevice || (Le32(module + kEmpLadIdAt) & 0x3FFFFFFF) != kDoubleUpdateLadId) {
        ZelMaskedDebugPrint(kTrace, "The EMP image needs no double update.\n");
        return ZEL_SUCCESS;
    }
    const u32 raw = Le32(module + ULVO_EMP_VERSION_OFFSET);
    const u32 image_version = raw << 16 | raw >> 16;
    u32 running = 0;
    if ((status = _ZelUlvoGetFirmwareVersionFromDevice(handle, &running)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoNvmUpdateErrors, "ERROR 0x%X: Could not read FW Version for module EMP Image\n", status);
        return status;
    }
    if (image_version != running) {
        ZelMaskedDebugPrint(kTrace, "WARNING: transition FW version do not match running FW version.\n");
        return ZEL_SUCCESS;
    }
    ZelMaskedDebugPrint(kTrace, "Upgrading from NVM Image without Adaptive NVM support to one with this support "
                                "enabled.\n");
    if ((status = ZelGetModuleFromComboImage(handle, kEmpFpaModule, image, length, &module, &size)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoNvmUpdateErrors, "ERROR 0x%X: Cannot get module %d from image\n", status, kEmpFpaModule);
        return status;
    }
    if ((status = ZelUpdateFlashModule(handle, ULVO_MODULE_EMP_IMAGE, module, size)) != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kUlvoNvmUpdateErrors, "ERROR 0x%X: Failed updating module %d\n", status, ULVO_MODULE_EMP_IMAGE);
    return status;
}

STATUS_CODE _ZelUlvoWriteStructuredFlashImage(ADAPTER_HANDLE handle, u8 *image, u32 length, u32 flags,
                                              ZEL_PROGRESS_CALLBACK progress)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    const ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (!hw || !adapter || !image)
        return ZEL_INVALID_PARAMETER;
    STATUS_CODE status = ZEL_SUCCESS;
    if (hw->nvm_transition) {
        hw->nvm_transition = false;
    } else if (!(flags & ULVO_UPDATE_NO_VALIDATION) &&
               (status = _ZelUlvoValidateImageForUpdate(handle, 255, image, length)) != ZEL_SUCCESS) {
        return status;
    }
    if ((status = _ZelUlvoPreUpdateEmpImage(handle, image, length)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoNvmUpdateErrors, "ERROR 0x%X: Cannot pre-update EMP Image to enable support for Adaptive NVM.\n",
                            status);
        return status;
    }
    // A device without a preservation-rules module gets the image's after
    // the other modules, once the new NVM can say whether it has one.
    const bool had_preservation_rules = ZelIsFlashModuleSupported(handle, kPreservationRulesModule) != 0;
    std::vector<u32> modules;
    for (u32 module = 0; module <= kLastModule; module++)
        if (_ZelUlvoIsFlashModuleSupported(handle, module))
            modules.push_back(module);
    hw->nvm_transition = false;
    for (size_t i = 0; i < modules.size() && status == ZEL_SUCCESS; i++) {
        const u32 module = modules[i];
        ZelMaskedDebugPrint(kTrace, "Updating module 0x%X.\n", module);
        u8 *address = nullptr;
        u32 size = 0;
        const STATUS_CODE found = ZelGetModuleFromComboImage(handle, module, image, length, &address, &size);
        if (found != ZEL_SUCCESS && module == kMetadataModule) {
            ZelMaskedDebugPrint(kTrace, "WARNING: None-ANVM image skipping Metadata module update.\n");
        } else if (found != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kUlvoNvmUpdateErrors, "ERROR 0x%X: Cannot get module %d from image\n", found, module);
            return found;
        } else if (module == kFlatModule && (flags & ULVO_UPDATE_NO_MODULE7)) {
            // left as it is
        } else {
            STATUS_CODE written = ZEL_SUCCESS;
            if (module == 0) {
                if (progress)
                    progress(5);
                written = UpdateShadowRam(handle, address, size, flags);
            } else {
                written = ZelUpdateFlashModule(handle, module, address, size);
            }
            if (written != ZEL_SUCCESS) {
                ZelMaskedDebugPrint(kUlvoNvmUpdateErrors, "ERROR 0x%X: Failed updating module %d\n", written, module);
                return kModuleFailed + module;
            }
        }
        if (progress)
            progress((u32)(100 * (i + 1) / modules.size()));
    }
    if (!had_preservation_rules) {
        const STATUS_CODE rules = _ZelUlvoUpdatePreservationRulesModuleIfSupported(handle, image, length);
        if (rules != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kUlvoNvmUpdateErrors, "ERROR 0x%X: Failed to perform initial update of Preservation Rules Module\n",
                                rules);
            return kModuleFailed + kPreservationRulesModule;
        }
    }
    if (adapter->MacType != ULVO_MAC_TYPE_DNH) {
        const STATUS_CODE post = ZelRunOemPostUpdate(handle);
        if (post == ZEL_NOT_IMPLEMENTED) {
            ZelMaskedDebugPrint(kTrace, "OEM post update is not implemented.\n");
        } else if (post != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kUlvoNvmUpdateErrors, "ERROR: Can't run OEM post update flow\n");
            status = post;
        }
    }
    return status;
}

namespace {

// The preserved-field area, the flat image and the ETrack check of a
// transition to flat, with the flash held for writing.
STATUS_CODE WriteFlatAfterTransition(ADAPTER_HANDLE handle, u8 *image, u32 length, u32 flags,
                                     ZEL_PROGRESS_CALLBACK progress)
{
    STATUS_CODE status = ZEL_SUCCESS;
    std::vector<u16> words;
    if ((status = ShadowRamWords(handle, image, length, &words)) != ZEL_SUCCESS)
        return status;
    if ((status = _ZelUlvoPreserveFieldsInTransitionToFlat(handle, flags, words.data(), (u32)words.size())) !=
        ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoNvmUpdateErrors, "Can't create PFA during transition to flat.\n");
        return status;
    }
    if (progress)
        progress(15);
    status = _ZelUlvoWriteFlatFlashImage(handle, image, length, flags, progress);
    if (status != ZEL_SUCCESS && status != 0x086A2057u && status != 0x086A2058u) {
        ZelMaskedDebugPrint(kUlvoNvmUpdateErrors, "Can't write flat NVM during transition to flat.\n");
        return status;
    }
    u32 device_etrack = 0;
    const STATUS_CODE read = ZelReadETrackId(handle, &device_etrack);
    if (read != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoNvmUpdateErrors, "Can't read ETrack ID from device.\n");
        return read;
    }
    u8 *bank = nullptr;
    u32 bank_size = 0;
    u32 image_etrack = 0;
    if (ZelGetModuleFromComboImage(handle, 0, image, length, &bank, &bank_size) == ZEL_SUCCESS)
        image_etrack = Le32(bank + kImageETrackAt);
    ZelMaskedDebugPrint(kTrace, "Device Etrack ID %#X, Image Etrack ID %#X.\n", device_etrack, image_etrack);
    if (device_etrack != image_etrack) {
        ZelMaskedDebugPrint(kUlvoNvmUpdateErrors, "Device Etrack Id doesn't mach with image ETrack Id - update failed.\n");
        return kWriteFailed;
    }
    return status;
}

} // namespace

STATUS_CODE _ZelUlvoTransitionToFlatNvm(ADAPTER_HANDLE handle, u8 *image, u32 length, u32 flags,
                                        ZEL_PROGRESS_CALLBACK progress)
{
    if (!image)
        return ZEL_INVALID_PARAMETER;
    STATUS_CODE status = ZEL_SUCCESS;
    if (_ZelUlvoIsTransitionFwRunning(handle)) {
        ZelMaskedDebugPrint(kTrace, "Transition to flat FW is already loaded.\n");
    } else {
        // The transition firmware is the EMP image behind the image's second NVM bank.
        u32 bank_size = 0, pointer_word = 0, emp_size = 0;
        if ((status = ZelGetFlashModuleSizeFromBuffer(handle, ULVO_MODULE_NVM_BANK, image, length, &bank_size)) !=
            ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kUlvoNvmUpdateErrors, "Can't read NVM bank module size from image.\n");
            return status;
        }
        if ((status = _ZelUlvoGetFlashModulePointerOffset(handle, ULVO_MODULE_NVM_BANK, &pointer_word)) !=
            ZEL_SUCCESS)
            return status;
        if (2 * pointer_word + 1 >= length)
            return kBadImage;
        const u16 pointer = (u16)(image[2 * pointer_word] | image[2 * pointer_word + 1] << 8);
        // A word pointer counts words, as every module lookup does.
        const u64 second = (pointer & 0x8000 ? (u64)(pointer & 0x7FFF) << 12 : 2ull * pointer) + bank_size;
        if (second >= length) {
            ZelMaskedDebugPrint(kUlvoNvmUpdateErrors, "NVM bank 2 is beyond NVM size.\n");
            return kBadImage;
        }
        if ((status = ZelGetFlashModuleSize(handle, ULVO_MODULE_EMP_IMAGE, &emp_size)) != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kUlvoNvmUpdateErrors, "Can't read EMP image module size.\n");
            return status;
        }
        if (second + emp_size > length) {
            ZelMaskedDebugPrint(kUlvoNvmUpdateErrors, "NVM bank 2 is beyond NVM size.\n");
            return kBadImage;
        }
        if ((status = ZelUpdateFlashModule(handle, ULVO_MODULE_EMP_IMAGE, image + second, emp_size)) !=
            ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kUlvoNvmUpdateErrors, "Can't write transition FW during transition to flat NVM.\n");
            return status;
        }
    }
    if (progress)
        progress(5);
    u8 flat = 0;
    if ((status = _ZelUlvoIsFlatNvmImage(handle, &flat, nullptr, 0)) != ZEL_SUCCESS)
        return status;
    if (!flat && (status = _ZelUlvoRearrangeFlash(handle, 32)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoNvmUpdateErrors, "Flash rearrangement failed.\n");
        return status;
    }
    if (progress)
        progress(10);
    // From here to the flat image's last module the flash is held for
    // writing, so no other owner writes between the steps.
    if ((status = _ZelUlvoAcquireFlashOwnership(handle, 1)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoNvmUpdateErrors, "Can't acquire flash ownership for write.\n");
        return status;
    }
    status = WriteFlatAfterTransition(handle, image, length, flags, progress);
    _ZelUlvoReleaseFlashOwnership(handle);
    return status;
}


STATUS_CODE _ZelUlvoTransitionToStructuredNvm(ADAPTER_HANDLE handle, u8 *image, u32 length, u32 flags,
                                              ZEL_PROGRESS_CALLBACK progress)
{
    if (!image)
        return ZEL_INVALID_PARAMETER;
    if (!_ZelUlvoIsTransitionFwRunning(handle)) {
        ZelMaskedDebugPrint(kUlvoNvmUpdateErrors, "Error. TFW is not loaded, transition can't be completed.\n");
        return kBadImage;
    }
    u8 flat = 0;
    STATUS_CODE status = _ZelUlvoIsFlatNvmImage(handle, &flat, nullptr, 0);
    if (status != ZEL_SUCCESS)
        return status;
    if (flat && (status = _ZelUlvoRearrangeFlash(handle, 64)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoNvmUpdateErrors, "Flash rearrangement failed in transition to structured NVM.\n");
        return status;
    }
    // The addresses go into the image's shadow-RAM bank itself.
    u8 *bank = nullptr;
    u32 bank_size = 0;
    if ((status = ZelGetModuleFromComboImage(handle, 0, image, length, &bank, &bank_size)) != ZEL_SUCCESS)
        return status;
    std::vector<u16> words(bank_size / 2);
    memcpy(words.data(), bank, words.size() * 2);
    if ((status = _ZelUlvoPreserveFieldsInTransitionToStructured(handle, flags, words.data(), (u32)words.size())) !=
        ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoNvmUpdateErrors, "Preservation faild in transition to structured NVM.\n");
        return status;
    }
    memcpy(bank, words.data(), words.size() * 2);
    if ((status = _ZelUlvoWriteStructuredFlashImage(handle, image, length, flags | kTransitionFlags, progress)) !=
        ZEL_SUCCESS)
        ZelMaskedDebugPrint(kUlvoNvmUpdateErrors, "Structured to structured update failed during transition to structured NVM.\n");
    return status;
}

STATUS_CODE _ZelUlvoWriteSharedFlashImageEx(ADAPTER_HANDLE handle, u8 *image, u32 length, u32 flags,
                                            ZEL_PROGRESS_CALLBACK progress)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw || !image)
        return ZEL_INVALID_PARAMETER;
    if (length < kMinimumImage) {
        ZelMaskedDebugPrint(kUlvoNvmUpdateErrors, "Incorrect image size (image to small).\n");
        hw->nvm_transition = false;
        return kBadImage;
    }
    STATUS_CODE status = _ZelUlvoAquireToolsAq(handle, 1);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoNvmUpdateErrors, "Can't acquire tool AQ.\n");
        hw->nvm_transition = false;
        return status;
    }
    // The delay is read as it is written, through the firmware, and held
    // only when it could be read: nothing could put back a value not known.
    u32 saved_delay = 0;
    const bool delay_saved = _ZelUlvoReadMacRegister32Aq(handle, kResetDelayRegister, &saved_delay) == ZEL_SUCCESS;
    if (delay_saved)
        _ZelUlvoWriteMacRegister32Aq(handle, kResetDelayRegister, kUpdateResetDelay);
    u32 type = 0, recovery = 0;
    if ((status = _ZelUlvoGetRequiredUpdateType(handle, &type, image, length)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoNvmUpdateErrors, "Can't retrieve required update type.\n");
    } else if ((status = ZelGetFirmwareRecoveryMode(handle, &recovery)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoNvmUpdateErrors, "Can't get reocovery mode type.\n");
    } else {
        if (recovery) {
            ZelMaskedDebugPrint(kTrace, "Recovery mode detected, skipping preservation, preserved fields could be "
                                        "corrupted.\n");
            flags |= kRecoveryFlags;
        }
        switch (type) {
        case ULVO_UPDATE_FLAT: {
            hw->nvm_transition = false;
            u8 *bank = nullptr;
            u32 bank_size = 0;
            if ((status = ZelGetModuleFromComboImage(handle, 0, image, length, &bank, &bank_size)) != ZEL_SUCCESS) {
                ZelMaskedDebugPrint(kUlvoNvmUpdateErrors, "Error: Both SR basic banks are invalid.\n");
                break;
            }
            if ((bank[2 * 16 + 1] & 0x80) && (status = _ZelUlvoSwitchNvmBank(handle)) != ZEL_SUCCESS) {
                ZelMaskedDebugPrint(kUlvoNvmUpdateErrors, "Error: can't switch NVM banks for transition to structured.\n");
                break;
            }
            if (bank[2 * 16 + 1] & 0x80 && progress)
                progress(5);
            status = _ZelUlvoWriteFlatFlashImage(handle, image, length, flags, progress);
            break;
        }
        case ULVO_UPDATE_STRUCTURED:
            hw->nvm_transition = false;
            status = _ZelUlvoWriteStructuredFlashImage(handle, image, length, flags, progress);
            break;
        case ULVO_UPDATE_TO_FLAT:
            hw->nvm_transition = true;
            status = _ZelUlvoTransitionToFlatNvm(handle, image, length, flags, progress);
            break;
        case ULVO_UPDATE_TO_STRUCTURED:
            hw->nvm_transition = true;
            status = _ZelUlvoTransitionToStructuredNvm(handle, image, length, flags, progress);
            break;
        default:
            ZelMaskedDebugPrint(kUlvoNvmUpdateErrors, "Not supported update type.\n");
            status = kBadImage;
        }
    }
    hw->nvm_transition = false;
    if (delay_saved)
        _ZelUlvoWriteMacRegister32Aq(handle, kResetDelayRegister, saved_delay);
    _ZelUlvoReleaseToolsAq(handle);
    return status;
}

void _ZelUlvoFillNvmUpdateSlots(ADAPTER_STRUCTURE *adapter, INIT_FLAGS flags)
{
    // A blank device keeps the host's own whole-image write; a valid NVM,
    // in the firmware's debug mode too, takes the module-wise update.
    const ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(adapter);
    if ((flags & ULVO_FLAG_FLASH) && interface && !interface->hw.nvm.blank_nvm_mode)
        ZEL_SET_SLOT(&adapter->Functions, WriteSharedFlashImageEx, _ZelUlvoWriteSharedFlashImageEx);
}
