/* The 100-megabit module: the private record every operation shares, the
 * controller's register offsets and the module's operations (opening and
 * release, register paths, identification, flash, PHY access and the
 * microwire EEPROM). */
#ifndef ZEL_MODULE1_KZQ7X_H
#define ZEL_MODULE1_KZQ7X_H

#include "kzq7x_device_data.h"
#include "zel_adapter.h"
#include "zel_link_calls.h"

/* Registers of the 32-byte window (the same offsets through port I/O). */
#define KZQ7X_REGISTER_WINDOW 32u
#define KZQ7X_CSR_STATUS 0x00u
#define KZQ7X_CSR_STATUS_ACK 0x01u
#define KZQ7X_CSR_COMMAND 0x02u
#define KZQ7X_CSR_INTERRUPT_MASK 0x03u
#define KZQ7X_CSR_GENERAL_POINTER 0x04u
#define KZQ7X_PORT 0x08u
#define KZQ7X_FLASH_CONTROL 0x0Cu
#define KZQ7X_EEPROM_CONTROL 0x0Eu
#define KZQ7X_MDI_CONTROL 0x10u
#define KZQ7X_LINK_CHANGE 0x18u
#define KZQ7X_GENERAL_CONTROL 0x1Cu
#define KZQ7X_GENERAL_STATUS 0x1Du

#define KZQ7X_FLAG_IO_PORTS 0x00000004u
#define KZQ7X_FLAG_PCI_COMMAND 0x08000000u
#define KZQ7X_FLAG_EEPROM_SIZE 0x20000000u
#define KZQ7X_FLAG_FLASH 0x40000000u
#define KZQ7X_FLAG_TXRX 0x80000000u

#define KZQ7X_CONFIG_MAP_SIZE 32u
#define KZQ7X_STATISTICS_COUNTERS 23u
#define KZQ7X_NO_VALUE 0xFFFFu

/* Statuses the module answers that the shared status header does not name. */
#define KZQ7X_START_REQUIRED 0xC86A2003u
#define KZQ7X_INVALID_MAC_REGISTER 0xC86A2006u
#define KZQ7X_NO_LINK 0xC86A2008u
#define KZQ7X_EEPROM_BAD_INDEX 0xC86A200Au
#define KZQ7X_EEPROM_BAD_IMAGE 0xC86A200Bu
#define KZQ7X_EEPROM_WRITE_FAILED 0xC86A200Cu
#define KZQ7X_FLASH_MISSING 0xC86A200Du

/* Host record of one command block: its DMA block (2048 bytes) and a host
 * packet buffer for loaded packets. The array of nodes forms a ring. */
typedef struct _KZQ7X_CB_NODE {
    u64 Physical;
    void *Block;
    u32 ByteCount;
    void *Packet;
    u32 PacketLength;
    struct _KZQ7X_CB_NODE *Next;
    struct _KZQ7X_CB_NODE *Prev;
} KZQ7X_CB_NODE;

/* Host record of one receive frame descriptor (a 2064-byte DMA block). */
typedef struct _KZQ7X_RFD_NODE {
    u64 Physical;
    void *Block;
    struct _KZQ7X_RFD_NODE *Next;
    struct _KZQ7X_RFD_NODE *Prev;
} KZQ7X_RFD_NODE;

#define KZQ7X_CB_BYTES 2048u
#define KZQ7X_RFD_BYTES 2064u
#define KZQ7X_RFD_DATA 2048u
#define KZQ7X_MAX_FRAME 1518u
#define KZQ7X_DEFAULT_CBS 64u
#define KZQ7X_DEFAULT_RFDS 256u
#define KZQ7X_DUMP_BYTES 184u
#define KZQ7X_DUMP_READ 84u
#define KZQ7X_DUMP_MARKER 0xA007u

/* Command-block and RFD header fields. */
#define KZQ7X_CB_COMPLETE 0x8000u
#define KZQ7X_CB_SUSPEND 0x4000u
#define KZQ7X_CB_END_OF_LIST 0x8000u
#define KZQ7X_CB_NOP 0u
#define KZQ7X_CB_ADDRESS 1u
#define KZQ7X_CB_CONFIGURE 2u
#define KZQ7X_CB_TRANSMIT 4u

/* CSR commands. */
#define KZQ7X_RU_START 0x01u
#define KZQ7X_RU_ABORT 0x04u
#define KZQ7X_RU_LOAD_BASE 0x06u
#define KZQ7X_CU_START 0x10u
#define KZQ7X_CU_RESUME 0x20u
#define KZQ7X_LOAD_DUMP_ADDRESS 0x40u
#define KZQ7X_CU_LOAD_BASE 0x60u
#define KZQ7X_DUMP_AND_RESET 0x70u

#define KZQ7X_RU_READY 0x10u
#define KZQ7X_RU_NO_RESOURCES 0x08u

/* The module's record behind the adapter's family-private pointer. */
typedef struct _KZQ7X_ADAPTER_DATA {
    u64 Statistics[KZQ7X_STATISTICS_COUNTERS];
    void *StatisticsDump;
    u64 StatisticsDumpPhysical;
    KZQ7X_RFD_NODE *RfdRing;
    KZQ7X_RFD_NODE *RxToProcess;
    KZQ7X_CB_NODE *CbRing;
    KZQ7X_CB_NODE *CbToCleanUp;
    KZQ7X_CB_NODE *CbToSend;
    u16 PauseTime;
    u8 RequestedPauseLow;
    u8 RequestedPauseHigh;
    u8 AdapterStarted;
    u8 ReceiveUnitRunning;
    u8 CommandUnitRunning;
    u16 EepromSize; /* words; 0 until detected */
    u8 HardwareResetDone;
    u8 ConfigureMap[KZQ7X_CONFIG_MAP_SIZE];
    u32 LoopbackMode;
    u8 ExpansionRomEnabled; /* the opening enabled the expansion ROM BAR */
    u32 SavedExpansionRom;  /* configuration dword 12 as the opening found it */
    u32 CbCount;            /* nodes of the transmit ring */
    u32 RfdCount;           /* nodes of the receive ring */
} KZQ7X_ADAPTER_DATA;

#ifdef __cplusplus
static_assert(sizeof(KZQ7X_RFD_NODE) == 32, "an RFD node is 32 bytes");
namespace zel::kzq7x {
inline KZQ7X_ADAPTER_DATA *PrivateOf(const ADAPTER_STRUCTURE *adapter)
{
    return adapter ? static_cast<KZQ7X_ADAPTER_DATA *>(adapter->FamilyPrivate) : nullptr;
}
/* The adapter behind a handle that the open-adapter table knows, or null. */
ADAPTER_STRUCTURE *ValidAdapter(ADAPTER_HANDLE handle);
} // namespace zel::kzq7x
#endif

/* Identification */
ZEL_API u8 ZelIsQel100Device(const PCI_DEVICE *header);
u8 _ZelKzq7xLookupDeviceIdInfo(u16 device_id, KZQ7X_DEVICE_ROW *row);
STATUS_CODE _ZelKzq7xGetMacTypeFromLocation(const DEVICE_LOCATION *location, u64 *mac_type);
u8 _ZelKzq7xSetMacIdFromPci(ADAPTER_STRUCTURE *adapter);
u8 _ZelKZQ7IsSidrel(ADAPTER_HANDLE adapter, MAC_TYPE_CODE *code);
u8 _ZelKzq7xIsMiniPciComboDevice(ADAPTER_HANDLE adapter);
u8 _ZelKZQ7IsZQ71QMUlvast(ADAPTER_HANDLE adapter);
u8 _ZelKzq7xIsIntegratedPhyId(u32 phy_id);
u8 _ZelKzq7xIsFiberBoard(const ADAPTER_STRUCTURE *adapter);

/* Opening, release, function table */
STATUS_CODE _ZelKzq7xInitializeAdapter(DEVICE_LOCATION location, void *device, ADAPTER_HANDLE *handle,
                                       INIT_FLAGS flags);
STATUS_CODE _ZelKzq7xReleaseAdapter(ADAPTER_HANDLE adapter);
void _ZelKzq7xInitAdapterFunctions(ADAPTER_STRUCTURE *adapter, INIT_FLAGS flags);
STATUS_CODE _ZelKzq7xSetIoMode(ADAPTER_HANDLE adapter, u32 mode, u32 ignored);
u32 _ZelKzq7xGetAdapterFamily(ADAPTER_HANDLE adapter);
STATUS_CODE _ZelKzq7xDetectFlash(ADAPTER_STRUCTURE *adapter, const ZEL_DEVICE *device);
STATUS_CODE _ZelKzq7xMapAndIdFlash(ADAPTER_STRUCTURE *adapter);

/* Registers */
STATUS_CODE _ZelKzq7xReadMacRegister32(ADAPTER_HANDLE adapter, u32 offset, u32 *value);
STATUS_CODE _ZelKzq7xReadMacRegister16(ADAPTER_HANDLE adapter, u32 offset, u16 *value);
STATUS_CODE _ZelKzq7xReadMacRegister8(ADAPTER_HANDLE adapter, u32 offset, u8 *value);
STATUS_CODE _ZelKzq7xWriteMacRegister32(ADAPTER_HANDLE adapter, u32 offset, u32 value);
STATUS_CODE _ZelKzq7xWriteMacRegister16(ADAPTER_HANDLE adapter, u32 offset, u16 value);
STATUS_CODE _ZelKzq7xWriteMacRegister8(ADAPTER_HANDLE adapter, u32 offset, u8 value);
STATUS_CODE _ZelKzq7xReadMacRegisterIo32(ADAPTER_HANDLE adapter, u32 offset, u32 *value);
STATUS_CODE _ZelKzq7xReadMacRegisterIo16(ADAPTER_HANDLE adapter, u32 offset, u16 *value);
STATUS_CODE _ZelKzq7xReadMacRegisterIo8(ADAPTER_HANDLE adapter, u32 offset, u8 *value);
STATUS_CODE _ZelKzq7xWriteMacRegisterIo32(ADAPTER_HANDLE adapter, u32 offset, u32 value);
STATUS_CODE _ZelKzq7xWriteMacRegisterIo16(ADAPTER_HANDLE adapter, u32 offset, u16 value);
STATUS_CODE _ZelKzq7xWriteMacRegisterIo8(ADAPTER_HANDLE adapter, u32 offset, u8 value);
void *_ZelKzq7xGetRegisterSetAddress(ADAPTER_HANDLE adapter, u64 *physical);
u64 _ZelKzq7xGetRegisterSetIoAddress(ADAPTER_HANDLE adapter);
STATUS_CODE _ZelKzq7xSetInterrupts(ADAPTER_HANDLE adapter, u8 enable);
u8 _ZelKzq7xHasInterruptOccurred(ADAPTER_HANDLE adapter);
void _ZelKzq7xEnableCrowHollow(ADAPTER_HANDLE adapter);
void _ZelKzq7xDisableCrowHollow(ADAPTER_HANDLE adapter);
u8 _ZelKzq7xWaitForCrowHollowIdle(ADAPTER_HANDLE adapter);
STATUS_CODE _ZelKzq7xEnableFlashWrite(ADAPTER_HANDLE adapter);
STATUS_CODE _ZelKzq7xDisableFlashWrite(ADAPTER_HANDLE adapter);
u8 _ZelKzq7xGetCommandUnitStatus(ADAPTER_HANDLE adapter);

/* PHY */
u16 _ZelKzq7xMdioCtrl(ADAPTER_HANDLE adapter, u32 phy_address, u32 operation, u32 reg, u16 data);
STATUS_CODE _ZelKzq7xReadPhyRegister16(ADAPTER_HANDLE adapter, u32 reg, u16 *value);
STATUS_CODE _ZelKzq7xWritePhyRegister16(ADAPTER_HANDLE adapter, u32 reg, u16 value);
STATUS_CODE _ZelKzq7xGetPhyId(ADAPTER_HANDLE adapter, u32 *id);
u32 _ZelKzq7xGetPhyAddress(ADAPTER_HANDLE adapter);
u32 _ZelKzq7xGetMediaType(ADAPTER_HANDLE adapter);
STATUS_CODE _ZelKzq7xGetLinkCapabilities(ADAPTER_HANDLE adapter, u32 *capabilities);
void _ZelKzq7xSetDefaultLinkSettings(ADAPTER_STRUCTURE *adapter);
void _ZelKzq7xInitializeLinkSettings(ADAPTER_STRUCTURE *adapter);

/* Command unit, configure byte map, start and stop */
typedef STATUS_CODE (*KZQ7X_CB_FILLER)(ADAPTER_HANDLE adapter, u8 *block, const void *argument, u32 length);
STATUS_CODE _ZelKzq7xCsrIssueCommand(ADAPTER_HANDLE adapter, u8 command, u64 pointer);
STATUS_CODE _ZelKzq7xExecuteCb(ADAPTER_HANDLE adapter, const void *argument, u32 length, KZQ7X_CB_FILLER filler);
STATUS_CODE _ZelKzq7xIssueFirstCb(ADAPTER_HANDLE adapter);
STATUS_CODE _ZelKzq7xSetupConfigureCb(ADAPTER_HANDLE adapter, u8 *block, const void *argument, u32 length);
STATUS_CODE _ZelKzq7xSetupMacAddress(ADAPTER_HANDLE adapter, u8 *block, const void *argument, u32 length);
STATUS_CODE _ZelKzq7xDisableCommandUnit(ADAPTER_HANDLE adapter, u8 *block, const void *argument, u32 length);
STATUS_CODE _ZelKzq7xTransmitFrame(ADAPTER_HANDLE adapter, u8 *block, const void *argument, u32 length);
STATUS_CODE _ZelKzq7xExecuteConfigure(ADAPTER_HANDLE adapter);
void _ZelKzq7xSetConfigDefaults(ADAPTER_HANDLE adapter);
STATUS_CODE _ZelKzq7xGetConfigurationByteMap(ADAPTER_HANDLE adapter, u8 *map, u32 *size);
STATUS_CODE _ZelKzq7xSetConfigurationByteMap(ADAPTER_HANDLE adapter, u8 *map, u32 size);
void _ZelKzq7xDebugPrintConfigByteMap(ADAPTER_HANDLE adapter);
STATUS_CODE _ZelKzq7xGetFlowControlPauseTime(ADAPTER_HANDLE adapter, u32 *time);
STATUS_CODE _ZelKzq7xSetFlowControlPauseTime(ADAPTER_HANDLE adapter, u32 time);
STATUS_CODE _ZelKzq7xStartAdapter(ADAPTER_HANDLE adapter);
STATUS_CODE _ZelKzq7xStopAdapter(ADAPTER_HANDLE adapter);
STATUS_CODE _ZelKzq7xResetAdapter(ADAPTER_HANDLE adapter);
STATUS_CODE _ZelKzq7xHardwareReset(ADAPTER_HANDLE adapter);
void _ZelKZQ75InitMdiX(ADAPTER_HANDLE adapter);
STATUS_CODE _ZelKzq7xSetTransmitUnit(ADAPTER_HANDLE adapter, u8 enable);

/* Rings, transmit, receive and statistics */
STATUS_CODE _ZelKzq7xAllocateTransmitResources(ADAPTER_HANDLE adapter, u32 count, u64 ignored);
STATUS_CODE _ZelKzq7xAllocateReceiveResources(ADAPTER_HANDLE adapter, u32 count, u64 ignored);
STATUS_CODE _ZelKzq7xFreeTransmitResources(ADAPTER_HANDLE adapter);
STATUS_CODE _ZelKzq7xFreeReceiveResources(ADAPTER_HANDLE adapter);
STATUS_CODE _ZelKzq7xSetupTransmitStructures(ADAPTER_STRUCTURE *adapter);
STATUS_CODE _ZelKzq7xSetupReceiveStructures(ADAPTER_STRUCTURE *adapter);
void _ZelKzq7xCleanCb(u8 *block);
void _ZelKzq7xDebugPrintTransmitRing(ADAPTER_HANDLE adapter);
void _ZelKzq7xDebugPrintReceiveRing(ADAPTER_HANDLE adapter);
STATUS_CODE _ZelKzq7xGetTransmitResourceCountOnQueue(ADAPTER_HANDLE adapter, u32 queue, u32 *count);
STATUS_CODE _ZelKzq7xGetTransmitResourceCount(ADAPTER_HANDLE adapter, u32 *count);
STATUS_CODE _ZelKzq7xTransmitDataOnQueue(ADAPTER_HANDLE adapter, u32 queue, void *frame, u32 length, void *ignored);
STATUS_CODE _ZelKzq7xTransmitDataOnQueueAndConfirm(ADAPTER_HANDLE adapter, u32 queue, void *frame, u32 length,
                                                   u32 polls, void *ignored);
/* The transmits, the receive and the receive count on queue 0, the
 * family's only queue (the free-block count's is above). */
STATUS_CODE _ZelKzq7xTransmitData(ADAPTER_HANDLE adapter, void *frame, u32 length, void *ignored);
STATUS_CODE _ZelKzq7xTransmitDataAndConfirm(ADAPTER_HANDLE adapter, void *frame, u32 length, u32 polls, void *ignored);
STATUS_CODE _ZelKzq7xReceiveData(ADAPTER_HANDLE adapter, void *buffer, u32 *length, s32 *end_of_frame);
STATUS_CODE _ZelKzq7xGetReceivePacketsPending(ADAPTER_HANDLE adapter, u32 *count);
STATUS_CODE _ZelKzq7xLoadPackets(ADAPTER_HANDLE adapter, u32 queue, void *buffer, u32 buffer_length,
                                 u32 packet_size, u32 *count);
STATUS_CODE _ZelKzq7xTransmitPackets(ADAPTER_HANDLE adapter, u32 queue, void *buffer, u32 buffer_length,
                                     s32 packet_size, u32 *count);
STATUS_CODE _ZelKzq7xSetReceiveUnit(ADAPTER_HANDLE adapter, u8 enable);
u8 _ZelKzq7xGetReceiveUnitStatus(ADAPTER_HANDLE adapter);
void _ZelKzq7xCheckReceiveNoResources(ADAPTER_HANDLE adapter);
void _ZelKzq7xReturnRfdToRfa(ADAPTER_HANDLE adapter);
STATUS_CODE _ZelKzq7xReceiveDataOnQueue(ADAPTER_HANDLE adapter, u32 queue, void *buffer, u32 *length,
                                        s32 *end_of_frame);
STATUS_CODE _ZelKzq7xGetReceiveResourceCountOnQueue(ADAPTER_HANDLE adapter, u32 queue, u32 *count);
STATUS_CODE _ZelKzq7xGetTxControlStructure(ADAPTER_HANDLE adapter, TX_QUEUE_CONTROL *node);
STATUS_CODE _ZelKzq7xGetRxControlStructure(ADAPTER_HANDLE adapter, RX_QUEUE_CONTROL *node);
STATUS_CODE _ZelKzq7xGetTxResourceAllocationAmount(ADAPTER_HANDLE adapter, u32 *count);
STATUS_CODE _ZelKzq7xGetRxResourceAllocationAmount(ADAPTER_HANDLE adapter, u32 *count);
STATUS_CODE _ZelKzq7xAllocateStatisticsArea(ADAPTER_HANDLE adapter);
void _ZelKzq7xFreeStatisticsArea(ADAPTER_HANDLE adapter);
STATUS_CODE _ZelKzq7xGetAdapterStatistics(ADAPTER_HANDLE adapter, void *buffer, u32 length);
STATUS_CODE _ZelKzq7xUpdateTxRxStatistics(ADAPTER_HANDLE adapter, u8 transmit, u8 receive);
STATUS_CODE _ZelKzq7xClearAdapterStatistics(ADAPTER_HANDLE adapter);
u32 _ZelKzq7xGetHwStatFailures(ADAPTER_HANDLE adapter);

/* Link */
STATUS_CODE _ZelKzq7xGetLinkSettings(ADAPTER_HANDLE adapter, LINK_SETTINGS *settings);
STATUS_CODE _ZelKzq7xGetLinkState(ADAPTER_HANDLE adapter, LINK_STATE *state);
u8 _ZelKzq7xHasLinkChanged(ADAPTER_HANDLE adapter);
STATUS_CODE _ZelKzq7xResetLink(ADAPTER_HANDLE adapter, LINK_SETTINGS *settings, LINK_STATE *state);
STATUS_CODE _ZelKzq7xSetLoopbackMode(ADAPTER_HANDLE adapter, LINK_SETTINGS *settings);
STATUS_CODE _ZelKzq7xSetupLink(ADAPTER_HANDLE adapter, LINK_SETTINGS *settings);
STATUS_CODE _ZelKzq7xSetupCopperLink(ADAPTER_HANDLE adapter, LINK_SETTINGS *settings);
STATUS_CODE _ZelKzq7xSetupFiberLink(ADAPTER_HANDLE adapter, LINK_SETTINGS *settings);
u8 _ZelKzq7xForceSpeedDuplex(ADAPTER_HANDLE adapter, const LINK_SETTINGS *settings);
STATUS_CODE _ZelKzq7xWaitForAutoNegToComplete(ADAPTER_HANDLE adapter);
STATUS_CODE _ZelKzq7xToggleAdapterLed(ADAPTER_HANDLE adapter, u8 on);

/* EEPROM */
STATUS_CODE _ZelKzq7xReadEeprom16(ADAPTER_HANDLE adapter, u32 offset, u16 *value);
STATUS_CODE _ZelKzq7xWriteEeprom16(ADAPTER_HANDLE adapter, u32 offset, u16 value);
STATUS_CODE _ZelKzq7xGetEepromSize(ADAPTER_HANDLE adapter, u32 *words);
u16 _ZelKzq7xDetectEepromSize(ADAPTER_HANDLE adapter);
STATUS_CODE _ZelKzq7xCalculateEepromChecksum(ADAPTER_HANDLE adapter, u16 *checksum);
STATUS_CODE _ZelKzq7xUpdateEepromChecksum(ADAPTER_HANDLE adapter);
STATUS_CODE _ZelKzq7xReadAdapterMacAddress(ADAPTER_HANDLE adapter, u8 *mac);
STATUS_CODE _ZelKzq7xWriteEepromImage(ADAPTER_HANDLE adapter, u16 *image, u32 count, u8 include_mac,
                                      void *compare);
u32 _ZelKzq7xGetAsfEepromSupport(ADAPTER_HANDLE adapter, void *ignored, u32 unused);
STATUS_CODE _ZelKzq7xEvaluateManageabilityCrcs(ADAPTER_HANDLE adapter, u16 *image, u32 count, u8 update);
u8 _ZelKzq7xGetAsfEepromEnabled(ADAPTER_HANDLE adapter);
STATUS_CODE _ZelKzq7xGetEepromVersion(ADAPTER_HANDLE adapter, char *version);

#endif
