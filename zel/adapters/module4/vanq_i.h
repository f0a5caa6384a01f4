/* The iWARP cluster module: the private record every operation shares, the
 * register numbers of the MAC window and of the indexed space behind the
 * index/data pairs, and the module's operations. */
#ifndef ZEL_MODULE4_VANQ_I_H
#define ZEL_MODULE4_VANQ_I_H

#include "vanq_device_data.h"
#include "zel_adapter.h"
#include "zel_call_records.h"
#include "zel_link_calls.h"

#define VANQ_MAC_TYPE 0x40001u
#define VANQ_ADAPTER_FAMILY 4u

/* Registers of the 4096-byte window. */
#define VANQ_LARGEST_OFFSET 0xFFFu
#define VANQ_EEPROM_COMMAND 0x20u
#define VANQ_EEPROM_DATA 0x24u
#define VANQ_FLASH_COMMAND 0x28u
#define VANQ_FLASH_DATA 0x2Cu
#define VANQ_CONTROL 0x30u
#define VANQ_WQE_DOORBELL 0x40u
#define VANQ_CQ_DOORBELL 0x44u
#define VANQ_INDEX_PAIR0 0x50u /* index at +0, data at +4; pair p at + 8p */

/* Indexed registers; "+ bank" registers add port x 0x200. */
#define VANQ_BANK_STRIDE 0x200u
#define VANQ_QUEUE_STATUS 0x40u /* + 8 x port */
#define VANQ_TX_ENABLE 0x2000u
#define VANQ_INTERFACE_MODE 0x2004u
#define VANQ_RX_ENABLE 0x200Cu
#define VANQ_PORT_STATUS 0x2010u
#define VANQ_MDIO_COMMAND 0x2084u
#define VANQ_MDIO_DONE 0x21F0u
#define VANQ_XAUI_STATUS 0x2800u
#define VANQ_XAUI_RESET 0x2808u
#define VANQ_XAUI_LANES 0x280Cu

/* Statuses this module answers that the shared status header does not name. */
#define VANQ_INVALID_MAC_REGISTER 0xC86A2006u
#define VANQ_NO_LINK 0xC86A2008u
#define VANQ_EEPROM_BAD_INDEX 0xC86A200Au
#define VANQ_EEPROM_BAD_IMAGE 0xC86A200Bu
#define VANQ_FLASH_ID_UNKNOWN 0x086A200Eu
#define VANQ_FLASH_IMAGE_BAD 0xC86A2010u
#define VANQ_EEPROM_READ_FAILED 0xC86A2029u
#define VANQ_CHECKSUM_FAILED 0xC86A202Au
#define VANQ_QUEUE_FAILED 0xC86A8001u
#define VANQ_FLASH_BAD_OPCODE 0xFFFFFFE8u /* -24 */
#define VANQ_FLASH_FIFO_STUCK 0xFFFFFFE7u /* -25 */

#define VANQ_STATISTICS_COUNTERS 19u
#define VANQ_STATISTICS_BYTES (VANQ_STATISTICS_COUNTERS * 8u)

/* Queue records of the queue code, defined with it. */
typedef struct _VANQ_QP_CONTEXT VANQ_QP_CONTEXT;
typedef struct _VANQ_CQ_CONTEXT VANQ_CQ_CONTEXT;
typedef struct _VANQ_CEQ_CONTEXT VANQ_CEQ_CONTEXT;
/* Further state of the queue and transmit/receive code that has no place of
 * its own below; that code defines and owns it. */
struct VanqQueues;

/* The module's record behind the adapter's family-private pointer,
 * allocated zero-filled at opening and freed at release. */
typedef struct _VANQ_ADAPTER {
    void *RegisterBase;
    ADAPTER_STRUCTURE *Owner;
    u32 PhyType; /* 0 until identified, then 1 to 10 */
    u32 PhyAddress;
    u32 PhyId; /* 0: not read */
    u32 PhyRevision;
    u8 PhyResetPending;
    u8 Clause22Phy;
    u32 PhyLoopbackRequested;
    u8 TenGigabitPhy;
    u32 EepromLayoutValid;
    u16 EepromSize;           /* words */
    u16 SectionStart[5];      /* start words of sections 1 to 5 */
    u16 DeviceId;
    u16 VendorId;
    u16 SubsystemId;
    u16 SubsystemVendorId;
    u8 Port;
    u8 RevisionId;
    u32 TxQueueCount;
    u32 RxQueueCount;
    u32 CurrentTxQueue;
    u32 CurrentRxQueue;
    u32 CurrentLoopbackMode; /* 0, 2 or 4 */
    VANQ_QP_CONTEXT *QpContexts;   /* one */
    VANQ_CQ_CONTEXT *CqContexts;   /* two: 0 the control CQ, 1 the NIC CQ */
    VANQ_CEQ_CONTEXT *CeqContext;  /* one */
    void *ControlQueueContext;     /* 16 bytes of DMA memory */
    void *ControlQueueRing;        /* 32 WQEs of 64 bytes, DMA memory */
    u32 ControlQueueProducer;      /* next WQE slot, 0 to 31 */
    u64 Statistics[VANQ_STATISTICS_COUNTERS];
    /* Kept per adapter so that the two ports do not disturb each other: the
     * link-good value the last link-change check saw, and whether PHY
     * loopback was last asked for. */
    u8 LastLinkGood;
    u8 LastPhyLoopback;
    /* Units a resource free stopped while they ran: the next allocation of
     * those resources switches them on again. */
    u8 RestartTransmitUnit;
    u8 RestartReceiveUnit;
    /* Owned by the queue and transmit/receive code (null until it sets it). */
    struct VanqQueues *Queues;
} VANQ_ADAPTER;

#ifdef __cplusplus
static_assert(sizeof(((VANQ_ADAPTER *)nullptr)->Statistics) == VANQ_STATISTICS_BYTES, "the statistics block");
namespace zel::vanq {
inline VANQ_ADAPTER *PrivateOf(const ADAPTER_STRUCTURE *adapter)
{
    return adapter ? static_cast<VANQ_ADAPTER *>(adapter->FamilyPrivate) : nullptr;
}
/* The adapter behind a handle that the open-adapter table knows, or null. */
ADAPTER_STRUCTURE *ValidAdapter(ADAPTER_HANDLE handle);
/* The private record behind a valid handle, or null. */
VANQ_ADAPTER *PrivateOfHandle(ADAPTER_HANDLE handle);
/* The port bank of a port's indexed registers. */
inline u32 Bank(const VANQ_ADAPTER *data)
{
    return data ? data->Port * VANQ_BANK_STRIDE : 0;
}
/* Clears and sets bits of an indexed register. The indexed calls answer 0
   whatever their index and data registers did, so the accesses are watched:
   a register whose value could not be read is not written (a value built
   over a failed read would clear its other bits), and a failed read or
   write is the answer. */
STATUS_CODE ModifyIndexed(ADAPTER_HANDLE handle, u32 indexed_register, u32 clear, u32 set);
/* Reads an indexed register under the same watch: a read that failed is the
   answer and leaves *value as it was. */
STATUS_CODE ReadIndexedChecked(ADAPTER_HANDLE handle, u32 indexed_register, u32 *value);
} // namespace zel::vanq
#endif

/* Identification */
ZEL_API u8 _ZelIsQelVanqDevice(const PCI_DEVICE *header);
u64 _ZelVanqGetMacTypeFromVendorInfo(const VENDOR_INFORMATION *information);
u8 _ZelVanqSetMacTypeFromPci(ADAPTER_STRUCTURE *adapter);
STATUS_CODE _ZelVanqGetMacTypeFromLocation(const DEVICE_LOCATION *location, u64 *mac_type);
u32 _ZelVanqGetAdapterFamily(ADAPTER_HANDLE adapter);

/* Opening and function table */
STATUS_CODE _ZelVanqInitializeAdapter(DEVICE_LOCATION location, void *device_information, ADAPTER_HANDLE *handle,
                                      INIT_FLAGS flags);
void _ZelVanqInitAdapterFunctions(ADAPTER_STRUCTURE *adapter, INIT_FLAGS flags);
void _ZelVanqGetMemoryAddress(ADAPTER_STRUCTURE *adapter, const ZEL_DEVICE *device, void **mapped, u64 *physical);
void *_ZelVanqGetMsixAddress(ADAPTER_STRUCTURE *adapter, const ZEL_DEVICE *device);

/* Registers, MAC reset and scripts */
STATUS_CODE _ZelVanqReadMacRegister32(ADAPTER_HANDLE adapter, u32 offset, u32 *value);
STATUS_CODE _ZelVanqWriteMacRegister32(ADAPTER_HANDLE adapter, u32 offset, u32 value);
u32 _ZelVanqGetRegIndex(ADAPTER_HANDLE adapter, u32 indexed_register);
STATUS_CODE _ZelVanqWriteIndexedMacRegister32(ADAPTER_HANDLE adapter, u32 indexed_register, u32 value);
STATUS_CODE _ZelVanqReadIndexedMacRegister32(ADAPTER_HANDLE adapter, u32 indexed_register, u32 *value);
void *_ZelVanqGetRegisterSetAddress(ADAPTER_HANDLE adapter, u64 *physical);
u32 _ZelVanqCalculateMaxPacketSize(ADAPTER_HANDLE adapter);
STATUS_CODE _ZelVanqConfirmTransmit(ADAPTER_HANDLE adapter);
STATUS_CODE _ZelVanqTransmitDataAndDescriptorOnQueue(ADAPTER_HANDLE adapter);
STATUS_CODE _ZelVanqTransmitDescriptorOnQueue(ADAPTER_HANDLE adapter);
STATUS_CODE _ZelVanqResetHw(ADAPTER_HANDLE adapter);
void _ZelVanqMacInitScriptPreQueueCreation(ADAPTER_HANDLE adapter);
void _ZelVanqMacInitScript(ADAPTER_HANDLE adapter);

/* EEPROM */
STATUS_CODE _ZelVanqReadEeprom16(ADAPTER_HANDLE adapter, u32 offset, u16 *value);
STATUS_CODE _ZelVanqWriteEeprom16(ADAPTER_HANDLE adapter, u32 offset, u16 value);
STATUS_CODE _ZelVanqGetEepromSize(ADAPTER_HANDLE adapter, u32 *size);
STATUS_CODE _ZelVanqInitializeEepromInfo(ADAPTER_HANDLE adapter);
u16 _ZelVanqGetEepromSectionStartOffset(ADAPTER_HANDLE adapter, u16 section);
STATUS_CODE _ZelVanqVerifyEepromSignature(ADAPTER_HANDLE adapter, u16 section);
STATUS_CODE _ZelVanqCalculateEepromSwChecksum(ADAPTER_HANDLE adapter, u16 *sum);
STATUS_CODE _ZelVanqVerifyEepromSwChecksum(ADAPTER_HANDLE adapter);
STATUS_CODE _ZelVanqUpdateEepromSwSignature(ADAPTER_HANDLE adapter);
STATUS_CODE _ZelVanqUpdateEepromSwChecksum(ADAPTER_HANDLE adapter);
STATUS_CODE _ZelVanqReadAdapterMacAddress(ADAPTER_HANDLE adapter, u8 *mac);
STATUS_CODE _ZelVanqWriteMacAddressToEeprom(ADAPTER_HANDLE adapter, u32 kind, const u8 *mac);
void _ZelVanqWriteMacAddressToImage(ADAPTER_HANDLE adapter, u16 *image);
STATUS_CODE _ZelVanqWriteEepromImage(ADAPTER_HANDLE adapter, u16 *image, u32 words, u8 keep_image_address,
                                     void *old_image);
STATUS_CODE _ZelVanqWriteEepromImageToBuffer(ADAPTER_HANDLE adapter, u16 *image, u32 image_words,
                                             u8 keep_image_address, u16 *buffer, u32 buffer_words);

/* PHY */
STATUS_CODE _ZelVanqReadPhyRegister16(ADAPTER_HANDLE adapter, u32 reg, u16 *value);
STATUS_CODE _ZelVanqReadPhyRegister16Ex(ADAPTER_HANDLE adapter, u32 device, u32 reg, u16 *value);
STATUS_CODE _ZelVanqWritePhyRegister16(ADAPTER_HANDLE adapter, u32 reg, u16 value);
STATUS_CODE _ZelVanqWritePhyRegister16Ex(ADAPTER_HANDLE adapter, u32 device, u32 reg, u16 value);
u32 _ZelVanqGetPhyAddress(ADAPTER_HANDLE adapter);
STATUS_CODE _ZelVanqGetPhyId(ADAPTER_HANDLE adapter, u32 *id);
STATUS_CODE _ZelVanqIdentifyPhy(ADAPTER_HANDLE adapter);
STATUS_CODE _ZelVanqInitializePhy(ADAPTER_HANDLE adapter);
STATUS_CODE _ZelVanqResetPhy(ADAPTER_HANDLE adapter);
STATUS_CODE _ZelVanqWritePhyRegisterClause22(ADAPTER_HANDLE adapter, u32 reg, u16 value);
STATUS_CODE _ZelVanqReadPhyRegisterClause22(ADAPTER_HANDLE adapter, u32 reg, u16 *value);
STATUS_CODE _ZelVanqWritePhyRegisterClause45(ADAPTER_HANDLE adapter, u32 device, u32 reg, u16 value);
STATUS_CODE _ZelVanqReadPhyRegisterClause45(ADAPTER_HANDLE adapter, u32 device, u32 reg, u16 *value);
STATUS_CODE _ZelVanqCheckPhyInterruptStatus(ADAPTER_HANDLE adapter);
u8 _ZelVanqCheckPhyFwHeartbeat(ADAPTER_HANDLE adapter);
STATUS_CODE _ZelVanqInit10gbPhyFw(ADAPTER_HANDLE adapter);
STATUS_CODE _ZelVanqInit1gbPhyFw(ADAPTER_HANDLE adapter);
STATUS_CODE _ZelVanqReset1gbPhy(ADAPTER_HANDLE adapter);
STATUS_CODE _ZelVanqSet1gbPhyLoopback(ADAPTER_HANDLE adapter, u8 enable);

/* Flash */
STATUS_CODE _ZelVanqMapAndIdFlash(ADAPTER_STRUCTURE *adapter);
STATUS_CODE _ZelVanqGetFlashChipId(ADAPTER_HANDLE adapter, u16 *id);
STATUS_CODE _ZelVanqGetFlashSize(ADAPTER_HANDLE adapter, u32 *size);
STATUS_CODE _ZelVanqGetFlashChipIdString(ADAPTER_HANDLE adapter, char *text, u32 *length, void *reserved);
STATUS_CODE _ZelVanqReadFlash32(ADAPTER_HANDLE adapter, u32 offset, u32 *value);
STATUS_CODE _ZelVanqReadFlash16(ADAPTER_HANDLE adapter, u32 offset, u16 *value);
STATUS_CODE _ZelVanqReadFlash8(ADAPTER_HANDLE adapter, u32 offset, u8 *value);
STATUS_CODE _ZelVanqReadFlashData(ADAPTER_HANDLE adapter, u32 offset, u32 count, u32 *words);
STATUS_CODE _ZelVanqReadFlashImage(ADAPTER_HANDLE adapter, u8 *buffer, u32 *size, ZEL_PROGRESS_CALLBACK callback);
STATUS_CODE _ZelVanqWriteFlashImage(ADAPTER_HANDLE adapter, u8 *image, u32 length, ZEL_PROGRESS_CALLBACK callback);
STATUS_CODE _ZelVanqEraseEntireFlashImage(ADAPTER_HANDLE adapter);
STATUS_CODE _ZelVanqEraseFlashSectors(ADAPTER_STRUCTURE *adapter, u32 length, u8 command, u32 sector_size);
STATUS_CODE _ZelVanqWriteFlashData(ADAPTER_HANDLE adapter, const u8 *data, u32 offset, u32 count);
STATUS_CODE _ZelVanqWriteFlashCommand(ADAPTER_HANDLE adapter, u32 opcode, u32 argument);
STATUS_CODE _ZelVanqPollFlashCmdNotBusy(ADAPTER_HANDLE adapter);
STATUS_CODE _ZelVanqPollFlashCmdWorkDone(ADAPTER_HANDLE adapter);
STATUS_CODE _ZelVanqPollFlashFifoStatus(ADAPTER_HANDLE adapter);
/* How many reads a flash controller poll makes before it gives up
 * (10,000,000, 1 microsecond apart); gives the previous bound. Tests of a
 * controller that never answers shorten it. */
u32 _ZelVanqSetFlashPollLimit(u32 polls);

/* Link, loopback and statistics */
STATUS_CODE _ZelVanqGetLinkCapabilities(ADAPTER_HANDLE adapter, u32 *capabilities);
u32 _ZelVanqGetMediaType(ADAPTER_HANDLE adapter);
void _ZelVanqSetupDefaultLinkSettings(ADAPTER_HANDLE adapter, LINK_SETTINGS *settings);
STATUS_CODE _ZelVanqGetLinkSettings(ADAPTER_HANDLE adapter, LINK_SETTINGS *settings);
STATUS_CODE _ZelVanqGetLinkState(ADAPTER_HANDLE adapter, LINK_STATE *state);
u8 _ZelVanqHasLinkChanged(ADAPTER_HANDLE adapter);
STATUS_CODE _ZelVanqResetLink(ADAPTER_HANDLE adapter, LINK_SETTINGS *settings, LINK_STATE *state);
void _ZelVanqSetLoopbackMode(ADAPTER_HANDLE adapter, LINK_SETTINGS *settings);
STATUS_CODE _ZelVanqGetLoopbackMode(ADAPTER_HANDLE adapter, u32 *mode);
STATUS_CODE _ZelVanqGetAdapterStatistics(ADAPTER_HANDLE adapter, void *buffer, u32 length);
STATUS_CODE _ZelVanqClearAdapterStatistics(ADAPTER_HANDLE adapter);

/* Queues, start, stop, release and reset (the queue code) */
STATUS_CODE _ZelVanqReleaseAdapter(ADAPTER_HANDLE adapter);
STATUS_CODE _ZelVanqStartAdapter(ADAPTER_HANDLE adapter);
STATUS_CODE _ZelVanqStopAdapter(ADAPTER_HANDLE adapter);
STATUS_CODE _ZelVanqResetAdapter(ADAPTER_HANDLE adapter);

/* Transmit and receive (the transmit/receive code) */
STATUS_CODE _ZelVanqAllocateTransmitResources(ADAPTER_HANDLE adapter, u32 amount, u64 reserved);
STATUS_CODE _ZelVanqAllocateReceiveResources(ADAPTER_HANDLE adapter, u32 amount, u64 reserved);
STATUS_CODE _ZelVanqFreeTransmitResources(ADAPTER_HANDLE adapter);
STATUS_CODE _ZelVanqFreeReceiveResources(ADAPTER_HANDLE adapter);
STATUS_CODE _ZelVanqSetTransmitUnit(ADAPTER_HANDLE adapter, u8 enable);
STATUS_CODE _ZelVanqSetReceiveUnit(ADAPTER_HANDLE adapter, u8 enable);
STATUS_CODE _ZelVanqTransmitDataOnQueue(ADAPTER_HANDLE adapter, u32 queue, void *data, u32 length, void *flags);
STATUS_CODE _ZelVanqTransmitDataOnQueueAndConfirm(ADAPTER_HANDLE adapter, u32 queue, void *data, u32 length,
                                                  u32 wait, void *flags);
STATUS_CODE _ZelVanqReceiveDataOnQueue(ADAPTER_HANDLE adapter, u32 queue, void *buffer, u32 *length,
                                       s32 *end_of_frame);
STATUS_CODE _ZelVanqGetReceiveResourceCountOnQueue(ADAPTER_HANDLE adapter, u32 queue, u32 *count);
STATUS_CODE _ZelVanqUpdateTxRxStatistics(ADAPTER_HANDLE adapter, u8 transmit, u8 receive);
STATUS_CODE _ZelVanqSetCurrentTxQueue(ADAPTER_HANDLE adapter, u32 queue);
STATUS_CODE _ZelVanqSetCurrentRxQueue(ADAPTER_HANDLE adapter, u32 queue);
u32 _ZelVanqGetTxQueueCount(ADAPTER_HANDLE adapter);
u32 _ZelVanqGetRxQueueCount(ADAPTER_HANDLE adapter);
STATUS_CODE _ZelVanqGetTxResourceAllocationAmount(ADAPTER_HANDLE adapter, u32 *amount);
STATUS_CODE _ZelVanqLoadPackets(ADAPTER_HANDLE adapter, u32 queue, void *buffer, u32 buffer_length, u32 packet_size,
                                u32 *count);
STATUS_CODE _ZelVanqTransmitPackets(ADAPTER_HANDLE adapter, u32 queue, void *buffer, u32 buffer_length,
                                    s32 packet_size, u32 *count);
STATUS_CODE _ZelVanqGetTransmitDescriptorCountOnQueue(ADAPTER_HANDLE adapter, u32 queue, u32 *count);

#endif
