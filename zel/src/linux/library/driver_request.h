// The kernel-driver request record and the sending of one request.
#ifndef ZEL_DRIVER_REQUEST_H
#define ZEL_DRIVER_REQUEST_H

#include <string.h>

#include "zel_device.h"
#include "zel_types.h"

#if defined(_WIN32)
/* The Windows driver's record: room for 255 of its 264-byte locations. */
#define ZEL_DRIVER_REQUEST_SIZE 67344
#define ZEL_DRIVER_PAYLOAD_SIZE 67328
#else
#define ZEL_DRIVER_REQUEST_SIZE 4104
#define ZEL_DRIVER_PAYLOAD_SIZE 4088
#endif

/* Request groups: the plain ioctl numbers. */
#define ZEL_GROUP_OS 0x801u
#define ZEL_GROUP_PCI 0x802u
#define ZEL_GROUP_INTERRUPT 0x803u
#define ZEL_GROUP_ADAPTER 0x804u

#pragma pack(push, 1)
#if defined(_WIN32)
typedef struct _DRIVER_REQUEST {
    u64 FunctionId;
    u64 PayloadSize;
    u8 Payload[ZEL_DRIVER_PAYLOAD_SIZE];
} DRIVER_REQUEST;
#else
typedef struct _DRIVER_REQUEST {
    u64 FunctionId;
    u32 PayloadSize;
    u8 Unused[4];
    u8 Payload[ZEL_DRIVER_PAYLOAD_SIZE];
} DRIVER_REQUEST;
#endif
#pragma pack(pop)

#if defined(_WIN32)
static_assert(sizeof(DRIVER_REQUEST) == 67344 && offsetof(DRIVER_REQUEST, PayloadSize) == 8 &&
                  offsetof(DRIVER_REQUEST, Payload) == 16,
              "the Windows DRIVER_REQUEST is 67,344 bytes with a u64 payload size");
#else
static_assert(sizeof(DRIVER_REQUEST) == ZEL_DRIVER_REQUEST_SIZE, "DRIVER_REQUEST is 4104 bytes");
#endif

namespace zel::os {

// Little-endian field access at a payload offset (this layer runs on x86-64,
// so a plain copy is the wire order).
template <typename T> inline void PutField(DRIVER_REQUEST &request, u32 offset, T value)
{
    memcpy(request.Payload + offset, &value, sizeof(T));
}

template <typename T> inline T GetField(const DRIVER_REQUEST &request, u32 offset)
{
    T value;
    memcpy(&value, request.Payload + offset, sizeof(T));
    return value;
}

inline void PutLocation(DRIVER_REQUEST &request, u32 offset, const DEVICE_LOCATION &location)
{
    memcpy(request.Payload + offset, &location, sizeof(location));
}

// A request record on the caller's stack: header filled, the header and the
// payload's bytes zeroed (every preset of a value field is 0; the bytes after
// the payload carry no meaning).
inline void PrepareRequest(DRIVER_REQUEST &request, u64 function, u32 payload_size)
{
    const u32 used = payload_size < ZEL_DRIVER_PAYLOAD_SIZE ? payload_size : ZEL_DRIVER_PAYLOAD_SIZE;
    memset((void *)&request, 0, 16 + used);
    request.FunctionId = function;
    request.PayloadSize = payload_size;
}

// True while a kernel-driver connection is open.
bool DriverConnected();

// Sends the record on the kernel-driver descriptor; the system call's result.
// Without a connection nothing is sent and -1 is returned, leaving the presets.
int SendDriverRequest(u32 group, DRIVER_REQUEST &request);

// Sends a record that answers its status at offset 0: that status, or
// ZEL_IOCTL_FAILED when the connected driver failed the request (the record
// then holds nothing the driver wrote). Without a connection nothing is sent
// and the preset status answers.
STATUS_CODE SendForStatus(u32 group, DRIVER_REQUEST &request);

// Sends the record on a descriptor of the caller's own.
int SendDriverRequestOn(int descriptor, u32 group, DRIVER_REQUEST &request);

} // namespace zel::os

#endif
