// The real back ends of the Windows layer's seams: the driver's device, the
// service control manager, version resources, the process token, the
// registry, the firmware tables, the performance counter, and the network
// driver's: the NDIS LAN interface class's list with its driver keys,
// friendly names and device-node status, the NDIS and private devices,
// registry texts and text conversion.
#include <windows.h>
#include <cfgmgr32.h>
#include <setupapi.h>

#include <atomic>
#include <vector>

#include "windevice_host.h"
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
        // The provider's signature, 'ACPI' as a big-endian word.
        return GetSystemFirmwareTable(0x41435049u, signature, buffer, buffer ? size : 0);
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

// Element `index` of a device information list, its instance ID and one of
// its registry properties, as both device lists answer them.
bool ListElement(Handle list, u32 index, SP_DEVINFO_DATA *element)
{
    memset(element, 0, sizeof(*element));
    element->cbSize = sizeof(*element);
    return SetupDiEnumDeviceInfo(AsHandle(list), index, element) != 0;
}

bool ListInstanceId(Handle list, u32 index, char *buffer, u32 size)
{
    SP_DEVINFO_DATA element;
    return ListElement(list, index, &element) &&
           SetupDiGetDeviceInstanceIdA(AsHandle(list), &element, buffer, size, nullptr);
}

bool ListProperty(Handle list, u32 index, DWORD property, char *buffer, u32 size)
{
    SP_DEVINFO_DATA element;
    return ListElement(list, index, &element) &&
           SetupDiGetDeviceRegistryPropertyA(AsHandle(list), &element, property, nullptr, (BYTE *)buffer, size,
                                             nullptr);
}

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
        return ListElement(list, index, &element);
    }
    bool InstanceId(Handle list, u32 index, char *buffer, u32 size) override
    {
        return ListInstanceId(list, index, buffer, size);
    }
    bool LocationInformation(Handle list, u32 index, char *buffer, u32 size) override
    {
        return ListProperty(list, index, SPDRP_LOCATION_INFORMATION, buffer, size);
    }
    void DestroyList(Handle list) override { SetupDiDestroyDeviceInfoList(AsHandle(list)); }

};

// GUID_NDIS_LAN_CLASS
const GUID kNdisLanClassGuid = {0xad498944, 0x762f, 0x11d0, {0x8d, 0xcb, 0x00, 0xc0, 0x4f, 0xc3, 0x35, 0x8c}};

class RealLanClassDevices final : public LanClassDevices {
public:
    Handle OpenLanList() override
    {
        HDEVINFO list = SetupDiGetClassDevsA(&kNdisLanClassGuid, nullptr, nullptr, DIGCF_DEVICEINTERFACE);
        return list == INVALID_HANDLE_VALUE ? kClosedHandle : FromHandle(list);
    }
    bool HasElement(Handle list, u32 index) override
    {
        SP_DEVINFO_DATA element;
        return ListElement(list, index, &element);
    }
    bool InstanceId(Handle list, u32 index, char *buffer, u32 size) override
    {
        return ListInstanceId(list, index, buffer, size);
    }
    long DriverKeyValue(Handle list, u32 index, const char *name, void *buffer, u32 *size) override
    {
        SP_DEVINFO_DATA element;
        if (!ListElement(list, index, &element))
            return ERROR_NO_MORE_ITEMS;
        HKEY key = SetupDiOpenDevRegKey(AsHandle(list), &element, DICS_FLAG_GLOBAL, 0, DIREG_DRV, 0xF003F);
        if (key == INVALID_HANDLE_VALUE)
            return (long)GetLastError() ? (long)GetLastError() : ERROR_FILE_NOT_FOUND;
        DWORD bytes = *size;
        const LONG answer = RegQueryValueExA(key, name, nullptr, nullptr, (BYTE *)buffer, &bytes);
        *size = bytes;
        RegCloseKey(key);
        return answer;
    }
    bool FriendlyName(Handle list, u32 index, char *buffer, u32 size) override
    {
        return ListProperty(list, index, SPDRP_FRIENDLYNAME, buffer, size);
    }
    bool DevNodeStatus(Handle list, u32 index, u32 *status, u32 *problem) override
    {
        SP_DEVINFO_DATA element;
        if (!ListElement(list, index, &element))
            return false;
        ULONG bits = 0, code = 0;
        if (CM_Get_DevNode_Status(&bits, &code, element.DevInst, 0) != CR_SUCCESS)
            return false;
        *status = bits;
        *problem = code;
        return true;
    }
    void DestroyList(Handle list) override { SetupDiDestroyDeviceInfoList(AsHandle(list)); }

};

class RealNetworkDevices final : public NetworkDevices {
public:
    Handle OpenDevice(const char *name) override
    {
        HANDLE device =
            CreateFileA(name, 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_READONLY, nullptr);
        if (device == INVALID_HANDLE_VALUE) {
            error_ = GetLastError();
            return kClosedHandle;
        }
        return FromHandle(device);
    }
    bool Control(Handle device, u32 code, const void *input, u32 input_size, void *output, u32 output_size) override
    {
        DWORD returned = 0;
        if (DeviceIoControl(AsHandle(device), code, (void *)input, input_size, output, output_size, &returned,
                            nullptr))
            return true;
        error_ = GetLastError();
        return false;
    }
    void CloseDevice(Handle device) override { CloseHandle(AsHandle(device)); }
    u32 LastError() override { return error_; }

private:
    std::atomic<u32> error_{0};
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
Slot<LanClassDevices, RealLanClassDevices> g_lan_class;
Slot<NetworkDevices, RealNetworkDevices> g_network_devices;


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

bool RegistryText(const char *path, const char *name, char *utf8, u32 value_bytes)
{
    constexpr u32 kPathChars = 1024;
    constexpr u32 kValueChars = 256;
    wchar_t wide_path[kPathChars], wide_name[kValueChars], value[kValueChars] = {};
    Utf8ToUtf16(path, wide_path, kPathChars);
    Utf8ToUtf16(name, wide_name, kValueChars);
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, wide_path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD bytes = value_bytes < sizeof(value) ? value_bytes : sizeof(value);
    const LONG answer = RegQueryValueExW(key, wide_name, nullptr, nullptr, (BYTE *)value, &bytes);
    RegCloseKey(key);
    if (answer != ERROR_SUCCESS)
        return false;
    value[kValueChars - 1] = 0;
    if (bytes / sizeof(wchar_t) < kValueChars)
        value[bytes / sizeof(wchar_t)] = 0;
    const int written = WideCharToMultiByte(CP_UTF8, 0, value, -1, utf8, 256, nullptr, nullptr);
    if (written <= 0)
        utf8[0] = 0;
    utf8[255] = 0;
    return written > 0;
}

void Utf8ToUtf16(const char *text, wchar_t *wide, u32 chars)
{
    if (!wide || chars == 0)
        return;
    wide[0] = 0;
    if (!text)
        return;
    const int needed = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (needed <= 0)
        return;
    std::vector<wchar_t> all((size_t)needed);
    MultiByteToWideChar(CP_UTF8, 0, text, -1, all.data(), needed);
    const size_t kept = (size_t)needed - 1 < chars - 1 ? (size_t)needed - 1 : chars - 1;
    memcpy(wide, all.data(), kept * sizeof(wchar_t));
    wide[kept] = 0;
}

LanClassDevices &CurrentLanClassDevices() { return g_lan_class.Current(); }
NetworkDevices &CurrentNetworkDevices() { return g_network_devices.Current(); }
void SetLanClassDevices(LanClassDevices *devices) { g_lan_class.stand_in = devices; }
void SetNetworkDevices(NetworkDevices *devices) { g_network_devices.stand_in = devices; }


} // namespace zel::winnt
