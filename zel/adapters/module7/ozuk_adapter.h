/* The 100-gigabit module's open adapters: the module-private record (the
 * shared-code record first, then the module's state), the INIT_FLAGS bits
 * the module reads, its statuses and the glue operations. */
#ifndef ZEL_MODULE7_OZUK_ADAPTER_H
#define ZEL_MODULE7_OZUK_ADAPTER_H

#include "function_table.h"
#include "ozuk.h"
#include "ozuk_hw.h"

#define OZUK_FLAG_REFUSED 0x6u
#define OZUK_FLAG_BASE_DRIVER 0x2000u
#define OZUK_FLAG_BASE_DRIVER_IF_EXCLUSIVE 0x4000u
#define OZUK_FLAG_PCI_COMMAND 0x8000000u
#define OZUK_FLAG_KEEP_ADMIN_QUEUE 0x10000000u
#define OZUK_FLAG_EEPROM 0x20000000u
#define OZUK_FLAG_FLASH 0x40000000u
#define OZUK_FLAG_TXRX 0x80000000u
#define OZUK_FLAG_QUEUES 0xF0000000u

#define OZUK_INVALID_REGISTER 0xC86A2006u
#define OZUK_INIT_FAILED 0xC86A2002u
#define OZUK_NO_BASE_DRIVER 0xC86A2015u
#define OZUK_WRONG_MODULE 0xC86A201Fu
#define OZUK_RECOVERY_NOT_PF0 0xC86A205Du
#define OZUK_RECOVERY 0xC86A2059u

#define OZUK_REGISTER_WINDOW 0x800000u
/* The most entries a control-queue ring holds: its length register's 10 bits. */
#define OZUK_MAX_QUEUE_ENTRIES 0x3FFu
#define OZUK_REG_PF_NUMBER 0x0009E880u
#define OZUK_REG_REVISION 0x0009E9ACu
#define OZUK_REG_PROGRAMMING_MODE 0x00075750u
#define OZUK_REG_FLASH_STATUS 0x000B6100u
#define OZUK_REG_FLASH_ACCESS 0x000B6108u
#define OZUK_REG_RECOVERY 0x00083048u
#define OZUK_REG_RECOVERY_DETAIL 0x000B6134u

/* The external PHY behind the port as the link topology shows it, and its ID
 * EEPROM. The PHY flash's ownership and detection flags and the cached PHY
 * ID are the adapter structure's (PhyFlash, ExternalPhyId). */
typedef struct _OZUK_EXT_PHY {
    u8 NodePartNumber; /* 0x31 a Quillane PHY, 0x32 a Lodrevan PHY, 0 none */
    u16 PhyHandle;
    u8 PhyNodeIndex;
    u16 IdEepromHandle; /* 0: none */
    u32 IdEepromSize;
    u8 IdEepromSupported;
    u8 IdEepromProgrammed; /* the ID EEPROM node itself, not its substitute */
    u8 IdEepromSearchDone;
} OZUK_EXT_PHY;

typedef struct _OZUK_PRIVATE {
    struct hw_100g Hw;
    u8 RegisterWindowToolsQueue;
    u8 RegisterBarMappedHere;
    u8 QueueEnabled[9];
    u8 ControlQueueSeen;
    u8 Started;
    u8 StopIncomplete; /* a stop left queues or scheduler nodes of the start in the firmware */
    u8 ProgrammingMode1;
    u8 FlashSizeRediscovered; /* the first SPI size query in debug mode sized the flash again */
    u8 LegacyLayout;
    s32 ToolsQueueReferences;
    u8 RequiredResetType; /* 1 POR, 2 PERST, as the firmware last reported */
    u8 FlashOwnershipHeld; /* NVM ownership taken through the flash-ownership slot */
    /* Flash status read at open. */
    u8 NvmPresent;
    u32 ShadowRamSize; /* bytes */
    u8 Bank1Valid;
    u8 AltStructureEnabled;
    u8 ShadowRamReady;
    u8 BlankFlash;
    u32 RecoveryMode;
    OZUK_EXT_PHY ExtPhy;
    /* Transmit and receive bookkeeping. */
    u32 FirstTxQueue, FirstRxQueue, TxQueueCount, RxQueueCount, CurrentTxQueue, CurrentRxQueue;
    void *TxQueues;
    void *RxQueues;
    void *CompletionQueue; /* the transmit completion queue's ring, when one was set up */
    void *TxRxState;       /* OZUK_TXRX_STATE (ozuk_txrx.h) while transmit and receive are prepared */
    /* The operation name the last fill chose per slot and whether it is pending. */
    const char *FilledNames[ZEL_FUNCTION_TABLE_SIZE];
    u8 FilledPending[ZEL_FUNCTION_TABLE_SIZE];
} OZUK_PRIVATE;

#ifdef __cplusplus
namespace zel::ozuk {
inline OZUK_PRIVATE *PrivateOf(const ADAPTER_STRUCTURE *adapter)
{
    return adapter ? static_cast<OZUK_PRIVATE *>(adapter->FamilyPrivate) : nullptr;
}
inline hw_100g *HwOf(const ADAPTER_STRUCTURE *adapter)
{
    OZUK_PRIVATE *block = PrivateOf(adapter);
    return block ? &block->Hw : nullptr;
}
/* The adapter behind a valid handle, or null. */
ADAPTER_STRUCTURE *ValidAdapter(ADAPTER_HANDLE handle);
/* The open adapter behind a handle with its private record, or null. */
ADAPTER_STRUCTURE *OpenAdapter(ADAPTER_HANDLE handle);
/* A register of the 8 MiB window (the caller's name in the messages). */
STATUS_CODE ReadWindowRegister(ADAPTER_HANDLE handle, u32 offset, u32 *value, const char *function);
STATUS_CODE WriteWindowRegister(ADAPTER_HANDLE handle, u32 offset, u32 value);
} // namespace zel::ozuk
#endif

/* Recognition. */
MAC_TYPE_CODE _ZelOzukGetMacTypeFromPci(const PCI_DEVICE *device);
u8 _ZelOzukSetMacTypeFromPci(ADAPTER_STRUCTURE *adapter);
u8 _ZelIsQelOzukDevice(const PCI_DEVICE *device);
MAC_TYPE_CODE _ZelOzukxGetMacTypeFromPci(const PCI_DEVICE *device);
u8 _ZelOzukxSetMacTypeFromPci(ADAPTER_STRUCTURE *adapter);
u8 _ZelIsOzukxDevice(const PCI_DEVICE *device);

/* Open, release, start and stop. */
STATUS_CODE _ZelOzukInitializeAdapter(DEVICE_LOCATION location, void *device, ADAPTER_HANDLE *handle,
                                      INIT_FLAGS flags);
STATUS_CODE _ZelOzukReleaseAdapter(ADAPTER_HANDLE handle);
STATUS_CODE _ZelOzukStartAdapter(ADAPTER_HANDLE handle);
STATUS_CODE _ZelOzukStopAdapter(ADAPTER_HANDLE handle);
STATUS_CODE _ZelOzukGetMemoryAddress(ADAPTER_STRUCTURE *adapter, const ZEL_DEVICE *device, void **mapped,
                                     u64 *physical);
void _ZelOzukSetInternalFlags(ADAPTER_STRUCTURE *adapter);
STATUS_CODE _ZelOzukReleaseCompletionQueue(ADAPTER_HANDLE handle);

/* The function table. */
void _ZelOzukInitAdapterFunctions(ADAPTER_STRUCTURE *adapter, INIT_FLAGS flags);
const char *_ZelOzukFilledName(const ADAPTER_STRUCTURE *adapter, u32 slot);
u8 _ZelOzukFilledPending(const ADAPTER_STRUCTURE *adapter, u32 slot);

/* Registers and open-time probes. */
void *_ZelOzukGetRegisterSetAddress(ADAPTER_HANDLE handle, u64 *physical);
STATUS_CODE _ZelOzukReadDebugFlashInfo(ADAPTER_STRUCTURE *adapter);
STATUS_CODE _ZelOzukGetFirmwareRecoveryMode(ADAPTER_HANDLE handle, u32 *mode);
u8 _ZelOzukIsRecoveryMode(ADAPTER_HANDLE handle);
u32 _ZelOzukGetFlashProgrammingMode(ADAPTER_HANDLE handle);

/* Control queues and the tools queue. */
STATUS_CODE _ZelOzukInitializeAdminQ(ADAPTER_HANDLE handle, u32 entries);
STATUS_CODE _ZelOzukShutdownAdminQ(ADAPTER_HANDLE handle);
STATUS_CODE _ZelOzukSendAdminQCmd(ADAPTER_HANDLE handle, void *descriptor, u32 descriptor_size, u8 *buffer,
                                  u32 buffer_size, s32 flags);
STATUS_CODE _ZelOzukClearSendAdminQ(ADAPTER_HANDLE handle);
STATUS_CODE _ZelOzukReceiveAdminQCmd(ADAPTER_HANDLE handle, void *descriptor, u32 descriptor_size, u8 *buffer,
                                     u32 buffer_size, s32 *pending);
STATUS_CODE _ZelOzukInitializeControlQ(ADAPTER_HANDLE handle, u32 queue, u32 entries);
STATUS_CODE _ZelOzukShutdownControlQ(ADAPTER_HANDLE handle, u32 queue);
STATUS_CODE _ZelOzukSendControlQCmd(ADAPTER_HANDLE handle, u32 queue, void *descriptor, u32 descriptor_size,
                                    u8 *buffer, u32 buffer_size, s32 flags);
STATUS_CODE _ZelOzukClearSendControlQ(ADAPTER_HANDLE handle, u32 queue);
STATUS_CODE _ZelOzukReceiveControlQCmd(ADAPTER_HANDLE handle, u32 queue, void *descriptor, u32 descriptor_size,
                                       u8 *buffer, u32 buffer_size, s32 *pending);
u8 _ZelOzukIsControlQSupported(ADAPTER_HANDLE handle);
u8 _ZelOzukIsControlQueueNumberSupported(ADAPTER_HANDLE handle, u32 queue);
u8 _ZelOzukIsControlQueueEnabled(ADAPTER_HANDLE handle, u32 queue);
ozuk_cq_record *_ZelOzukGetControlQueueInfoPtr(ADAPTER_HANDLE handle, u32 queue);
STATUS_CODE _ZelOzukAcquireToolsAq(ADAPTER_HANDLE handle);
STATUS_CODE _ZelOzukReleaseToolsAq(ADAPTER_HANDLE handle);
// Gives back whatever tools-queue ownership the adapter still counts, as it closes.
void _ZelOzukGiveBackToolsAq(ADAPTER_HANDLE handle);

/* Firmware version and status. */
STATUS_CODE _ZelOzukGetFirmwareVersion(ADAPTER_HANDLE handle, char *text);
STATUS_CODE _ZelOzukCheckFwApiSupport(ADAPTER_HANDLE handle);
STATUS_CODE _ZelOzukGetFirmwareStatus(ADAPTER_HANDLE handle, u32 *status);

/* Flash ownership, single flash reads and the firmware's completion events. */
STATUS_CODE _ZelOzukAcquireFlashOwnership(ADAPTER_HANDLE handle, u8 write);
STATUS_CODE _ZelOzukReleaseFlashOwnership(ADAPTER_HANDLE handle);
STATUS_CODE _ZelOzukReadFlash8(ADAPTER_HANDLE handle, u32 offset, u8 *value);
STATUS_CODE _ZelOzukReadFlash16(ADAPTER_HANDLE handle, u32 offset, u16 *value);
STATUS_CODE _ZelOzukReadFlash32(ADAPTER_HANDLE handle, u32 offset, u32 *value);
STATUS_CODE _ZelOzukWaitForNvmUpdateCompletion(ADAPTER_HANDLE handle, u8 module, u32 offset, u16 length,
                                               u32 *reset_type);
STATUS_CODE _ZelOzukWaitForEventCompletion(ADAPTER_HANDLE handle, u16 opcode);
/* The completion waits end after this long without their event. */
#define OZUK_EVENT_WAIT_LIMIT_MS 60000u

/* The shadow RAM as the access layer's EEPROM. */
STATUS_CODE _ZelOzukGetShadowRamSize(ADAPTER_HANDLE handle, u32 *words);
STATUS_CODE _ZelOzukReadShadowRam16(ADAPTER_HANDLE handle, u32 offset, u16 *value);
STATUS_CODE _ZelOzukReadShadowRamBuffer16(ADAPTER_HANDLE handle, u32 offset, u32 count, u16 *buffer);
STATUS_CODE _ZelOzukWriteShadowRam16(ADAPTER_HANDLE handle, u32 offset, u16 value);
STATUS_CODE _ZelOzukWriteShadowRamImage(ADAPTER_HANDLE handle, u16 *image, u32 words, u8 keep_mac, void *reference);
STATUS_CODE _ZelOzukWriteSharedShadowRamImage(ADAPTER_HANDLE handle, u16 *image, u32 words, u8 keep_mac, u32 unused,
                                              void *reference);
STATUS_CODE _ZelOzukVerifyShadowRamSwChecksum(ADAPTER_HANDLE handle);
STATUS_CODE _ZelOzukCalculateShadowRamSwChecksum(ADAPTER_HANDLE handle, u16 *checksum);
STATUS_CODE _ZelOzukUpdateShadowRamSwChecksum(ADAPTER_HANDLE handle);
STATUS_CODE _ZelOzukDumpShadowRam(ADAPTER_HANDLE handle);
STATUS_CODE _ZelOzukWriteActivate(ADAPTER_HANDLE handle, u32 flags);
u8 _ZelOzukActivationByte(u32 flags);
STATUS_CODE _ZelOzukSaveFactorySettings(ADAPTER_HANDLE handle);
STATUS_CODE _ZelOzukGetFwLog(ADAPTER_HANDLE handle, u32 size, void *buffer);
u8 _ZelOzukIsShadowRamWordAPointer(ADAPTER_HANDLE handle, u32 offset);
/* A shadow-RAM word from an image buffer, the flash (blank flash) or the EEPROM road. */
STATUS_CODE _ZelOzukReadWord(ADAPTER_HANDLE handle, u32 offset, u16 *value, const u16 *image, u32 image_words);

/* The preserved-field area, TLVs and MAC addresses in it. */
STATUS_CODE _ZelOzukFindPfaSubmoduleOffsetInBuffer(ADAPTER_HANDLE handle, u16 type, u16 *buffer, u16 words,
                                                   u16 *index);
STATUS_CODE _ZelOzukFindPfaSubmoduleInBuffer(ADAPTER_HANDLE handle, u16 type, u16 *buffer, u16 words, u16 **value,
                                             u16 *length);
STATUS_CODE _ZelOzukGetTlvOffset(ADAPTER_HANDLE handle, u32 type, u16 *image, u32 image_words, u16 *offset);
STATUS_CODE _ZelOzukGetTlvSize(ADAPTER_HANDLE handle, u32 type, u16 *image, u32 image_words, u16 *length);
STATUS_CODE _ZelOzukGetMacAddressOffset(ADAPTER_HANDLE handle, u32 type, u32 index, u32 *offset, u32 *last,
                                        u16 *image, u32 image_words);
STATUS_CODE _ZelOzukReadMacAddressByIndex(ADAPTER_HANDLE handle, u32 type, u8 *mac, u32 index);
STATUS_CODE _ZelOzukWriteMacAddressToImageByIndex(ADAPTER_HANDLE handle, u32 type, u32 index, u16 *image,
                                                  u32 image_words);
STATUS_CODE _ZelOzukWriteMacAddressToImage(ADAPTER_HANDLE handle, u16 *image, u32 image_words);
STATUS_CODE _ZelOzukGetTlvsFromPfa(ADAPTER_HANDLE handle, u16 *image, u32 image_words, u32 *count, u32 *types);
STATUS_CODE _ZelOzukGetPfaWords(ADAPTER_HANDLE handle, u16 *image, u32 image_words, u16 *length, void *buffer);
STATUS_CODE _ZelOzukWriteMacAddressByIndex(ADAPTER_HANDLE handle, u32 type, const u8 *mac, u32 index);
STATUS_CODE _ZelOzukReadMacAddressFromEeprom(ADAPTER_HANDLE handle, u32 type, u8 *mac);
STATUS_CODE _ZelOzukWriteMacAddressToEeprom(ADAPTER_HANDLE handle, u32 type, const u8 *mac);
STATUS_CODE _ZelOzukReadPfPortNum(ADAPTER_HANDLE handle, u32 pf, u32 *port, u16 *image, u32 image_words);
STATUS_CODE _ZelOzukGetMacAddressImmediateFieldId(ADAPTER_HANDLE handle, u32 type, u16 *id);
/* Word offset of the immediate-field module a pointer word names. */
u32 _ZelOzukImmediateFieldStart(u16 pointer);
STATUS_CODE _ZelOzukWriteImmediateField(ADAPTER_HANDLE handle, u16 id, u16 value, u16 *image, u32 image_words);
STATUS_CODE _ZelOzukReadPartNumberString(ADAPTER_HANDLE handle, char *buffer, u32 *length);
STATUS_CODE _ZelOzukReadETrackId(ADAPTER_HANDLE handle, u32 *id);
STATUS_CODE _ZelOzukWriteETrackId(ADAPTER_HANDLE handle, u32 id);
STATUS_CODE _ZelOzukGetEepromVersionEx(ADAPTER_HANDLE handle, u16 *image, u32 image_words, char *text);
STATUS_CODE _ZelOzukGetEepromVersion(ADAPTER_HANDLE handle, char *text);
STATUS_CODE _ZelOzukGetNetlistVersion(ADAPTER_HANDLE handle, u16 *image, u32 image_words, char *text);

/* Flash modules and banks. */
u8 _ZelOzukIsFlashModuleSupported(ADAPTER_HANDLE handle, u32 module);
u8 _ZelOzukIsFlashModuleSigned(ADAPTER_HANDLE handle, u32 module);
STATUS_CODE _ZelOzukGetFlashModulePointerOffset(ADAPTER_HANDLE handle, u32 module, u32 *word);
STATUS_CODE _ZelOzukGetFlashModuleSize(ADAPTER_HANDLE handle, u32 module, u32 *size);
STATUS_CODE _ZelOzukGetFlashModuleOffset(ADAPTER_HANDLE handle, u32 module, u32 *offset);
STATUS_CODE _ZelOzukGetShadowRamValidBankOffset(ADAPTER_HANDLE handle, u32 *offset);
STATUS_CODE _ZelOzukSpiGetShadowRamValidBankOffset(ADAPTER_HANDLE handle, u32 *offset);
STATUS_CODE _ZelOzukGetShadowRamValidBankOffsetFromImage(const u8 *image, u32 size, u32 *offset);
STATUS_CODE _ZelOzukGetFlashModuleSizeFromBuffer(ADAPTER_HANDLE handle, u32 module, u8 *image, u32 size, u32 *out);
STATUS_CODE _ZelOzukGetFlashModuleOffsetFromImage(ADAPTER_HANDLE handle, const u8 *image, u32 size, u32 module,
                                                  u32 *offset);
STATUS_CODE _ZelOzukGetModuleFromComboImage(ADAPTER_HANDLE handle, u32 module, u8 *image, u32 size, u8 **out,
                                            u32 *module_size);
STATUS_CODE _ZelOzukGetFlashImageType(const u8 *image, u32 size, u32 *type);
STATUS_CODE _ZelOzukReadFlashModule(ADAPTER_HANDLE handle, u32 module, u32 offset, u8 *buffer, u32 length);
void _ZelOzukStoreFlashAddress(ADAPTER_HANDLE handle);
STATUS_CODE _ZelOzukMapAndIdFlash(ADAPTER_HANDLE handle);
STATUS_CODE _ZelOzukDiscoverFlashSize(ADAPTER_HANDLE handle, u32 *size);
STATUS_CODE _ZelOzukGetFlashAddress(ADAPTER_HANDLE handle, void **mapped, u64 *physical);
/* The flash through the device's SPI controller (debug mode and blank flash). */
/* A transfer of 4 to 64 bytes, a multiple of 4, inside one 64-byte block. */
u8 _ZelOzukSpiTransferFits(u32 offset, u32 count);
u8 _ZelOzukSpiIsFlashBusy(ADAPTER_HANDLE handle, u32 timeout_us, u32 interval_us);
STATUS_CODE _ZelOzukSpiReadFlash(ADAPTER_HANDLE handle, u32 offset, u8 *buffer, u32 count);
STATUS_CODE _ZelOzukSpiReadFlash8(ADAPTER_HANDLE handle, u32 offset, u8 *value);
STATUS_CODE _ZelOzukSpiReadFlash16(ADAPTER_HANDLE handle, u32 offset, u16 *value);
STATUS_CODE _ZelOzukSpiReadFlash32(ADAPTER_HANDLE handle, u32 offset, u32 *value);
STATUS_CODE _ZelOzukSpiGetFlashSize(ADAPTER_HANDLE handle, u32 *size);
STATUS_CODE _ZelOzukSpiWriteFlash(ADAPTER_HANDLE handle, u32 offset, const u8 *data, u32 count);
STATUS_CODE _ZelOzukSpiWriteFlash32(ADAPTER_HANDLE handle, u32 offset, const u32 *dword);
STATUS_CODE _ZelOzukSpiReadFlashSector(ADAPTER_HANDLE handle, u32 sector, u8 *buffer, u32 *size);
STATUS_CODE _ZelOzukSpiWriteFlashSector(ADAPTER_HANDLE handle, u32 sector, const u8 *data, u32 size);
STATUS_CODE _ZelOzukSpiEraseFlashSector(ADAPTER_HANDLE handle, u32 sector);
STATUS_CODE _ZelOzukSpiEraseFlashImage(ADAPTER_HANDLE handle);
/* Flags: 0x1 the flash is already erased, 0x2 keep the image's MAC addresses. */
STATUS_CODE _ZelOzukSpiWriteFlashImageEx(ADAPTER_HANDLE handle, u8 *image, u32 size, u32 flags,
                                         ZEL_PROGRESS_CALLBACK progress);
STATUS_CODE _ZelOzukSpiWriteFlashImage(ADAPTER_HANDLE handle, u8 *image, u32 size, ZEL_PROGRESS_CALLBACK progress);
STATUS_CODE _ZelOzukSetPhyDebugMode(ADAPTER_HANDLE handle, u8 enable, u8 full);
/* The adapter's MAC address, and shadow-RAM fix-ups on a blank flash. */
STATUS_CODE _ZelOzukReadAdapterMacAddress(ADAPTER_HANDLE handle, u8 *mac);
STATUS_CODE _ZelOzukSetAdapterMacAddress(ADAPTER_HANDLE handle, u32 unused, u8 *mac);
STATUS_CODE _ZelOzukReadAdapterMacAddressAq(ADAPTER_HANDLE handle, u8 *mac);
STATUS_CODE _ZelOzukSetAdapterMacAddressAq(ADAPTER_HANDLE handle, u32 unused, u8 *mac);
STATUS_CODE _ZelOzukSpiWriteMacAddressByIndex(ADAPTER_HANDLE handle, u32 type, const u8 *mac, u32 index);
STATUS_CODE _ZelOzukSpiWriteImmediateField(ADAPTER_HANDLE handle, u16 id, u16 value);
STATUS_CODE _ZelOzukUpdateChecksumInBuffer(ADAPTER_HANDLE handle, u8 *image, u32 size);
STATUS_CODE _ZelOzukSpiCalculateChecksum(ADAPTER_HANDLE handle, u16 *checksum);
STATUS_CODE _ZelOzukSpiUpdateChecksum(ADAPTER_HANDLE handle);
STATUS_CODE _ZelOzukEraseFlashModuleFpa(ADAPTER_HANDLE handle, u32 module);
STATUS_CODE _ZelOzukWriteFlashModule(ADAPTER_HANDLE handle, u32 module, u8 *data, u32 *length, u32 flags);
STATUS_CODE _ZelOzukUpdateFlashModuleEx(ADAPTER_HANDLE handle, u32 module, u32 offset, u8 *data, u32 length,
                                        u32 flags);
STATUS_CODE _ZelOzukUpdateFlashModule(ADAPTER_HANDLE handle, u32 module, u32 offset, u8 *data, u32 length);
STATUS_CODE _ZelOzukIsPendingUpdate(ADAPTER_HANDLE handle, u32 *pending);
STATUS_CODE _ZelOzukCheckAndPerformRollback(ADAPTER_HANDLE handle, u32 flags);
STATUS_CODE _ZelOzukReadFlashImage(ADAPTER_HANDLE handle, u8 *buffer, u32 *size, ZEL_PROGRESS_CALLBACK progress);
STATUS_CODE _ZelOzukReadFlashImageByPages(ADAPTER_HANDLE handle, u8 *buffer, u32 *size,
                                          ZEL_PROGRESS_CALLBACK progress);

/* Texts. */
const char *_ZelOzukGetAdminQueueErrorString(u32 code);
const char *_ZelOzukGetLastAdminQueueErrorString(ADAPTER_HANDLE handle);

#endif
