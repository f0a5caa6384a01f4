/* The 40-gigabit module's adapter record (the family data of an open
 * adapter), the device roles its operations choose paths by, the MAC-type
 * decision from PCI identifiers, accessors, status texts, and the open,
 * register-path and lifecycle operations of the module. */
#ifndef ULVO_ADAPTER_H
#define ULVO_ADAPTER_H

#include "ulviw_type.h"
#include "ulvo_hw.h"
#include "ulvo_switch.h"
#include "zel_adapter.h"
#include "zel_call_records.h"
#include "zel_pci.h"

#define ULVO_STATISTICS_COUNTERS 104
#define ULVO_STATISTICS_BYTES (8 * ULVO_STATISTICS_COUNTERS)

/* The QSM PHY's counters: accumulated 48-bit counters and the last error
 * values and sums read (ulvo_qsm.cpp). */
struct ULVO_QSM_STATISTICS {
    u64 side1_a;
    u64 side0_a;
    u64 side1_b;
    u16 side1_errors[4];
    u16 side1_raw;
    u32 side1_sum;
    u64 side0_b;
    u64 side0_c;
    u16 side0_errors[2];
    u32 side0_sum;
};

/* The record behind an adapter's family-private pointer; it begins with the
 * shared-code record so a handle's hw_40g is the record itself. */
struct ULVO_ADAPTER_INTERFACE {
    hw_40g hw;
    void *rdma_interface; /* zeroed RDMA record; its hardware part holds the handle */
    u32 tx_queue_count;
    u32 rx_queue_count;
    u32 current_tx_queue;
    u32 current_rx_queue;
    u32 first_queue;
    void *tx_control;
    void *rx_control;
    u8 fw_debug_mode;
    u8 debug_flash_size_searched;
    u8 aq_running;
    u8 aq_initialized;
    u8 switch_loopback;
    u8 mac_link_control_variant;
    u8 *switch_config;
    u16 switch_config_size;
    ulvo_vsi_context vsi_context; /* the main VSI */
    u16 veb_seid;
    u16 veb_uplink_seid;
    u16 mac_seid;
    u16 pf_seid;
    u16 main_vsi_seid;
    u32 base_queue;
    u8 veb_present;
    u16 flash_raw_id; /* the flash ID as the device reports it */
    u8 adapter_stopped; /* set at open and by a stop, cleared by a start */
    u32 rx_interrupt_vector; /* when set, a receive count forces write-back through it */
    u64 statistics[ULVO_STATISTICS_COUNTERS];      /* since the last clear */
    u64 statistics_base[ULVO_STATISTICS_COUNTERS]; /* counter values at the last clear */
    u8 vlan_filtering;                             /* the block of VLAN filters is installed */
    u32 saved_link_control; /* link control read when the register MAC loopback was enabled */
    /* Flash ownership takes not yet released: the firmware's semaphore is
     * given back only by the release matching the first take, so a caller
     * holding the flash for a whole update keeps it through the update's
     * own steps. */
    u32 flash_ownership_depth;
    ULVO_QSM_STATISTICS qsm_statistics;
    u8 i2c_bitbang_port; /* the I2C port the checksummed retimer access bit-bangs */
    /* The PHY ID NVM as the last supported query found it. */
    u8 phy_id_nvm_device;
    u8 phy_id_nvm_port;
    u32 phy_id_nvm_size;
    u8 phy_id_nvm_supported;
};

/* The RDMA record: the iWARP hardware record (register base and the adapter
 * handle register accesses take) and the adapter's iWARP shared-code device,
 * both zeroed at open and freed at release. */
struct ULVO_RDMA_INTERFACE {
    ulviw_hw *hw;
    ulviw_sc_dev *dev;
};

/* Device roles. */
enum ULVO_DEVICE_ROLE {
    ULVO_DEV_VF,
    ULVO_DEV_ANVM,
    ULVO_DEV_ALTRAM,
    ULVO_DEV_AQPHY,
    ULVO_DEV_LDRV,
    ULVO_DEV_BASET1,
    ULVO_DEV_BASET2,
    ULVO_DEV_ORRIMO,
    ULVO_DEV_QSM,
    ULVO_DEV_TQM,
    ULVO_DEV_ROLE_COUNT
};
ZEL_API u8 _ZelUlvoDeviceHasRole(u16 device_id, ULVO_DEVICE_ROLE role);

#define ULVO_MAC_TYPE_FIRST 0x50001ull
#define ULVO_MAC_TYPE_DNH 0x50003ull
#define ULVO_MAC_TYPE_VF 0x50064ull
#define ULVO_REGISTER_WINDOW 0x400000u
/* How far past BAR 0's base the iWARP engine's doorbells reach. */
#define ULVO_RDMA_DOORBELL_REACH 0x800000u
#define ULVO_MSIX_WINDOW 0x8000u

/* Init flags the module reads. */
#define ULVO_FLAG_PORT_IO 0x4u
#define ULVO_FLAG_API_OVERRIDE 0x20u
#define ULVO_FLAG_PCI_WINDOW 0x2u
#define ULVO_FLAG_NULL_REGISTERS 0x2000u
#define ULVO_FLAG_BAR_EXCLUSIVE 0x4000u
#define ULVO_FLAG_PCI_COMMAND 0x8000000u
#define ULVO_FLAG_LOOPBACK_TRAFFIC 0x1000000u
#define ULVO_FLAG_STOP_BASE_DRIVER 0x10000000u
#define ULVO_FLAG_EEPROM 0x20000000u
#define ULVO_FLAG_FLASH 0x40000000u
#define ULVO_FLAG_QUEUES 0x80000000u

/* MAC type of PCI identifiers (0 when not a device of the module). */
ZEL_API MAC_TYPE_CODE _ZelUlvoGetMacTypeFromPci(const PCI_DEVICE *pci);
ZEL_API u8 _ZelUlvoSetMacTypeFromPci(ADAPTER_STRUCTURE *adapter);
ZEL_API u8 _ZelIsQelUlvoDevice(const PCI_DEVICE *pci);
ZEL_API u8 _ZelUlvoIsVirtualFunction(u16 device_id);
/* The OS layer runs without its kernel driver (a base driver serves the device). */
ZEL_API u8 _ZelUlvoIsDriverless(void);
ZEL_API u32 _ZelUlvoGetAdapterFamily(void);
/* The shared-code record's FPGA-model flag. */
ZEL_API u8 _ZelUlvoIsFpgaDevice(ADAPTER_HANDLE handle);

ZEL_API ULVO_ADAPTER_INTERFACE *_ZelUlvoInterfaceFromHandle(ADAPTER_HANDLE handle);
ZEL_API void *_ZelUlvoGetMemoryAddress(ADAPTER_HANDLE handle);
ZEL_API void *_ZelUlvoGetMsixAddress(ADAPTER_HANDLE handle);
ZEL_API u32 _ZelUlvoGetMsixMemorySize(ADAPTER_HANDLE handle);
ZEL_API void *_ZelUlvoGetRegisterSetAddress(ADAPTER_HANDLE handle, u64 *physical);
ZEL_API u32 _ZelUlvoGetPhysicalFunctionIndex(ADAPTER_HANDLE handle);
ZEL_API u32 _ZelUlvoGetQueueGlobalIndex(ADAPTER_HANDLE handle, u32 queue);
ZEL_API const char *_ZelUlvoGetStatusString(s32 status);

/* Open, operation table and lifecycle. */
ZEL_API STATUS_CODE _ZelUlvoInitializeAdapter(DEVICE_LOCATION location, void *device, ADAPTER_HANDLE *handle,
                                              INIT_FLAGS flags);
ZEL_API void _ZelUlvoInitAdapterFunctions(ADAPTER_STRUCTURE *adapter, INIT_FLAGS flags);
ZEL_API STATUS_CODE _ZelUlvoInitializeAdapterAq(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoGetSwitchConfiguration(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoDiscoverCapabilities(ADAPTER_HANDLE handle, u16 list_type);
ZEL_API STATUS_CODE _ZelUlvoReleaseAdapter(ADAPTER_HANDLE handle);
/* Registers answer through the PCI-configuration window (its set-up). */
ZEL_API u8 _ZelUlvoIsPciCsrSupported(ADAPTER_HANDLE handle);
/* Tells the firmware the alternate-RAM configuration is done (a global
 * reset when it asks for one). */
ZEL_API STATUS_CODE _ZelUlvoCloseAltRamConfiguration(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoStartAdapter(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoStopAdapter(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoResetAdapter(ADAPTER_HANDLE handle);
/* Loopback modes: 0 none, 1 MAC, 2 PHY, 4 external, 6 switch, 7 PCS. */
/* 0 in flash-programming or firmware debug mode, else 4 x port. */
ZEL_API u32 _ZelUlvoPortStride(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoGetLoopbackMode(ADAPTER_HANDLE handle, u32 *mode);
ZEL_API u8 _ZelUlvoSetLoopbackMode(ADAPTER_HANDLE handle, u32 mode);
ZEL_API u8 _ZelUlvoSetLoopbackModeMac(ADAPTER_HANDLE handle, u8 enable);
ZEL_API u8 _ZelUlvoSetLoopbackModeFpga(ADAPTER_HANDLE handle, u32 mode);
/* Link state from the firmware or the registers, the stored settings, FEC. */
ZEL_API STATUS_CODE _ZelUlvoGetLinkState(ADAPTER_HANDLE handle, LINK_STATE *state);
ZEL_API STATUS_CODE _ZelUlvoGetLinkStateFromRegisters(ADAPTER_HANDLE handle, LINK_STATE *state);
ZEL_API STATUS_CODE _ZelUlvoGetLinkSettings(ADAPTER_HANDLE handle, LINK_SETTINGS *settings);
ZEL_API STATUS_CODE _ZelUlvoGetFecMode(ADAPTER_HANDLE handle, u32 *mode);
ZEL_API u32 _ZelUlvoGetMediaType(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoGetLinkCapabilities(ADAPTER_HANDLE handle, u32 *speeds);
ZEL_API STATUS_CODE _ZelUlvoResetLink(ADAPTER_HANDLE handle, LINK_SETTINGS *settings, LINK_STATE *state);
ZEL_API void _ZelUlvoFillLinkSlots(ADAPTER_STRUCTURE *adapter);
/* Removes the MAC/VLAN filter of the port's own address from the main VSI. */
ZEL_API void _ZelUlvoRemoveMacSaDaFilter(ADAPTER_HANDLE handle);

/* Statuses of the admin-queue operations. */
#define ULVO_STATUS_SEND_NOT_RUNNING 0xC86A0005u
#define ULVO_STATUS_AQ_FAILED 0xC86A0A00u
#define ULVO_STATUS_AQ_RUNNING 0xC86A0A01u
#define ULVO_STATUS_AQ_API_VERSION 0xC86A0A05u
#define ULVO_STATUS_TOOLS_AQ_IN_USE 0xC86A0AD0u
#define ULVO_STATUS_TOOLS_AQ_TAKEN 0xC86A2014u
#define ULVO_STATUS_NO_EVENT 0xC86A2023u

/* Admin queue, control queues, tools queue and the event wait. */
ZEL_API STATUS_CODE _ZelUlvoInitializeAdminQ(ADAPTER_HANDLE handle, u32 entries);
ZEL_API STATUS_CODE _ZelUlvoShutdownAdminQ(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoSendAdminQCmd(ADAPTER_HANDLE handle, void *descriptor, u32 descriptor_size, u8 *buffer,
                                          u32 buffer_size, s32 asynchronous);
ZEL_API STATUS_CODE _ZelUlvoClearSendAdminQ(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoReceiveAdminQCmd(ADAPTER_HANDLE handle, void *descriptor, u32 descriptor_size,
                                             u8 *buffer, u32 buffer_size, s32 *pending);
ZEL_API u8 _ZelUlvoIsControlQSupported(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoInitializeControlQ(ADAPTER_HANDLE handle, u32 queue_type, u32 entries);
ZEL_API STATUS_CODE _ZelUlvoShutdownControlQ(ADAPTER_HANDLE handle, u32 queue_type);
ZEL_API STATUS_CODE _ZelUlvoSendControlQCmd(ADAPTER_HANDLE handle, u32 queue_type, void *descriptor,
                                            u32 descriptor_size, u8 *buffer, u32 buffer_size, s32 asynchronous);
ZEL_API STATUS_CODE _ZelUlvoClearSendControlQ(ADAPTER_HANDLE handle, u32 queue_type);
ZEL_API STATUS_CODE _ZelUlvoReceiveControlQCmd(ADAPTER_HANDLE handle, u32 queue_type, void *descriptor,
                                               u32 descriptor_size, u8 *buffer, u32 buffer_size, s32 *pending);
ZEL_API STATUS_CODE _ZelUlvoWaitForAqEvent(ADAPTER_HANDLE handle, u16 opcode, u32 timeout_ms, void *descriptor,
                                           u32 size);

/* Firmware state. */
ZEL_API STATUS_CODE _ZelUlvoGetFirmwareVersion(ADAPTER_HANDLE handle, char *text);
ZEL_API STATUS_CODE _ZelUlvoGetFirmwareStatus(ADAPTER_HANDLE handle, u32 *status);
ZEL_API STATUS_CODE _ZelUlvoCheckFwApiSupport(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoGetFirmwareRecoveryMode(ADAPTER_HANDLE handle, u32 *mode);
ZEL_API u8 _ZelUlvoIsRecoveryMode(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoCheckOverheating(ADAPTER_HANDLE handle, u8 *overheated);
ZEL_API STATUS_CODE _ZelUlvoResetAdapterEx(ADAPTER_HANDLE handle, u32 type);
ZEL_API STATUS_CODE _ZelUlvoResetAdapterHw(ADAPTER_HANDLE handle, u32 type);
ZEL_API u8 _ZelUlvoIsReadWriteMacRegister32Accessible(ADAPTER_HANDLE handle);

/* Register paths: direct (mapped BAR 0), null (base driver holds the BAR). */
ZEL_API STATUS_CODE _ZelUlvoReadMacRegister32(ADAPTER_HANDLE handle, u32 offset, u32 *value);
ZEL_API STATUS_CODE _ZelUlvoWriteMacRegister32(ADAPTER_HANDLE handle, u32 offset, u32 value);
ZEL_API STATUS_CODE _ZelUlvoReadMacRegister32Null(ADAPTER_HANDLE handle, u32 offset, u32 *value);
ZEL_API STATUS_CODE _ZelUlvoWriteMacRegister32Null(ADAPTER_HANDLE handle, u32 offset, u32 value);
/* Waits, longer each time, until the reset status register answers with
 * something other than all ones (0xC86A2054 after the last try). */
ZEL_API STATUS_CODE _ZelUlvoTestRegisterAccess(ADAPTER_HANDLE handle);
/* Through the firmware's debug commands. */
ZEL_API STATUS_CODE _ZelUlvoReadMacRegister32Aq(ADAPTER_HANDLE handle, u32 offset, u32 *value);
ZEL_API STATUS_CODE _ZelUlvoWriteMacRegister32Aq(ADAPTER_HANDLE handle, u32 offset, u32 value);
/* A read-modify-write over the given register path, done only when the read
 * succeeds: the write's status, or the read's failure. */
typedef STATUS_CODE (*ULVO_REGISTER_READ)(ADAPTER_HANDLE handle, u32 offset, u32 *value);
typedef STATUS_CODE (*ULVO_REGISTER_WRITE)(ADAPTER_HANDLE handle, u32 offset, u32 value);
STATUS_CODE UlvoModifyRegister(ADAPTER_HANDLE handle, u32 reg, u32 clear, u32 set, ULVO_REGISTER_READ read,
                               ULVO_REGISTER_WRITE write);

/* The module's branding table and ANVM device list. */
#include "zel_branding.h"
extern const DEVICE_NAME_ROW Global_Module5AdapterLookupTable[];
extern const u32 Global_Module5AdapterLookupTableRows;
ZEL_API u8 _ZelUlvoIsAnvmDevice(u16 device_id);

#endif
