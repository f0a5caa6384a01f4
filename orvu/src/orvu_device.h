/* Device selection screens: the full-screen and the line-mode list of PCI
 * devices, the list of an adapter's virtual functions, and small helpers.
 * The devices come from a device-list source: a table of operations over the
 * host's device scan that the program installs. */
#ifndef ORVU_DEVICE_H
#define ORVU_DEVICE_H

#include "orvu_types.h"

/* A device's 16-byte PCI location as the access layer keeps it: byte 0 the
 * bus, byte 1 the device (bits 0-4) and function (bits 5-7). */
typedef struct _ORVU_DEVICE_LOCATION {
#if defined(_WIN32)
    u8 Bytes[264]; /* the Windows location, with the device's instance ID */
#else
    u8 Bytes[16];
#endif
} ORVU_DEVICE_LOCATION;

#define ORVU_LOCATION_BUS(location) ((location).Bytes[0])
#define ORVU_LOCATION_DEVICE(location) ((u8)((location).Bytes[1] & 0x1Fu))
#define ORVU_LOCATION_FUNCTION(location) ((u8)((location).Bytes[1] >> 5))

/* What the screens show of a device. */
typedef struct _ORVU_DEVICE_IDS {
    u16 VendorId;
    u16 DeviceId;
    u8 BaseClass;
} ORVU_DEVICE_IDS;

/* Most devices a list shows. */
#define ORVU_MAX_LISTED_DEVICES 254u

/* The device-list source. Indexes run over the list the last Generate built.
 * Every operation may be null when the source has nothing to offer for it. */
typedef struct _ORVU_DEVICE_SOURCE {
    void *Context;
    /* The maker's PCI vendor ID, which a substituted device takes. */
    u16 MakerVendorId;
    /* Lines naming common device IDs, shown when asking for a substitute ID
     * (may be null). */
    const char *SubstitutionHints;
    /* Builds the list for the scan flags; its length into count. */
    STATUS_CODE (*Generate)(void *context, u32 scan_flags, u32 *count);
    void (*Free)(void *context);
    STATUS_CODE (*GetLocation)(void *context, u32 index, ORVU_DEVICE_LOCATION *location);
    STATUS_CODE (*GetIds)(void *context, u32 index, ORVU_DEVICE_IDS *ids);
    /* Names: text into buffer, length in/out as the access layer does. */
    STATUS_CODE (*GetBrandingString)(void *context, u32 index, char *buffer, u32 *length);
    STATUS_CODE (*GetInterfaceName)(void *context, u32 index, char *buffer, u32 *length);
    u8 (*IsSupported)(void *context, u32 index);
    u8 (*IsOpen)(void *context, u32 index);
    /* Opens the device's adapter for blinking; 0 on success. */
    STATUS_CODE (*Open)(void *context, u32 index);
    void (*Release)(void *context, u32 index);
    u32 (*GetMacType)(void *context, u32 index);
    u32 (*GetMediaType)(void *context, u32 index);
    STATUS_CODE (*BlinkLed)(void *context, u32 index, u32 seconds, u32 interval_ms);
    STATUS_CODE (*BlinkLeds)(void *context, u32 index, u32 seconds, u32 interval_ms);
    STATUS_CODE (*SubstituteDeviceId)(void *context, u32 index, u16 device_id);
    u8 (*IsDriverlessMode)(void *context);
    /* Virtual functions of an open adapter: with a null array only counts. */
    STATUS_CODE (*ScanVirtualDevices)(void *context, u64 adapter, ORVU_DEVICE_LOCATION *locations, u32 *count);
    STATUS_CODE (*GetLocationBrandingString)(void *context, const ORVU_DEVICE_LOCATION *location, char *buffer,
                                             u32 *length);
    STATUS_CODE (*GetLocationIds)(void *context, const ORVU_DEVICE_LOCATION *location, ORVU_DEVICE_IDS *ids);
} ORVU_DEVICE_SOURCE;

/* Installs the source the screens use; null goes back to the access layer's
 * bus scan, the source the screens use unless told otherwise. */
ORVU_API void OrvuSetDeviceSource(const ORVU_DEVICE_SOURCE *source);
ORVU_API const ORVU_DEVICE_SOURCE *OrvuGetDeviceSource(void);

/* The source over the access layer's bus scan (its OS layer started first). */
ORVU_API const ORVU_DEVICE_SOURCE *OrvuGetAccessLayerDeviceSource(void);

ORVU_API STATUS_CODE OrvuSelectDevice(u32 scan_flags, ORVU_DEVICE_LOCATION *location);
ORVU_API STATUS_CODE OrvuSelectDeviceEx(u32 scan_flags, const ORVU_DEVICE_LOCATION *in_use,
                                        ORVU_DEVICE_LOCATION *location);
ORVU_API STATUS_CODE OrvuSelectVirtualDevice(u64 adapter, ORVU_DEVICE_LOCATION *location);
ORVU_API u32 OrvuGetDeviceCount(u32 scan_flags);
ORVU_API void OrvuShowSelectionScreenOnOneDevice(u8 on);
ORVU_API void OrvuEnableSelectDeviceOptions(u8 on);
ORVU_API void OrvuGetDeviceClassString(u32 class_code, char *text, u32 *length);
ORVU_API void OrvuPadString(char *text, u32 length, char fill);
ORVU_API void OrvuPrintVersion(const char *text);

ORVU_API u8 _OrvuDeviceMenuDrawSelect(u32 count, const ORVU_DEVICE_LOCATION *in_use);
ORVU_API u32 _OrvuDeviceMenuDrawSelectInText(u32 count);
ORVU_API u8 _OrvuVirtualDeviceMenuDrawSelect(ORVU_DEVICE_LOCATION *locations, u32 count);
struct _SelectionScreen;
ORVU_API void _OrvuDrawDeviceSelectionBox(struct _SelectionScreen *screen, u32 count, const char *title);
ORVU_API void _OrvuSelectDeviceBlink(void *list, u8 current_item);
ORVU_API void _OrvuSelectDeviceSwitchInterfaceNameAsDescription(void *list, u8 current_item);
ORVU_API void _OrvuSelectDeviceImpersonate(void *list, u8 current_item);

#endif
