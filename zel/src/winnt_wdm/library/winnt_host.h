// The seams between the Windows OS layer and the system below it. Each has a
// real back end making the Win32 calls (winnt_real.cpp); the simulated host
// installs stand-ins (sim/windows/) before the layer starts. Nothing above
// the OS layer sees these interfaces.
#ifndef ZEL_WINNT_HOST_H
#define ZEL_WINNT_HOST_H

#include <string>

#include "zel_types.h"

namespace zel::winnt {

// A handle of the Win32 calls as a number; 0 is a null handle.
using Handle = u64;
// The value of a device handle that is closed (INVALID_HANDLE_VALUE).
constexpr Handle kClosedHandle = ~0ull;

// The only road to the kernel driver: its device opened by name, one request
// record per control call (the driver answers in the record), and close.
class DriverPort {
public:
    virtual ~DriverPort() = default;
    // The device's handle, or kClosedHandle when it does not open.
    virtual Handle Open(const char *path) = 0;
    // Sends length bytes of the record as input buffer; the driver writes
    // its answer into the record in place. The call's own result.
    virtual bool Control(Handle device, u32 code, void *record, u32 length) = 0;
    virtual bool Close(Handle device) = 0;
};

// The service control manager and the driver file's version resource.
class ServiceManager {
public:
    virtual ~ServiceManager() = default;
    virtual Handle OpenManager(u32 access) = 0;
    // A kernel driver service started on demand, error control normal.
    virtual Handle CreateKernelService(Handle manager, const char *name, const char *display_name,
                                       const char *driver_path, u32 access) = 0;
    virtual Handle OpenKernelService(Handle manager, const char *name, u32 access) = 0;
    virtual bool StartKernelService(Handle service) = 0;
    virtual bool StopKernelService(Handle service) = 0;
    virtual bool DeleteKernelService(Handle service) = 0;
    virtual void CloseServiceHandle(Handle handle) = 0;
    // The error of the last failing call of this seam.
    virtual u32 LastError() = 0;
    // The size of a file's version resource, 0 when it has none.
    virtual u32 VersionResourceSize(const char *path) = 0;
    virtual bool ReadVersionResource(const char *path, void *block, u32 size) = 0;
    // The file version words of the fixed file information in a block read
    // above (most and least significant).
    virtual bool FixedFileVersion(const void *block, u32 *most, u32 *least) = 0;
};

// Administrators-group answers of the process token.
enum class AdminGroup {
    EnabledMember, // enabled, not for deny only
    NotEnabled,    // absent, disabled or for deny only, or the token cannot be read
    NoMemory,      // the group list cannot be allocated
};

// The system the layer runs on: version, processor, rights, folders,
// settings, the process, reboot.
class SystemIdentity {
public:
    virtual ~SystemIdentity() = default;
    // GetVersionExA: major, minor and platform id; false (with the error)
    // when the version cannot be read.
    virtual bool Version(u32 *major, u32 *minor, u32 *platform, u32 *error) = 0;
    // GetSystemInfo's processor architecture.
    virtual u16 ProcessorArchitecture() = 0;
    // CheckTokenMembership of the current token in the Administrators group.
    virtual bool IsAdministrator() = 0;
    // The token's group list walked for the Administrators group.
    virtual AdminGroup AdministratorsGroup() = 0;
    // The system folder ("C:\\Windows\\system32").
    virtual std::string SystemDirectory() = 0;
    virtual u64 ProcessId() = 0;
    // A 4-byte value under HKEY_LOCAL_MACHINE; false when it is missing.
    virtual bool RegistryDword(const char *key, const char *name, u32 *value) = 0;
    // GetLogicalProcessorInformation: true with the 32-byte entries in the
    // buffer; false with the error (122, insufficient buffer, with the length
    // needed when the buffer is null or too small).
    virtual bool ProcessorInformation(void *buffer, u32 *length, u32 *error) = 0;
    // Total physical memory in bytes.
    virtual u64 PhysicalMemoryBytes() = 0;
    // Enables the shutdown privilege and asks for a reboot.
    virtual bool Reboot() = 0;
};

// The system firmware tables: GetSystemFirmwareTable of the ACPI provider.
class FirmwareTables {
public:
    virtual ~FirmwareTables() = default;
    // The table's size when buffer is null; else the bytes copied (0 on failure).
    virtual u32 AcpiTable(u32 signature, void *buffer, u32 size) = 0;
};

// The performance counter and waits.
class Clock {
public:
    virtual ~Clock() = default;
    virtual u64 Counter() = 0;
    virtual u64 Frequency() = 0;
    // Returns after the microseconds have passed (a virtual clock moves on).
    virtual void Wait(u64 microseconds) = 0;
};

// The device manager's list of the present PCI functions (SetupAPI): the
// list of the PCI enumerator, its elements by index, and two properties of
// an element.
class DeviceManager {
public:
    virtual ~DeviceManager() = default;
    // The present functions of all classes; kClosedHandle when no list is made.
    virtual Handle OpenPciList() = 0;
    // False when the index is past the end.
    virtual bool HasElement(Handle list, u32 index) = 0;
    // The instance ID ("PCI\\VEN_...") into a buffer of size bytes.
    virtual bool InstanceId(Handle list, u32 index, char *buffer, u32 size) = 0;
    // The location-information property ("PCI bus b, device d, function f").
    virtual bool LocationInformation(Handle list, u32 index, char *buffer, u32 size) = 0;
    virtual void DestroyList(Handle list) = 0;
};

// The registry below HKEY_LOCAL_MACHINE, always the real one (the simulated
// host seeds it in the private prefix). Results are Win32 error codes.
constexpr long kRegistryMoreData = 234;
long RegistryOpen(const char *path, Handle *key);
// Queries a value's data; size in: the buffer's bytes, out: the value's.
long RegistryQuery(Handle key, const char *name, void *buffer, u32 *size);
// The index-th value name; size in: the buffer's bytes, out: the name's.
long RegistryValueName(Handle key, u32 index, char *name, u32 *size);
void RegistryClose(Handle key);

DeviceManager &CurrentDeviceManager();
void SetDeviceManager(DeviceManager *manager);
DriverPort &CurrentDriverPort();
ServiceManager &CurrentServiceManager();
SystemIdentity &CurrentIdentity();
FirmwareTables &CurrentFirmwareTables();
Clock &CurrentClock();
// Installs a stand-in for the whole process; nullptr restores the real one.
void SetDriverPort(DriverPort *port);
void SetServiceManager(ServiceManager *manager);
void SetIdentity(SystemIdentity *identity);
void SetFirmwareTables(FirmwareTables *tables);
void SetClock(Clock *clock);

} // namespace zel::winnt

#endif
