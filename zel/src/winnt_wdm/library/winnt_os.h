// What the Windows layer's files share: the driver connection's state, the
// sending of one request record, the request wrappers and the names of the
// driver and its service.
#ifndef ZEL_WINNT_OS_H
#define ZEL_WINNT_OS_H

#include "driver_request.h"
#include "winnt_host.h"
#include "zel_device.h"
#include "zel_os.h"
#include "zel_pci.h"

#define ZEL_OS_TYPE_WIN9X 6u
#define ZEL_OS_TYPE_WINNT4 8u
#define ZEL_OS_TYPE_WIN2K 9u
#define ZEL_OS_TYPE_WINXP32 10u
#define ZEL_OS_TYPE_WINXP64 11u

namespace zel::winnt {

// The device of the required driver version, and its service.
constexpr const char *kDevicePath = "\\\\.\\ZEL_1_4";
constexpr const char *kServiceName = "ZEL";
constexpr const char *kServiceDisplayName = "Zel Service ";
constexpr u32 kRequiredMajor = 1;
constexpr u32 kRequiredMinor = 4;
// The version the mismatch message asks for.
constexpr u32 kExpectedVersion[4] = {1, 4, 0, 11};
// The least rights the connection needs of the manager and the service.
constexpr u32 kManagerAccess = 0x0001 | 0x0002;                   // connect, create service
constexpr u32 kServiceAccess = 0x0004 | 0x0010 | 0x0020 | 0x10000; // query status, start, stop, delete

// The device type of the control codes: the maker's vendor ID (a setting of
// the build, as in the device tables).
u32 ControlCode(u32 group);

extern Handle Global_ZelDriverHandle;
extern u64 Global_ZelProcessId;

inline bool DriverOpen()
{
    return Global_ZelDriverHandle != kClosedHandle;
}

// Sends one record while the device is open: false when it was not sent or
// the control call failed; the record keeps its presets then.
bool Send(u32 group, DRIVER_REQUEST &request);

// Status-bearing answers: a request that was not sent answers 0xC86A2017;
// one whose control call failed keeps a failure status the driver wrote in
// the record, else answers 0xC86A2017 too (the driver's own answer otherwise
// stays).
STATUS_CODE SendForStatus(u32 group, DRIVER_REQUEST &request, u32 status_offset = 0);

// The driver file for the OS type code, below the system folder.
std::string DriverPath(const std::string &system_folder, u32 os_type, bool supported);

// The file version of a driver file; false without a readable resource
// (then *status tells why: 0xC86A8001 or 0xC86A0002).
bool DriverFileVersion(const char *path, u32 parts[4], STATUS_CODE *status);

bool InstallAndStartService();
void StopAndRemoveService();
bool IsUserAdmin();
bool CheckDriverFileVersion(const char *path);

// Timer slots are cleared by the start.
void ClearTimerSlots();

} // namespace zel::winnt

// The connection (Windows start and exit only).
ZEL_API STATUS_CODE _ZelOpenZktDriver(void);
ZEL_API STATUS_CODE _ZelCloseZktDriver(void);

// Group 0x801 wrappers.
ZEL_API STATUS_CODE _ZelGetDriverVersion(u32 *version);
ZEL_API u8 ZelReadPort8Ioctl(u64 port);
ZEL_API u16 ZelReadPort16Ioctl(u64 port);
ZEL_API u32 ZelReadPort32Ioctl(u64 port);
ZEL_API u8 ZelWritePort8Ioctl(u64 port, u8 value);
ZEL_API u8 ZelWritePort16Ioctl(u64 port, u16 value);
ZEL_API u8 ZelWritePort32Ioctl(u64 port, u32 value);
ZEL_API u8 ZelReadRegister8Ioctl(u64 address);
ZEL_API u16 ZelReadRegister16Ioctl(u64 address);
ZEL_API u32 ZelReadRegister32Ioctl(u64 address);
/* As the reads above; 1 when the driver took the request, 0 when it failed. */
ZEL_API u8 ZelReadRegister8IoctlChecked(u64 address, u8 *value);
ZEL_API u8 ZelReadRegister16IoctlChecked(u64 address, u16 *value);
ZEL_API u8 ZelReadRegister32IoctlChecked(u64 address, u32 *value);
ZEL_API u8 ZelWriteRegister8Ioctl(u64 address, u8 value);
ZEL_API u8 ZelWriteRegister16Ioctl(u64 address, u16 value);
ZEL_API u8 ZelWriteRegister32Ioctl(u64 address, u32 value);
ZEL_API STATUS_CODE ZelMmapAddressIoctl(u64 *address, u64 physical, u32 *length);
ZEL_API STATUS_CODE ZelUnmapAddressIoctl(u64 address, u64 physical, u32 length);
ZEL_API u64 ZelGetTimeStampIoctl(void);
ZEL_API void ZelDelayMicrosecondsIoctl(u32 microseconds);
ZEL_API u64 ZelGetPhysicalMemoryAddressIoctl(u64 address);
ZEL_API u64 _ZelAllocateMemoryNonPagedIoctl(u32 size, u32 alignment, u64 *physical);
ZEL_API void _ZelFreeMemoryNonPagedIoctl(u64 address);
ZEL_API u32 ZelAtomicIncrement32Ioctl(u64 address);
ZEL_API u32 ZelAtomicDecrement32Ioctl(u64 address);
ZEL_API u32 ZelAtomicTestSet32Ioctl(u64 address, u32 compare, u32 exchange);
ZEL_API STATUS_CODE ZelDebugPrintIoctl(const char *text);
ZEL_API u64 ZelKMemsetIoctl(u64 address, u32 value, u64 length);
ZEL_API u64 ZelKtoUMemcpyIoctl(u64 destination, u64 source, u64 length);
ZEL_API u64 ZelKtoKMemcpyIoctl(u64 destination, u64 source, u64 length);
ZEL_API u64 ZelUtoKMemcpyIoctl(u64 destination, u64 source, u64 length);
ZEL_API void _ZelEnableDebugPrintIoctl(u8 on);
ZEL_API u64 _ZelAllocateMemoryNonPagedExIoctl(u32 size, u32 alignment, u64 process_id, u64 *physical);
ZEL_API void _ZelFreeMemoryNonPagedExIoctl(u64 address, u64 process_id);
ZEL_API STATUS_CODE ZelMmapAddressExIoctl(u64 *address, u64 physical, u32 *length, u64 process_id);
ZEL_API STATUS_CODE ZelUnmapAddressExIoctl(u64 address, u64 physical, u32 length, u64 process_id);
ZEL_API u64 ZelGetPhysicalMemoryAddressExIoctl(u64 address);

// Group 0x802 wrappers.
ZEL_API u16 _ZelReadPciDeviceCountIoctl(void);
ZEL_API STATUS_CODE _ZelReadPciDeviceIoctl(DEVICE_LOCATION *list, u16 *count);
ZEL_API STATUS_CODE _ZelFillPciConfigSpecIoctl(DEVICE_LOCATION location, u8 *header, u32 value);
ZEL_API STATUS_CODE _ZelOSReadPciConfig32Ioctl(DEVICE_LOCATION location, u32 dword_index, u32 *value);
ZEL_API STATUS_CODE _ZelOSWritePciConfig32Ioctl(DEVICE_LOCATION location, u32 dword_index, u32 value);
ZEL_API STATUS_CODE _ZelOSWritePciConfigVariableIoctl(DEVICE_LOCATION location, u32 dword_index, u8 byte_mask,
                                                      u32 value);
ZEL_API STATUS_CODE _ZelEnablePciDeviceIoctl(DEVICE_LOCATION location);

// Group 0x804 wrappers.
ZEL_API u64 _ZelCreateDeviceContextIoctl(void);
ZEL_API void _ZelSetDeviceContextLocationIoctl(u64 context, const DEVICE_LOCATION *location);
ZEL_API STATUS_CODE _ZelGetDeviceNameIoctl(u64 context, char *name, u32 size);
ZEL_API void _ZelReleaseDeviceContextIoctl(u64 context);
ZEL_API u32 _ZelGetZktDriverReferenceCounterIoctl(void);
ZEL_API u8 _ZelMarkAdapterInUseIoctl(DEVICE_LOCATION location, u8 mark);
ZEL_API u8 _ZelIsAdapterInUse(DEVICE_LOCATION location);

// Driver management entry points.
ZEL_API STATUS_CODE ZelGetZktDriverVersionFromDriver(char *text, u32 size);
ZEL_API STATUS_CODE _ZelEnableZktDriverLogs(void);
ZEL_API STATUS_CODE _ZelDisableZktDriverLogs(void);
ZEL_API u32 _ZelGetZktDriverReferenceCounter(void);

// PCI configuration hooks of the Windows layer.
ZEL_API STATUS_CODE _ZelOSReadPciExConfig32(DEVICE_LOCATION location, u32 dword_index, u32 *value);
ZEL_API STATUS_CODE _ZelOSWritePciExConfig32(DEVICE_LOCATION location, u32 dword_index, u32 value);
ZEL_API STATUS_CODE _ZelOsReadPciExConfigSpace(DEVICE_LOCATION location, u32 offset, u32 length, u8 *buffer);
ZEL_API STATUS_CODE _ZelOsWritePciExConfigSpace(DEVICE_LOCATION location, u32 offset, u32 length, const u8 *data);
ZEL_API STATUS_CODE _ZelPermitPciDevice(DEVICE_LOCATION location);
ZEL_API u8 _ZelIsSystemUsingTranslatedResources(void);
extern u8 Global_ZelUseTranslatedResources;

// Device discovery through the device manager and the registry.
ZEL_API STATUS_CODE _ZelScanForDevices(DEVICE_LOCATION *locations, u32 *count);
ZEL_API u32 _ZelHexStringToValue(const char *text, u32 count);
ZEL_API void _ZelParseLocationInformation(const char *text, DEVICE_LOCATION *location);
ZEL_API void _ZelGetClassCodeFromCompatibleIds(ZEL_DEVICE *device, const u8 *bytes, u32 length);
ZEL_API STATUS_CODE _ZelReadResourceConfiguration(ZEL_DEVICE *device, const char *instance_id, u8 *buffer,
                                                  u32 *size);
ZEL_API STATUS_CODE _ZelFillResourcesFromResourceList(ZEL_DEVICE *device, const u8 *list, u32 length);
ZEL_API u8 _ZelDoResourcesMatch(const ZEL_DEVICE *a, const ZEL_DEVICE *b);
ZEL_API STATUS_CODE _ZelFindTranslatedResources(ZEL_DEVICE *device);

// OS services of the Windows layer beyond the shared interface.
ZEL_API u8 ZelIsNanoServer(void);
ZEL_API u64 ZelGetPhysicalMemorySize(void);
ZEL_API u64 _ZelFindEfiRsdPtrStructureTable(void);
ZEL_API void *_ZelAllocateMemoryNonPagedPciWin(u32 size, u32 alignment, u64 *physical);

#endif
