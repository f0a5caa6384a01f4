// NVM, EEPROM and firmware-command requests passed through the OS network
// driver's driver-specific request (command 4743029 with the NVM record),
// and the driver versions read from the system variables.
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "freebsd_adapter.h"
#include "freebsd_host.h"
#include "freebsd_settings.h"
#include "freebsd_state.h"
#include "netdriver.h"
#include "nvm_request_record.h"
#include "zel_debug.h"

using zel::freebsd::CurrentHost;
using zel::freebsd::RunProgram;
using zel::freebsd::Settings;

namespace {

constexpr u32 kNvmLog = ZEL_DEBUG_FLASH;
constexpr u32 kLog = ZEL_DEBUG_OS;
constexpr u32 kStartTransaction = 0x100;

using NvmRecord = zel::os::NvmRequestRecord<BSD_NVM_RECORD>;

// One NVM request: the record built, sent with the request code, and for a
// read its data copied back. The system error number, 0 when done.
int SendNvm(ADAPTER_STRUCTURE *adapter, unsigned long code, BSD_NVM_RECORD *record)
{
    BSD_DRIVER_REQUEST request = {};
    const BSD_DEVICE_CONTEXT *context = (const BSD_DEVICE_CONTEXT *)adapter->DeviceContext;
    if (context)
        memcpy(request.InterfaceName, context->InterfaceName, ZEL_BSD_NAME_SIZE);
    request.Command = ZEL_BSD_DRIVER_NVM;
    request.Length = ZEL_BSD_NVM_REQUEST_LENGTH;
    request.Data = record;
    return CurrentHost().Ioctl(adapter->BaseDriverDescriptor, code, &request) == 0 ? 0 : (errno ? errno : EIO);
}

bool SocketOpen(const ADAPTER_STRUCTURE *adapter)
{
    if (adapter && adapter->BaseDriverDescriptor >= 0)
        return true;
    ZelMaskedDebugPrint(kNvmLog, "Error: Invalid driver file descriptor.\n");
    return false;
}

// A version text copied with its terminator, or cut to size - 1 characters.
STATUS_CODE CopyVersion(const char *version, char *buffer, u32 size, bool *too_small)
{
    const size_t length = strlen(version);
    *too_small = length + 1 > size;
    const size_t copied = *too_small ? size - 1 : length;
    memcpy(buffer, version, copied);
    buffer[copied] = 0;
    return *too_small ? ZEL_NOT_ENOUGH_SPACE : ZEL_SUCCESS;
}

// The version after the first dash of a description, or after the colon of
// an iflib version line.
bool ScanVersion(const std::string &line, bool after_dash, char *version)
{
    return sscanf(line.c_str(), after_dash ? "%*[^-]%*[^0123456789]%30s" : "%*[^:]%*[^0123456789]%30s", version) == 1;
}

const std::string *DriverOfId(u32 id)
{
    const zel::freebsd::BsdSettings &settings = Settings();
    switch (id) {
    case ZEL_BASE_DRIVER_ID_GIGABIT:
        return &settings.gigabit_driver;
    case ZEL_BASE_DRIVER_ID_10_GIGABIT:
        return &settings.ten_gigabit_driver;
    case ZEL_BASE_DRIVER_ID_40_GIGABIT:
        return &settings.forty_gigabit_driver;
    case ZEL_BASE_DRIVER_ID_100_GIGABIT:
        return &settings.hundred_gigabit_driver;
    default:
        return nullptr;
    }
}

} // namespace

STATUS_CODE _ZelBaseDriverReadFlashEx(ADAPTER_HANDLE handle, u32 access_type, u8 module, u32 offset, void *buffer,
                                      u32 length)
{
    ADAPTER_STRUCTURE *adapter = (ADAPTER_STRUCTURE *)handle;
    if (!SocketOpen(adapter))
        return ZEL_INVALID_DRIVER_HANDLE;
    NvmRecord block(length);
    if (!block.bytes) {
        ZelMaskedDebugPrint(kNvmLog, "Error: Can not allocate memory for IOCTL call structure.\n");
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    }
    BSD_NVM_RECORD *record = block.header();
    const s32 transaction = _ZelOsIoctlAccessTypeTranslation(access_type, &Global_BaseDriverReadTransaction);
    if (transaction < 0) {
        ZelMaskedDebugPrint(kNvmLog, "Error: Wrong IOCTL transaction type for current state.\n");
        return ZEL_INVALID_PARAMETER;
    }
    record->Command = ZEL_BSD_NVM_READ;
    record->Config = module | (u32)transaction | ((u32)adapter->DeviceId << 16);
    record->Offset = offset;
    record->DataSize = length;
    const int error = SendNvm(adapter, ZEL_BSD_SIOCGDRVSPEC, record);
    if (error) {
        ZelMaskedDebugPrint(kNvmLog, "Error %d: Can not read from NVM via Base Driver, module %d, offset 0x%X, data length %d.\n",
                            error, module, offset, length);
        return _ZelOsSpecIoctlResultToZelErrorCode(error, ZEL_FLASH_READ_FAILED);
    }
    if (buffer && length)
        memcpy(buffer, record + 1, length);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelBaseDriverWriteFlash(ADAPTER_HANDLE handle, u32 access_type, u32 write_flags, u8 module, u32 offset,
                                     const void *data, u32 length)
{
    ADAPTER_STRUCTURE *adapter = (ADAPTER_STRUCTURE *)handle;
    if (!SocketOpen(adapter))
        return ZEL_INVALID_DRIVER_HANDLE;
    NvmRecord block(length);
    if (!block.bytes) {
        ZelMaskedDebugPrint(kNvmLog, "Error: Can not allocate memory for IOCTL call structure.\n");
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    }
    BSD_NVM_RECORD *record = block.header();
    const s32 transaction = _ZelOsIoctlAccessTypeTranslation(access_type, &Global_BaseDriverWriteTransaction);
    if (transaction < 0) {
        ZelMaskedDebugPrint(kNvmLog, "Error: Wrong IOCTL transaction type for current state.\n");
        return ZEL_INVALID_PARAMETER;
    }
    record->Command = ZEL_BSD_NVM_WRITE;
    record->Config = module | (u32)transaction | ((write_flags & 3) << 12) | ((u32)adapter->DeviceId << 16);
    record->Offset = offset;
    record->DataSize = length;
    if (access_type != 5 && data && length)
        memcpy(record + 1, data, length);
    const int error = SendNvm(adapter, ZEL_BSD_SIOCSDRVSPEC, record);
    if (!error)
        return ZEL_SUCCESS;
    ZelMaskedDebugPrint(kNvmLog, "Error %d: Can not write to NVM via Base Driver.\n", error);
    if (((u32)transaction & 0xF00) == kStartTransaction)
        Global_BaseDriverWriteTransaction = 0;
    return _ZelOsSpecIoctlResultToZelErrorCode(error, ZEL_FLASH_WRITE_FAILED);
}

STATUS_CODE ZelGetBaseDriverCapabilities(DEVICE_LOCATION /*location*/, void * /*buffer*/, u32 /*size*/)
{
    ZelMaskedDebugPrint(kLog, "%s: Function not implemented\n", "ZelGetBaseDriverCapabilities");
    return ZEL_NOT_IMPLEMENTED;
}

STATUS_CODE ZelGetBaseDriverVersionById(u32 id, char *buffer, u32 size)
{
    static const char *const kCaller = "ZelGetBaseDriverVersionById";
    if (!buffer) {
        ZelMaskedDebugPrint(kLog, "%s: Version is NULL\n", kCaller);
        return ZEL_INVALID_PARAMETER;
    }
    if (size == 0) {
        ZelMaskedDebugPrint(kLog, "%s: VersionLength is 0\n", kCaller);
        return ZEL_INVALID_PARAMETER;
    }
    if (id >= ZEL_BASE_DRIVER_ID_LEGACY_GIGABIT && id <= ZEL_BASE_DRIVER_ID_LEGACY_100_GIGABIT) {
        ZelMaskedDebugPrint(kLog, "Legacy drivers are not available in the system\n");
        return ZEL_BASE_DRIVER_NOT_FOUND;
    }
    const std::string *driver = DriverOfId(id);
    if (!driver) {
        ZelMaskedDebugPrint(kLog, "Base driver ID (%d) is not supported!\n", (int)id);
        return ZEL_INVALID_PARAMETER;
    }
    std::string listing;
    if (RunProgram({Settings().sysctl, "-a"}, &listing) != 0)
        listing.clear();
    // The two scans per unit, filtering the listing in the process.
    auto find = [&listing](const std::string &needle, bool after_dash, char *version) {
        size_t at = 0;
        while (at < listing.size()) {
            size_t end = listing.find('\n', at);
            if (end == std::string::npos)
                end = listing.size();
            const std::string line = listing.substr(at, end - at);
            if (line.find(needle) != std::string::npos && ScanVersion(line, after_dash, version))
                return true;
            at = end + 1;
        }
        return false;
    };
    for (int unit = 0; unit <= 9; unit++) {
        char version[31] = "";
        const std::string node = *driver + "." + std::to_string(unit);
        if (find(node + ".iflib.driver_version", false, version) || find(node + ".%desc", true, version)) {
            bool too_small = false;
            const STATUS_CODE status = CopyVersion(version, buffer, size, &too_small);
            if (too_small)
                ZelMaskedDebugPrint(kLog, "%s: Version buffer is too small (version string: %s)\n", kCaller, version);
            return status;
        }
    }
    return ZEL_BASE_DRIVER_NOT_FOUND;
}

STATUS_CODE ZelGetBaseDriverVersionByLocation(const DEVICE_LOCATION *location, char *buffer, u32 size)
{
    static const char *const kCaller = "ZelGetBaseDriverVersionByLocation";
    if (!location || !buffer) {
        ZelMaskedDebugPrint(kLog, "%s: Version is NULL\n", kCaller);
        return ZEL_INVALID_PARAMETER;
    }
    if (size == 0) {
        ZelMaskedDebugPrint(kLog, "%s: VersionLength is 0\n", kCaller);
        return ZEL_INVALID_PARAMETER;
    }
    const int bus = location->Bus, device = ZEL_LOCATION_DEVICE(*location), function = ZEL_LOCATION_FUNCTION(*location);
    char node[ZEL_BSD_NAME_SIZE] = "";
    const STATUS_CODE status = _ZelOsSpecFindInterfaceNameAndNode(*location, nullptr, node);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kLog, "%s: Cannot find interface name for %d/%d/%d\n", kCaller, bus, device, function);
        return status;
    }
    std::string output;
    char version[31] = "";
    const std::string variable = std::string("dev.") + node + ".%desc";
    if (RunProgram({Settings().sysctl, variable}, &output) != 0 || !ScanVersion(output, true, version)) {
        ZelMaskedDebugPrint(kLog, "%s: sysctl command failed for %d/%d/%d\n", kCaller, bus, device, function);
        return ZEL_BASE_DRIVER_NOT_FOUND;
    }
    bool too_small = false;
    const STATUS_CODE copied = CopyVersion(version, buffer, size, &too_small);
    if (too_small)
        ZelMaskedDebugPrint(kLog, "%s: Version buffer is too small for %d/%d/%d (version string: %s)\n", kCaller, bus,
                            device, function, version);
    return copied;
}

STATUS_CODE ZelGetBaseDriverVersion(ADAPTER_HANDLE handle, char *buffer, u32 size)
{
    const ADAPTER_STRUCTURE *adapter = (const ADAPTER_STRUCTURE *)handle;
    if (!adapter) {
        ZelMaskedDebugPrint(kLog, "ERROR: %s: Adapter pointer is NULL! \n", "ZelGetBaseDriverVersion");
        return ZEL_INVALID_PARAMETER;
    }
    return ZelGetBaseDriverVersionByLocation(&adapter->Location, buffer, size);
}
