// NVM requests through the OS network driver: the ethtool EEPROM read and
// write records carrying the access word (device ID, write flags, transaction
// code, flash module), the process-wide transaction flags that choose the
// codes, the OS error to status mapping, the wrappers the flash code calls,
// and the driver's capability query.
#include <errno.h>
#include <string.h>
#include <sys/socket.h>

#include <memory>

#include "device_context.h"
#include "netdriver.h"
#include "netdriver_internal.h"
#include "nvm_request_record.h"
#include "os_platform.h"
#include "public_call.h"
#include "zel_debug.h"
#include "zel_pci.h"

using namespace zel::os;

namespace {

constexpr u32 kFlash = ZEL_DEBUG_FLASH;
constexpr u32 kOsInit = ZEL_DEBUG_OS | ZEL_DEBUG_INIT;
constexpr u32 kCapabilityLength = 16;
constexpr u32 kCapabilityRetryMs = 100;
constexpr u64 kCapabilityBusyLimitMs = 180000;

using Request = NvmRequestRecord<ZEL_EEPROM_REQUEST>;

const char *InterfaceOf(const ADAPTER_STRUCTURE &adapter)
{
    const auto *context = static_cast<const DEVICE_CONTEXT *>(adapter.DeviceContext);
    return context ? context->InterfaceName : "";
}

// The checks every request through an adapter's connection starts with.
STATUS_CODE CheckConnection(ADAPTER_HANDLE handle, ADAPTER_STRUCTURE **adapter)
{
    if (!_ZelIsHandleValid(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    *adapter = zel::core::Adapter(handle);
    if ((*adapter)->BaseDriverDescriptor <= 0) {
        ZelMaskedDebugPrint(kFlash, "Error: Invalid driver file descriptor.\n");
        return ZEL_INVALID_DRIVER_HANDLE;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE NoRequestMemory()
{
    ZelMaskedDebugPrint(kFlash, "Error: Can not allocate memory for IOCTL call structure.\n");
    return ZEL_RESOURCE_ALLOCATION_FAILED;
}

STATUS_CODE WrongTransaction()
{
    ZelMaskedDebugPrint(kFlash, "Error: Wrong IOCTL transaction type for current state.\n");
    return ZEL_INVALID_PARAMETER;
}

} // namespace

STATUS_CODE _ZelBaseDriverWriteFlash(ADAPTER_HANDLE handle, u32 access_type, u32 write_flags, u8 module, u32 offset,
                                     const void *data, u32 length)
{
    ADAPTER_STRUCTURE *adapter = nullptr;
    STATUS_CODE status = CheckConnection(handle, &adapter);
    if (status != ZEL_SUCCESS)
        return status;
    Request request(length);
    if (!request.bytes)
        return NoRequestMemory();
    const s32 transaction = _ZelOsIoctlAccessTypeTranslation(access_type, &Global_BaseDriverWriteTransaction);
    if (transaction < 0)
        return WrongTransaction();
    ZEL_EEPROM_REQUEST *header = request.header();
    header->Command = ZEL_ETHTOOL_SET_EEPROM;
    header->Magic = ZEL_NVM_ACCESS_WORD(adapter->DeviceId, write_flags, (u32)transaction, module);
    header->Offset = offset;
    header->Length = length;
    if (data && access_type != 5)
        memcpy(request.data(), data, length);
    const int error = SendEthtool(adapter->BaseDriverDescriptor, InterfaceOf(*adapter), request.bytes);
    if (error != 0) {
        status = _ZelOsSpecIoctlResultToZelErrorCode(error, ZEL_FLASH_WRITE_FAILED);
        ZelMaskedDebugPrint(kFlash,
                            "Error %d: Can not write to NVM via Base Driver, config 0x%08x module %d, offset 0x%X, data "
                            "length %d.\n",
                            error, header->Magic, module, offset, length);
        // A transfer that did not start is not open.
        if ((u32)transaction == ZEL_NVM_FIRST)
            Global_BaseDriverWriteTransaction = 0;
    }
    return status;
}

STATUS_CODE _ZelBaseDriverReadFlashEx(ADAPTER_HANDLE handle, u32 access_type, u8 module, u32 offset, void *buffer,
                                      u32 length)
{
    ADAPTER_STRUCTURE *adapter = nullptr;
    STATUS_CODE status = CheckConnection(handle, &adapter);
    if (status != ZEL_SUCCESS)
        return status;
    if (!buffer && length)
        return ZEL_INVALID_PARAMETER;
    Request request(length);
    if (!request.bytes)
        return NoRequestMemory();
    const s32 transaction = _ZelOsIoctlAccessTypeTranslation(access_type, &Global_BaseDriverReadTransaction);
    if (transaction < 0)
        return WrongTransaction();
    ZEL_EEPROM_REQUEST *header = request.header();
    header->Command = ZEL_ETHTOOL_GET_EEPROM;
    header->Magic = ZEL_NVM_ACCESS_WORD(adapter->DeviceId, 0, (u32)transaction, module);
    header->Offset = offset;
    header->Length = length;
    const int error = SendEthtool(adapter->BaseDriverDescriptor, InterfaceOf(*adapter), request.bytes);
    if (error != 0) {
        status = _ZelOsSpecIoctlResultToZelErrorCode(error, ZEL_FLASH_READ_FAILED);
        ZelMaskedDebugPrint(kFlash,
                            "Error %d: Can not read from NVM via Base Driver, config 0x%08x module %d, offset 0x%X, "
                            "data length %d.\n",
                            error, header->Magic, module, offset, length);
        return status;
    }
    if (length)
        memcpy(buffer, request.data(), length);
    return ZEL_SUCCESS;
}

STATUS_CODE ZelGetBaseDriverCapabilities(DEVICE_LOCATION location, void *buffer, u32 size)
{
    if (size < kCapabilityLength || !buffer)
        return ZEL_INVALID_PARAMETER;
    std::unique_ptr<DEVICE_CONTEXT> context(new (std::nothrow) DEVICE_CONTEXT());
    if (!context) {
        ZelMaskedDebugPrint(kOsInit, "ERROR: Memory allocation for DeviceContext failed.\n");
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    }
    STATUS_CODE status =
        _ZelOsSpecFindBaseDriverName(location, context->BaseDriverName, sizeof(context->BaseDriverName));
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOsInit, "_ZelInitializeAdapterOs: Base driver name not found, error: %s\n",
                            StatusText(status));
        return status;
    }
    status = _ZelOsSpecFindInterfaceName(location, context->BaseDriverName, context->InterfaceName);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOsInit, "_ZelInitializeAdapterOs: Interface name not found, error: %s\n",
                            StatusText(status));
        return status;
    }
    Request request(kCapabilityLength);
    if (!request.bytes)
        return NoRequestMemory();
    ZEL_DEVICE device = {};
    status = ZelGetDeviceInformation(location, &device);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOsInit, "ZelGetDeviceInformation: Could not get device information, error: %s\n",
                            StatusText(status));
        return status;
    }
    const s32 transaction = _ZelOsIoctlAccessTypeTranslation(8, &Global_BaseDriverCapabilityTransaction);
    if (transaction < 0) {
        ZelMaskedDebugPrint(kOsInit, "_ZelOsIoctlAccessTypeTranslation: improper access type, error: %s\n",
                            StatusText(ZEL_INVALID_PARAMETER));
        return ZEL_INVALID_PARAMETER;
    }
    ZEL_EEPROM_REQUEST *header = request.header();
    header->Command = ZEL_ETHTOOL_GET_EEPROM;
    header->Magic = ZEL_NVM_ACCESS_WORD(device.DeviceId, 0, (u32)transaction, ZEL_NVM_CAPABILITY_MODULE);
    header->Offset = 0;
    header->Length = 4;
    Socket socket;
    if (!socket.open())
        return ZEL_BASE_DRIVER_NOT_CONNECTED;

    // The first request asks with too little room: a driver that knows the
    // query answers that it needs more.
    int error = SendEthtool(socket.descriptor(), context->InterfaceName, request.bytes);
    if (error == 0) {
        ZelMaskedDebugPrint(kOsInit, "Loaded base driver does not supports this function\n");
        return ZEL_BASE_DRIVER_FEATURE_NOT_SUPPORTED;
    }
    if (error != ENOMEM)
        return ZEL_IOCTL_FAILED;
    ZelMaskedDebugPrint(kOsInit, "Ioctl call returns %d as expected - proceeding to check capabilities of the driver\n",
                        error);
    header->Length = kCapabilityLength;
    ZelDelayMilliseconds(kCapabilityRetryMs);
    const u64 started = ZelGetTimeStamp();
    const u64 per_ms = ZelGetTimeStampsPerMillisecond();
    u64 waited_ms = 0;
    for (;;) {
        error = SendEthtool(socket.descriptor(), context->InterfaceName, request.bytes);
        if (error == 0) {
            memcpy(buffer, request.data(), kCapabilityLength);
            return ZEL_SUCCESS;
        }
        status = _ZelOsSpecIoctlResultToZelErrorCode(error, ZEL_FLASH_READ_FAILED);
        if (status != ZEL_FLASH_BUSY) {
            ZelMaskedDebugPrint(kOsInit,
                                "Error %d status 0x%X: Can not read from NVM via Base Driver, config 0x%08x, module %d, "
                                "offset 0x%X, data length %d.\n",
                                error, status, header->Magic, ZEL_NVM_CAPABILITY_MODULE, 0, kCapabilityLength);
            return ZEL_IOCTL_FAILED;
        }
        // Without a time-stamp rate the waits themselves are counted.
        const u64 elapsed_ms = per_ms ? (ZelGetTimeStamp() - started) / per_ms : waited_ms;
        if (elapsed_ms >= kCapabilityBusyLimitMs)
            return status;
        ZelDelayMilliseconds(kCapabilityRetryMs);
        waited_ms += kCapabilityRetryMs;
    }
}
