/* The OS network driver that owns an adapter ("base driver"): finding it and
 * its network interface, taking the device from it and giving it back, its
 * versions; NVM requests through its ethtool EEPROM requests with the
 * transaction codes of the access word; flash and register access through
 * those requests with the access layer's size and alignment rules. */
#ifndef ZEL_NETDRIVER_H
#define ZEL_NETDRIVER_H

#include "ethtool_records.h"
#include "zel_adapter.h"

#define ZEL_BASE_DRIVER_NAME_SIZE 256
#define ZEL_BASE_DRIVER_ID_GIGABIT 0u
#define ZEL_BASE_DRIVER_ID_10_GIGABIT 1u
#define ZEL_BASE_DRIVER_ID_10_GIGABIT_ENS 2u
#define ZEL_BASE_DRIVER_ID_40_GIGABIT 3u
#define ZEL_BASE_DRIVER_ID_40_GIGABIT_ENS 4u
#define ZEL_BASE_DRIVER_ID_100_GIGABIT 5u
#define ZEL_BASE_DRIVER_ID_LEGACY_GIGABIT 7u
#define ZEL_BASE_DRIVER_ID_LEGACY_10_GIGABIT 8u
#define ZEL_BASE_DRIVER_ID_LEGACY_40_GIGABIT 9u
#define ZEL_BASE_DRIVER_ID_LEGACY_100_GIGABIT 10u

/* Codes of the network-driver road that the shared status header does not name. */
#define ZEL_FLASH_INDEX_OUT_OF_RANGE 0xC86A200Fu
#define ZEL_FLASH_IMAGE_BAD 0xC86A2010u
#define ZEL_FLASH_REGION_PROTECTED 0xC86A2035u
#define ZEL_FLASH_BUSY 0xC86A2045u
#define ZEL_BASE_DRIVER_NOT_FOUND 0xC86A2050u
#define ZEL_FLASH_WRITE_FAILED 0xC86A2051u
#define ZEL_FLASH_READ_FAILED 0xC86A2052u
#define ZEL_BASE_DRIVER_FEATURE_NOT_SUPPORTED 0xC86A205Bu
#define ZEL_BASE_DRIVER_CANNOT_UNLOAD 0xC86A8014u
#define ZEL_BASE_DRIVER_CANNOT_LOAD 0xC86A8016u
#define ZEL_INTERFACE_NAME_NOT_FOUND 0xC86A8023u
#define ZEL_BASE_DRIVER_NOT_CONNECTED 0xC86A8024u

/* Discovery */
ZEL_API STATUS_CODE _ZelOsSpecFindBaseDriverName(DEVICE_LOCATION location, char *buffer, u64 size);
ZEL_API u8 _ZelIsBaseDriverAvailable(const DEVICE_LOCATION *location);
ZEL_API u8 _ZelIsBaseDriverBinded(DEVICE_LOCATION location, const char *driver_name);
ZEL_API STATUS_CODE _ZelOsSpecFindInterfaceName(DEVICE_LOCATION location, const char *driver_name,
                                                char *interface_name);
ZEL_API STATUS_CODE _ZelOsSpecFindInterfaceNameFromSysFs(DEVICE_LOCATION location, const char *driver_name,
                                                         char *interface_name);
ZEL_API STATUS_CODE _ZelOsSpecGuessInterfaceName(DEVICE_LOCATION location, const char *ignored,
                                                 char *interface_name);
ZEL_API STATUS_CODE _ZelOsSpecGetDeviceLocationFromInterfaceName(const char *interface_name,
                                                                 DEVICE_LOCATION *location);
ZEL_API STATUS_CODE ZelGetDeviceConnectionName(const DEVICE_LOCATION *location, char *buffer, u32 *size);

/* The driverless connection: one datagram socket per adapter */
ZEL_API STATUS_CODE _ZelConnectToBaseDriver(ADAPTER_STRUCTURE *adapter);
ZEL_API STATUS_CODE _ZelDisconnectFromBaseDriver(ADAPTER_STRUCTURE *adapter);

/* Taking the device from the driver and giving it back */
ZEL_API STATUS_CODE _ZelOsSpecBindBaseDriver(DEVICE_LOCATION location, const char *driver_name);
ZEL_API STATUS_CODE _ZelOsSpecUnbindBaseDriver(DEVICE_LOCATION location, const char *driver_name);
ZEL_API STATUS_CODE _ZelOsSpecUpBaseDriver(const char *interface_name);
ZEL_API STATUS_CODE _ZelOsSpecDownBaseDriver(const char *interface_name);
ZEL_API STATUS_CODE _ZelOsSpecReloadBaseDriver(const char *interface_name);
ZEL_API STATUS_CODE _ZelStopBaseDriver(ADAPTER_STRUCTURE *adapter);
ZEL_API STATUS_CODE _ZelStartBaseDriver(ADAPTER_STRUCTURE *adapter);
ZEL_API u8 _ZelIsBaseDriverStopped(ADAPTER_STRUCTURE *adapter);

/* Versions */
ZEL_API STATUS_CODE ZelGetBaseDriverVersion(ADAPTER_HANDLE handle, char *buffer, u32 size);
ZEL_API STATUS_CODE ZelGetBaseDriverVersionByLocation(const DEVICE_LOCATION *location, char *buffer, u32 size);
ZEL_API STATUS_CODE ZelGetBaseDriverVersionById(u32 id, char *buffer, u32 size);
ZEL_API STATUS_CODE _ZelOsSpecGetBaseDriverVersionViaCommand(const char *module_name, char *buffer, u32 size);
/* Runs a program (argument vector, null-terminated, the first entry an
 * absolute path; standard error discarded) and scans its standard output. */
ZEL_API STATUS_CODE _ZelScanResponseOfCommand(const char *const *command, u32 failure_code, const char *format, ...);

/* NVM through the driver's EEPROM requests */
extern u8 Global_BaseDriverWriteTransaction;
extern u8 Global_BaseDriverReadTransaction;
extern u8 Global_BaseDriverCapabilityTransaction;

ZEL_API s32 _ZelOsIoctlAccessTypeTranslation(u32 access_type, u8 *transaction_flag);
/* Whether the process has a write transaction open with the driver. */
ZEL_API u8 _ZelBaseDriverWriteTransactionOpen(void);
ZEL_API STATUS_CODE _ZelOsSpecIoctlResultToZelErrorCode(int error_number, STATUS_CODE default_status);
ZEL_API STATUS_CODE _ZelBaseDriverWriteFlash(ADAPTER_HANDLE handle, u32 access_type, u32 write_flags, u8 module,
                                             u32 offset, const void *data, u32 length);
ZEL_API STATUS_CODE _ZelBaseDriverReadFlashEx(ADAPTER_HANDLE handle, u32 access_type, u8 module, u32 offset,
                                              void *buffer, u32 length);
ZEL_API STATUS_CODE _ZelBaseDriverReadFlash(ADAPTER_HANDLE handle, u8 module, u32 offset, void *buffer, u32 length);
ZEL_API STATUS_CODE _ZelBaseDriverReadEeprom16(ADAPTER_HANDLE handle, u32 word_offset, u16 *value);
ZEL_API STATUS_CODE _ZelBaseDriverWriteEeprom16(ADAPTER_HANDLE handle, u32 access_type, u32 word_offset,
                                                const u16 *data);
ZEL_API STATUS_CODE _ZelBaseDriverEraseFlashModule(ADAPTER_HANDLE handle, u8 module, u32 length);
/* The operand is the NVM record's offset word; a receive whose operand has
 * its low 16 bits clear reads a command's answer, else an event's. */
ZEL_API STATUS_CODE _ZelBaseDriverSendCommand(ADAPTER_HANDLE handle, u32 command_offset, const void *command,
                                              u32 length);
ZEL_API STATUS_CODE _ZelBaseDriverReceiveDescriptor(ADAPTER_HANDLE handle, u32 command, void *buffer, u32 length);
ZEL_API STATUS_CODE ZelGetBaseDriverCapabilities(DEVICE_LOCATION location, void *buffer, u32 size);

/* Flash and registers through the driver (module slots 21, 24, 140-143,
 * 147-149 and 166 of adapters driven through it) */
ZEL_API STATUS_CODE _ZelBaseDriverReadFlash8(ADAPTER_HANDLE handle, u32 offset, u8 *value);
ZEL_API STATUS_CODE _ZelBaseDriverReadFlash16(ADAPTER_HANDLE handle, u32 offset, u16 *value);
ZEL_API STATUS_CODE _ZelBaseDriverReadFlash32(ADAPTER_HANDLE handle, u32 offset, u32 *value);
ZEL_API STATUS_CODE _ZelBaseDriverWriteFlash8(ADAPTER_HANDLE handle, u32 offset, u8 value);
ZEL_API STATUS_CODE _ZelBaseDriverWriteFlash16(ADAPTER_HANDLE handle, u32 offset, u16 value);
ZEL_API STATUS_CODE _ZelBaseDriverWriteFlash32(ADAPTER_HANDLE handle, u32 offset, u32 value);
ZEL_API STATUS_CODE _ZelBaseDriverReadRegister32(ADAPTER_HANDLE handle, u32 offset, u32 *value);
ZEL_API STATUS_CODE _ZelBaseDriverWriteRegister32(ADAPTER_HANDLE handle, u32 offset, u32 value);
ZEL_API STATUS_CODE _ZelBaseDriverReadFlashData(ADAPTER_HANDLE handle, u32 offset, u32 length, u32 *buffer,
                                                void (*progress)(u32 percent));
ZEL_API STATUS_CODE _ZelBaseDriverReadFlashImage(ADAPTER_HANDLE handle, u8 *image, u32 *length,
                                                 void (*progress)(u32 percent));
ZEL_API STATUS_CODE _ZelBaseDriverVerifyFlash(ADAPTER_HANDLE handle, const u8 *image, u32 length, u32 *failed_offset,
                                              void (*progress)(u32 percent));

#ifdef __cplusplus
#include <string>

namespace zel::os {

// What a driver says about itself (ethtool command 3) for an interface;
// 0, or the OS error number of the failed socket or request.
int QueryDriverInfo(const std::string &interface_name, ZEL_DRIVER_INFO *info);

// The PCI address text of a location: segment, bus, device and function.
std::string PciAddressText(const DEVICE_LOCATION &location);

// The adapter open's operations on the OS network driver, built on the
// discovery, binding and connection above.
struct BaseDriverOperations;
const BaseDriverOperations &OsNetworkDriver();

// The flash calls the routines through the driver use: window and flash
// offset, chip size, ownership and the adapter's own 32- and 8-bit reads.
// The built-in ones are the public flash calls; the chip size is the one of
// the adapter's flash block.
struct BaseDriverFlashCalls {
    STATUS_CODE (*get_flash_size)(ADAPTER_HANDLE handle, u32 *size);
    STATUS_CODE (*get_flash_offset)(ADAPTER_HANDLE handle, u32 *offset);
    STATUS_CODE (*get_flash_chip_size)(ADAPTER_HANDLE handle, u32 *size);
    STATUS_CODE (*acquire_ownership)(ADAPTER_HANDLE handle, u8 for_writing);
    STATUS_CODE (*release_ownership)(ADAPTER_HANDLE handle);
    STATUS_CODE (*read_flash32)(ADAPTER_HANDLE handle, u32 offset, u32 *value);
    STATUS_CODE (*read_flash8)(ADAPTER_HANDLE handle, u32 offset, u8 *value);
};
const BaseDriverFlashCalls &PublicFlashCalls();
// Null puts the built-in calls back.
void SetBaseDriverFlashCalls(const BaseDriverFlashCalls *calls);

} // namespace zel::os
#endif

#endif
