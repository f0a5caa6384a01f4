// Capability discovery for the access layer with the firmware lock-down
// answers, the preparation of a firmware update (image size, validation,
// rollback, package data and component tables) and the end-of-manufacturing
// test.
#include <stdlib.h>

#include "ozuk_common.h"
#include "ozuk_i_bracket.h"
#include "ozuk_i_update.h"
#include "zel_debug.h"
#include "zel_flash_calls.h"
#include "zel_os.h"

namespace {

using namespace zel::ozuk;

constexpr u32 kDebug = 0x80000;
constexpr STATUS_CODE kOzukIUpdatePrepAqFailed = 0xC86A0A02u;
constexpr STATUS_CODE kBadFlashImage = 0xC86A2010u;
constexpr u32 kMinImage = 0x7FF000, kMaxImage = 0x1000000;
constexpr u32 kOzukIUpdatePrepFlagNoOrom = 0x4, kFlagNoValidation = 0x20, kOzukIUpdatePrepFlagNoNetlist = 0x800, kFlagNewCommands = 0x400000;

STATUS_CODE LockdownByte(ADAPTER_HANDLE handle, u8 *out, bool status_byte)
{
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (!hw || !out)
        return ZEL_INVALID_PARAMETER;
    const STATUS_CODE status = _ZelOzukDiscoverCapabilities(handle);
    if (status == ZEL_SUCCESS) {
        const ozuk_common_caps &caps = hw->dev_caps.common_cap;
        *out = status_byte ? caps.fw_lockdown_status : caps.fw_lockdown_support;
    }
    return status;
}

} // namespace

STATUS_CODE _ZelOzukDiscoverCapabilities(ADAPTER_HANDLE handle)
{
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    ToolsQueueHold tools(handle);
    if (tools.status() != ZEL_SUCCESS)
        return tools.status();
    return ozuk_get_caps(hw) == OZUK_SUCCESS ? ZEL_SUCCESS : kOzukIUpdatePrepAqFailed;
}

STATUS_CODE _ZelOzukGetFwLockdownSupport(ADAPTER_HANDLE handle, u8 *supported)
{
    return LockdownByte(handle, supported, false);
}

STATUS_CODE _ZelOzukGetFwLockdownStatus(ADAPTER_HANDLE handle, u8 *active)
{
    return LockdownByte(handle, active, true);
}

STATUS_CODE _ZelOzukPrepareUpdate(ADAPTER_HANDLE handle, void *component_list, u8 *image, void *response_byte,
                                  void *code_byte, u32 size, u8 full_image, u32 flags)
{
    OZUK_UPDATE_COMPONENT *components = static_cast<OZUK_UPDATE_COMPONENT *>(component_list);
    u8 *response = static_cast<u8 *>(response_byte);
    u8 *code = static_cast<u8 *>(code_byte);
    ZelMaskedDebugPrint(0x10000, "Entering %s.", __func__);
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    // The rollback, package data and component tables go out under a
    // tools-queue reference of the preparation's own.
    const NvmBracket bracket(handle, true);
    if (bracket.status() != ZEL_SUCCESS)
        return bracket.status();
    if (full_image && (size < kMinImage || size > kMaxImage)) {
        ZelMaskedDebugPrint(kDebug, "Incorrect image size.\n");
        return kBadFlashImage;
    }
    STATUS_CODE status = ZEL_SUCCESS;
    if (full_image && !(flags & kFlagNoValidation)) {
        status = ZelValidateImageForUpdate(handle, (flags & kOzukIUpdatePrepFlagNoOrom) ? 0xFFFFFFBFu : 0xFFFFFFFFu, image, size);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kDebug, "Image check failed but update will be continued anyway.\n");
            return status;
        }
    }
    status = _ZelOzukCheckAndPerformRollback(handle, flags);
    if (status != ZEL_SUCCESS)
        return status;
    if (!(flags & kFlagNewCommands) || !hw->dev_caps.common_cap.cap128_bit3) {
        ZelMaskedDebugPrint(kDebug, "Flags or caps indicated that new cmds should not be called.\n");
        return ZEL_SUCCESS;
    }
    if (!components || !components[3].Data) {
        ZelMaskedDebugPrint(kDebug, "Buffer is NULL");
        return 1;
    }
    u32 selected = 0;
    for (u32 i = 0; i < 3; i++) {
        if (!components[i].Selected)
            continue;
        if (!components[i].Data || !components[i].Length) {
            ZelMaskedDebugPrint(kDebug, "Buffer is NULL or empty for 0x070B module: %d.\n", i);
            return 1;
        }
        selected++;
    }
    if (!selected) {
        ZelMaskedDebugPrint(kDebug, "No modules for update, while there should be.\n");
        return 1;
    }
    if (ozuk_nvm_set_pkg_data(hw, false, components[3].Data, components[3].Length, nullptr) != OZUK_SUCCESS) {
        ZelMaskedDebugPrint(kDebug, "Command 0x070A failed!\n");
        return kOzukIUpdatePrepAqFailed;
    }
    // Components in order; the option ROM and the netlist as the flags allow.
    u32 passing[3];
    u32 count = 0;
    for (u32 i = 0; i < 3; i++) {
        if (components[i].Selected && !(i == 0 && (flags & kOzukIUpdatePrepFlagNoOrom)) && !(i == 1 && (flags & kOzukIUpdatePrepFlagNoNetlist)))
            passing[count++] = i;
    }
    for (u32 n = 0; n < count; n++) {
        const u8 transfer = count == 1 ? 5 : n == 0 ? 1 : n + 1 == count ? 4 : 2;
        OZUK_UPDATE_COMPONENT &c = components[passing[n]];
        if (ozuk_nvm_pass_component_tbl(hw, c.Data, c.Length, transfer, response, code, nullptr) != OZUK_SUCCESS) {
            ZelMaskedDebugPrint(kDebug, "Command 0x070B failed!\n");
            return kOzukIUpdatePrepAqFailed;
        }
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukIsEomDone(ADAPTER_HANDLE handle, u8 *done)
{
    ZelMaskedDebugPrint(0x10000, "Entering %s.", __func__);
    if (!done)
        return ZEL_INVALID_PARAMETER;
    *done = 0;
    u16 word = 0;
    STATUS_CODE status = _ZelOzukReadShadowRamBuffer16(handle, 0x61, 1, &word);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kDebug, "Could not read Factory Settings word.\n");
        return status;
    }
    u16 password = 0;
    status = ZelReadFlash16(handle, (u32)(word & 0x7FFF) * 4096 + 4, &password);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kDebug, "Could not read Password word from the flash.\n");
        return status;
    }
    // The marker word comes from the environment; without it nothing counts as done.
    char text[16] = "";
    if (ZelGetEnvironmentVariable(OZUK_EOM_MARKER_VARIABLE, text, sizeof(text))) {
        char *end = nullptr;
        const unsigned long marker = strtoul(text, &end, 0);
        *done = end && *end == '\0' && marker <= 0xFFFF && password == marker ? 1 : 0;
    }
    return ZEL_SUCCESS;
}
