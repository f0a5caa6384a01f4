// The firmware's version text, the check of its admin-queue API version
// against the versions this library works with, and whether it runs.
#include <stdio.h>
#include <string.h>

#include "ozuk_adapter.h"
#include "ozuk_common.h"
#include "zel_debug.h"

namespace {

using namespace zel::ozuk;

constexpr u32 kVersionText = 64;
constexpr STATUS_CODE kApiNewerMajor = 0x886A1027u;
constexpr STATUS_CODE kApiNewerMinor = 0x886A1029u;
constexpr STATUS_CODE kApiOlder = 0x886A1030u;

} // namespace

STATUS_CODE _ZelOzukGetFirmwareVersion(ADAPTER_HANDLE handle, char *text)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    hw_100g *hw = HwOf(adapter);
    if (!hw || !text)
        return ZEL_INVALID_PARAMETER;
    STATUS_CODE status = _ZelOzukAcquireToolsAq(adapter);
    if (status != ZEL_SUCCESS)
        return status;
    // The text tells a debug firmware by its mark, which later steps match
    // on: a mode register that cannot be read gives no text rather than one
    // without the mark.
    u32 mode = 0;
    const STATUS_CODE read = ozuk_rd32_checked(hw, OZUK_REG_PROGRAMMING_MODE, &mode);
    const bool debug_firmware = (mode & 1) != 0;
    if (read != ZEL_SUCCESS) {
        text[0] = 0;
        ZelMaskedDebugPrint(0x200, "Failed to read the firmware mode\n");
        status = read;
    } else if (ozuk_aq_get_fw_ver(hw, nullptr) != OZUK_SUCCESS) {
        text[0] = 0;
        ZelMaskedDebugPrint(0x200, "Failed to fetch firmware version\n");
        status = 0xC86A0A02u;
    } else {
        snprintf(text, kVersionText, "FW:%d.%d API:%d.%d.%d %s", hw->fw_major, hw->fw_minor, hw->api_major,
                 hw->api_minor, hw->api_patch_no, debug_firmware ? "DBG" : "");
        ZelMaskedDebugPrint(0x200, "%s\n", text);
    }
    _ZelOzukReleaseToolsAq(adapter);
    return status;
}

STATUS_CODE _ZelOzukCheckFwApiSupport(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(0x10000, "Entering %s.", __func__);
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    hw_100g *hw = HwOf(adapter);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    char *text = static_cast<char *>(ozuk_calloc(hw, kVersionText, 1));
    if (!text) {
        ZelMaskedDebugPrint(0x10000, "Could not allocate memory for the buffer.");
        return ZEL_RESOURCE_UNAVAILABLE;
    }
    const STATUS_CODE status = _ZelOzukGetFirmwareVersion(adapter, text);
    ozuk_free(hw, text);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(0x10000, "Could not get FW version.");
        return status;
    }
    ZelDebugPrint("Detected AQ API version: %d.%d, SW supported version: %d.%d.\n", hw->api_major, hw->api_minor, 1,
                  5);
    if (hw->api_major > 1) {
        ZelDebugPrint("The application for the device stopped because the NVM image is newer than the expected.\nYou "
                      "must install the most recent version of the network software.\n");
        return kApiNewerMajor;
    }
    if (hw->api_major == 1 && hw->api_minor > 7) {
        ZelDebugPrint("The application for the device detected a newer version of the NVM image than expected.\n"
                      "Please install the most recent version of the network software.\n");
        return kApiNewerMinor;
    }
    if (hw->api_major == 1 && hw->api_minor <= 2) {
        ZelDebugPrint("The application for the device detected an older version of the NVM image than expected.\n"
                      "Please update the NVM image.\n");
        return kApiOlder;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukGetFirmwareStatus(ADAPTER_HANDLE handle, u32 *status)
{
    OZUK_PRIVATE *block = PrivateOf(OpenAdapter(handle));
    if (!block || !status)
        return ZEL_INVALID_PARAMETER;
    *status = block->ControlQueueSeen && block->QueueEnabled[1] ? 0 : 1;
    return ZEL_SUCCESS;
}
