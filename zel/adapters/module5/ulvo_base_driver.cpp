// The OS network driver bound to a 40-gigabit port, as the module reaches it
// in driverless mode: its status byte and the wait for it to be ready, admin
// commands passed to it with their write-back or event answers, and the
// open's set-up of an adapter that only the driver serves.
#include <stdlib.h>
#include <string.h>

#include "netdriver.h"
#include "ulvo_adapter.h"
#include "ulvo_adminq.h"
#include "ulvo_adminq_cmd.h"
#include "ulvo_base_driver.h"
#include "ulvo_common.h"
#include "ulvo_glue.h"
#include "zel_debug.h"
#include "zel_os.h"

namespace {

constexpr u32 kNvm = 0x80000;
constexpr u32 kInit = ZEL_DEBUG_INIT;
constexpr u32 kUlvoBaseDriverDescriptorSize = 32;
constexpr u32 kStatusModule = 15;
constexpr u32 kCommandKind = 7;
constexpr int kBusyTries = 4000;
constexpr u32 kBusyPauseMs = 5;
constexpr STATUS_CODE kReading = 0x086A2046u;
constexpr STATUS_CODE kWriting = 0x086A2047u;
constexpr STATUS_CODE kTimeout = 0xC86A0004u;
constexpr STATUS_CODE kAqError = 0xC86A0A02u;

// Repeats a request while the driver answers busy, kBusyPauseMs apart.
template <typename Request> STATUS_CODE WhileBusy(Request &&request)
{
    STATUS_CODE status = ZEL_FLASH_BUSY;
    for (int attempt = 0; attempt < kBusyTries && status == ZEL_FLASH_BUSY; attempt++) {
        if (attempt)
            ZelDelayMilliseconds(kBusyPauseMs);
        status = request();
    }
    return status;
}

} // namespace

STATUS_CODE _ZelUlvoBaseDriverGetDriverStatus(ADAPTER_HANDLE handle)
{
    u8 status = 0;
    const STATUS_CODE read = UlvoBaseDriverRetried(
        [&] { return _ZelBaseDriverReadFlashEx(handle, kCommandKind, kStatusModule, 0, &status, 1); });
    if (read != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kNvm, "Reading driver status failed with error 0x%X.\n", read);
        return 0xC86A8002u;
    }
    switch (status) {
    case 0:
        return ZEL_SUCCESS;
    case 1:
        return kReading;
    case 2:
        return kWriting;
    case 3:
    case 4:
        return ZEL_FLASH_BUSY;
    case 5:
        ZelMaskedDebugPrint(kNvm, "Read/write flash via Base Driver error reported by driver.\n");
        return 0xC86A2039u;
    default:
        ZelMaskedDebugPrint(kNvm, "Unexpected status returned from driver.\n");
        return 0xC86A2017u;
    }
}

STATUS_CODE _ZelUlvoBaseDriverWaitForDriverReadiness(ADAPTER_HANDLE handle, u32 limit_ms, u32 interval_us)
{
    if (!interval_us || !limit_ms || interval_us > limit_ms * 1000ull)
        return ZEL_SUCCESS;
    for (u64 waited = 0; waited < limit_ms * 1000ull; waited += interval_us) {
        const STATUS_CODE status = _ZelUlvoBaseDriverGetDriverStatus(handle);
        ZelMaskedDebugPrint(kNvm, "Returned status from driver 0x%X.\n", status);
        if (status != ZEL_FLASH_BUSY)
            return status == kReading || status == kWriting ? ZEL_SUCCESS : status;
        ZelDelayMicroseconds(interval_us);
    }
    return kTimeout;
}

STATUS_CODE _ZelUlvoBaseDriverGetDescriptor(ADAPTER_HANDLE handle, u16 opcode, u32 mode, void *buffer, u32 *size)
{
    if (!buffer || !size || *size < kUlvoBaseDriverDescriptorSize)
        return ZEL_INVALID_PARAMETER;
    const u16 asked = mode == 2 ? opcode : 0;
    u8 *bytes = static_cast<u8 *>(buffer);
    STATUS_CODE status =
        WhileBusy([&] { return _ZelBaseDriverReceiveDescriptor(handle, asked, bytes, kUlvoBaseDriverDescriptorSize); });
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kNvm, "Error - Can't read write-back AQ descriptor via Base Driver.\n");
        return status;
    }
    ulvo_aq_desc desc;
    memcpy(&desc, bytes, sizeof(desc));
    if (desc.opcode != opcode) {
        ZelMaskedDebugPrint(kNvm, "Error - received opcode with descriptor doesn't mach sent AQ command opcode.\n");
        return kAqError;
    }
    if (desc.datalen == 0) {
        *size = kUlvoBaseDriverDescriptorSize;
        return desc.retval ? kAqError : ZEL_SUCCESS;
    }
    const u32 needed = desc.datalen + kUlvoBaseDriverDescriptorSize;
    if (*size < needed) {
        *size = needed;
        return ZEL_NOT_ENOUGH_SPACE;
    }
    ZelMaskedDebugPrint(kNvm, "Get AQ command 0x%04X writeback or event descriptor via Base Driver, data length: 0x%d.\n",
                        opcode, desc.datalen);
    status = WhileBusy([&] { return _ZelBaseDriverReceiveDescriptor(handle, asked, bytes, needed); });
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kNvm, "Error - Can't read write-back AQ descriptor with data via Base Driver.\n");
        return status;
    }
    *size = needed;
    memcpy(&desc, bytes, sizeof(desc));
    return desc.retval ? kAqError : ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoBaseDriverExecuteAqCommand(ADAPTER_HANDLE handle, void *descriptor, void *data, u16 *length,
                                               u8 wait)
{
    if (!descriptor)
        return ZEL_INVALID_PARAMETER;
    const u16 data_length = length ? *length : 0;
    if (data_length && !data)
        return ZEL_INVALID_PARAMETER;
    auto *desc = static_cast<ulvo_aq_desc *>(descriptor);
    desc->datalen = data_length;
    u32 size = kUlvoBaseDriverDescriptorSize + data_length;
    u8 *message = static_cast<u8 *>(ZelAllocateMemory(size));
    if (!message) {
        ZelMaskedDebugPrint(kNvm, "Error - Can't allocate memory for AQ descriptor buffer for communication with Base "
                                  "Driver.\n");
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    }
    memcpy(message, desc, kUlvoBaseDriverDescriptorSize);
    if (data_length)
        memcpy(message + kUlvoBaseDriverDescriptorSize, data, data_length);

    STATUS_CODE status = _ZelUlvoBaseDriverWaitForDriverReadiness(handle, 4000, 20000);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kNvm, "Error - previous operation was not completed.\n");
        ZelFreeMemory(message);
        return status;
    }
    ZelMaskedDebugPrint(kNvm, "Send AQ command 0x%04X via Base Driver, data length: 0x%d.\n", desc->opcode,
                        data_length);
    ZelMaskedDebugPrint(kNvm, "        params  [0,1]    0x%08X  0x%08X\n", desc->params.generic.param0,
                        desc->params.generic.param1);
    ZelMaskedDebugPrint(kNvm, "        address [l,h]    0x%08X  0x%08X\n", desc->params.generic.addr_low,
                        desc->params.generic.addr_high);
    const u16 opcode = desc->opcode;
    const STATUS_CODE sent =
        WhileBusy([&] { return _ZelBaseDriverSendCommand(handle, wait ? opcode : 0, message, size); });
    if (sent != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kNvm, "Error - Can't execute AQ command via Base Driver.\n");
    if (sent == ZEL_SUCCESS && wait) {
        status = _ZelUlvoBaseDriverWaitForDriverReadiness(handle, 180000, 100000);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kNvm, "Error - previous operation was not completed.\n");
            ZelFreeMemory(message);
            return status;
        }
    }
    const STATUS_CODE answered =
        _ZelUlvoBaseDriverGetDescriptor(handle, opcode, sent == ZEL_SUCCESS && wait ? 2 : 1, message, &size);
    if (length)
        *length = (u16)(size > kUlvoBaseDriverDescriptorSize ? size - kUlvoBaseDriverDescriptorSize : 0);
    memcpy(desc, message, kUlvoBaseDriverDescriptorSize);
    if (answered == ZEL_SUCCESS && data && size > kUlvoBaseDriverDescriptorSize)
        memcpy(data, message + kUlvoBaseDriverDescriptorSize, size - kUlvoBaseDriverDescriptorSize < data_length ? size - kUlvoBaseDriverDescriptorSize
                                                                                     : data_length);
    ZelFreeMemory(message);
    return sent != ZEL_SUCCESS ? sent : answered;
}

STATUS_CODE _ZelUlvoInitializeVariablesForBaseDriverMode(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(handle);
    if (!adapter || !interface)
        return ZEL_INVALID_ADAPTER_HANDLE;
    hw_40g *hw = &interface->hw;
    if (ulvo_aq_get_firmware_version(hw, &hw->fw_maj_ver, &hw->fw_min_ver, &hw->fw_build, &hw->api_maj_ver,
                                     &hw->api_min_ver, nullptr) != ULVO_SUCCESS) {
        ZelMaskedDebugPrint(kInit, "Failed to fetch firmware version in base driver mode\n");
        return ZEL_ADAPTER_INIT_FAILED;
    }
    ulvo_set_hw_flags(hw);
    if (adapter->MemoryBarExclusive || (adapter->InitFlags & ULVO_FLAG_NULL_REGISTERS)) {
        // Registers through the firmware's debug read, as the driver holds the BAR.
        struct Read {
            u32 reg;
            const char *failure;
        };
        const u32 pf = (adapter->Location.DeviceFunction >> 5) & 0x7;
        const Read reads[] = {
            {0xB6108, "Failed to read flash satus in base driver mode with secure boot\n"},
            {0xB6100, "Failed to read shadow RAM size in base driver mode with secure boot\n"},
            {0x1C0480 + 4 * pf, "Failed to read port number in base driver mode with secure boot\n"},
        };
        u32 values[3] = {};
        for (u32 i = 0; i < 3; i++) {
            u64 value = 0;
            if (ulvo_aq_debug_read_register(hw, reads[i].reg, &value, nullptr) != ULVO_SUCCESS) {
                ZelMaskedDebugPrint(kInit, "%s", reads[i].failure);
                return ZEL_ADAPTER_INIT_FAILED;
            }
            values[i] = (u32)value;
        }
        hw->nvm.blank_nvm_mode = !(values[0] & 0x40);
        hw->nvm.sr_size = 512u << ((values[1] >> 5) & 0x7);
        hw->port = (u8)(values[2] & 0x3);
        hw->nvm.timeout = 18000;
        interface->fw_debug_mode = 0;
        hw->pf_id = (u8)(pf & 0xF);
    }
    if (_ZelUlvoDiscoverCapabilities(handle, ulvo_aqc_opc_list_dev_capabilities) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kInit, "Device Capability discovery in base driver mode failed\n");
        return ZEL_ADAPTER_INIT_FAILED;
    }
    if (_ZelUlvoDiscoverCapabilities(handle, ulvo_aqc_opc_list_func_capabilities) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kInit, "PF Capability discovery in base driver mode failed\n");
        return ZEL_ADAPTER_INIT_FAILED;
    }
    return ZEL_SUCCESS;
}
