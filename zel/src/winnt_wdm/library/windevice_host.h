// The seams of the network-driver operations: the device manager's list of
// the NDIS LAN interface class, the NDIS and private devices of the LAN
// driver, and the LAN driver's stop and start methods in root\wmi. Each has a
// real back end (windevice_real.cpp); the simulated host installs stand-ins
// (sim/windows/) before the layer starts.
#ifndef ZEL_WINDEVICE_HOST_H
#define ZEL_WINDEVICE_HOST_H

#include "winnt_host.h"

namespace zel::winnt {

// The device manager's list of the adapters that expose the NDIS LAN
// interface class, elements by index.
class LanClassDevices {
public:
    virtual ~LanClassDevices() = default;
    // kClosedHandle when no list is made.
    virtual Handle OpenLanList() = 0;
    virtual bool HasElement(Handle list, u32 index) = 0;
    // The element's instance ID ("PCI\\VEN_...") into a buffer of size bytes.
    virtual bool InstanceId(Handle list, u32 index, char *buffer, u32 size) = 0;
    // A value of the element's driver (software) key; size in: the buffer's
    // bytes, out: the value's. A Win32 error, also when the key does not open.
    virtual long DriverKeyValue(Handle list, u32 index, const char *name, void *buffer, u32 *size) = 0;
    // The friendly-name property.
    virtual bool FriendlyName(Handle list, u32 index, char *buffer, u32 size) = 0;
    // The device node's status bits and problem code.
    virtual bool DevNodeStatus(Handle list, u32 index, u32 *status, u32 *problem) = 0;
    virtual void DestroyList(Handle list) = 0;
};

// The NDIS device of an adapter and the LAN driver's private control device.
class NetworkDevices {
public:
    virtual ~NetworkDevices() = default;
    // Opened without access rights, shared for reading; kClosedHandle when
    // it does not open (LastError tells why).
    virtual Handle OpenDevice(const char *name) = 0;
    // DeviceIoControl: false on failure (LastError tells why).
    virtual bool Control(Handle device, u32 code, const void *input, u32 input_size, void *output, u32 output_size) = 0;
    virtual void CloseDevice(Handle device) = 0;
    virtual u32 LastError() = 0;
};

// One call of a method of a class in root\wmi, step by step; objects are
// handles of the back end, released by Release. Results are HRESULTs.
class WmiMethods {
public:
    virtual ~WmiMethods() = default;
    // Starts COM on the calling thread and connects to root\wmi: 0 or
    // 0xC86A8001 (every failure printed by the back end).
    virtual u32 Connect() = 0;
    // Releases the connection and ends COM where Connect started it.
    virtual void Disconnect() = 0;
    virtual long GetClass(const wchar_t *name, Handle *object) = 0;
    // The method's input-parameter class.
    virtual long GetMethod(Handle object, const wchar_t *method, Handle *input_class) = 0;
    virtual long SpawnInstance(Handle input_class, Handle *instance) = 0;
    // A u32 value changed to its text (as a variant is changed in place);
    // false when the change fails.
    virtual bool ChangeToText(u32 value, wchar_t *text, u32 chars) = 0;
    // A parameter put with the CIM type unsigned 32-bit: the text when there
    // is one, else the number.
    virtual long Put(Handle instance, const wchar_t *name, const wchar_t *text, u32 value) = 0;
    virtual long ExecMethod(const wchar_t *object_path, const wchar_t *method, Handle input) = 0;
    virtual void Release(Handle object) = 0;
};

// Registry texts below HKEY_LOCAL_MACHINE, always the real registry, read as
// UTF-16 into a buffer of value_bytes bytes (at most 256 characters) and
// given as UTF-8 in a 256-byte buffer; false when the key or value is missing
// or longer than the buffer.
bool RegistryText(const char *path, const char *name, char *utf8, u32 value_bytes);
// UTF-8 into UTF-16, cut to chars - 1 code units and terminated.
void Utf8ToUtf16(const char *text, wchar_t *wide, u32 chars);

LanClassDevices &CurrentLanClassDevices();
NetworkDevices &CurrentNetworkDevices();
WmiMethods &CurrentWmiMethods();
// Installs a stand-in for the whole process; nullptr restores the real one.
void SetLanClassDevices(LanClassDevices *devices);
void SetNetworkDevices(NetworkDevices *devices);
void SetWmiMethods(WmiMethods *methods);

} // namespace zel::winnt

#endif
