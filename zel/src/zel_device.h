/* Device records that cross the access layer's interface: the PCI location of
 * a device, the device-information record and the 64-byte configuration
 * header image. The location and the device record have a form per platform:
 * 16 and 140 bytes on Linux and FreeBSD, 264 and 388 bytes on Windows (where
 * the location carries the device's instance ID). Code above the OS layers
 * uses sizeof, the named constants and the accessors below, never the sizes
 * themselves or the bytes one platform alone has. */
#ifndef ZEL_DEVICE_H
#define ZEL_DEVICE_H

#include <string.h>

#include "zel_types.h"

#define ZEL_LOCATION_TAG 0xA55A5AA5u
#define ZEL_DEVICE_TAG 0xA55A5AA5u
#define ZEL_DEVICE_MAX_RESOURCES 6

/* Resource types of ZEL_DEVICE_RESOURCE and of the kernel driver's answers. */
#define ZEL_RESOURCE_IO 1u
#define ZEL_RESOURCE_MEMORY 2u

#pragma pack(push, 1)

#if defined(_WIN32)
#define ZEL_LOCATION_INSTANCE_ID_BYTES 256

/* Where a PCI function sits, as the Windows device scan fills it. */
typedef struct _DEVICE_LOCATION {
    u8 Bus;
    u8 DeviceFunction; /* bits 0-4 device number, bits 5-7 function number */
    u8 Reserved;       /* 0 */
    u8 Segment;        /* PCI segment (domain), low 8 bits */
    char InstanceId[ZEL_LOCATION_INSTANCE_ID_BYTES]; /* without its leading "PCI\\", terminated */
    u32 Tag;           /* ZEL_LOCATION_TAG for a location the scan filled */
} DEVICE_LOCATION;
#else
/* Where a PCI function sits. Locations from a bus scan have only bytes 0-3 set. */
typedef struct _DEVICE_LOCATION {
    u8 Bus;
    u8 DeviceFunction; /* bits 0-4 device number, bits 5-7 function number */
    u8 Reserved;       /* 0 */
    u8 Segment;        /* PCI segment (domain), low 8 bits */
    u32 Tag;           /* ZEL_LOCATION_TAG for a full location record, else 0 */
    u8 ParentLocation[4]; /* virtual function: first four bytes of its physical function's location */
    u16 ModuleNumber;     /* virtual function: the module that serves it */
    u8 VirtualFunction;   /* 1 for a virtual function */
    u8 Reserved2;         /* 0 */
} DEVICE_LOCATION;
#endif

typedef struct _ZEL_DEVICE_RESOURCE {
    u32 Type; /* ZEL_RESOURCE_IO or ZEL_RESOURCE_MEMORY */
    u64 Address;
} ZEL_DEVICE_RESOURCE;

/* Device information, as filled by the device scan. */
#if defined(_WIN32)
typedef struct _ZEL_DEVICE {
    u32 Tag; /* ZEL_DEVICE_TAG */
    u16 VendorId;
    u16 DeviceId;
    u16 SubsystemId;
    u16 SubsystemVendorId;
    u8 RevisionId;
    u32 BaseClass;
    u8 SubClass;
    u32 ResourceCount;
    ZEL_DEVICE_RESOURCE Resources[ZEL_DEVICE_MAX_RESOURCES];
    u8 FromConfigSpace; /* 1 when the interrupt fields are valid */
    u32 InterruptLine;
    u32 InterruptVector;
    u32 InterruptLevel;
    u32 InterruptAffinity; /* low 32 bits */
    u32 Reserved;
    u64 Reserved1;
    DEVICE_LOCATION Location;
    u8 AllocatedConfiguration; /* 1 when the resources came from the allocated configuration */
} ZEL_DEVICE;
#else
typedef struct _ZEL_DEVICE {
    u32 Tag; /* ZEL_DEVICE_TAG */
    u16 VendorId;
    u16 DeviceId;
    u16 SubsystemId;
    u16 SubsystemVendorId;
    u8 RevisionId;
    u32 BaseClass; /* configuration byte 0x0B */
    u8 SubClass;   /* configuration byte 0x0A */
    u32 ResourceCount;
    ZEL_DEVICE_RESOURCE Resources[ZEL_DEVICE_MAX_RESOURCES];
    u8 FromConfigSpace; /* 1 when filled from configuration space */
    u32 InterruptLine;  /* configuration byte 0x3C */
    u8 Reserved[24];
    DEVICE_LOCATION Location;
    u8 Reserved2;
} ZEL_DEVICE;
#endif

/* The first 64 bytes of a function's configuration space (type 0 header) as
 * read, with vendor and device ID replaced when a substitution is registered. */
typedef struct _PCI_DEVICE {
    u16 VendorId;
    u16 DeviceId;
    u16 Command;
    u16 Status;
    u8 RevisionId;
    u8 ProgrammingInterface;
    u8 SubClass;
    u8 BaseClass;
    u8 CacheLineSize;
    u8 LatencyTimer;
    u8 HeaderType;
    u8 Bist;
    u32 BaseAddresses[6];
    u32 CardbusCisPointer;
    u16 SubsystemVendorId;
    u16 SubsystemId;
    u32 ExpansionRomAddress;
    u8 CapabilitiesPointer;
    u8 Reserved[7];
    u8 InterruptLine;
    u8 InterruptPin;
    u8 MinimumGrant;
    u8 MaximumLatency;
} PCI_DEVICE;

#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(ZEL_DEVICE_RESOURCE) == 12, "a device resource is 12 bytes");
#if defined(_WIN32)
static_assert(sizeof(DEVICE_LOCATION) == 264 && offsetof(DEVICE_LOCATION, InstanceId) == 4 &&
                  offsetof(DEVICE_LOCATION, Tag) == 260,
              "the Windows DEVICE_LOCATION is 264 bytes, its tag at 260");
static_assert(sizeof(ZEL_DEVICE) == 388, "the Windows ZEL_DEVICE is 388 bytes");
static_assert(offsetof(ZEL_DEVICE, Resources) == 22 && offsetof(ZEL_DEVICE, FromConfigSpace) == 94 &&
                  offsetof(ZEL_DEVICE, InterruptLine) == 95 && offsetof(ZEL_DEVICE, InterruptAffinity) == 107 &&
                  offsetof(ZEL_DEVICE, Location) == 123 && offsetof(ZEL_DEVICE, AllocatedConfiguration) == 387,
              "Windows ZEL_DEVICE field offsets");
#else
static_assert(sizeof(DEVICE_LOCATION) == 16, "DEVICE_LOCATION is 16 bytes");
static_assert(sizeof(ZEL_DEVICE) == 140, "ZEL_DEVICE is 140 bytes");
static_assert(offsetof(ZEL_DEVICE, Resources) == 22 && offsetof(ZEL_DEVICE, FromConfigSpace) == 94 &&
                  offsetof(ZEL_DEVICE, InterruptLine) == 95 && offsetof(ZEL_DEVICE, Location) == 123,
              "ZEL_DEVICE field offsets");
#endif
static_assert(sizeof(PCI_DEVICE) == 64, "PCI_DEVICE is the 64-byte header");
static_assert(offsetof(PCI_DEVICE, SubsystemVendorId) == 0x2C && offsetof(PCI_DEVICE, CapabilitiesPointer) == 0x34 &&
                  offsetof(PCI_DEVICE, InterruptLine) == 0x3C,
              "PCI_DEVICE field offsets");
#endif

#define ZEL_LOCATION_DEVICE(location) ((u8)((location).DeviceFunction & 0x1F))
#define ZEL_LOCATION_FUNCTION(location) ((u8)(((location).DeviceFunction >> 5) & 0x7))
#define ZEL_LOCATION_DEVICE_FUNCTION(device, function) ((u8)(((device) & 0x1F) | (((function) & 0x7) << 5)))

/* The virtual-function bytes of a location (Linux and FreeBSD; a Windows
 * location has none, so it is never a virtual function's). */
static inline int ZelLocationIsVirtualFunction(const DEVICE_LOCATION *location)
{
#if defined(_WIN32)
    (void)location;
    return 0;
#else
    return location->VirtualFunction == 1;
#endif
}

/* The module that serves a virtual function's location. */
static inline u16 ZelLocationModuleNumber(const DEVICE_LOCATION *location)
{
#if defined(_WIN32)
    (void)location;
    return 0;
#else
    return location->ModuleNumber;
#endif
}

/* The PCI Express slot word of a virtual function's physical function (its
 * location's first two bytes). */
static inline u16 ZelLocationParentSlot(const DEVICE_LOCATION *location)
{
#if defined(_WIN32)
    (void)location;
    return 0;
#else
    return (u16)(location->ParentLocation[0] | location->ParentLocation[1] << 8);
#endif
}

/* Whether a location is a virtual function's of the given physical function. */
static inline int ZelLocationIsVirtualFunctionOf(const DEVICE_LOCATION *location, const DEVICE_LOCATION *parent)
{
#if defined(_WIN32)
    (void)location;
    (void)parent;
    return 0;
#else
    return location->VirtualFunction && memcmp(location->ParentLocation, parent, sizeof(location->ParentLocation)) == 0;
#endif
}

/* Marks a location as a virtual function's: its physical function's first
 * four location bytes and the module serving it. */
static inline void ZelLocationMarkVirtualFunction(DEVICE_LOCATION *location, const DEVICE_LOCATION *parent,
                                                  u16 module_number)
{
#if defined(_WIN32)
    (void)location;
    (void)parent;
    (void)module_number;
#else
    memcpy(location->ParentLocation, parent, sizeof(location->ParentLocation));
    location->ModuleNumber = module_number;
    location->VirtualFunction = 1;
#endif
}

#endif
