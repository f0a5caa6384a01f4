/* Ready-made operations the family modules install in their function tables
 * or call: verifying the flash against an image, EEPROM images into buffers,
 * firmware load, OTP reads, writes and sizing; MAC registers through the PCI
 * configuration window, MSI and MSI-X discovery and table access, paged PHY
 * registers, small register and address helpers, TSO and IPsec defaults;
 * the transmit-buffer pool and the generic descriptor moves; the
 * virtual-function and queue operations of the second table; interrupts and
 * device DMA memory. */
#ifndef ZEL_GENERIC_H
#define ZEL_GENERIC_H

#include "zel_adapter.h"

/* Codes of these operations that the shared status header does not name. */
#ifndef ZEL_ADAPTER_START_REQUIRED
#define ZEL_ADAPTER_START_REQUIRED 0xC86A2003u
#endif
#ifndef ZEL_EEPROM_IMAGE_BAD
#define ZEL_EEPROM_IMAGE_BAD 0xC86A200Bu
#endif
#ifndef ZEL_FLASH_IMAGE_BAD
#define ZEL_FLASH_IMAGE_BAD 0xC86A2010u
#endif
#ifndef ZEL_ALLOCATED_LESS_THAN_REQUESTED
#define ZEL_ALLOCATED_LESS_THAN_REQUESTED 0xC86A202Eu
#endif
#ifndef ZEL_FLASH_TOO_SMALL_FOR_IMAGE
#define ZEL_FLASH_TOO_SMALL_FOR_IMAGE 0xC86A203Fu
#endif
#ifndef ZEL_FLASH_READ_FAILED
#define ZEL_FLASH_READ_FAILED 0xC86A2052u
#endif

/* ---- NVM, flash and OTP ---- */
ZEL_API STATUS_CODE _ZelVerifyFlash(ADAPTER_HANDLE handle, u32 start_offset, const u8 *image, u32 image_size,
                                    u32 *mismatch_offset, ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE _ZelGenericWriteEepromImageToBuffer(ADAPTER_HANDLE handle, u16 *source, u32 source_words,
                                                        u8 keep_flag, u16 *destination, u32 destination_words);
ZEL_API STATUS_CODE _ZelGenericEraseFlashRegion(ADAPTER_HANDLE handle, u32 offset, u32 size);
ZEL_API STATUS_CODE _ZelLoadFirmware(ADAPTER_HANDLE handle, void *image, void *argument);
ZEL_API STATUS_CODE _ZelGetOtpSize(ADAPTER_HANDLE handle, u32 *size);
ZEL_API STATUS_CODE _ZelReadOtp(ADAPTER_HANDLE handle, u8 *buffer, u32 *bytes_read, u8 *lock_bits, u32 *lock_count);
ZEL_API STATUS_CODE _ZelWriteOtp(ADAPTER_HANDLE handle, const u8 *data, u32 *bytes_written, const u8 *lock_flags,
                                 u32 *locks_set);
ZEL_API STATUS_CODE _ZelGetAvailableOtpSize(ADAPTER_HANDLE handle, u32 *size);

/* ---- Registers, interrupts and offloads ---- */
ZEL_API STATUS_CODE _ZelGenericReadMacRegister32Pci(ADAPTER_HANDLE handle, u32 offset, u32 *value);
ZEL_API STATUS_CODE _ZelGenericWriteMacRegister32Pci(ADAPTER_HANDLE handle, u32 offset, u32 value);
ZEL_API STATUS_CODE _ZelGenericReadMsixMemory32(ADAPTER_HANDLE handle, u32 index, u32 *value);
ZEL_API STATUS_CODE _ZelGenericWriteMsixMemory32(ADAPTER_HANDLE handle, u32 index, u32 value);
ZEL_API STATUS_CODE _ZelGenericGetMsiCapabilities(ADAPTER_HANDLE handle, u32 *capability_offset, u8 *present);
ZEL_API STATUS_CODE _ZelGenericGetMsiXCapabilities(ADAPTER_HANDLE handle, u32 *interrupt_mask, u64 *table_address,
                                                   u32 *table_offset, u32 *capability_offset, u8 *present);
ZEL_API STATUS_CODE _ZelGenericReadPhyRegister16Ex(ADAPTER_HANDLE handle, u32 page, u32 reg, u16 *value);
ZEL_API STATUS_CODE _ZelGenericWritePhyRegister16Ex(ADAPTER_HANDLE handle, u32 page, u32 reg, u16 value);
ZEL_API u32 _ZelReadMacReg(ADAPTER_HANDLE handle, u32 offset);
ZEL_API u64 _ZelRead64BitMacReg(ADAPTER_HANDLE handle, u32 offset);
ZEL_API STATUS_CODE _ZelComputeMacAddress(const u8 *base, u32 port, u8 *address);
ZEL_API STATUS_CODE _ZelGetPacketContextInfo(ADAPTER_HANDLE handle, void *record);
ZEL_API STATUS_CODE _ZelSetupTsoDefaults(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelSetupIpSecDefaults(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelSetCurrentIpSecSa(ADAPTER_HANDLE handle, u8 index, void *association);
ZEL_API u8 _ZelGetCurrentIpSecSa(ADAPTER_HANDLE handle, void *association);
ZEL_API STATUS_CODE _ZelGetTransmitResourceCountOnQueue(ADAPTER_HANDLE handle, u32 queue, u32 *count);
ZEL_API u32 _ZelBitSwap(u32 value, u32 bits);
ZEL_API void _ZelStrUpper(char *text);

ZEL_API STATUS_CODE _ZelConfigureEcc(ADAPTER_HANDLE handle, u8 on);
ZEL_API u32 _ZelGetQueueFromRDTable(ADAPTER_HANDLE handle, u32 index);
ZEL_API STATUS_CODE _ZelConfigureRssForTest(ADAPTER_HANDLE handle, u8 enable, u32 queues, u32 hash_types, u32 flags);
ZEL_API STATUS_CODE _ZelGetRssHwSpecs(ADAPTER_HANDLE handle, u32 *table_size, u32 *key_size);
ZEL_API STATUS_CODE ZelStartInterruptThrottleTimer(ADAPTER_HANDLE handle, u32 interval, u32 count);
ZEL_API STATUS_CODE _ZelGetTransmitDescriptorCountOnQueue(ADAPTER_HANDLE handle, u32 queue, u32 *count);
ZEL_API u32 _ZelGetUsedIpSecSaCount(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelExtractPhyPage(ADAPTER_HANDLE handle, u16 reg, u16 *page);

/* The security association: 56 bytes, the key first. */
#define ZEL_IPSEC_KEY_SIZE 16
#define ZEL_IPSEC_SA_BYTES 56
#define ZEL_TSO_DEFAULT_PARAMETER 560u

/* ---- Transmit-buffer pool and generic descriptors ---- */
/* A descriptor image: 16 bytes for types 0 to 3, 32 bytes for 4 and above. */
typedef struct _ZEL_DESCRIPTOR {
    u32 Dword[8];
} ZEL_DESCRIPTOR;
/* The image's 64-bit word i (little-endian dwords), read and written. */
static inline u64 ZelDescriptorQword(const ZEL_DESCRIPTOR *d, int i)
{
    return (u64)d->Dword[2 * i] | (u64)d->Dword[2 * i + 1] << 32;
}
static inline void ZelSetDescriptorQword(ZEL_DESCRIPTOR *d, int i, u64 value)
{
    d->Dword[2 * i] = (u32)value;
    d->Dword[2 * i + 1] = (u32)(value >> 32);
}
#define ZEL_NO_TRANSMIT_BUFFER 0xFFFFFFFFu

ZEL_API STATUS_CODE _ZelAllocateTransmitBuffers(ADAPTER_STRUCTURE *adapter, u32 count, u32 size, u32 flag);
ZEL_API STATUS_CODE _ZelFreeTransmitBuffers(ADAPTER_STRUCTURE *adapter);
ZEL_API u32 _ZelGetNextAvailableTransmitBuffer(ADAPTER_STRUCTURE *adapter, u32 queue);
ZEL_API STATUS_CODE _ZelIncrementTransmitBufferReferenceAt(ADAPTER_STRUCTURE *adapter, u32 index, u32 queue);
ZEL_API STATUS_CODE _ZelReleaseTransmitBufferAt(ADAPTER_STRUCTURE *adapter, u32 *index, u32 queue);
ZEL_API u32 _ZelGetTransmitBufferCount(ADAPTER_STRUCTURE *adapter);
// The free buffers, counted no further than limit (a caller that takes the
// smaller of them and another count need not walk the whole pool).
ZEL_API u32 _ZelGetTransmitBufferCountUpTo(ADAPTER_STRUCTURE *adapter, u32 limit);
ZEL_API STATUS_CODE _ZelResetAllTransmitBuffers(ADAPTER_STRUCTURE *adapter);
// Moves a transmit ring's tail past the 16-byte descriptor just written at
// position, and next to use with it. A tail write that did not reach the
// device sends nothing: the slot is cleared again (a descriptor the device
// never took would count as busy), its pool buffer is given back, next to
// use stays, and the write's failure is the answer.
ZEL_API STATUS_CODE _ZelAdvanceTransmitTail(ADAPTER_STRUCTURE *adapter, TX_QUEUE_CONTROL *control, u32 queue,
                                            u32 position);
ZEL_API void *_ZelFetchGenericDescriptor(void *ring_descriptor, ZEL_DESCRIPTOR *image, u32 type, u8 in_place);
ZEL_API void _ZelReturnGenericDescriptor(void *ring_descriptor, ZEL_DESCRIPTOR *image, u32 type, u8 in_place);
ZEL_API ZEL_DESCRIPTOR *_ZelSwapGenericDescriptor(ZEL_DESCRIPTOR *image, u32 type);
ZEL_API void _ZelDebugPrintDescriptor(const ZEL_DESCRIPTOR *image, u32 type);

/* ---- Virtual-function and queue operations ---- */
/* A virtual function's handle points at this record (or a family's longer
 * one with the same two leading fields). */
typedef struct _ZEL_VF_HANDLE_RECORD {
    void *Context;
    ADAPTER_HANDLE PhysicalFunction;
} ZEL_VF_HANDLE_RECORD;
typedef void *VF_HANDLE;

ZEL_API STATUS_CODE _ZelEnableQueue(ADAPTER_HANDLE handle, u32 queue, u32 direction, void *argument);
ZEL_API STATUS_CODE _ZelDisableQueue(ADAPTER_HANDLE handle, u32 queue, u32 direction, void *argument);
ZEL_API STATUS_CODE _ZelVfInitializeAdapter(ADAPTER_HANDLE handle, u32 vf_number, VF_HANDLE *vf_handle, u32 flags);
ZEL_API STATUS_CODE _ZelVfReleaseAdapter(VF_HANDLE vf_handle);
ZEL_API STATUS_CODE _ZelVfInitializeAdminQ(VF_HANDLE vf_handle);
ZEL_API STATUS_CODE _ZelVfShutdownAdminQ(VF_HANDLE vf_handle);
ZEL_API STATUS_CODE _ZelVfSendAdminQCmd(VF_HANDLE vf_handle, void *command, void *buffer, u32 length);
ZEL_API STATUS_CODE _ZelVfClearSendAdminQ(VF_HANDLE vf_handle);
ZEL_API STATUS_CODE _ZelVfReceiveAdminQCmd(VF_HANDLE vf_handle, void *command, void *buffer, u32 *length);
ZEL_API STATUS_CODE _ZelVfSendMessageToPf(VF_HANDLE vf_handle, void *message, u16 length);
ZEL_API STATUS_CODE _ZelVfReceiveMessageFromPf(VF_HANDLE vf_handle, void *message, u16 *length);
ZEL_API STATUS_CODE _ZelVfSendMessageToVf(ADAPTER_HANDLE handle, u32 vf_number, void *message, u16 length);
ZEL_API STATUS_CODE _ZelVfReceiveMessageFromVf(ADAPTER_HANDLE handle, void *message, u16 *length);
ZEL_API u32 _ZelVfGetCurrentTxQueue(VF_HANDLE vf_handle);
ZEL_API u32 _ZelVfGetCurrentRxQueue(VF_HANDLE vf_handle);
ZEL_API STATUS_CODE _ZelVfReset(VF_HANDLE vf_handle, u32 flags);
ZEL_API STATUS_CODE _ZelVfEnableQueue(VF_HANDLE vf_handle, u32 queue, u32 direction);
ZEL_API STATUS_CODE _ZelVfDisableQueue(VF_HANDLE vf_handle, u32 queue, u32 direction);
ZEL_API STATUS_CODE _ZelVfAllocateTransmitResources(VF_HANDLE vf_handle, u32 count, u32 flags);
ZEL_API STATUS_CODE _ZelVfAllocateTransmitResourcesPerQueue(VF_HANDLE vf_handle, u32 queue, u32 count, u32 flags);
ZEL_API STATUS_CODE _ZelVfAllocateReceiveResources(VF_HANDLE vf_handle, u32 count, u32 flags);
ZEL_API STATUS_CODE _ZelVfAllocateReceiveResourcesPerQueue(VF_HANDLE vf_handle, u32 queue, u32 count, u32 flags);
ZEL_API STATUS_CODE _ZelVfFreeTransmitResources(VF_HANDLE vf_handle);
ZEL_API STATUS_CODE _ZelVfFreeTransmitResourcesPerQueue(VF_HANDLE vf_handle, u32 queue);
ZEL_API STATUS_CODE _ZelVfFreeReceiveResources(VF_HANDLE vf_handle);
ZEL_API STATUS_CODE _ZelVfFreeReceiveResourcesPerQueue(VF_HANDLE vf_handle, u32 queue);
ZEL_API STATUS_CODE _ZelNeridaWritePhyFlashPage(ADAPTER_HANDLE handle, u8 *page_data, u32 page, u32 length,
                                                u32 option);

/* Slots of the VF_OPERATIONS_TABLE. */
#define ZEL_VF_SLOT_ENABLE_QUEUE 0
#define ZEL_VF_SLOT_DISABLE_QUEUE 1
#define ZEL_VF_SLOT_INITIALIZE_ADAPTER 2
#define ZEL_VF_SLOT_RELEASE_ADAPTER 3
#define ZEL_VF_SLOT_INITIALIZE_ADMINQ 4
#define ZEL_VF_SLOT_SHUTDOWN_ADMINQ 5
#define ZEL_VF_SLOT_SEND_ADMINQ_CMD 6
#define ZEL_VF_SLOT_CLEAR_SEND_ADMINQ 7
#define ZEL_VF_SLOT_SEND_MESSAGE_TO_PF 8
#define ZEL_VF_SLOT_RECEIVE_MESSAGE_FROM_VF 9
#define ZEL_VF_SLOT_SEND_MESSAGE_TO_VF 10
#define ZEL_VF_SLOT_RECEIVE_MESSAGE_FROM_PF 11
#define ZEL_VF_SLOT_GET_CURRENT_TX_QUEUE 12
#define ZEL_VF_SLOT_GET_CURRENT_RX_QUEUE 13
#define ZEL_VF_SLOT_RECEIVE_ADMINQ_CMD 14
#define ZEL_VF_SLOT_RESET 15
#define ZEL_VF_SLOT_VF_ENABLE_QUEUE 16
#define ZEL_VF_SLOT_VF_DISABLE_QUEUE 17
#define ZEL_VF_SLOT_ALLOCATE_TX_RESOURCES 18
#define ZEL_VF_SLOT_ALLOCATE_TX_RESOURCES_PER_QUEUE 19
#define ZEL_VF_SLOT_ALLOCATE_RX_RESOURCES 20
#define ZEL_VF_SLOT_ALLOCATE_RX_RESOURCES_PER_QUEUE 21
#define ZEL_VF_SLOT_FREE_TX_RESOURCES 22
#define ZEL_VF_SLOT_FREE_TX_RESOURCES_PER_QUEUE 23
#define ZEL_VF_SLOT_FREE_RX_RESOURCES 24
#define ZEL_VF_SLOT_FREE_RX_RESOURCES_PER_QUEUE 25
#define ZEL_VF_SLOT_WRITE_PHY_FLASH_PAGE 28

/* ---- Interrupts, MSI and MSI-X, device DMA memory ---- */
ZEL_API STATUS_CODE ZelSetInterrupts(ADAPTER_HANDLE handle, u8 enable);
ZEL_API u32 ZelGetMsixMemorySize(ADAPTER_HANDLE handle);
ZEL_API u32 ZelGetAdapterMsiXInterruptMask(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelWriteMsixMemory32(ADAPTER_HANDLE handle, u32 index, u32 value);
ZEL_API STATUS_CODE ZelReadMsixMemory32(ADAPTER_HANDLE handle, u32 index, u32 *value);
ZEL_API STATUS_CODE ZelGetMsiCapabilities(ADAPTER_HANDLE handle, u32 *capability_offset, u8 *present);
ZEL_API STATUS_CODE ZelGetMsiXCapabilities(ADAPTER_HANDLE handle, u32 *interrupt_mask, u64 *table_address,
                                           u32 *table_offset, u32 *capability_offset, u8 *present);
ZEL_API STATUS_CODE ZelInitializeInterrupts(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelUninitializeInterrupts(ADAPTER_HANDLE handle);
ZEL_API u8 ZelHasInterruptOccurred(ADAPTER_HANDLE handle);
ZEL_API void *_ZelAllocateDeviceDmaMemory(ADAPTER_HANDLE handle, u32 count, u32 alignment, u64 *physical_address,
                                          const char *file, u32 line);
ZEL_API void _ZelFreeDeviceDmaMemory(ADAPTER_HANDLE handle, void *address, const char *file, u32 line);
#define ZelAllocateDeviceDmaMemory(handle, count, alignment, physical)                                                \
    _ZelAllocateDeviceDmaMemory((handle), (count), (alignment), (physical), __FILE__, __LINE__)
#define ZelFreeDeviceDmaMemory(handle, address) _ZelFreeDeviceDmaMemory((handle), (address), __FILE__, __LINE__)

#ifdef __cplusplus
ZEL_SLOT_SIGNATURE(GetFlashVerifyStartOffset, STATUS_CODE, const u8 *, u32, u32 *);
ZEL_SLOT_SIGNATURE(LoadFirmware, STATUS_CODE, void *, void *);
ZEL_SLOT_SIGNATURE(ReadMsixMemory32, STATUS_CODE, u32, u32 *);
ZEL_SLOT_SIGNATURE(WriteMsixMemory32, STATUS_CODE, u32, u32);
ZEL_SLOT_SIGNATURE(GetMsixMemorySize, u32);
ZEL_SLOT_SIGNATURE(GetAdapterMsiXInterruptMask, u32);
ZEL_SLOT_SIGNATURE(GetMsiCapabilities, STATUS_CODE, u32 *, u8 *);
ZEL_SLOT_SIGNATURE(GetMsiXCapabilities, STATUS_CODE, u32 *, u64 *, u32 *, u32 *, u8 *);
ZEL_SLOT_SIGNATURE(SetInterrupts, STATUS_CODE, u8);
ZEL_SLOT_SIGNATURE(ConfigureEcc, STATUS_CODE, u8);
ZEL_SLOT_SIGNATURE(GetQueueFromRDTable, u32, u32);
ZEL_SLOT_SIGNATURE(ConfigureRssForTest, STATUS_CODE, u8, u32, u32, u32);
ZEL_SLOT_SIGNATURE(GetRssHwSpecs, STATUS_CODE, u32 *, u32 *);
ZEL_SLOT_SIGNATURE(StartInterruptThrottleTimer, STATUS_CODE, u32, u32);
ZEL_SLOT_SIGNATURE(GetTransmitDescriptorCountOnQueue, STATUS_CODE, u32, u32 *);
ZEL_SLOT_SIGNATURE(GetUsedIpSecSaCount, u32);
ZEL_SLOT_SIGNATURE(ExtractPhyPage, STATUS_CODE, u16, u16 *);

namespace zel::generic {

// The IPsec defaults the generic set-up gives the first security
// association: a setting, so a site can put its own key in place of the
// built-in one. The key is never printed.
struct IpSecDefaults {
    u8 key[ZEL_IPSEC_KEY_SIZE];
    u32 salt;
};
IpSecDefaults &IpSecDefaultSettings();

// The read of a stretch of flash beyond the mapped window: the serial flash
// interface unless another is installed; null puts it back.
using SerialFlashReader = STATUS_CODE (*)(ADAPTER_HANDLE handle, u32 count, u8 *buffer, u32 offset);
void SetSerialFlashReader(SerialFlashReader reader);

// The external-PHY flash page write that _ZelNeridaWritePhyFlashPage uses
// when the family has none: the generic one unless another was set.
using PhyFlashPageWriter = STATUS_CODE (*)(ADAPTER_HANDLE handle, u8 *page_data, u32 page, u32 length);
/* Another page write for the external-PHY calls; null goes back to the
 * generic one. */
void SetPhyFlashPageWriter(PhyFlashPageWriter writer);
/* The generic page write of the external PHY's flash (256-byte pages). */
STATUS_CODE GenericPhyFlashPageWriter(ADAPTER_HANDLE handle, u8 *page_data, u32 page, u32 length);

// The remembered caller line of the device DMA allocation (tests).
void ResetDmaCallerLine();

} // namespace zel::generic
#endif

#endif
