// Checks of a new image's signed modules against the same modules on the
// flash (LAD module ID, size, security revision against the device's or the
// kept minimum, device ID, signing key) and the firmware's opt-in to the
// minimum security revision.
#include <string.h>

#include <initializer_list>

#include "ozuk_common.h"
#include "ozuk_i_bracket.h"
#include "ozuk_i_update.h"
#include "ozuk_i_validate.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_flash_calls.h"

namespace {

using namespace zel::ozuk;

constexpr u32 kOzukIValidateDebug = 0x80000;
constexpr STATUS_CODE kOzukIValidateBadFlashImage = 0xC86A2010u;
constexpr STATUS_CODE kLowerRevision = 0xC86A205Au;
constexpr STATUS_CODE kBadMinimumTlv = 0xC86A2FFEu;
constexpr STATUS_CODE kOzukIValidateNoSpace = 0xC86A2013u;
constexpr u32 kOzukIValidateModuleOrom = 7, kOzukIValidateModuleNvm = 14;
constexpr u16 kMinimumTlv = 0x130;
constexpr u32 kOromHeaderFromEnd = 660;

// A header field a flag compares: its place, width and texts.
struct Field {
    u32 flag;
    u32 at;
    u32 width;
    const char *beyond;
    const char *unread;
    const char *differs;
};
const Field kLad = {0x04, 60, 4, "ERROR: Searching for LAD ModuleID beyond the buffer size\n",
                    "ERROR 0x%X: Could not read LAD ModuleID for module %d\n",
                    "ERROR 0x%X: LAD ModuleID for module %d do not match\n"};
const Field kSize = {0x08, 24, 4, "ERROR: Searching for Module Size beyond the buffer size\n",
                     "ERROR 0x%X: Could not read Module Size for module %d\n",
                     "ERROR 0x%X: Module Size for module %d do not match\n"};
const Field kDevice = {0x10, 644, 2, "ERROR: Searching for Device ID beyond the buffer size\n",
                       "ERROR 0x%X: Could not read DeviceID for module %d\n",
                       "ERROR 0x%X: Device ID for module %d do not match\n"};
const Field kKey = {0x20, OZUK_CSS_SIGNING_KEY_OFFSET, OZUK_CSS_SIGNING_KEY_LENGTH,
                    "ERROR: Searching for Signing Key beyond the buffer size\n",
                    "ERROR 0x%X: Could not read module %d RSA Private Key\n",
                    "ERROR 0x%X: RSA Private Key for module %d do not match\n"};
const char kRevisionBeyond[] = "ERROR: Searching for Security Revision beyond the buffer size\n";

u32 Get32(const u8 *at)
{
    return (u32)at[0] | (u32)at[1] << 8 | (u32)at[2] << 16 | (u32)at[3] << 24;
}

// One field of the flash module against the image's; 0 when they agree.
STATUS_CODE CompareField(ADAPTER_HANDLE handle, u32 module, u32 header, const u8 *data, const Field &field)
{
    u8 flash[OZUK_CSS_SIGNING_KEY_LENGTH > 4 ? OZUK_CSS_SIGNING_KEY_LENGTH : 4] = {};
    const STATUS_CODE status = ZelReadFlashModule(handle, module, header + field.at, flash, field.width);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukIValidateDebug, field.unread, status, module);
        return status;
    }
    if (memcmp(flash, data + header + field.at, field.width) != 0) {
        ZelMaskedDebugPrint(kOzukIValidateDebug, field.differs, kOzukIValidateBadFlashImage, module);
        return kOzukIValidateBadFlashImage;
    }
    return ZEL_SUCCESS;
}

// The kept minimum security revisions (TLV 0x130), at least five words.
STATUS_CODE ReadMinimumTlv(ADAPTER_HANDLE handle, u16 *words, u16 *count, u16 capacity, u16 least)
{
    u16 offset = 0;
    STATUS_CODE status = ZelGetTlvOffset(handle, kMinimumTlv, nullptr, 0, &offset);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukIValidateDebug, "ERROR 0x%X: Could not read TLV offset for ID 0x%X \n", status, kMinimumTlv);
        return status;
    }
    status = ZelGetTlvSize(handle, kMinimumTlv, nullptr, 0, count);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukIValidateDebug, "ERROR 0x%X: Could not read TLV size for ID 0x%X \n", status, kMinimumTlv);
        return status;
    }
    if (*count < least) {
        ZelMaskedDebugPrint(kOzukIValidateDebug, "ERROR: Incorrect TlvSize for ID 0x%X\n", kMinimumTlv);
        return kBadMinimumTlv;
    }
    if (*count > capacity) {
        ZelMaskedDebugPrint(kOzukIValidateDebug, "ERROR: Could not allocate memory for TLV ID 0x%X \n", kMinimumTlv);
        return kOzukIValidateNoSpace;
    }
    status = ZelReadEepromBuffer16(handle, offset, *count, words);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kOzukIValidateDebug, "ERROR 0x%X: Could not read TLV value for ID 0x%X \n", status, kMinimumTlv);
    return status;
}

} // namespace

u8 _ZelOzukIsOptInSupported(ADAPTER_HANDLE handle)
{
    hw_100g *hw = HwOf(OpenAdapter(handle));
    char text[64] = "";
    if (!hw || _ZelOzukGetFirmwareVersion(handle, text) != ZEL_SUCCESS) {
        ZelDebugPrint("Could not get FW version.");
        return 0;
    }
    const u8 supported = hw->fw_major > 1 && hw->fw_minor != 0 ? 1 : 0;
    ZelMaskedDebugPrint(0x880000, "%s return %s \n", __func__, supported ? "TRUE" : "FALSE");
    return supported;
}

STATUS_CODE _ZelOzukValidateImageForUpdate(ADAPTER_HANDLE handle, u32 flags, u8 *image, u32 size)
{
    ZelMaskedDebugPrint(0x10000, "Entering %s\n", __func__);
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (!hw || !image)
        return ZEL_INVALID_PARAMETER;
    const bool opt_in = ZelIsOptInSupported(handle) != 0;
    u16 minimum[OZUK_MIN_SEC_REV_WORDS] = {};
    u16 words = 0;
    OwnershipHold owner(handle, opt_in);
    if (!opt_in) {
        ZelMaskedDebugPrint(kOzukIValidateDebug, "OPT-IN is not supported\n");
        owner.Release();
    } else {
        if (owner.status() != ZEL_SUCCESS)
            return owner.status();
        const STATUS_CODE status = ReadMinimumTlv(handle, minimum, &words, OZUK_MIN_SEC_REV_WORDS, 5);
        if (status != ZEL_SUCCESS)
            return status;
    }
    bool flash_reference = false;
    u32 reference = 0;
    for (u32 module = 0; module <= 26; module++) {
        if (!ZelIsFlashModuleSupported(handle, module) || !_ZelOzukIsFlashModuleSigned(handle, module))
            continue;
        // Every signed module must come out of the image, also the option
        // ROM that is not compared without flag 0x40.
        u8 *data = nullptr;
        u32 data_size = 0;
        STATUS_CODE status = ZelGetModuleFromComboImage(handle, module, image, size, &data, &data_size);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kOzukIValidateDebug, "ERROR 0x%X: Cannot get module %d from image\n", status, module);
            return status;
        }
        if (module == kOzukIValidateModuleOrom && !(flags & 0x40))
            continue;
        if (module != kOzukIValidateModuleNvm && data_size < kOromHeaderFromEnd) {
            ZelMaskedDebugPrint(kOzukIValidateDebug, "%s", kLad.beyond);
            return kOzukIValidateBadFlashImage;
        }
        const u32 header = module == kOzukIValidateModuleNvm ? 0 : data_size - kOromHeaderFromEnd;
        // Every field a flag asks for lies inside the image's module.
        const Field *fields[] = {&kLad, &kSize, &kDevice, &kKey};
        for (const Field *field : fields) {
            if ((flags & field->flag) && (u64)header + field->at + field->width > data_size) {
                ZelMaskedDebugPrint(kOzukIValidateDebug, "%s", field->beyond);
                return kOzukIValidateBadFlashImage;
            }
        }
        if ((flags & 0x01) && (u64)header + 44 > data_size) {
            ZelMaskedDebugPrint(kOzukIValidateDebug, "%s", kRevisionBeyond);
            return kOzukIValidateBadFlashImage;
        }
        for (const Field *field : {&kLad, &kSize}) {
            if ((flags & field->flag) && (status = CompareField(handle, module, header, data, *field)) != ZEL_SUCCESS)
                return status;
        }
        if (flags & 0x01) {
            const bool nvm = module == kOzukIValidateModuleNvm;
            const bool valid = opt_in && (minimum[0] & (nvm ? 0x1 : 0x2));
            bool have = false;
            if (valid) {
                ZelMaskedDebugPrint(kOzukIValidateDebug, "Image Security Revision will be compared with MinSecRev as it's valid\n");
                reference = nvm ? (u32)minimum[1] | (u32)minimum[2] << 16 : (u32)minimum[3] | (u32)minimum[4] << 16;
                have = !flash_reference;
            }
            if (!have) {
                u8 bytes[4] = {};
                status = ZelReadFlashModule(handle, module, header + 40, bytes, 4);
                if (status != ZEL_SUCCESS) {
                    ZelMaskedDebugPrint(kOzukIValidateDebug, "ERROR 0x%X: Could not read module %d Security Revision\n", status,
                                        module);
                    return status;
                }
                reference = Get32(bytes);
                ZelMaskedDebugPrint(kOzukIValidateDebug,
                                    "Image Security Revision will be compared with Security Revision from CSS header\n");
                flash_reference = true;
            }
            const u32 revision = Get32(data + header + 40);
            if (_ZelOzukIsRecoveryMode(handle)) {
                // Logged; the other checks and modules still run.
                if (revision < reference)
                    ZelMaskedDebugPrint(kOzukIValidateDebug,
                                        "Image Security Revision - %d is lower than Security Revision on device - %d \n",
                                        revision, reference);
            } else {
                owner.Release();
                status = _ZelOzukDiscoverCapabilities(handle);
                if (status != ZEL_SUCCESS)
                    return status;
                if (opt_in) {
                    OwnershipHold again(handle, true);
                    if (again.status() != ZEL_SUCCESS)
                        return again.status();
                    again.Release();
                }
                const bool enforced = hw->dev_caps.common_cap.cap128_bit0 != 1;
                if (revision < reference)
                    ZelMaskedDebugPrint(kOzukIValidateDebug, "ERROR 0x%X: Module %d has Security Revision lower than on device\n",
                                        enforced ? kLowerRevision : revision, enforced ? module : reference);
                if (!enforced) {
                    ZelMaskedDebugPrint(kOzukIValidateDebug, "FW disables sec_rev check\n");
                } else if (revision < reference) {
                    return kLowerRevision;
                } else {
                    ZelMaskedDebugPrint(kOzukIValidateDebug, "FW enables sec_rev check\n");
                }
            }
        }
        for (const Field *field : {&kDevice, &kKey}) {
            if ((flags & field->flag) && (status = CompareField(handle, module, header, data, *field)) != ZEL_SUCCESS)
                return status;
        }
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukUpdateMinimalSecurityRevision(ADAPTER_HANDLE handle, u32 modules)
{
    ZelMaskedDebugPrint(0x10000, "Entering %s\n", __func__);
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (!hw)
        return ZEL_INVALID_PARAMETER;
    constexpr u32 kNvmBit = 0x4000, kOromBit = 0x80;
    if (modules & ~(kNvmBit | kOromBit)) {
        ZelMaskedDebugPrint(kOzukIValidateDebug, "Modules passed to function as an argument are not supported \n");
        return ZEL_INVALID_PARAMETER;
    }
    if (!modules) {
        ZelMaskedDebugPrint(kOzukIValidateDebug, "Any of supported modules weren't passed to function as an argument\n");
        return ZEL_INVALID_PARAMETER;
    }
    ToolsQueueHold tools(handle);
    if (tools.status() != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukIValidateDebug, "ERROR: Could not acquire Tools Q \n");
        return tools.status();
    }
    OwnershipHold owner(handle, true);
    if (owner.status() != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukIValidateDebug, "Releasing Tools Q\n");
        return owner.status();
    }
    u16 words[OZUK_MIN_SEC_REV_WORDS] = {}, count = 0;
    STATUS_CODE status = ReadMinimumTlv(handle, words, &count, OZUK_MIN_SEC_REV_WORDS, 5);
    if (status != ZEL_SUCCESS)
        return status;
    // Each module's revision on the flash: where its header keeps it, the
    // TLV words of its minimum and its valid bit.
    struct Raise {
        u32 bit;
        u32 module;
        u32 low_word;
        u16 valid;
    };
    const Raise kRaises[] = {{kNvmBit, kOzukIValidateModuleNvm, 1, 0x1}, {kOromBit, kOzukIValidateModuleOrom, 3, 0x2}};
    bool raised = false;
    for (const Raise &r : kRaises) {
        if (!(modules & r.bit))
            continue;
        u32 header = 0;
        if (r.module == kOzukIValidateModuleOrom) {
            u32 size = 0;
            status = _ZelOzukGetFlashModuleSize(handle, r.module, &size);
            if (status != ZEL_SUCCESS || size < kOromHeaderFromEnd) {
                ZelMaskedDebugPrint(kOzukIValidateDebug, "ERROR 0x%X: Could not read module %d size\n", status, r.module);
                return status != ZEL_SUCCESS ? status : kOzukIValidateBadFlashImage;
            }
            header = size - kOromHeaderFromEnd;
        }
        u8 bytes[4] = {};
        status = ZelReadFlashModule(handle, r.module, header + 40, bytes, 4);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kOzukIValidateDebug, "ERROR 0x%X: Could not read module %d Security Revision\n", status, r.module);
            return status;
        }
        const u32 revision = Get32(bytes);
        const u32 minimum = (u32)words[r.low_word] | (u32)words[r.low_word + 1] << 16;
        if (revision < minimum)
            continue;
        ZelMaskedDebugPrint(kOzukIValidateDebug, "MinSecRev will be updated for module %d\n", r.module);
        words[0] |= r.valid;
        words[r.low_word] = (u16)revision;
        words[r.low_word + 1] = (u16)(revision >> 16);
        raised = true;
    }
    if (!raised) {
        ZelMaskedDebugPrint(kOzukIValidateDebug, "Sec Rev won't be updated for any module\n");
        return kBadMinimumTlv;
    }
    const s32 sent = ozuk_aq_update_nvm(hw, kMinimumTlv, 2, (u16)(2 * count), words, false, true, 0, nullptr);
    if (sent != OZUK_SUCCESS) {
        ZelMaskedDebugPrint(kOzukIValidateDebug, "Admin Queue command failed: %s (%s)\n", _ZelOzukGetStatusString(sent),
                            _ZelOzukGetLastAdminQueueErrorString(handle));
        return 0xC86A0A02u;
    }
    status = ZelUpdateEepromChecksum(handle);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kOzukIValidateDebug, "ERROR: Failed to update checksum \n");
    ZelMaskedDebugPrint(kOzukIValidateDebug, "Releasing Tools Q\n");
    return status;
}

STATUS_CODE _ZelOzukUpdateMinimalSecurityRevisionSlot(ADAPTER_HANDLE handle, void *modules)
{
    if (!modules)
        return ZEL_INVALID_PARAMETER;
    u32 mask = 0;
    memcpy(&mask, modules, sizeof(mask));
    return _ZelOzukUpdateMinimalSecurityRevision(handle, mask);
}
