// The whole-image update of a 100-gigabit NVM from a combo image, module
// by module, with activation and the firmware-activation reset; the data
// fix-up an early firmware needs; the preserved-field area as words; and
// the verification of the flash against an image.
#include <string.h>

#include "ozuk.h"
#include "ozuk_common.h"
#include "ozuk_i_bracket.h"
#include "ozuk_i_reset.h"
#include "ozuk_i_update.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_firmware_calls.h"
#include "zel_flash_calls.h"

namespace {

using namespace zel::ozuk;

constexpr u32 kOzukIUpdateNvmDebug = 0x80000;
constexpr STATUS_CODE kOzukIUpdateBadImage = 0xC86A200Bu;
constexpr STATUS_CODE kOzukIUpdateNoMemory = 0xC86A0002u;
constexpr u32 kModuleOrom = 7, kModuleNetlist = 13, kModuleNvm = 14;
constexpr u32 kFlagNoOrom = 0x4, kFlagWorkaround = 0x100, kFlagNoNetlist = 0x800, kFlagNoReset = 0x20000;
constexpr u32 kShadowCopy = 0x2C0;
constexpr u16 kWorkaroundTlvs[] = {0x10F, 0x28, 0x39};

// Module IDs 1 to 26 the device supports, in order.
u32 SupportedModules(ADAPTER_HANDLE handle, u32 *modules)
{
    u32 count = 0;
    for (u32 module = 1; module <= 26; module++) {
        if (ZelIsFlashModuleSupported(handle, module))
            modules[count++] = module;
    }
    return count;
}

const char *ModuleLabel(u32 module)
{
    return module == kModuleOrom ? " (OROM)" : module == kModuleNetlist ? " (NETLIST)" : module == kModuleNvm ? " (NVM)" : "";
}

// The firmware that cannot keep its preserved fields over an update, by the
// beginning of its version text.
constexpr char kEarlyFirmware[] = "FW:1.7 API:1.3 DBG";

// A PFA as words in a block of the allocator.
class PfaWords {
public:
    PfaWords(ADAPTER_HANDLE handle, const u8 *image, u32 size) : hw_(HwOf(OpenAdapter(handle)))
    {
        u16 length = 0;
        status_ = _ZelOzukGetPfa(handle, image, size, &length, nullptr);
        if (status_ != ZEL_SUCCESS)
            return;
        words_ = static_cast<u16 *>(ozuk_calloc(hw_, length, sizeof(u16)));
        if (!words_) {
            status_ = kOzukIUpdateNoMemory;
            return;
        }
        length_ = length;
        status_ = _ZelOzukGetPfa(handle, image, size, &length, words_);
    }
    ~PfaWords() { ozuk_free(hw_, words_); }
    PfaWords(const PfaWords &) = delete;
    PfaWords &operator=(const PfaWords &) = delete;
    STATUS_CODE status() const { return status_; }
    u16 *words() const { return words_; }
    u16 length() const { return length_; }

private:
    hw_100g *hw_;
    u16 *words_ = nullptr;
    u16 length_ = 0;
    STATUS_CODE status_ = ZEL_SUCCESS;
};

} // namespace

STATUS_CODE _ZelOzukApplyUpdateWorkaround(ADAPTER_HANDLE handle, u8 *data, u32 size)
{
    if (!data || size <= kShadowCopy) {
        ZelMaskedDebugPrint(kOzukIUpdateNvmDebug, "Invalid argument");
        return 1;
    }
    PfaWords device(handle, nullptr, 0);
    if (device.status() != ZEL_SUCCESS)
        return device.status();
    PfaWords image(handle, data + kShadowCopy, size - kShadowCopy);
    if (image.status() != ZEL_SUCCESS)
        return image.status();
    for (u16 type : kWorkaroundTlvs) {
        u16 *value = nullptr;
        u16 length = 0;
        STATUS_CODE status = _ZelOzukFindPfaSubmoduleInBuffer(handle, type, device.words(), device.length(), &value,
                                                              &length);
        if (status != ZEL_SUCCESS || length == 0)
            return status;
        u16 image_length = 0;
        status = _ZelOzukFindPfaSubmoduleInBuffer(handle, type, image.words(), image.length(), nullptr, &image_length);
        if (status != ZEL_SUCCESS || image_length == 0)
            return status;
        if (image_length != length)
            return kOzukIUpdateBadImage;
        u16 offset = 0;
        status = _ZelOzukGetTlvOffset(handle, type, reinterpret_cast<u16 *>(data + kShadowCopy),
                                      (size - kShadowCopy) / 2, &offset);
        if (status != ZEL_SUCCESS)
            return status;
        if (2u * ((u32)offset + 0x160 + length) > size)
            return kOzukIUpdateBadImage;
        memcpy(data + 2u * ((u32)offset + 0x160), value, 2u * length);
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukWriteSharedFlashImageEx(ADAPTER_HANDLE handle, u8 *image, u32 size, u32 flags,
                                           ZEL_PROGRESS_CALLBACK progress)
{
    ZelMaskedDebugPrint(0x10000, "Entering %s\n", __func__);
    OZUK_PRIVATE *block = PrivateOf(OpenAdapter(handle));
    if (!block)
        return ZEL_INVALID_ADAPTER_HANDLE;
    u32 modules[26];
    const u32 count = SupportedModules(handle, modules);
    block->RequiredResetType = 0;
    if (count == 0)
        return 1;
    const bool recovery = _ZelOzukIsRecoveryMode(handle) != 0;
    bool worked_around = false;
    u32 activation = 0;
    for (u32 i = 1; i <= count; i++) {
        const u32 module = modules[i - 1];
        if ((module == kModuleOrom && ((flags & kFlagNoOrom) || recovery)) ||
            (module == kModuleNetlist && (flags & kFlagNoNetlist)))
            continue;
        ZelMaskedDebugPrint(kOzukIUpdateNvmDebug, "Updating module 0x%X%s.\n", module, ModuleLabel(module));
        u8 *data = nullptr;
        u32 data_size = 0;
        STATUS_CODE status = ZelGetModuleFromComboImage(handle, module, image, size, &data, &data_size);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kOzukIUpdateNvmDebug, "ERROR 0x%X: Cannot get module %d from image\n", status, module);
            return status;
        }
        if (module == kModuleNvm && (flags & kFlagWorkaround)) {
            char text[64] = "";
            status = ZelGetFirmwareVersion(handle, text);
            if (status != ZEL_SUCCESS)
                return status;
            if (strncmp(text, kEarlyFirmware, sizeof(kEarlyFirmware) - 1) == 0) {
                ZelMaskedDebugPrint(kOzukIUpdateNvmDebug, "OKL FW version alpha 2 or alpha 2.1 or MFQ alpha detected");
                status = _ZelOzukApplyUpdateWorkaround(handle, data, data_size);
                if (status != ZEL_SUCCESS)
                    return status;
                flags &= ~kFlagWorkaround;
                worked_around = true;
            }
        }
        status = _ZelOzukUpdateFlashModuleEx(handle, module, 0, data, data_size, flags);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kOzukIUpdateNvmDebug, "ERROR 0x%X: Failed updating module %d\n", status, module);
            return status;
        }
        activation |= module == kModuleNvm ? 0x1000u : module == kModuleOrom ? 0x2000u : module == kModuleNetlist ? 0x4000u : 0u;
        if (progress)
            progress(100 * i / count);
    }
    if (worked_around)
        _ZelOzukUpdateShadowRamSwChecksum(handle);
    u32 mode = 0;
    STATUS_CODE status = ZelGetFirmwareRecoveryMode(handle, &mode);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukIUpdateNvmDebug, "Can't get reocovery mode type.\n");
        return status;
    }
    if (mode == 5) {
        ZelMaskedDebugPrint(kOzukIUpdateNvmDebug, "Recovery mode detected, skipping activation.\n");
    } else if ((flags | activation) & 0x7000) {
        // The activation carries the caller's flags too: the preservation
        // the pages were written with, and a skip the caller asked for.
        status = _ZelOzukWriteActivate(handle, flags | activation);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kOzukIUpdateNvmDebug, "Write activate function failed with error 0x%x\n", status);
            return status;
        }
        if (!(flags & kFlagNoReset)) {
            status = ZelResetAdapterEx(handle, 9);
            if (status != ZEL_SUCCESS) {
                ZelMaskedDebugPrint(kOzukIUpdateNvmDebug, "Activate new firmware cmd failed with error 0x%x\n", status);
                return status;
            }
        }
    }
    return block->RequiredResetType == 1 ? 0x086A2057u : block->RequiredResetType == 2 ? 0x086A2058u : ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukVerifyNvm(ADAPTER_HANDLE handle, const u8 *image, u32 size, u32 *failed_module, u32 *offset,
                              ZEL_PROGRESS_CALLBACK progress)
{
    ToolsQueueHold tools(handle);
    if (tools.status() != ZEL_SUCCESS)
        return tools.status();
    u32 modules[26];
    const u32 count = SupportedModules(handle, modules);
    for (u32 i = 1; i <= count; i++) {
        const STATUS_CODE status = _ZelGenericVerifyNvmModule(handle, image, size, modules[i - 1], offset, nullptr);
        if (status != ZEL_SUCCESS) {
            if (failed_module)
                *failed_module = modules[i - 1];
            ZelMaskedDebugPrint(kOzukIUpdateNvmDebug, "ERROR: module %d verification failed 0x%X\n", modules[i - 1], status);
            return status;
        }
        if (progress)
            progress(100 * i / count);
    }
    return ZEL_SUCCESS;
}
