/* The first 10-gigabit module: the family record every operation shares
 * (`dulm_hw`, with the two ring control structures and both statistics
 * views), the controller's register offsets, the adapter glue operations
 * (`_ZelKzv5x...`) and the shared hardware and EEPROM code (`dulm_...`). */
#ifndef ZEL_MODULE2_KZV5X_H
#define ZEL_MODULE2_KZV5X_H

#include "kzv5x_device_data.h"
#include "zel_adapter.h"
#include "zel_call_records.h"

/* Registers. */
#define DULM_CTRL 0x0000u
#define DULM_CTRL_EXT 0x0008u
#define DULM_STATUS 0x0010u
#define DULM_EECD 0x0018u
#define DULM_ICR 0x0080u
#define DULM_IMS 0x0090u
#define DULM_IMC 0x0098u
#define DULM_RCTL 0x0100u
#define DULM_FCRTL 0x0108u
#define DULM_FCRTH 0x0110u
#define DULM_RDBAL 0x0118u
#define DULM_RDBAH 0x011Cu
#define DULM_RDLEN 0x0120u
#define DULM_RDH 0x0128u
#define DULM_RDT 0x0130u
#define DULM_RAL(i) (0x0180u + 8u * (i))
#define DULM_RAH(i) (0x0184u + 8u * (i))
#define DULM_MTA(i) (0x0200u + 4u * (i))
#define DULM_VFTA(i) (0x0400u + 4u * (i))
#define DULM_TCTL 0x0600u
#define DULM_TDBAL 0x0608u
#define DULM_TDBAH 0x060Cu
#define DULM_TDLEN 0x0610u
#define DULM_TDH 0x0618u
#define DULM_TDT 0x0620u
#define DULM_PAP 0x0640u
#define DULM_XPCSS 0x0720u
#define DULM_MDIRW 0x0758u
#define DULM_MDIRD 0x0760u
#define DULM_LOOPBACK_SELECT 0x4050u
#define DULM_RX_FIFO_WINDOW 0x4058u
#define DULM_TX_FIFO_WINDOW 0x4060u
#define DULM_RX_FIFO_DATA 0x5000u
#define DULM_TX_FIFO_DATA 0x6000u
#define DULM_RFC 0x2188u
#define DULM_LFC 0x2190u

#define DULM_CTRL_LRST 0x00000008u
#define DULM_CTRL_LOOPBACK 0x00000020u
#define DULM_CTRL_NO_FLOW_CONTROL 0x00000080u
#define DULM_CTRL_LED_OFF 0x00040000u
#define DULM_CTRL_RX_PAUSE 0x08000000u
#define DULM_CTRL_TX_PAUSE 0x10000000u
#define DULM_CTRL_RESET_VALUE 0x07F40000u
#define DULM_STATUS_LU 0x00000002u
#define DULM_STATUS_PCIX 0x00002000u
#define DULM_XPCSS_ALIGNED 0x00001000u

#define DULM_EEPROM_WORDS 64u
#define DULM_EEPROM_CHECKSUM 0xBABAu
#define DULM_RAR_ENTRIES 3u
#define DULM_MTA_ENTRIES 128u
#define DULM_VFTA_ENTRIES 128u
#define DULM_REGISTER_VIEW 60u
#define DULM_COUNTER_VIEW 42u

/* Family constants. */
#define KZV5X_MAC_TYPE 0x20001u
#define KZV5X_REGISTER_WINDOW 0x20000u
#define KZV5X_LARGEST_OFFSET 0x1FFFFu
#define KZV5X_FIFO_BYTES 0x48000u
#define KZV5X_TX_FIFO_START 0x40000u
#define KZV5X_BUFFER_LIMIT 0x4000u
#define KZV5X_DEFAULT_DESCRIPTORS 64u

#define KZV5X_FLAG_IO_WINDOW 0x00000004u
#define KZV5X_FLAG_PCI_COMMAND 0x08000000u
#define KZV5X_FLAG_FLASH 0x40000000u
#define KZV5X_FLAG_TXRX 0x80000000u

/* Statuses the module answers that the shared status header does not name. */
#define KZV5X_INVALID_MAC_REGISTER 0xC86A2006u
#define KZV5X_NO_LINK 0xC86A2008u
#define KZV5X_EEPROM_BAD_INDEX 0xC86A200Au
#define KZV5X_EEPROM_BAD_IMAGE 0xC86A200Bu
#define KZV5X_EEPROM_WRITE_FAILED 0xC86A200Cu
#define KZV5X_FLASH_MISSING 0xC86A200Du
#define KZV5X_PACKET_TOO_LARGE 0xC86A2022u
#define KZV5X_TRANSMIT_TIMED_OUT 0xC86A2024u
#define KZV5X_IO_FAILURE 0xC86A8002u

/* The transmit ring as the module keeps it (56 bytes). */
typedef struct _DULM_TX_CONTROL {
    u64 RingPhysical;
    void *Ring;
    u32 DescriptorCount;
    u32 Spare;
    u32 NextToUse;
    u32 FreeCount;
    u64 *BufferPhysical;
    void **Buffers;
    u32 BufferCount;
} DULM_TX_CONTROL;

/* The receive ring (56 bytes). */
typedef struct _DULM_RX_CONTROL {
    u64 RingPhysical;
    void *Ring;
    u32 DescriptorCount;
    u32 NextToCheck;
    u32 ReadyCount;
    u32 Spare;
    u64 *BufferPhysical;
    void **Buffers;
    u32 BufferCount;
} DULM_RX_CONTROL;

/* The family record behind the adapter's family-private pointer. The
 * diagnostics library reads counter view entry 17 (transmitted packets) from
 * it, so the layout stays as it is. */
typedef struct dulm_hw {
    void *hw_addr;
    ADAPTER_STRUCTURE *back;
    u32 fc_high_water;
    u32 fc_low_water;
    u16 fc_pause_time;
    u8 fc_send_xon;
    u32 fc;
    u32 bus_speed;
    u32 bus_width;
    u32 bus_type;
    u32 phy_id;
    u32 mdio_device;
    u32 mac_type;
    u32 optics_type;
    u32 mc_filter_type;
    u32 num_mc_addrs;
    u8 mac_addr[6];
    u8 link_up;
    u8 adapter_stopped;
    u16 device_id;
    u16 eeprom[DULM_EEPROM_WORDS];
    u32 last_lfc;
    u32 last_rfc;
    DULM_TX_CONTROL tx;
    DULM_RX_CONTROL rx;
    u64 register_view[DULM_REGISTER_VIEW];
    u64 counter_view[DULM_COUNTER_VIEW];
} dulm_hw;

/* Optics types. */
enum {
    DULM_OPTICS_NONE = 0,
    DULM_OPTICS_W3817 = 1,
    DULM_OPTICS_W3926 = 2,
    DULM_OPTICS_PLD40518 = 3,
    DULM_OPTICS_PLD40738 = 4,
};

/* Loopback modes of the shared code. */
#define DULM_LBM_NONE 0u
#define DULM_LBM_MAC 1u
#define DULM_LBM_INVALID 0xFFu

#ifdef __cplusplus
static_assert(sizeof(DULM_TX_CONTROL) == 56, "the transmit control structure is 56 bytes");
static_assert(sizeof(DULM_RX_CONTROL) == 56, "the receive control structure is 56 bytes");
namespace zel::kzv5x {
/* The adapter behind a handle that the open-adapter table knows, or null. */
ADAPTER_STRUCTURE *ValidAdapter(ADAPTER_HANDLE handle);
inline dulm_hw *HwOf(const ADAPTER_STRUCTURE *adapter)
{
    return adapter ? static_cast<dulm_hw *>(adapter->FamilyPrivate) : nullptr;
}
/* The family record behind a valid handle, or null. */
dulm_hw *ValidHw(ADAPTER_HANDLE handle);
u8 IsFamilyDeviceId(u16 device_id);
/* Clears and sets bits of a register through the public calls; a register
   that cannot be read is not written, as a value built over a failed read
   would clear its other bits. The read's or the write's failure is the
   answer. */
STATUS_CODE ModifyRegister(ADAPTER_HANDLE handle, u32 offset, u32 clear, u32 set);
} // namespace zel::kzv5x
#endif

/* Shared hardware code. */
u8 dulm_init_hw(dulm_hw *hw);
u32 dulm_mac_reset(dulm_hw *hw);
u8 dulm_adapter_stop(dulm_hw *hw);
void dulm_identify_phy(dulm_hw *hw);
u32 dulm_identify_xpak_vendor(dulm_hw *hw);
void dulm_init_rx_addrs(dulm_hw *hw);
u8 mac_addr_valid(const u8 *address);
void dulm_rar_set(dulm_hw *hw, const u8 *address, u32 index);
void dulm_mc_addr_list_update(dulm_hw *hw, const u8 *list, u32 count, u32 gap);
u32 dulm_hash_mc_addr(dulm_hw *hw, const u8 *address);
void dulm_clear_vfta(dulm_hw *hw);
void dulm_write_vfta(dulm_hw *hw, u32 index, u32 value);
u8 dulm_setup_fc(dulm_hw *hw);
void dulm_check_for_link(dulm_hw *hw);
u8 dulm_link_reset(dulm_hw *hw);
u8 dulm_check_for_bad_link(dulm_hw *hw);
u16 dulm_read_phy_reg(dulm_hw *hw, u32 reg, u32 phy_address, u32 device);
void dulm_write_phy_reg(dulm_hw *hw, u32 reg, u32 phy_address, u32 device, u16 value);
// The same accesses, false when an MDIO cycle did not finish.
bool dulm_read_phy_reg_done(dulm_hw *hw, u32 reg, u32 phy_address, u32 device, u16 *value);
bool dulm_write_phy_reg_done(dulm_hw *hw, u32 reg, u32 phy_address, u32 device, u16 value);
void dulm_led_on(dulm_hw *hw);
void dulm_led_off(dulm_hw *hw);
u8 dulm_set_loopback_mode(dulm_hw *hw, u32 mode);
u8 dulm_set_mac_loopback(dulm_hw *hw);
void dulm_clear_hw_cntrs(dulm_hw *hw);
u32 dulm_stat_register(u32 entry);

/* Shared EEPROM code. */
u16 dulm_read_eeprom(dulm_hw *hw, u32 address);
bool dulm_write_eeprom(dulm_hw *hw, u32 address, u16 value);
u8 dulm_get_eeprom_data(dulm_hw *hw);
u8 dulm_check_and_get_eeprom_data(dulm_hw *hw);
u16 dulm_get_eeprom_word(dulm_hw *hw, u16 index);
u8 dulm_validate_eeprom_checksum(dulm_hw *hw);
bool dulm_update_eeprom_checksum(dulm_hw *hw);
void dulm_get_ee_mac_addr(dulm_hw *hw, u8 *address);
u16 dulm_get_ee_compatibility(dulm_hw *hw);
u32 dulm_get_ee_pba_number(dulm_hw *hw);
u16 dulm_get_ee_init_ctrl_reg_1(dulm_hw *hw);
u16 dulm_get_ee_subsystem_id(dulm_hw *hw);
u16 dulm_get_ee_subvendor_id(dulm_hw *hw);
u16 dulm_get_ee_device_id(dulm_hw *hw);
u16 dulm_get_ee_vendor_id(dulm_hw *hw);
u16 dulm_get_ee_init_ctrl_reg_2(dulm_hw *hw);
u16 dulm_get_ee_swdpins_reg(dulm_hw *hw);
u8 dulm_get_ee_d3_power(dulm_hw *hw);
u8 dulm_get_ee_d0_power(dulm_hw *hw);

/* Identification and opening. */
ZEL_API u8 ZelIsQel10GbeDevice(const PCI_DEVICE *header);
STATUS_CODE _ZelKzv5xGetMacTypeFromLocation(const DEVICE_LOCATION *location, u64 *mac_type);
STATUS_CODE _ZelKzv5xInitializeAdapter(DEVICE_LOCATION location, void *device, ADAPTER_HANDLE *handle,
                                       INIT_FLAGS flags);
void _ZelKzv5xInitAdapterFunctions(ADAPTER_STRUCTURE *adapter, INIT_FLAGS flags);
STATUS_CODE _ZelKzv5xMapAndIdFlash(ADAPTER_STRUCTURE *adapter);
u8 _ZelKzv5xInitHardware(ADAPTER_STRUCTURE *adapter);
STATUS_CODE _ZelKzv5xReleaseAdapter(ADAPTER_HANDLE handle);
STATUS_CODE _ZelKzv5xStartAdapter(ADAPTER_HANDLE handle);
STATUS_CODE _ZelKzv5xStopAdapter(ADAPTER_HANDLE handle);
STATUS_CODE _ZelKzv5xResetAdapter(ADAPTER_HANDLE handle);
STATUS_CODE _ZelKzv5xSetIoMode(ADAPTER_HANDLE handle, u32 register_mode, u32 flash_mode);

/* Registers, FIFOs and small operations. */
STATUS_CODE _ZelKzv5xReadMacRegister32(ADAPTER_HANDLE handle, u32 offset, u32 *value);
STATUS_CODE _ZelKzv5xWriteMacRegister32(ADAPTER_HANDLE handle, u32 offset, u32 value);
STATUS_CODE _ZelKzv5xReadMacRegisterIo32(ADAPTER_HANDLE handle, u32 offset, u32 *value);
STATUS_CODE _ZelKzv5xWriteMacRegisterIo32(ADAPTER_HANDLE handle, u32 offset, u32 value);
void *_ZelKzv5xGetRegisterSetAddress(ADAPTER_HANDLE handle, u64 *physical);
u64 _ZelKzv5xGetRegisterSetIoAddress(ADAPTER_HANDLE handle);
STATUS_CODE _ZelKzv5xToggleAdapterLed(ADAPTER_HANDLE handle, u8 on);
STATUS_CODE _ZelKzv5xSetStoreBadPacket(ADAPTER_HANDLE handle, u8 store);
STATUS_CODE _ZelKzv5xSetInterrupts(ADAPTER_HANDLE handle, u8 enable);
STATUS_CODE _ZelKzv5xSetReceiveUnit(ADAPTER_HANDLE handle, u8 enable);
STATUS_CODE _ZelKzv5xSetTransmitUnit(ADAPTER_HANDLE handle, u8 enable);
STATUS_CODE _ZelKzv5xSetFlowControlPauseTime(ADAPTER_HANDLE handle, u32 time);
STATUS_CODE _ZelKzv5xGetFlowControlPauseTime(ADAPTER_HANDLE handle, u32 *time);
STATUS_CODE _ZelKzv5xEnableFlashWrites(ADAPTER_HANDLE handle);
STATUS_CODE _ZelKzv5xDisableFlashWrites(ADAPTER_HANDLE handle);
STATUS_CODE _ZelKzv5xGetFlashAddress(ADAPTER_HANDLE handle, void **flash, u64 *physical);
STATUS_CODE _ZelKzv5xGetFifoRange(ADAPTER_HANDLE handle, u32 which, u32 *first, u32 *end);
STATUS_CODE _ZelKzv5xReadFifo32(ADAPTER_HANDLE handle, u32 index, u32 *value);
u32 _ZelKzv5xGetAdapterFamily(ADAPTER_HANDLE handle);
u32 _ZelKzv5xGetMediaType(ADAPTER_HANDLE handle);
u32 _ZelKzv5xGetFifoSize(ADAPTER_HANDLE handle);
STATUS_CODE _ZelKzv5xGetLinkCapabilities(ADAPTER_HANDLE handle, u32 *capabilities);

/* EEPROM glue. */
STATUS_CODE _ZelKzv5xGetEepromSize(ADAPTER_HANDLE handle, u32 *words);
STATUS_CODE _ZelKzv5xReadEeprom16(ADAPTER_HANDLE handle, u32 index, u16 *value);
STATUS_CODE _ZelKzv5xWriteEeprom16(ADAPTER_HANDLE handle, u32 index, u16 value);
STATUS_CODE _ZelKzv5xCalculateEepromChecksum(ADAPTER_HANDLE handle, u16 *checksum);
STATUS_CODE _ZelKzv5xUpdateEepromChecksum(ADAPTER_HANDLE handle);
STATUS_CODE _ZelKzv5xWriteEepromImage(ADAPTER_HANDLE handle, u16 *image, u32 count, u8 include_mac,
                                      void *previous_image);
STATUS_CODE _ZelKzv5xReadAdapterMacAddress(ADAPTER_HANDLE handle, u8 *mac);

/* Link, PHY and statistics. */
void _ZelKzv5xSetDefaultLinkSettings(ADAPTER_STRUCTURE *adapter);
void _ZelKzv5xMapLinkSettingsToShared(ADAPTER_STRUCTURE *adapter);
STATUS_CODE _ZelKzv5xGetLinkSettings(ADAPTER_HANDLE handle, LINK_SETTINGS *settings);
STATUS_CODE _ZelKzv5xGetLinkState(ADAPTER_HANDLE handle, LINK_STATE *state);
STATUS_CODE _ZelKzv5xResetLink(ADAPTER_HANDLE handle, LINK_SETTINGS *settings, LINK_STATE *state);
u8 _ZelKzv5xHasLinkChanged(ADAPTER_HANDLE handle);
STATUS_CODE _ZelKzv5xSetPhyDevice(ADAPTER_HANDLE handle, u32 device);
u32 _ZelKzv5xGetPhyAddress(ADAPTER_HANDLE handle);
STATUS_CODE _ZelKzv5xGetPhyId(ADAPTER_HANDLE handle, u32 *id);
STATUS_CODE _ZelKzv5xReadPhyRegister16(ADAPTER_HANDLE handle, u32 reg, u16 *value);
STATUS_CODE _ZelKzv5xWritePhyRegister16(ADAPTER_HANDLE handle, u32 reg, u16 value);
STATUS_CODE _ZelKzv5xUpdateTxRxStatistics(ADAPTER_HANDLE handle, u8 transmit, u8 receive);
u32 _ZelKzv5xGetHwStatFailures(ADAPTER_HANDLE handle);
STATUS_CODE _ZelKzv5xGetAdapterStatistics(ADAPTER_HANDLE handle, void *buffer, u32 size);
STATUS_CODE _ZelKzv5xClearAdapterStatistics(ADAPTER_HANDLE handle);

/* Rings, transmit and receive. */
STATUS_CODE _ZelKzv5xAllocateTransmitResources(ADAPTER_HANDLE handle, u32 count, u64 unused);
STATUS_CODE _ZelKzv5xAllocateReceiveResources(ADAPTER_HANDLE handle, u32 count, u64 unused);
STATUS_CODE _ZelKzv5xFreeTransmitResources(ADAPTER_HANDLE handle);
STATUS_CODE _ZelKzv5xFreeReceiveResources(ADAPTER_HANDLE handle);
// Stop the unit and free its ring whatever the unit answers (the release
// and a failed allocation's clean-up).
void _ZelKzv5xDropTransmitResources(ADAPTER_HANDLE handle);
void _ZelKzv5xDropReceiveResources(ADAPTER_HANDLE handle);
STATUS_CODE _ZelKzv5xSetupTxRxResources(ADAPTER_STRUCTURE *adapter);
STATUS_CODE _ZelKzv5xGetTransmitResourceCountOnQueue(ADAPTER_HANDLE handle, u32 queue, u32 *count);
STATUS_CODE _ZelKzv5xGetReceiveResourceCountOnQueue(ADAPTER_HANDLE handle, u32 queue, u32 *count);
STATUS_CODE _ZelKzv5xTransmitDataAndDescriptorOnQueue(ADAPTER_HANDLE handle, u32 queue, void *data, u32 length,
                                                      void *options, void *descriptor);
STATUS_CODE _ZelKzv5xTransmitDescriptorOnQueue(ADAPTER_HANDLE handle, u32 queue, void *descriptor);
STATUS_CODE _ZelKzv5xTransmitDataOnQueue(ADAPTER_HANDLE handle, u32 queue, void *data, u32 length, void *options);
STATUS_CODE _ZelKzv5xTransmitDataOnQueueAndConfirm(ADAPTER_HANDLE handle, u32 queue, void *data, u32 length,
                                                   u32 waits, void *options);
STATUS_CODE _ZelKzv5xLoadPackets(ADAPTER_HANDLE handle, u32 queue, void *packets, u32 buffer_length,
                                 u32 packet_size, u32 *count);
STATUS_CODE _ZelKzv5xTransmitPackets(ADAPTER_HANDLE handle, u32 queue, void *packets, u32 buffer_length,
                                     s32 packet_size, u32 *count);
STATUS_CODE _ZelKzv5xReceiveDataAndDescriptorOnQueue(ADAPTER_HANDLE handle, u32 queue, void *buffer, u32 *length,
                                                     s32 *end_of_packet, void *descriptor);
STATUS_CODE _ZelKzv5xReceiveDataOnQueue(ADAPTER_HANDLE handle, u32 queue, void *buffer, u32 *length,
                                        s32 *end_of_packet);
/* The same on queue 0, the family's only queue; the function table holds
 * the queue forms, onto which the core maps its queue-less calls. */
STATUS_CODE _ZelKzv5xTransmitData(ADAPTER_HANDLE handle, void *data, u32 length, void *options);
STATUS_CODE _ZelKzv5xTransmitDataAndConfirm(ADAPTER_HANDLE handle, void *data, u32 length, u32 waits, void *options);
STATUS_CODE _ZelKzv5xTransmitDescriptor(ADAPTER_HANDLE handle, void *descriptor);
STATUS_CODE _ZelKzv5xTransmitDataAndDescriptor(ADAPTER_HANDLE handle, void *data, u32 length, void *options,
                                               void *descriptor);
STATUS_CODE _ZelKzv5xReceiveData(ADAPTER_HANDLE handle, void *buffer, u32 *length, s32 *end_of_packet);
STATUS_CODE _ZelKzv5xReceiveDataAndDescriptor(ADAPTER_HANDLE handle, void *buffer, u32 *length, s32 *end_of_packet,
                                              void *descriptor);
STATUS_CODE _ZelKzv5xGetTransmitResourceCount(ADAPTER_HANDLE handle, u32 *count);
STATUS_CODE _ZelKzv5xGetReceiveResourceCount(ADAPTER_HANDLE handle, u32 *count);
STATUS_CODE _ZelKzv5xGetTxResourceAllocationAmount(ADAPTER_HANDLE handle, u32 *count);
STATUS_CODE _ZelKzv5xGetRxResourceAllocationAmount(ADAPTER_HANDLE handle, u32 *count);
STATUS_CODE _ZelKzv5xGetTxControlStructure(ADAPTER_HANDLE handle, TX_QUEUE_CONTROL *control);
STATUS_CODE _ZelKzv5xGetRxControlStructure(ADAPTER_HANDLE handle, RX_QUEUE_CONTROL *control);
STATUS_CODE _ZelKzv5xAcquireTxControlPointer(ADAPTER_HANDLE handle, DULM_TX_CONTROL **control);
STATUS_CODE _ZelKzv5xAcquireRxControlPointer(ADAPTER_HANDLE handle, DULM_RX_CONTROL **control);
STATUS_CODE _ZelKzv5xReleaseTxControlPointer(ADAPTER_HANDLE handle);
STATUS_CODE _ZelKzv5xReleaseRxControlPointer(ADAPTER_HANDLE handle);

#endif
