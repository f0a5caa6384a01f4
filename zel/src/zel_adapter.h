/* Open adapters: the handle, the record kept for each open adapter, the
 * options of an open, the table of open adapters, and the public calls that
 * open, release, control and identify an adapter and reach its registers.
 * Every call that takes a handle checks it against the table of open
 * adapters before it touches anything behind it. */
#ifndef ZEL_ADAPTER_H
#define ZEL_ADAPTER_H

#include "function_table.h"
#include "zel_call_records.h"
#include "zel_device.h"
#include "zel_os.h"
#include "zel_status.h"

/* Codes of this layer that the shared status header does not name. */
#define ZEL_MODULE_NOT_VALID 0xC86A201Eu
#define ZEL_PCI_RESOURCES_EXCLUSIVE 0xC86A8027u
#define ZEL_UNKNOWN_BASE_DRIVER 0xC86A2048u

#define ZEL_ADAPTER_TABLE_SIZE 128
#define ZEL_VF_OPERATIONS_SLOTS 29
#define ZEL_FLASH_STATE_SIZE 160
#define ZEL_EVENT_TYPE_COUNT 4

/* Options of ZelInitializeAdapter. */
typedef u32 INIT_FLAGS;
#define ZEL_INIT_TXRX 0x80000000u             /* transmit and receive will be used */
#define ZEL_INIT_FULL 0x40000000u             /* full initialisation including flash */
#define ZEL_INIT_FLASH 0x20000000u            /* map and identify the flash */
#define ZEL_INIT_STOP_BASE_DRIVER 0x10000000u /* take the device from the OS network driver */
#define ZEL_INIT_PCI_COMMAND 0x08000000u      /* set up the PCI command register */
#define ZEL_INIT_ACCEPT_EXCLUSIVE_BAR 0x4000u /* keep an exclusively owned memory resource */
#define ZEL_INIT_FORCE_DRIVERLESS 0x2000u     /* driverless mode for this process */
#define ZEL_INIT_REFUSE_EXCLUSIVE_BAR 0x1000u /* refuse an exclusively owned memory resource */
#define ZEL_INIT_REQUIRE_BASE_DRIVER 0x800u   /* driverless: the OS network driver must answer */
#define ZEL_INIT_REQUIRE_BASE_DRIVER_ALT 0x8u /* the same */
#define ZEL_INIT_IO_PORTS 0x4u                /* registers through I/O ports */
#define ZEL_INIT_IO_CONFIG_WINDOW 0x2u        /* registers through the PCI configuration window */

/* Adapter type: module number << 16 | family index, kept in 64 bits. */
typedef u64 MAC_TYPE_CODE;
#define ZEL_MAC_TYPE_CODE(module, index) ((((MAC_TYPE_CODE)(module)) << 16) | (MAC_TYPE_CODE)(index))
#define ZEL_MAC_TYPE_MODULE(code) ((u32)(((code) >> 16) & 0xFFFFu))
#define ZEL_MAC_TYPE_FAMILY_INDEX(code) ((u32)((code)&0xFFFFu))
#define ZEL_MAC_TYPE_VIRTUAL_FUNCTION_INDEX 0x64u

/* OS-layer modes of an adapter. */
#define ZEL_OS_MODE_ZKT_DRIVER 0u
#define ZEL_OS_MODE_DRIVERLESS 1u       /* the OS network driver reachable */
#define ZEL_OS_MODE_DRIVERLESS_ALONE 3u /* without it */

/* Event types of ZelRegisterEventCallback. */
#define ZEL_EVENT_RESET 0u
#define ZEL_EVENT_START 1u
#define ZEL_EVENT_TRANSMIT_UNIT 2u
#define ZEL_EVENT_RECEIVE_UNIT 3u

typedef void (*ZEL_EVENT_CALLBACK)(void *context);

/* Names a device without a location. */
typedef struct _VENDOR_INFORMATION {
    u16 VendorId;
    u16 DeviceId;
    u16 SubsystemVendorId;
    u16 SubsystemId;
    u8 RevisionId;
} VENDOR_INFORMATION;

/* Overrides of a PCI_DEVICE's identifiers; 0xFFFF (0xFF for the revision)
 * leaves a field unchanged. */
typedef struct _PCI_OVERRIDE {
    u16 VendorId;
    u16 DeviceId;
    u16 SubsystemVendorId;
    u16 SubsystemId;
    u8 RevisionId;
} PCI_OVERRIDE;

/* Link settings, 36 bytes; the adapter keeps its current copy. */
typedef struct _LINK_SETTINGS {
    u32 Size; /* 36 */
    u8 AutoNegEnabled;
    u32 AutoNegAdvertisedSpeedDuplex;
    u32 AutoNegAdvertisedFlowControl;
    u32 ForcedSpeedDuplex; /* 0xFFFF none */
    u32 LoopbackMode;      /* 0xFFFF: leave unchanged */
    u8 WaitForAutoNeg;
    u32 Reserved;
    u32 FecRequest;
} LINK_SETTINGS;

/* Unit-level traceability data, filled by ZelGetUltData. */
typedef struct _ZEL_ULT_DATA {
    u8 Valid;
    u64 RawValue;
    u8 Field1;
    u8 Field2;
    u8 Field3;
    u16 Field4;
    u32 Field5;
    u8 Field5Low;
    u8 FieldA;
    u8 FieldABit6;
    u8 FieldB;
    u8 FieldBBit6;
    u8 Bit50;
} ZEL_ULT_DATA;

/* The second table of an adapter: virtual-function and queue operations. */
typedef struct _VF_OPERATIONS_TABLE {
    ZEL_SLOT_FUNCTION Slot[ZEL_VF_OPERATIONS_SLOTS];
} VF_OPERATIONS_TABLE;
#define ZEL_VF_SLOT_GET_ORIGINAL_ETRACK_ID_OFFSET 26
#define ZEL_VF_SLOT_PRESERVE_FEATURE_CONFIG 27

typedef struct _ZEL_TX_BUFFER_POOL {
    void *Entries;
    u32 Count;
    u32 NextSearch;
    u32 BufferSize;
    ZEL_SPIN_LOCK Lock;
    void *Blast;
} ZEL_TX_BUFFER_POOL;

typedef struct _ZEL_IPSEC_PARAMETERS {
    void *SecurityAssociations;
    u8 Flags[8]; /* among them the index of the current association */
} ZEL_IPSEC_PARAMETERS;

/* The flag bytes of the IPsec record the family modules' set-ups read (the
 * tests write the association count into bytes 0-1 and the three enable
 * bytes from byte 3 on). */
enum {
    ZEL_IPSEC_FLAG_TRANSMIT_ENABLE = 3,
    ZEL_IPSEC_FLAG_RECEIVE_ENABLE = 4,
    ZEL_IPSEC_FLAG_CLEAR_FIRST = 5,
    ZEL_IPSEC_FLAG_PROGRAMMED_ELSEWHERE = 6,
};

/* MAC registers reached through a window in PCI configuration space. */
typedef struct _ZEL_CONFIG_WINDOW {
    u32 AddressDword;
    u32 DataDword;
    u32 EnableMask;
    ZEL_SPIN_LOCK Lock;
} ZEL_CONFIG_WINDOW;

typedef struct _ZEL_EVENT_CALLBACK_ENTRY {
    ZEL_EVENT_CALLBACK Callback;
    void *Context;
} ZEL_EVENT_CALLBACK_ENTRY;

/* What a virtual-function adapter knows of its parent. */
typedef struct _ZEL_VIRTUAL_FUNCTION_BLOCK {
    u8 IsVirtualFunction;
    DEVICE_LOCATION ParentLocation;
    ADAPTER_HANDLE ParentHandle;
    u32 ReceivedPacketsWraps;
    u32 TransmittedPacketsWraps;
    u32 ReceivedOctetsWraps;
    u32 TransmittedOctetsWraps;
} ZEL_VIRTUAL_FUNCTION_BLOCK;

/* What the family module found out about the adapter's EEPROM. */
typedef struct _EEPROM_INFO {
    u32 eeprom_size;         /* words; 0 while unknown or without an EEPROM */
    u32 eeprom_type;         /* 0 Microwire, 1 SPI, 2 flash-emulated, 3 none */
    u16 eeprom_address_bits; /* 6 or 8 (Microwire), 8 or 16 (SPI) */
    u8 eeprom_present;
    u8 eeprom_detected; /* detection has run */
    u16 eeprom_page_size; /* SPI write page in bytes */
    u8 eeprom_probed;     /* the type was found by trial */
} EEPROM_INFO;

/* EEPROM_INFO.eeprom_type values. */
#define ZEL_EEPROM_TYPE_MICROWIRE 0u
#define ZEL_EEPROM_TYPE_SPI 1u
#define ZEL_EEPROM_TYPE_FLASH 2u
#define ZEL_EEPROM_TYPE_NONE 3u

/* A flash behind the adapter's external PHY, as the module detected it. */
typedef struct _PHY_FLASH_INFORMATION {
    u32 ManufacturerCode;
    u32 DeviceCode;
    u32 Size; /* bytes */
    u8 Detected;
    u8 OwnershipHeld;
} PHY_FLASH_INFORMATION;

/* A serial EEPROM behind the adapter's external PHY. */
typedef struct _PHY_EEPROM_INFORMATION {
    u32 Kind;
    u32 Size; /* bytes */
    u8 Detected;
} PHY_EEPROM_INFORMATION;

/* The record of one open adapter. Allocated zeroed at open, freed at
 * release; the family module fills its part and the function table. */
/* The in-circuit programming pins of an on-board controller: three pins,
 * each a register with its value and direction bits, and whether the
 * family found them. */
typedef struct _ZEL_ICSP_PIN {
    u32 Register;
    u32 ValueBit;
    u32 DirectionBit;
} ZEL_ICSP_PIN;
typedef struct _ZEL_ICSP_PINS {
    ZEL_ICSP_PIN Pin[3];
    u8 Present;
} ZEL_ICSP_PINS;

typedef struct _ADAPTER_STRUCTURE {
    MAC_TYPE_CODE MacType;
    u32 OsMode;
    u8 FamilyState;               /* first state flag of the family module */
    u8 FamilyOperationsInstalled; /* second state flag */
    u64 Validity;                 /* _ZelCountValidationMagicNumber of the structure's address */
    INIT_FLAGS InitFlags;
    void *RegisterBase;
    u64 RegisterBasePhysical;
    void *MsixTable;
    u64 MsixTablePhysical;
    u16 IoBase;
    u8 OtpBytesPerWord;
    u16 OtpWordCount;
    u8 OtpWordsPerLockBlock;
    u32 OtpBitWriteTimeoutUs; /* time allowed to program one OTP bit */
    EEPROM_INFO EepromInfo;
    union {
        u8 FlashState[ZEL_FLASH_STATE_SIZE];
        ZEL_FLASH_INFORMATION Flash;
    };
    void *FamilyPrivate;
    DEVICE_LOCATION Location;
    u16 VendorId;
    u16 DeviceId;
    u16 SubsystemVendorId;
    u16 SubsystemId;
    u8 RevisionId;
    u8 QueuesStarted; /* 0 at open */
    LINK_SETTINGS LinkSettings;
    void *DeviceContext; /* the OS layer's record */
    ADAPTER_FUNCTION_TABLE Functions;
    u32 ResetDelay; /* milliseconds */
    ZEL_TX_BUFFER_POOL TxBufferPool;
    s32 BaseDriverDescriptor; /* -1 when the kernel driver serves the adapter */
    u8 PacketContext[36];
    u8 FabricTagEnabled; /* the diagnostics library's frames carry a fabric tag */
    u32 OffloadCapabilities;
    u32 OffloadMode;
    u32 TsoParameters;
    ZEL_IPSEC_PARAMETERS IpSec;
    TIMESYNC_PARAMETERS TimeSync; /* the time-sync mode and parameters */
    void *AppContext;
    ZEL_CONFIG_WINDOW ConfigWindow;
    VF_OPERATIONS_TABLE *VfOperations;
    u8 MemoryBarExclusive;
    u8 BaseDriverFound;
    /* The family reaches the registers through the OS network driver (set by
     * the 100-gigabit module's function-table filler in driverless mode). */
    u8 BaseDriverRegisterAccess;
    ZEL_EVENT_CALLBACK_ENTRY EventCallbacks[ZEL_EVENT_TYPE_COUNT];
    u32 SkipFifoPartition;
    u8 SocDevice;
    u32 MaxPacketSize;
    u32 LastRssHash; /* the RSS hash of the last received packet that had one */
    ZEL_VIRTUAL_FUNCTION_BLOCK VirtualFunction;
    u32 TxResourceMethod; /* resource-calculation methods, the module's values */
    u32 RxResourceMethod;
    ZEL_OFFLOAD_PARAMETERS Offload;
    u32 PhyNvmType; /* the module's kind of PHY NVM */
    PHY_FLASH_INFORMATION PhyFlash;
    PHY_EEPROM_INFORMATION PhyEeprom;
    u8 PhyInterfaceOwned;
    u32 PhyEepromAddress; /* MDIO PHY address or I2C device address of the PHY behind the EEPROM */
    /* The external PHY behind a 40-gigabit port: its kind, cached identity
     * (0 and 0xDEADBEAF: not read yet), the PHY address each of the four
     * devices answers at, the PF owning each port number, the selected
     * device index, the LAN port and whether the record was filled. */
    u32 ExternalPhyType;
    u32 ExternalPhyId;
    u32 PhyAddressByPort[4];
    u8 PhyPortMap[4];
    u8 SelectedPhyIndex;
    u8 ExternalPhyLanPort;
    u8 ExternalPhyInfoValid;
    /* MAC types 0x44 and 0x45 send test packets in multiples of 128 bytes
     * unless this is set. */
    u8 TxLengthRoundingExempt;
    ZEL_ICSP_PINS IcspPins;
    u8 PciXMode; /* the controller found its bus in PCI-X mode at open */
    /* The switch host interface's global register space (BAR4) window. */
    void *Bar4Base;
    u64 Bar4BasePhysical;
} ADAPTER_STRUCTURE;

#ifdef __cplusplus
static_assert(sizeof(LINK_SETTINGS) == 36, "LINK_SETTINGS is 36 bytes");
static_assert(sizeof(ZEL_FLASH_INFORMATION) <= ZEL_FLASH_STATE_SIZE, "the flash block fits the flash state");
static_assert(sizeof(ZEL_IPSEC_PARAMETERS) == 16, "the IPsec parameter record is 16 bytes");
static_assert(sizeof(ADAPTER_FUNCTION_TABLE) == ZEL_FUNCTION_TABLE_SIZE * sizeof(void *),
              "the function table is 404 pointers");
#endif

/* The open adapters: a handle, or null for a free entry. */
extern ADAPTER_HANDLE Global_ZelAdapters[ZEL_ADAPTER_TABLE_SIZE];

/* Handles and structures */
ZEL_API ADAPTER_STRUCTURE *_ZelHandleToStructurePtr(ADAPTER_HANDLE handle);
ZEL_API u8 _ZelIsHandleValidFunc(ADAPTER_HANDLE handle, const char *file, u32 line);
#define _ZelIsHandleValid(handle) _ZelIsHandleValidFunc((handle), __FILE__, __LINE__)
ZEL_API u64 _ZelCountValidationMagicNumber(const void *pointer);
ZEL_API u8 _ZelIsAdapterStructureValid(const ADAPTER_STRUCTURE *adapter, const char *file, u32 line);
ZEL_API STATUS_CODE _ZelFindAvailableAdapterStructure(const DEVICE_LOCATION *location, ADAPTER_STRUCTURE **adapter);
ZEL_API void _ZelInitAdapterDefaultFunctions(ADAPTER_STRUCTURE *adapter);
/* Empties the table of open adapters (start of the OS layer). */
ZEL_API void _ZelResetAdapterTable(void);

/* Open and release */
ZEL_API STATUS_CODE ZelInitializeAdapter(DEVICE_LOCATION location, void *device, ADAPTER_HANDLE *handle,
                                         INIT_FLAGS flags);
ZEL_API STATUS_CODE ZelReleaseAdapter(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelMarkAdapterNotInUse(ADAPTER_HANDLE handle);
ZEL_API u8 ZelIsSupportedDeviceLocation(const DEVICE_LOCATION *location);
ZEL_API u8 ZelIsSupportedDevice(const PCI_DEVICE *pci_device);
/* Family membership of a configuration header: a 100-megabit or a gigabit
 * device of the maker (their modules answer them). */
ZEL_API u8 ZelIsQel100Device(const PCI_DEVICE *header);
ZEL_API u8 ZelIsQel1000Device(const PCI_DEVICE *header);
ZEL_API u32 ZelGetDeviceFamily(const DEVICE_LOCATION *location);
ZEL_API u8 ZelIsControlQSupported(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelGetOriginalETrackIdOffset(ADAPTER_HANDLE handle, u32 *offset);
ZEL_API STATUS_CODE _ZelPreserveFeatureConfig(ADAPTER_HANDLE handle, void *image, u32 argument);

/* Adapter control */
ZEL_API STATUS_CODE ZelStartAdapter(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelStopAdapter(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelResetAdapter(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelResetAdapterEx(ADAPTER_HANDLE handle, u32 reset_kind);
ZEL_API STATUS_CODE ZelResetPhy(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelSetIoMode(ADAPTER_HANDLE handle, u32 register_access_type, u32 access_path);
ZEL_API STATUS_CODE ZelToggleAdapterLed(ADAPTER_HANDLE handle, u8 on);
ZEL_API STATUS_CODE ZelBlinkAdapterLed(ADAPTER_HANDLE handle, u32 seconds, u32 interval_ms);
ZEL_API STATUS_CODE ZelBlinkAdapterLeds(ADAPTER_HANDLE handle, u32 seconds, u32 interval_ms);
ZEL_API u8 ZelIsDeviceDriverLoaded(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelUnloadDeviceDriver(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelReloadDeviceDriver(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelGetUltData(ADAPTER_HANDLE handle, ZEL_ULT_DATA *data);
ZEL_API STATUS_CODE ZelReadThermalData(ADAPTER_HANDLE handle, void *data);
ZEL_API STATUS_CODE ZelGetBaseDriverFeatures(ADAPTER_HANDLE handle, void *buffer, u32 *size);
ZEL_API STATUS_CODE ZelSetResetDelay(ADAPTER_HANDLE handle, u32 milliseconds);
ZEL_API void ZelSetSkipFifoPartitionOnReset(ADAPTER_HANDLE handle, u32 value);

/* Event callbacks and the application's context */
ZEL_API STATUS_CODE ZelRegisterEventCallback(ADAPTER_HANDLE handle, ZEL_EVENT_CALLBACK callback, u32 event_type,
                                             void *context);
ZEL_API STATUS_CODE ZelUnregisterEventCallback(ADAPTER_HANDLE handle, u32 event_type);
ZEL_API void *ZelGetAdapterAppContext(ADAPTER_HANDLE handle);
ZEL_API void ZelSetAdapterAppContext(ADAPTER_HANDLE handle, void *context);

/* Identity */
ZEL_API u32 ZelGetLanPort(ADAPTER_HANDLE handle);
ZEL_API u32 ZelGetAdapterFamily(ADAPTER_HANDLE handle);
ZEL_API void *ZelGetAdapterInterface(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelGetZelInitFlags(ADAPTER_HANDLE handle, u32 *flags);
ZEL_API STATUS_CODE ZelGetAdapterLocation(ADAPTER_HANDLE handle, DEVICE_LOCATION *location);
ZEL_API STATUS_CODE ZelGetVendorInformation(ADAPTER_HANDLE handle, VENDOR_INFORMATION *information);
ZEL_API STATUS_CODE ZelGetVendorInformationFromZelDevice(const ZEL_DEVICE *device, VENDOR_INFORMATION *information);
ZEL_API u32 ZelGetMacType(ADAPTER_HANDLE handle);
ZEL_API u8 ZelIsSocDevice(ADAPTER_HANDLE handle);
/* Whether the adapter is an FPGA model of its device (false without the
 * family's operation). */
ZEL_API u8 ZelIsFpgaDevice(ADAPTER_HANDLE handle);
/* The PCI Express device serial number; 1 for a null output or a bad handle. */
ZEL_API STATUS_CODE ZelReadSerialNumber(ADAPTER_HANDLE handle, u64 *serial);
ZEL_API u8 ZelIsEmbeddedDevice(const PCI_DEVICE *pci_device);
ZEL_API u8 ZelIsAsfDevice(void);
ZEL_API STATUS_CODE ZelModifyPciDeviceStructure(PCI_DEVICE *pci_device, const PCI_OVERRIDE *override_ids);
ZEL_API STATUS_CODE _ZelSetAdapterDriverMode(ADAPTER_STRUCTURE *adapter, u32 mode);
ZEL_API STATUS_CODE ZelReadAdapterDriverMode(ADAPTER_STRUCTURE *adapter, u32 *mode);
ZEL_API u8 ZelIsDriverlessMode(void);
ZEL_API STATUS_CODE _ZelSetUpCommandRegister(const DEVICE_LOCATION *location, u8 enable_io_space);

/* MAC and other registers, internal memories */
ZEL_API STATUS_CODE ZelReadMacRegister32(ADAPTER_HANDLE handle, u32 offset, u32 *value);
ZEL_API STATUS_CODE ZelReadMacRegister16(ADAPTER_HANDLE handle, u32 offset, u16 *value);
ZEL_API STATUS_CODE ZelReadMacRegister8(ADAPTER_HANDLE handle, u32 offset, u8 *value);
ZEL_API STATUS_CODE ZelWriteMacRegister32(ADAPTER_HANDLE handle, u32 offset, u32 value);
ZEL_API STATUS_CODE ZelWriteMacRegister16(ADAPTER_HANDLE handle, u32 offset, u16 value);
ZEL_API STATUS_CODE ZelWriteMacRegister8(ADAPTER_HANDLE handle, u32 offset, u8 value);
ZEL_API void *ZelGetRegisterSetAddress(ADAPTER_HANDLE handle, u64 *bus_address);
ZEL_API u64 ZelGetRegisterSetIoAddress(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelReadIndexedMacRegister32(ADAPTER_HANDLE handle, u32 index, u32 *value);
ZEL_API STATUS_CODE ZelWriteIndexedMacRegister32(ADAPTER_HANDLE handle, u32 index, u32 value);
ZEL_API STATUS_CODE ZelReadSideBandOxbrRegister32(ADAPTER_HANDLE handle, u32 offset, u32 target_port, u32 *value);
ZEL_API STATUS_CODE ZelWriteSideBandOxbrRegister32(ADAPTER_HANDLE handle, u32 offset, u32 target_port, u32 value);
ZEL_API STATUS_CODE ZelReadAnalogReg8(ADAPTER_HANDLE handle, u32 lane, u32 reg, u8 *value);
ZEL_API STATUS_CODE ZelWriteAnalogReg8(ADAPTER_HANDLE handle, u32 lane, u32 reg, u8 value);
ZEL_API STATUS_CODE ZelReadMphyRegister32(ADAPTER_HANDLE handle, u32 offset, u32 *value);
ZEL_API STATUS_CODE ZelWriteMphyRegister32(ADAPTER_HANDLE handle, u32 offset, u32 value, u8 line_override);
ZEL_API STATUS_CODE ZelSetMphyGbeMode(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelSetMphySapisMode(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelSetMphyLoopbackInSapisMode(ADAPTER_HANDLE handle);
ZEL_API u32 ZelGetFifoSize(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelReadFifo32(ADAPTER_HANDLE handle, u32 dword_index, u32 *value);
ZEL_API STATUS_CODE ZelWriteFifo32(ADAPTER_HANDLE handle, u32 dword_index, u32 value);
ZEL_API STATUS_CODE ZelReadSelectedFifo32(ADAPTER_HANDLE handle, u32 dword_index, u32 fifo, u32 *value);
ZEL_API STATUS_CODE ZelGetFifoRange(ADAPTER_HANDLE handle, u32 transmit, u32 *start, u32 *end);
ZEL_API u32 ZelGetDescriptorCacheSize(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelGetDescriptorCacheRange(ADAPTER_HANDLE handle, u32 transmit, u32 *start, u32 *end);
ZEL_API STATUS_CODE ZelReadDescriptorCache32(ADAPTER_HANDLE handle, u32 dword_index, u32 *value);
ZEL_API STATUS_CODE ZelGetConfigurationByteMap(ADAPTER_HANDLE handle, u8 *map, u32 *size);
ZEL_API STATUS_CODE ZelSetConfigurationByteMap(ADAPTER_HANDLE handle, u8 *map, u32 size);
ZEL_API STATUS_CODE ZelGetAltRamSize(ADAPTER_HANDLE handle, u32 *size);
ZEL_API STATUS_CODE ZelReadAltRam(ADAPTER_HANDLE handle, u32 address, u32 buffer_size, u8 *buffer);
ZEL_API STATUS_CODE ZelWriteAltRam(ADAPTER_HANDLE handle, u32 address, u32 buffer_size, u8 *buffer);
ZEL_API STATUS_CODE ZelReadAltRam32(ADAPTER_HANDLE handle, u32 address, u32 *value);
ZEL_API STATUS_CODE ZelWriteAltRam32(ADAPTER_HANDLE handle, u32 address, u32 value);
ZEL_API u8 ZelIsPciCsrSupported(ADAPTER_HANDLE handle);

#ifdef __cplusplus
/* The operations behind the calls above: the handle first, then the call's
 * arguments in the same order. */
/* The module's own open, which takes the call's arguments and no handle,
 * and the routine that filled the table (the open's flags passed on). */
ZEL_SLOT_TYPE(InitializeAdapter, STATUS_CODE (*)(DEVICE_LOCATION, void *, ADAPTER_HANDLE *, INIT_FLAGS));
ZEL_SLOT_TYPE(InitAdapterFunctions, void (*)(ADAPTER_STRUCTURE *, INIT_FLAGS));
ZEL_SLOT_SIGNATURE(ReleaseAdapter, STATUS_CODE);
ZEL_SLOT_SIGNATURE(StartAdapter, STATUS_CODE);
ZEL_SLOT_SIGNATURE(StopAdapter, STATUS_CODE);
ZEL_SLOT_SIGNATURE(ResetAdapter, STATUS_CODE);
ZEL_SLOT_SIGNATURE(ResetAdapterEx, STATUS_CODE, u32);
ZEL_SLOT_SIGNATURE(ResetPhy, STATUS_CODE);
ZEL_SLOT_SIGNATURE(SetIoMode, STATUS_CODE, u32, u32);
ZEL_SLOT_SIGNATURE(ToggleAdapterLed, STATUS_CODE, u8);
ZEL_SLOT_SIGNATURE(IsFpgaDevice, u8);
ZEL_SLOT_SIGNATURE(ReadSerialNumber, STATUS_CODE, u64 *);
ZEL_SLOT_SIGNATURE(IsControlQSupported, u8);
ZEL_SLOT_SIGNATURE(GetRegisterSetAddress, void *, u64 *);
ZEL_SLOT_SIGNATURE(ReadMacRegister32, STATUS_CODE, u32, u32 *);
ZEL_SLOT_SIGNATURE(ReadMacRegister16, STATUS_CODE, u32, u16 *);
ZEL_SLOT_SIGNATURE(ReadMacRegister8, STATUS_CODE, u32, u8 *);
ZEL_SLOT_SIGNATURE(WriteMacRegister32, STATUS_CODE, u32, u32);
ZEL_SLOT_SIGNATURE(WriteMacRegister16, STATUS_CODE, u32, u16);
ZEL_SLOT_SIGNATURE(WriteMacRegister8, STATUS_CODE, u32, u8);
ZEL_SLOT_SIGNATURE(GetRegisterSetIoAddress, u64);
ZEL_SLOT_SIGNATURE(ReadMphyRegister32, STATUS_CODE, u32, u32 *);
ZEL_SLOT_SIGNATURE(WriteMphyRegister32, STATUS_CODE, u32, u32, u8);
ZEL_SLOT_SIGNATURE(ReadAnalogReg8, STATUS_CODE, u32, u32, u8 *);
ZEL_SLOT_SIGNATURE(WriteAnalogReg8, STATUS_CODE, u32, u32, u8);
ZEL_SLOT_SIGNATURE(SetMphyGbeMode, STATUS_CODE);
ZEL_SLOT_SIGNATURE(SetMphySapisMode, STATUS_CODE);
ZEL_SLOT_SIGNATURE(SetMphyLoopbackInSapisMode, STATUS_CODE);
ZEL_SLOT_SIGNATURE(ReadSideBandOxbrRegister32, STATUS_CODE, u32, u32, u32 *);
ZEL_SLOT_SIGNATURE(WriteSideBandOxbrRegister32, STATUS_CODE, u32, u32, u32);
ZEL_SLOT_SIGNATURE(IsDeviceDriverLoaded, u8);
ZEL_SLOT_SIGNATURE(UnloadDeviceDriver, STATUS_CODE);
ZEL_SLOT_SIGNATURE(ReloadDeviceDriver, STATUS_CODE);
ZEL_SLOT_SIGNATURE(GetLanPort, u32);
ZEL_SLOT_SIGNATURE(BlinkAdapterLed, STATUS_CODE, u32, u32);
ZEL_SLOT_SIGNATURE(BlinkAdapterLeds, STATUS_CODE, u32, u32);
ZEL_SLOT_SIGNATURE(GetConfigurationByteMap, STATUS_CODE, u8 *, u32 *);
ZEL_SLOT_SIGNATURE(SetConfigurationByteMap, STATUS_CODE, u8 *, u32);
ZEL_SLOT_SIGNATURE(GetFifoSize, u32);
ZEL_SLOT_SIGNATURE(ReadFifo32, STATUS_CODE, u32, u32 *);
ZEL_SLOT_SIGNATURE(WriteFifo32, STATUS_CODE, u32, u32);
ZEL_SLOT_SIGNATURE(ReadSelectedFifo32, STATUS_CODE, u32, u32, u32 *);
ZEL_SLOT_SIGNATURE(GetFifoRange, STATUS_CODE, u32, u32 *, u32 *);
ZEL_SLOT_SIGNATURE(GetUltData, STATUS_CODE, ZEL_ULT_DATA *);
ZEL_SLOT_SIGNATURE(GetAdapterFamily, u32);
ZEL_SLOT_SIGNATURE(GetDescriptorCacheSize, u32);
ZEL_SLOT_SIGNATURE(GetDescriptorCacheRange, STATUS_CODE, u32, u32 *, u32 *);
ZEL_SLOT_SIGNATURE(ReadDescriptorCache32, STATUS_CODE, u32, u32 *);
ZEL_SLOT_SIGNATURE(WriteIndexedMacRegister32, STATUS_CODE, u32, u32);
ZEL_SLOT_SIGNATURE(ReadIndexedMacRegister32, STATUS_CODE, u32, u32 *);
ZEL_SLOT_SIGNATURE(IsPciCsrSupported, u8);
ZEL_SLOT_SIGNATURE(ReadThermalData, STATUS_CODE, void *);
ZEL_SLOT_SIGNATURE(ReadAltRam32, STATUS_CODE, u32, u32 *);
ZEL_SLOT_SIGNATURE(WriteAltRam32, STATUS_CODE, u32, u32);
ZEL_SLOT_SIGNATURE(ReadAltRam, STATUS_CODE, u32, u32, u8 *);
ZEL_SLOT_SIGNATURE(WriteAltRam, STATUS_CODE, u32, u32, u8 *);
ZEL_SLOT_SIGNATURE(GetAltRamSize, STATUS_CODE, u32 *);
ZEL_SLOT_SIGNATURE(GetBaseDriverFeatures, STATUS_CODE, void *, u32 *);
#endif

#endif
