// The real back ends of the Windows layer's seams: the driver's device, the
// service control manager, version resources, the process token, the
// registry, the firmware tables and the performance counter.
#include <windows.h>
#include <setupapi.h>

#include <atomic>
#include <vector>

#include "winnt_host.h"

namespace zel::winnt {

namespace {

HANDLE AsHandle(Handle handle)
{
    return (HANDLE)(uintptr_t)handle;
}

Handle FromHandle(HANDLE handle)
{
    return (Handle)(uintptr_t)handle;
}

class RealDriverPort final : public DriverPort {
public:
    Handle Open(const char *path) override
    {
        HANDLE device =
            CreateFileA(path, 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_READONLY, nullptr);
        return device == INVALID_HANDLE_VALUE ? kClosedHandle : FromHandle(device);
    }
    bool Control(Handle device, u32 code, void *record, u32 length) override
    {
        DWORD returned = 0;
        return DeviceIoControl(AsHandle(device), code, record, length, nullptr, 0, &returned, nullptr) != 0;
    }
    bool Close(Handle device) override { return CloseHandle(AsHandle(device)) != 0; }
};

class RealServiceManager final : public ServiceManager {
public:
    Handle OpenManager(u32 access) override { return Keep(FromHandle(OpenSCManagerA(nullptr, nullptr, access))); }
    Handle CreateKernelService(Handle manager, const char *name, const char *display_name, const char *driver_path,
                               u32 access) override
    {
        SC_HANDLE service = CreateServiceA((SC_HANDLE)AsHandle(manager), name, display_name, access,
                                           SERVICE_KERNEL_DRIVER, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                           driver_path, nullptr, nullptr, nullptr, nullptr, nullptr);
        return Keep(FromHandle(service));
    }
    Handle OpenKernelService(Handle manager, const char *name, u32 access) override
    {
        return Keep(FromHandle(OpenServiceA((SC_HANDLE)AsHandle(manager), name, access)));
    }
    bool StartKernelService(Handle service) override { return Keep(StartServiceA((SC_HANDLE)AsHandle(service), 0, nullptr)); }
    bool StopKernelService(Handle service) override
    {
        SERVICE_STATUS status = {};
        return Keep(ControlService((SC_HANDLE)AsHandle(service), SERVICE_CONTROL_STOP, &status));
    }
    bool DeleteKernelService(Handle service) override { return Keep(::DeleteService((SC_HANDLE)AsHandle(service))); }
    void CloseServiceHandle(Handle handle) override { ::CloseServiceHandle((SC_HANDLE)AsHandle(handle)); }
    u32 LastError() override { return error_; }
    u32 VersionResourceSize(const char *path) override
    {
        DWORD ignored = 0;
        return GetFileVersionInfoSizeA(path, &ignored);
    }
    bool ReadVersionResource(const char *path, void *block, u32 size) override
    {
        return GetFileVersionInfoA(path, 0, size, block) != 0;
    }
    bool FixedFileVersion(const void *block, u32 *most, u32 *least) override
    {
        VS_FIXEDFILEINFO *info = nullptr;
        UINT length = 0;
        if (!VerQueryValueA(block, "\\", (void **)&info, &length) || !info || length < sizeof(*info))
            return false;
        *most = info->dwFileVersionMS;
        *least = info->dwFileVersionLS;
        return true;
    }

private:
    // Keeps the error of a failing call for LastError.
    template <typename T> T Keep(T result)
    {
        if (!result)
            error_ = GetLastError();
        return result;
    }
    u32 error_ = 0;
};

class RealIdentity final : public SystemIdentity {
public:
    bool Version(u32 *major, u32 *minor, u32 *platform, u32 *error) override
    {
        OSVERSIONINFOA info = {};
        info.dwOSVersionInfoSize = sizeof(info);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        const BOOL read = GetVersionExA(&info);
#pragma GCC diagnostic pop
        if (!read) {
            *error = GetLastError();
            return false;
        }
        *major = info.dwMajorVersion;
        *minor = info.dwMinorVersion;
        *platform = info.dwPlatformId;
        return true;
    }
    u16 ProcessorArchitecture() override
    {
        SYSTEM_INFO info = {};
        GetSystemInfo(&info);
        return info.wProcessorArchitecture;
    }
    bool IsAdministrator() override
    {
        SID_IDENTIFIER_AUTHORITY authority = SECURITY_NT_AUTHORITY;
        PSID administrators = nullptr;
        if (!AllocateAndInitializeSid(&authority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0,
                                      0, 0, 0, &administrators))
            return false;
        BOOL member = FALSE;
        if (!CheckTokenMembership(nullptr, administrators, &member))
            member = FALSE;
        FreeSid(administrators);
        return member != FALSE;
    }
    AdminGroup AdministratorsGroup() override
    {
        HANDLE token = nullptr;
        if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) {
            if (GetLastError() != ERROR_NO_TOKEN || !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
                return AdminGroup::NotEnabled;
        }
        AdminGroup answer = AdminGroup::NotEnabled;
        DWORD size = 0;
        GetTokenInformation(token, TokenGroups, nullptr, 0, &size);
        TOKEN_GROUPS *groups = size ? (TOKEN_GROUPS *)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size) : nullptr;
        if (!groups) {
            answer = size ? AdminGroup::NoMemory : AdminGroup::NotEnabled;
        } else if (GetTokenInformation(token, TokenGroups, groups, size, &size)) {
            SID_IDENTIFIER_AUTHORITY authority = SECURITY_NT_AUTHORITY;
            PSID administrators = nullptr;
            if (AllocateAndInitializeSid(&authority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0,
                                         0, 0, 0, 0, &administrators)) {
                for (DWORD i = 0; i < groups->GroupCount; i++) {
                    if (EqualSid(administrators, groups->Groups[i].Sid) &&
                        (groups->Groups[i].Attributes & 0x14) == 4) {
                        answer = AdminGroup::EnabledMember;
                        break;
                    }
                }
                FreeSid(administrators);
            }
        }
        if (groups)
            HeapFree(GetProcessHeap(), 0, groups);
        CloseHandle(token);
        return answer;
    }
    std::string SystemDirectory() override
    {
        char folder[MAX_PATH] = {};
        const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
        return length && length < MAX_PATH ? std::string(folder, length) : std::string();
    }
    u64 ProcessId() override { return GetCurrentProcessId(); }
    bool RegistryDword(const char *key, const char *name, u32 *value) override
    {
        HKEY opened = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &opened) != ERROR_SUCCESS)
            return false;
        DWORD data = 0;
        DWORD size = sizeof(data);
        DWORD type = 0;
        const LONG result = RegQueryValueExA(opened, name, nullptr, &type, (BYTE *)&data, &size);
        RegCloseKey(opened);
        if (result != ERROR_SUCCESS || size != sizeof(data))
            return false;
        *value = data;
        return true;
    }
    bool ProcessorInformation(void *buffer, u32 *length, u32 *error) override
    {
        DWORD size = *length;
        const BOOL read = GetLogicalProcessorInformation((SYSTEM_LOGICAL_PROCESSOR_INFORMATION *)buffer, &size);
        *length = size;
        *error = read ? 0 : GetLastError();
        return read != 0;
    }
    u64 PhysicalMemoryBytes() override
    {
        MEMORYSTATUSEX status = {};
        status.dwLength = sizeof(status);
        return GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
    }
    bool Reboot() override
    {
        HANDLE token = nullptr;
        if (!OpenThreadToken(GetCurrentThread(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, TRUE, &token) &&
            !OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
            return false;
        TOKEN_PRIVILEGES privileges = {};
        privileges.PrivilegeCount = 1;
        privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        if (LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &privileges.Privileges[0].Luid))
            AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
        CloseHandle(token);
        return ExitWindowsEx(EWX_REBOOT, 0) != 0;
    }
};

class RealFirmwareTables final : public FirmwareTables {
public:
    u32 AcpiTable(u32 signature, void *buffer, u32 size) override
    {
        return GetSystemFirmwareTable('ACPI', signature, buffer, buffer ? size : 0);
    }
};

class RealClock final : public Clock {
public:
    u64 Counter() override
    {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        return (u64)now.QuadPart;
    }
    u64 Frequency() override
    {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        return (u64)frequency.QuadPart;
    }
    void Wait(u64 microseconds) override
    {
        const u64 frequency = Frequency();
        const u64 end = Counter() + microseconds * frequency / 1000000;
        if (microseconds >= 2000)
            Sleep((DWORD)(microseconds / 1000 - 1));
        while (Counter() < end)
            YieldProcessor();
    }
};

class RealDeviceManager final : public DeviceManager {
public:
    Handle OpenPciList() override
    {
        HDEVINFO list = SetupDiGetClassDevsA(nullptr, "PCI", nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES);
        return list == INVALID_HANDLE_VALUE ? kClosedHandle : FromHandle(list);
    }
    bool HasElement(Handle list, u32 index) override
    {
        SP_DEVINFO_DATA element;
        return Element(list, index, &element);
    }
    bool InstanceId(Handle list, u32 index, char *buffer, u32 size) override
    {
        SP_DEVINFO_DATA element;
        return Element(list, index, &element) &&
               SetupDiGetDeviceInstanceIdA(AsHandle(list), &element, buffer, size, nullptr);
    }
    bool LocationInformation(Handle list, u32 index, char *buffer, u32 size) override
    {
        SP_DEVINFO_DATA element;
        return Element(list, index, &element) &&
               SetupDiGetDeviceRegistryPropertyA(AsHandle(list), &element, SPDRP_LOCATION_INFORMATION, nullptr,
                                                 (BYTE *)buffer, size, nullptr);
    }
    void DestroyList(Handle list) override { SetupDiDestroyDeviceInfoList(AsHandle(list)); }

private:
    static bool Element(Handle list, u32 index, SP_DEVINFO_DATA *element)
    {
        memset(element, 0, sizeof(*element));
        element->cbSize = sizeof(*element);
        return SetupDiEnumDeviceInfo(AsHandle(list), index, element) != 0;
    }
};

template <typename Seam, typename Real> struct Slot {
    Seam &Current()
    {
        Seam *installed = stand_in.load();
        return installed ? *installed : real;
    }
    Real real;
    std::atomic<Seam *> stand_in{nullptr};
};

Slot<DriverPort, RealDriverPort> g_port;
Slot<DeviceManager, RealDeviceManager> g_devices;
Slot<ServiceManager, RealServiceManager> g_services;
Slot<SystemIdentity, RealIdentity> g_identity;
Slot<FirmwareTables, RealFirmwareTables> g_firmware;
Slot<Clock, RealClock> g_clock;

} // namespace

long RegistryOpen(const char *path, Handle *key)
{
    HKEY opened = nullptr;
    const LONG error = RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &opened);
    *key = error == ERROR_SUCCESS ? FromHandle((HANDLE)opened) : 0;
    return error;
}

long RegistryQuery(Handle key, const char *name, void *buffer, u32 *size)
{
    DWORD bytes = *size;
    const LONG error = RegQueryValueExA((HKEY)AsHandle(key), name, nullptr, nullptr, (BYTE *)buffer, &bytes);
    *size = bytes;
    return error;
}

long RegistryValueName(Handle key, u32 index, char *name, u32 *size)
{
    DWORD chars = *size;
    const LONG error = RegEnumValueA((HKEY)AsHandle(key), index, name, &chars, nullptr, nullptr, nullptr, nullptr);
    *size = chars;
    return error;
}

void RegistryClose(Handle key)
{
    RegCloseKey((HKEY)AsHandle(key));
}

DeviceManager &CurrentDeviceManager() { return g_devices.Current(); }
void SetDeviceManager(DeviceManager *manager) { g_devices.stand_in = manager; }
DriverPort &CurrentDriverPort() { return g_port.Current(); }
ServiceManager &CurrentServiceManager() { return g_services.Current(); }
SystemIdentity &CurrentIdentity() { return g_identity.Current(); }
FirmwareTables &CurrentFirmwareTables() { return g_firmware.Current(); }
Clock &CurrentClock() { return g_clock.Current(); }
void SetDriverPort(DriverPort *port) { g_port.stand_in = port; }
void SetServiceManager(ServiceManager *manager) { g_services.stand_in = manager; }
void SetIdentity(SystemIdentity *identity) { g_identity.stand_in = identity; }
void SetFirmwareTables(FirmwareTables *tables) { g_firmware.stand_in = tables; }
void SetClock(Clock *clock) { g_clock.stand_in = clock; }

} // namespace zel::winnt
