// The real back ends of the network-driver seams: the device manager's list
// of the NDIS LAN interface class with its driver keys, friendly names and
// device-node status, the NDIS and private devices, registry texts and text
// conversion.
#include <windows.h>
#include <cfgmgr32.h>
#include <initguid.h>
#include <setupapi.h>

#include <atomic>
#include <vector>

#include "windevice_host.h"
#include "windevice_i.h"

namespace zel::winnt {

namespace {

// GUID_NDIS_LAN_CLASS
const GUID kNdisLanClassGuid = {0xad498944, 0x762f, 0x11d0, {0x8d, 0xcb, 0x00, 0xc0, 0x4f, 0xc3, 0x35, 0x8c}};

HANDLE AsHandle(Handle handle)
{
    return (HANDLE)(uintptr_t)handle;
}

Handle FromHandle(HANDLE handle)
{
    return (Handle)(uintptr_t)handle;
}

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
        return Element(list, index, &element);
    }
    bool InstanceId(Handle list, u32 index, char *buffer, u32 size) override
    {
        SP_DEVINFO_DATA element;
        return Element(list, index, &element) &&
               SetupDiGetDeviceInstanceIdA(AsHandle(list), &element, buffer, size, nullptr);
    }
    long DriverKeyValue(Handle list, u32 index, const char *name, void *buffer, u32 *size) override
    {
        SP_DEVINFO_DATA element;
        if (!Element(list, index, &element))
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
        SP_DEVINFO_DATA element;
        return Element(list, index, &element) &&
               SetupDiGetDeviceRegistryPropertyA(AsHandle(list), &element, SPDRP_FRIENDLYNAME, nullptr,
                                                 (BYTE *)buffer, size, nullptr);
    }
    bool DevNodeStatus(Handle list, u32 index, u32 *status, u32 *problem) override
    {
        SP_DEVINFO_DATA element;
        if (!Element(list, index, &element))
            return false;
        ULONG bits = 0, code = 0;
        if (CM_Get_DevNode_Status(&bits, &code, element.DevInst, 0) != CR_SUCCESS)
            return false;
        *status = bits;
        *problem = code;
        return true;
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

Slot<LanClassDevices, RealLanClassDevices> g_lan_class;
Slot<NetworkDevices, RealNetworkDevices> g_network_devices;

} // namespace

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
