// Updating a running 40-gigabit NVM from a combo image: which update the
// image needs, its validation against the device's signed modules, the NVM
// bank switch, the flat update module by module, the minimal security
// revisions of the signed modules, the opt-in query and the firmware's OEM
// post-update step.
#include <stdio.h>
#include <string.h>

#include <vector>

#include "ulvo_adapter.h"
#include "ulvo_common.h"
#include "ulvo_eeprom.h"
#include "ulvo_flash.h"
#include "ulvo_glue.h"
#include "ulvo_secure_update.h"
#include "ulvo_status.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_flash_calls.h"

namespace {

constexpr u32 kTrace = 0x880000, kErrors = 0x80000;
constexpr u32 kRevisionMask = 0x100086; // modules 1, 2, 7 and 20
constexpr STATUS_CODE kBadImage = 0xC86A2010u, kLowerRevision = 0xC86A205Au, kWriteFailed = 0xC86A2051u;
constexpr u32 kHeaderTail = 660;
constexpr u32 kFlatModule = 7, kLastSigned = 26;

// The minimal revision words of each signed module (low half, high half).
struct RevisionWords {
    u32 module, low;
};
constexpr RevisionWords kRevisionWords[] = {{1, 96}, {2, 98}, {7, 100}, {20, 102}};

u16 Word16(const u8 *bytes, u32 offset)
{
    return (u16)(bytes[offset] | bytes[offset + 1] << 8);
}

// One header field of a signed module: the device's bytes against the image's.
struct HeaderCheck {
    u32 mask, offset, length;
    const char *read_failed, *differs;
};
constexpr HeaderCheck kLadCheck = {0x04, 60, 4, "ERROR 0x%X: Could not read LAD ModuleID for module %d\n",
                                   "ERROR 0x%X: LAD ModuleID for module %d do not match\n"};
constexpr HeaderCheck kSizeCheck = {0x08, 24, 4, "ERROR 0x%X: Could not read Module Size for module %d\n",
                                    "ERROR 0x%X: Module Size for module %d do not match\n"};
constexpr HeaderCheck kDeviceCheck = {0x10, 644, 2, "ERROR 0x%X: Could not read DeviceID for module %d\n",
                                      "ERROR 0x%X: Device ID for module %d do not match\n"};
constexpr HeaderCheck kKeyCheck = {0x20, 128, 260, "ERROR 0x%X: Could not read signing key for module %d\n",
                                   "ERROR 0x%X: Signing key for module %d do not match\n"};

STATUS_CODE CompareHeader(ADAPTER_HANDLE handle, u32 module, u32 header, const u8 *image_module, u32 image_size,
                          const HeaderCheck &check)
{
    // Every offset taken from the image stays inside its module.
    if ((u64)header + check.offset + check.length > image_size)
        return kBadImage;
    std::vector<u8> device(check.length);
    STATUS_CODE status = ZelReadFlashModule(handle, module, header + check.offset, device.data(), check.length);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kErrors, check.read_failed, status, module);
        return status;
    }
    if (memcmp(device.data(), image_module + header + check.offset, check.length) != 0) {
        ZelMaskedDebugPrint(kErrors, check.differs, kBadImage, module);
        return kBadImage;
    }
    return ZEL_SUCCESS;
}

} // namespace

u8 _ZelUlvoIsOptInSupported(ADAPTER_HANDLE handle)
{
    const ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    const hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    const bool supported = adapter && hw && adapter->MacType == ULVO_MAC_TYPE_FIRST &&
                           ((u32)hw->api_maj_ver << 16 | hw->api_min_ver) > 0x10009;
    ZelMaskedDebugPrint(kTrace, "%s return %s \n", __func__, supported ? "TRUE" : "FALSE");
    return supported;
}

STATUS_CODE _ZelUlvoRunOemPostUpdate(ADAPTER_HANDLE handle)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const STATUS_CODE taken = _ZelUlvoAquireToolsAq(handle, 1);
    if (taken != ZEL_SUCCESS)
        return taken;
    const s32 status = ulvo_aq_oem_post_update(hw, nullptr);
    _ZelUlvoReleaseToolsAq(handle);
    return status == ULVO_SUCCESS || status == ULVO_ERR_NOT_IMPLEMENTED ? ZEL_SUCCESS : 0xC86A0A02u;
}

STATUS_CODE _ZelUlvoGetMinimalRollbackRevision(ADAPTER_HANDLE handle, u32 module, u32, u32 *revision)
{
    if (!revision || !_ZelUlvoIsFlashModuleSupported(handle, module) || !_ZelUlvoIsFlashModuleSigned(handle, module)) {
        ZelMaskedDebugPrint(kErrors, "ERROR: Failed to get minimal valid revision, wrong module.\n");
        return ZEL_INVALID_PARAMETER;
    }
    for (const RevisionWords &row : kRevisionWords) {
        if (row.module != module)
            continue;
        u16 low = 0, high = 0;
        if (ZelReadEeprom16(handle, row.low, &low) == ZEL_SUCCESS &&
            ZelReadEeprom16(handle, row.low + 1, &high) == ZEL_SUCCESS) {
            *revision = (u32)high << 16 | low;
            return ZEL_SUCCESS;
        }
    }
    ZelMaskedDebugPrint(kErrors, "ERROR: Failed to get minimal rollback version \n");
    return 0xC86A2029u;
}

STATUS_CODE _ZelUlvoUpdateMinimalSecurityRevision(ADAPTER_HANDLE handle, u32 mask)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (mask & ~kRevisionMask) {
        ZelMaskedDebugPrint(kErrors, "Modules passed to function as an argument are not supported \n");
        return ZEL_INVALID_PARAMETER;
    }
    if (mask != kRevisionMask) {
        ZelMaskedDebugPrint(kErrors, "No all supported Modules are selected. Single module update not implemented.\n");
        return ZEL_NOT_IMPLEMENTED;
    }
    STATUS_CODE status = _ZelUlvoAcquireFlashOwnership(handle, 1);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kErrors, "ERROR: Failed to acquire flash ownership\n");
        return status;
    }
    const s32 sent = ulvo_aq_min_rollback_rev_update(hw, 0, 0, 0, nullptr);
    if (sent != ULVO_SUCCESS) {
        ZelMaskedDebugPrint(kErrors, "Admin Queue command failed: %s (0x%x)\n", _ZelUlvoGetStatusString(sent),
                            hw->asq_last_status);
        status = 0xC86A0A02u;
    } else if ((status = ZelUpdateEepromChecksum(handle)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kErrors, "ERROR: Failed to update checksum \n");
    }
    _ZelUlvoReleaseFlashOwnership(handle);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(0x800000, "%s return error: %s \n", __func__, ZelGetStatusCodeDescription(status));
    return status;
}

STATUS_CODE _ZelUlvoUpdateMinimalSecurityRevisionSlot(ADAPTER_HANDLE handle, void *modules)
{
    if (!modules)
        return ZEL_INVALID_PARAMETER;
    u32 mask = 0;
    memcpy(&mask, modules, sizeof(mask));
    return _ZelUlvoUpdateMinimalSecurityRevision(handle, mask);
}

STATUS_CODE _ZelUlvoGetRequiredUpdateType(ADAPTER_HANDLE handle, u32 *type, u8 *image, u32 length)
{
    const ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (!adapter || !type)
        return ZEL_INVALID_PARAMETER;
    if (adapter->MacType == ULVO_MAC_TYPE_FIRST) {
        ZelMaskedDebugPrint(kTrace, "Structured NVM detected. Transition is not required.\n");
        *type = ULVO_UPDATE_STRUCTURED;
        return ZEL_SUCCESS;
    }
    u8 image_flat = 0, device_flat = 0;
    STATUS_CODE status = _ZelUlvoIsFlatNvmImage(handle, &image_flat, image, length);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kErrors, "Can't read NVM structure version from image.\n");
        return status;
    }
    if ((status = _ZelUlvoIsFlatNvmImage(handle, &device_flat, nullptr, 0)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kErrors, "Can't read NVM structure version from device.\n");
        return status;
    }
    const bool transition_firmware = _ZelUlvoIsTransitionFwRunning(handle);
    u8 *bank = nullptr;
    u32 bank_size = 0;
    if ((status = ZelGetModuleFromComboImage(handle, 0, image, length, &bank, &bank_size)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kErrors, "Error: Both SR basic banks are invalid.\n");
        return status;
    }
    const bool to_structured = Word16(bank, 2 * 16) & 0x8000;
    if (image_flat && !device_flat) {
        ZelMaskedDebugPrint(kTrace, "Transition from structured to flat is required.\n");
        *type = ULVO_UPDATE_TO_FLAT;
    } else if (image_flat && !transition_firmware) {
        *type = ULVO_UPDATE_FLAT;
    } else if (image_flat && to_structured) {
        ZelMaskedDebugPrint(kErrors, "TFW to structured NVM is running, can't perform regular flat update.\n");
        return kBadImage;
    } else if (image_flat) {
        ZelMaskedDebugPrint(kTrace, "Transition from structured to flat is required - continure breaked update.\n");
        *type = ULVO_UPDATE_TO_FLAT;
    } else if (device_flat) {
        ZelMaskedDebugPrint(kTrace, "Transition from flat to structured is required.\n");
        *type = ULVO_UPDATE_TO_STRUCTURED;
    } else if (transition_firmware) {
        ZelMaskedDebugPrint(kTrace, "Transition from flat to structured is required - continure breaked update.\n");
        *type = ULVO_UPDATE_TO_STRUCTURED;
    } else {
        *type = ULVO_UPDATE_STRUCTURED;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoValidateImageForUpdate(ADAPTER_HANDLE handle, u32 mask, u8 *image, u32 length)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw || !image)
        return ZEL_INVALID_PARAMETER;
    u8 *module_address = nullptr;
    u32 module_size = 0;
    STATUS_CODE status = ZEL_SUCCESS;
    if (mask & 0x02) {
        u8 *bank = nullptr;
        u32 bank_size = 0;
        if ((status = ZelGetModuleFromComboImage(handle, 0, image, length, &bank, &bank_size)) != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kErrors, "ERROR 0x%X: Cannot get module %d from image\n", status, 0);
            return status;
        }
        for (u32 fpa : {29u, 30u, 33u}) {
            if (!_ZelUlvoIsFlashModuleSupported(handle, fpa))
                continue;
            u32 pointer = 0;
            u16 device_size = 0;
            if ((status = _ZelUlvoGetFlashModulePointerOffset(handle, fpa, &pointer)) != ZEL_SUCCESS) {
                ZelMaskedDebugPrint(kErrors, "ERROR 0x%X: Cannot get FPA module %d pointer offset\n", status, fpa);
                return status;
            }
            if ((status = ZelReadEeprom16(handle, pointer + 1, &device_size)) != ZEL_SUCCESS) {
                ZelMaskedDebugPrint(kErrors, "ERROR 0x%X: Cannot get FPA module %d size\n", status, fpa);
                return status;
            }
            if (2 * (pointer + 1) + 2 > bank_size || Word16(bank, 2 * (pointer + 1)) != device_size) {
                ZelMaskedDebugPrint(kErrors, "ERROR 0x%X: FPA Module %d size mismatch\n", kBadImage, fpa);
                return kBadImage;
            }
        }
    }
    for (u32 module = 0; module <= kLastSigned; module++) {
        if (!_ZelUlvoIsFlashModuleSupported(handle, module) || !_ZelUlvoIsFlashModuleSigned(handle, module))
            continue;
        status = ZelGetModuleFromComboImage(handle, module, image, length, &module_address, &module_size);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kErrors, "ERROR 0x%X: Cannot get module %d from image\n", status, module);
            return status;
        }
        // The header sits at the start of the EMP image, else in the last 660 bytes.
        if (module != ULVO_MODULE_EMP_IMAGE && module_size < kHeaderTail)
            return kBadImage;
        const u32 header = module == ULVO_MODULE_EMP_IMAGE ? 0 : module_size - kHeaderTail;
        if ((mask & kLadCheck.mask) &&
            (status = CompareHeader(handle, module, header, module_address, module_size, kLadCheck)) != ZEL_SUCCESS)
            return status;
        if ((mask & kSizeCheck.mask) &&
            (status = CompareHeader(handle, module, header, module_address, module_size, kSizeCheck)) != ZEL_SUCCESS)
            return status;
        if (mask & 0x01) {
            if ((u64)header + 44 > module_size)
                return kBadImage;
            u32 device_revision = 0;
            if (_ZelUlvoIsOptInSupported(handle)) {
                status = _ZelUlvoGetMinimalRollbackRevision(handle, module, 0, &device_revision);
                if (status != ZEL_SUCCESS) {
                    ZelMaskedDebugPrint(kErrors, "ERROR 0x%X: Could not read module %d Minimal Security Revision\n",
                                        status, module);
                    return status;
                }
            } else if ((status = ZelReadFlashModule(handle, module, header + 40, (u8 *)&device_revision, 4)) !=
                       ZEL_SUCCESS) {
                ZelMaskedDebugPrint(kErrors, "ERROR 0x%X: Could not read module %d Security Revision\n", status,
                                    module);
                return status;
            }
            // The firmware's check is a device capability: that list is asked again.
            if ((status = _ZelUlvoDiscoverCapabilities(handle, ulvo_aqc_opc_list_dev_capabilities)) != ZEL_SUCCESS)
                return status;
            u32 image_revision = 0;
            memcpy(&image_revision, module_address + header + 40, 4);
            const bool checked = !hw->dev_caps.sec_rev_check;
            if (image_revision < device_revision && checked) {
                ZelMaskedDebugPrint(kErrors,
                                    "ERROR 0x%X: Module %d has Security Revision lower than one in running NVM\n",
                                    kLowerRevision, module);
                return kLowerRevision;
            }
            ZelMaskedDebugPrint(kTrace, checked ? "FW enables sec_rev check\n" : "FW disables sec_rev check\n");
        }
        if ((mask & kDeviceCheck.mask) &&
            (status = CompareHeader(handle, module, header, module_address, module_size, kDeviceCheck)) != ZEL_SUCCESS)
            return status;
        if ((mask & kKeyCheck.mask) &&
            (status = CompareHeader(handle, module, header, module_address, module_size, kKeyCheck)) != ZEL_SUCCESS)
            return status;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoSwitchNvmBank(ADAPTER_HANDLE handle)
{
    u16 control = 0;
    STATUS_CODE status = ZelReadEeprom16(handle, 0, &control);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kErrors, "Can't read NVM control word from device.\n");
        return status;
    }
    if (!(control & 0x20)) {
        ZelMaskedDebugPrint(kTrace, "Correct NVM bank, we can procede with transition.\n");
        return ZEL_SUCCESS;
    }
    ZelMaskedDebugPrint(kTrace, "Switching NVM banks.\n");
    u32 size = 0;
    if ((status = ZelGetFlashModuleSize(handle, ULVO_MODULE_NVM_BANK, &size)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kErrors, "Can't read NVM bank size.\n");
        return status;
    }
    std::vector<u8> bank;
    try {
        bank.resize(size);
    } catch (...) {
        ZelMaskedDebugPrint(kErrors, "Can't allocate memory for NVM bank.\n");
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    }
    if ((status = ZelReadFlashModule(handle, ULVO_MODULE_NVM_BANK, 0, bank.data(), size)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kErrors, "Can't read NVM bank.\n");
        return status;
    }
    if ((status = ZelUpdateFlashModule(handle, ULVO_MODULE_NVM_BANK, bank.data(), size)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kErrors, "NVM bank update failed.\n");
        return status;
    }
    if ((status = ZelReadEeprom16(handle, 0, &control)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kErrors, "Can't read NVM control word from device.\n");
        return status;
    }
    if (control & 0x20) {
        ZelMaskedDebugPrint(kErrors, "NVM bank, is still incorrect, can't continue transition.\n");
        return kWriteFailed;
    }
    ZelMaskedDebugPrint(kTrace, "Correct NVM bank, switching bank succeeded.\n");
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoWriteFlatFlashImage(ADAPTER_HANDLE handle, u8 *image, u32 length, u32 flags,
                                        ZEL_PROGRESS_CALLBACK progress)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw || !image)
        return ZEL_INVALID_PARAMETER;
    STATUS_CODE status = _ZelUlvoAquireToolsAq(handle, 1);
    if (status != ZEL_SUCCESS)
        return status;
    u32 order[2] = {kFlatModule, ULVO_MODULE_NVM_BANK};
    if (hw->nvm_transition) {
        hw->nvm_transition = false;
        order[0] = ULVO_MODULE_NVM_BANK;
        order[1] = kFlatModule;
    }
    const bool keep_none = (flags & ULVO_UPDATE_NO_MAC) && (flags & ULVO_UPDATE_NO_FEATURES);
    const bool partial = (flags & ULVO_UPDATE_NO_MAC) || (flags & ULVO_UPDATE_NO_FEATURES);
    u8 selector = 0;
    if (flags & ULVO_UPDATE_NO_PF_ALLOCATION)
        selector = keep_none ? 0 : 1;
    else
        selector = partial ? 1 : 2;
    ZelMaskedDebugPrint(kTrace, selector == 0   ? "No preservation selected.\n"
                                : selector == 1 ? "Partial preservation selected.\n"
                                                : "Full preservation selected\n");
    hw->reset_required = 0;
    for (u32 i = 0; i < 2 && status == ZEL_SUCCESS; i++) {
        const u32 module = order[i];
        ZelMaskedDebugPrint(kTrace, "Updating module 0x%X.\n", module);
        u8 *address = nullptr;
        u32 size = 0;
        if ((status = ZelGetModuleFromComboImage(handle, module, image, length, &address, &size)) != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kErrors, "ERROR 0x%X: Cannot get module %d from image\n", status, module);
            break;
        }
        if (module == kFlatModule && (flags & ULVO_UPDATE_NO_MODULE7))
            continue;
        status = _ZelUlvoIsDriverless()
                     ? _ZelUlvoBaseDriverUpdateFlashModuleEx(handle, module, selector, 0, address, size)
                     : _ZelUlvoUpdateFlashModuleEx(handle, module, selector, 0, address, size);
        if (status != ZEL_SUCCESS)
            ZelMaskedDebugPrint(kErrors, "ERROR 0x%X: Failed updating module %d\n", status, module);
        else if (progress)
            progress(50 * (i + 1));
    }
    if (status == ZEL_SUCCESS)
        status = hw->reset_required == 1 ? 0x086A2057u : hw->reset_required == 2 ? 0x086A2058u : 0;
    _ZelUlvoReleaseToolsAq(handle);
    return status;
}
