// The Windows network-driver operations and the adapter binding: the
// adapter's element of the NDIS LAN interface class, OID requests to its LAN
// driver, the LAN driver's stop and start (private requests, or its WMI
// methods), registry texts, the connection name, and the OS context of an
// open adapter.
#ifndef ZEL_WINDEVICE_I_H
#define ZEL_WINDEVICE_I_H

#include "zel_adapter.h"
#include "zel_device.h"

namespace zel::winnt {

// The NDIS LAN interface class and the network adapter setup class.
constexpr const char *kNdisLanClass = "{ad498944-762f-11d0-8dcb-00c04fc3358c}";
constexpr const char *kNetworkAdapterClass = "{4D36E972-E325-11CE-BFC1-08002BE10318}";
constexpr u32 kNdisQueryGlobalStats = 0x00170002;
constexpr u32 kLanStopOid = 0xFF0201F6;
constexpr u32 kLanStartOid = 0xFF0201F5;
constexpr u32 kLanDeviceNameOid = 0xFF0201A9;
constexpr u32 kLanPrivateControl = 0x00172800;
constexpr const char *kWmiStopClass = "CrvnLan_AdapterStop";
constexpr const char *kWmiStartClass = "CrvnLan_AdapterStart";
constexpr const char *kWmiStopMethod = "WmiAdapterStop";
constexpr const char *kWmiStartMethod = "WmiAdapterStart";
// The device-status bit of a device with a problem, and the problem code of
// a disabled device.
constexpr u32 kDevNodeHasProblem = 0x400;
constexpr u32 kProblemDisabled = 22;

// The request of the private control code, for input and output alike.
#pragma pack(push, 1)
struct OID_INFO {
    u32 Oid;
    u8 Reserved[8];
    u8 Answer[8];
};
#pragma pack(pop)
static_assert(sizeof(OID_INFO) == 20);

} // namespace zel::winnt

// The OS context of one open adapter.
struct OsDeviceDetails {
    char DeviceName[260];
    u8 InUseByLibrary;    // this library holds the in-use mark
    u64 DeviceContext;    // the kernel driver's context of the device
    u8 StoppedLanDriver;  // this open stopped the LAN driver: the close starts it
};

ZEL_API STATUS_CODE _ZelIssueWindowsOid(ADAPTER_STRUCTURE *adapter, const char *name, u32 oid, u32 *answer);
ZEL_API STATUS_CODE _ZelGetAdapterNetCfgInstanceFromRegistry(const char *instance_id, u32 instance_id_size,
                                                             char *netcfg, u32 netcfg_size, char *description,
                                                             u32 description_size, char *friendly_name,
                                                             u32 friendly_name_size);
ZEL_API u8 _ZelIsDeviceDisabled(ADAPTER_STRUCTURE *adapter);
ZEL_API STATUS_CODE _ZelWmiStopStartDriver(ADAPTER_STRUCTURE *adapter, u8 stop);
ZEL_API STATUS_CODE _ZelReadRegistryStringValue(const char *path, const char *name, char *buffer, u32 size);
ZEL_API STATUS_CODE _ZelGetOsDeviceDetails(DEVICE_LOCATION location, OsDeviceDetails *details);
ZEL_API STATUS_CODE _ZelGetDeviceSymbolicLinkFromRegistry(DEVICE_LOCATION location, char *text);
ZEL_API STATUS_CODE _ZelStopLanDriver(ADAPTER_STRUCTURE *adapter, OsDeviceDetails *details);
ZEL_API STATUS_CODE _ZelStartLanDriver(ADAPTER_STRUCTURE *adapter, OsDeviceDetails *details);
// The WMI object path of a class's instance: the class, ".InstanceName=" and
// the instance name in double quotes, with '"' and '\' escaped; at most 259
// characters.
ZEL_API void _ZelWmiObjectPath(const char *class_name, const char *instance_name, char *path, u32 size);

#endif
