// What the 40-gigabit firmware is and whether it can be used: its version
// text, whether it answers, whether its admin-queue API is the one this
// module speaks, its recovery mode, its overheating query, and the wait for
// a firmware reset to finish.
#include <stdio.h>

#include "ulvo_adapter.h"
#include "ulvo_common.h"
#include "ulvo_flash.h"
#include "ulvo_glue.h"
#include "ulvo_osdep.h"
#include "ulvo_status.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_flash_calls.h"
#include "zel_generic.h"
#include "zel_os.h"

namespace {

constexpr u32 kFwDebugModeRegister = 0x78E8C;
constexpr u32 kRecoveryRegister = 0x83048;
constexpr u32 kResetControl = 0xB8180;
constexpr u32 kResetStatus = 0xB8188;
constexpr u32 kFirmwareReady = 0xB6008;
constexpr u32 kFirmwareReadyBits = 0x18;
constexpr u32 kResetMask = 0x80800;
constexpr u16 kApiMajor = 1;
constexpr u16 kApiMinor = 10;
constexpr u32 kVersionTextSize = 64;

constexpr const char *kOlderImage =
    "The application for the device detected an older version of the NVM image than expected.\n"
    "Please update the NVM image.\n";
constexpr const char *kNewerImage =
    "The application for the device detected a newer version of the NVM image than expected.\n"
    "Please install the most recent version of the network software.\n";
constexpr const char *kMuchNewerImage =
    "The application for the device stopped because the NVM image is newer than the expected.\n"
    "You must install the most recent version of the network software.\n";

// Recovery states of register 0x83048 bits 16-23 and the mode each reports.
struct RecoveryRow {
    u8 state;
    u32 mode;
};
constexpr RecoveryRow kRecoveryModes[] = {{11, 1}, {48, 1}, {12, 2}, {49, 2}, {50, 3}, {51, 4}};

} // namespace

STATUS_CODE _ZelUlvoGetFirmwareVersion(ADAPTER_HANDLE handle, char *text)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!text)
        return ZEL_INVALID_PARAMETER;
    const STATUS_CODE taken = _ZelUlvoAquireToolsAq(handle, 1);
    if (taken != ZEL_SUCCESS)
        return taken;
    // A debug-mode register that cannot be read says nothing of the mode:
    // no text is made of it.
    u32 mode = 0;
    STATUS_CODE result = (STATUS_CODE)ulvo_rd32_status(hw, kFwDebugModeRegister, &mode);
    const bool debug = mode & 1;
    u16 fw_major = 0, fw_minor = 0, api_major = 0, api_minor = 0;
    u32 build = 0;
    if (result != ZEL_SUCCESS) {
        text[0] = '\0';
    } else if (ulvo_aq_get_firmware_version(hw, &fw_major, &fw_minor, &build, &api_major, &api_minor, nullptr) !=
               ULVO_SUCCESS) {
        text[0] = '\0';
        ZelMaskedDebugPrint(ZEL_DEBUG_FAILURES, "Failed to fetch firmware version\n");
        result = 0xC86A0A02u;
    } else {
        snprintf(text, kVersionTextSize, "FW:%d.%d API:%d.%d %s", fw_major, fw_minor, api_major, api_minor,
                 debug ? "DBG" : "");
    }
    const STATUS_CODE given = _ZelUlvoGiveBackToolsAq(handle);
    return result != ZEL_SUCCESS ? result : given;
}

STATUS_CODE _ZelUlvoGetFirmwareStatus(ADAPTER_HANDLE handle, u32 *status)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(handle);
    if (!adapter || !interface)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!status)
        return ZEL_INVALID_PARAMETER;
    bool answering = interface->aq_initialized && interface->aq_running;
    if (!answering && _ZelUlvoIsDriverless()) {
        u16 word = 0;
        answering = ZelReadEeprom16(handle, 0, &word) == ZEL_SUCCESS;
    }
    *status = answering ? 0 : 1;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoCheckFwApiSupport(ADAPTER_HANDLE handle)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    ZelMaskedDebugPrint(ZEL_DEBUG_INIT, "Entering %s.\n", __func__);
    ZelMaskedDebugPrint(ZEL_DEBUG_INIT, "Detected AQ API version: %d.%d, SW supported version: %d.%d.\n",
                        hw->api_maj_ver, hw->api_min_ver, kApiMajor, kApiMinor);
    const char *message = nullptr;
    STATUS_CODE result = ZEL_SUCCESS;
    if (hw->api_maj_ver >= 2) {
        message = kMuchNewerImage;
        result = 0x886A1027u;
    } else if (hw->api_maj_ver == 0) {
        message = kOlderImage;
        result = 0x886A1028u;
    } else if (hw->api_min_ver < 4) {
        message = kOlderImage;
        result = 0x886A1030u;
    } else if (hw->api_min_ver > kApiMinor) {
        message = kNewerImage;
        result = 0x886A1029u;
    }
    if (message) {
        // Shown whatever the caller's print mask, which is put back after.
        const u32 mask = ZelGetCurrentDebugPrintMask();
        ZelEnableDebugPrint(1);
        ZelMaskedDebugPrint(1, "%s", message);
        ZelEnableDebugPrint(mask);
    }
    return result;
}

// The firmware of these ports gives no overheating report: the query
// always finds the resource unavailable.
STATUS_CODE _ZelUlvoCheckOverheating(ADAPTER_HANDLE, u8 *)
{
    return ZEL_RESOURCE_UNAVAILABLE;
}

STATUS_CODE _ZelUlvoGetFirmwareRecoveryMode(ADAPTER_HANDLE handle, u32 *mode)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!adapter || !hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!mode)
        return ZEL_INVALID_PARAMETER;
    u32 value = 0;
    if (adapter->MemoryBarExclusive) {
        u64 read = 0;
        if (ulvo_aq_debug_read_register(hw, kRecoveryRegister, &read, nullptr) != ULVO_SUCCESS)
            return 0xC86A0A02u;
        value = (u32)read;
    } else {
        const STATUS_CODE status = ZelReadMacRegister32(handle, kRecoveryRegister, &value);
        if (status != ZEL_SUCCESS)
            return status;
    }
    const u8 state = (u8)(value >> 16);
    *mode = 0;
    for (const RecoveryRow &row : kRecoveryModes) {
        if (row.state == state)
            *mode = row.mode;
    }
    return ZEL_SUCCESS;
}

u8 _ZelUlvoIsRecoveryMode(ADAPTER_HANDLE handle)
{
    u32 mode = 0;
    return _ZelUlvoGetFirmwareRecoveryMode(handle, &mode) == ZEL_SUCCESS && mode != 0;
}

STATUS_CODE _ZelUlvoWaitForResetCompletion(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!_ZelUlvoIsReadWriteMacRegister32Accessible(handle)) {
        ZelDelayMilliseconds(2000);
        ZelMaskedDebugPrint(kResetMask, "EMP reset - waiting for reset (MAC Registers no accessible).\n");
        return ZEL_TIMEOUT_ERROR;
    }
    const u32 delay = _ZelReadMacReg(handle, kResetControl) & 0x3F;
    u32 polls = 0;
    bool waited = false;
    // A status that cannot be read shows no reset ended: it is taken as a
    // reset still in progress and polled again.
    u32 status = 0;
    auto in_reset = [&] { return ZelReadMacRegister32(handle, kResetStatus, &status) != ZEL_SUCCESS || (status & 0x3); };
    while (in_reset()) {
        if (!waited) {
            ZelDelayMilliseconds(delay * 100);
            waited = true;
        } else {
            if (polls >= 599) {
                ZelMaskedDebugPrint(kResetMask, "ERROR: EMP Image Update: EMP reset timeout after %d + %d [ms].\n",
                                    (int)(delay * 100), (int)(polls * 100));
                return ZEL_TIMEOUT_ERROR;
            }
            ZelDelayMilliseconds(100);
            polls++;
        }
    }
    if (waited)
        ZelMaskedDebugPrint(kResetMask, "EMP Image Update: EMP reset done after %d + %d [ms]\n", (int)(delay * 100),
                            (int)(polls * 100));
    for (u32 k = 0; k < 200; k++) {
        if ((_ZelReadMacReg(handle, kFirmwareReady) & kFirmwareReadyBits) == kFirmwareReadyBits) {
            if (k)
                ZelMaskedDebugPrint(kResetMask, "EMP Image Update: FW ready after EMPR (+%d[ms])\n", (int)(k * 10));
            ZelMaskedDebugPrint(kResetMask, "EMP reset - waiting for reset done finished successfuly.\n");
            return ZEL_SUCCESS;
        }
        ZelDelayMilliseconds(10);
    }
    ZelMaskedDebugPrint(kResetMask, "ERROR: EMP Image Update: FW or other modules affected are not ready after EMPR\n");
    return ZEL_TIMEOUT_ERROR;
}

namespace {

// The version word of the EMP image module, stored with its halves swapped.
u32 SwappedVersion(const u8 *bytes)
{
    const u32 word = (u32)bytes[0] | (u32)bytes[1] << 8 | (u32)bytes[2] << 16 | (u32)bytes[3] << 24;
    return word << 16 | word >> 16;
}

} // namespace

STATUS_CODE _ZelUlvoGetFirmwareVersionFromDevice(ADAPTER_HANDLE handle, u32 *version)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!version)
        return ZEL_INVALID_PARAMETER;
    u8 flat = 0;
    _ZelUlvoIsFlatNvmImage(handle, &flat, nullptr, 0);
    if (flat) {
        *version = (u32)hw->fw_maj_ver << 16 | hw->fw_min_ver;
        return ZEL_SUCCESS;
    }
    u8 bytes[4] = {};
    // The module's own flash-module read: the running firmware's image is
    // read through the admin queue also where the open left the flash
    // slots empty.
    const STATUS_CODE read = _ZelUlvoReadFlashModule(handle, ULVO_MODULE_EMP_IMAGE, ULVO_EMP_VERSION_OFFSET, bytes, 4);
    if (read != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(ZEL_DEBUG_FAILURES, "Can't read flash module.\n");
        return read;
    }
    *version = SwappedVersion(bytes);
    ZelMaskedDebugPrint(ZEL_DEBUG_INIT, "FW version from flash: 0x%X.\n", *version);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoGetFirmwareVersionFromImage(ADAPTER_HANDLE handle, u8 *image, u32 length, u32 *version)
{
    if (!image || !version)
        return ZEL_INVALID_PARAMETER;
    u8 *module = nullptr;
    u32 size = 0;
    const STATUS_CODE found = ZelGetModuleFromComboImage(handle, ULVO_MODULE_EMP_IMAGE, image, length, &module, &size);
    if (found != ZEL_SUCCESS)
        return found;
    // The word must lie inside the module and inside the image.
    const u64 end = (u64)(module - image) + ULVO_EMP_VERSION_OFFSET + 4;
    if (ULVO_EMP_VERSION_OFFSET + 4 > size || end > length)
        return 0xC86A2010u;
    *version = SwappedVersion(module + ULVO_EMP_VERSION_OFFSET);
    return ZEL_SUCCESS;
}
