// The WQ72 family's NVM update opt-in query (0x3C) and the update of the
// minimal security revision (0x3B) of its signed flash modules.
#include <string.h>

#include "dulme_adapter.h"
#include "dulme_offload_setups.h"
#include "public_call.h"
#include "shared/dulme_api.h"
#include "zel_debug.h"
#include "zel_status.h"

namespace {

using namespace zel::dulme;

constexpr u8 kOptInCommand = 0x3C, kRevisionCommand = 0x3B;
constexpr u32 kTimeoutMs = 500;
constexpr STATUS_CODE kHostInterfaceFailed = 0xC86A1010u, kEepromWriteFailure = 0xC86A200Cu;

// Sends the command (8 or 12 bytes, header: command, data length, status,
// checksum field 0xFF); true when the reply repeats the command with status 1.
bool Send(dulme_hw *hw, const char *function, u8 command, u8 data_length, u32 length, u8 *reply)
{
    u32 buffer[3] = {};
    u8 *bytes = reinterpret_cast<u8 *>(buffer);
    bytes[0] = command;
    bytes[1] = data_length;
    bytes[3] = 0xFF;
    const s32 sent = dulme_host_interface_command(hw, buffer, length, kTimeoutMs, true);
    memcpy(reply, bytes, length);
    if (sent != DULME_OK) {
        ZelMaskedDebugPrint(0x80000, "%s command sending failure: 0x%x \n", function, (u32)sent);
        return false;
    }
    if (bytes[0] != command) {
        ZelMaskedDebugPrint(0x80000, "%s FW returned bad command: 0x%x \n", function, bytes[0]);
        return false;
    }
    if (bytes[2] != 1) {
        ZelMaskedDebugPrint(0x80000, "%s FW return status: 0x%x \n", function, bytes[2]);
        return false;
    }
    return true;
}

} // namespace

u8 _ZelWQ72IsOptInSupported(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return 0;
    ZelMaskedDebugPrint(0x10000, "Entering %s\n", __func__);
    u8 reply[8] = {};
    const bool supported = Send(HwOf(adapter), __func__, kOptInCommand, 0, 8, reply) && (reply[4] & 0x1);
    ZelMaskedDebugPrint(0x880000, "%s return %s \n", __func__, supported ? "TRUE" : "FALSE");
    return supported ? 1 : 0;
}

STATUS_CODE _ZelWQ72UpdateMinimalSecurityRevision(ADAPTER_HANDLE handle, u64 modules)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    ZelMaskedDebugPrint(0x10000, "Entering %s\n", __func__);
    STATUS_CODE result = ZEL_SUCCESS;
    u8 reply[12] = {};
    if (modules == 0) {
        result = ZEL_INVALID_PARAMETER;
    } else if (modules & ~DULME_SECURITY_REVISION_MODULES) {
        ZelMaskedDebugPrint(0x80000, "Modules passed to function as an argument are not supported \n");
        result = ZEL_INVALID_PARAMETER;
    } else if (modules != DULME_SECURITY_REVISION_MODULES) {
        ZelMaskedDebugPrint(0x80000, "No all supported Modules are selected \n");
        result = ZEL_NOT_IMPLEMENTED;
    } else if (!Send(HwOf(adapter), __func__, kRevisionCommand, 8, 12, reply)) {
        result = kHostInterfaceFailed;
    } else if (const s32 updated = dulme_update_eeprom_checksum(HwOf(adapter)); updated != DULME_OK) {
        ZelMaskedDebugPrint(0x800000, "%s Failed to update checksum: 0x%x \n", __func__, (u32)updated);
        result = kEepromWriteFailure;
    }
    if (result != ZEL_SUCCESS)
        ZelMaskedDebugPrint(0x800000, "%s return error: %s \n", __func__, ZelGetStatusCodeDescription(result));
    return result;
}

// The access layer's slot hands the module mask over by pointer.
STATUS_CODE _ZelWQ72UpdateMinimalSecurityRevisionSlot(ADAPTER_HANDLE handle, void *modules)
{
    return modules ? _ZelWQ72UpdateMinimalSecurityRevision(handle, *static_cast<const u64 *>(modules))
                   : ZEL_INVALID_PARAMETER;
}
