/* The 10-gigabit module's public face: the module table's eleven entries,
 * the identification rules, the name table, and the module operations the
 * diagnostics library and the function table reach. */
#ifndef ZEL_MODULE3_DULME_H
#define ZEL_MODULE3_DULME_H

#include "zel_adapter.h"
#include "zel_branding.h"
#include "zel_link_mode.h"
#include "zel_pci.h"

struct dulme_hw;

extern const DEVICE_NAME_ROW Global_Module3AdapterLookupTable[];
extern const u32 Global_Module3AdapterLookupTableRows;

/* Identification. */
MAC_TYPE_CODE _ZelDulmeGetMacTypeFromPci(const PCI_DEVICE *device);
MAC_TYPE_CODE _ZelDulmeGetMacTypeFromSharedCode(struct dulme_hw *scratch);
u8 _ZelDulmeSetMacTypeFromPci(ADAPTER_STRUCTURE *adapter);
u8 _ZelIsQelDulmeDevice(const PCI_DEVICE *device);
u8 _ZelDulmeIsVirtualFunction(u16 device_id);
u8 _ZelDulmeVirtIsVirtualDevice(const DEVICE_LOCATION *location);

/* Open, lifecycle and release. */
STATUS_CODE _ZelDulmeInitializeAdapter(DEVICE_LOCATION location, void *device, ADAPTER_HANDLE *handle,
                                       INIT_FLAGS flags);
STATUS_CODE _ZelDulmeStartAdapter(ADAPTER_HANDLE handle);
STATUS_CODE _ZelDulmeStopAdapter(ADAPTER_HANDLE handle);
STATUS_CODE _ZelDulmeResetAdapter(ADAPTER_HANDLE handle);
STATUS_CODE _ZelDulmeVfResetAdapter(ADAPTER_HANDLE handle);
STATUS_CODE _ZelDulmeResetPhy(ADAPTER_HANDLE handle);
STATUS_CODE _ZelDulmeReleaseAdapter(ADAPTER_HANDLE handle);
STATUS_CODE _ZelDulmeGetMemoryAddress(ADAPTER_STRUCTURE *adapter, const ZEL_DEVICE *device, void **mapped,
                                      u64 *physical);
STATUS_CODE _ZelDulmeTestRegisterAccess(ADAPTER_STRUCTURE *adapter);
void _ZelDulmeInitAdapterFunctions(ADAPTER_STRUCTURE *adapter, INIT_FLAGS flags);

/* Bypass adapters: the controller's settings and event log (function 0), the
 * ICSP pins of its controller recorded at open (function 1). */
STATUS_CODE _ZelDulmeSetBypassMode(ADAPTER_HANDLE handle, u32 event, u32 action);
STATUS_CODE _ZelDulmeSetBypassWatchdogTimer(ADAPTER_HANDLE handle, u32 index);
STATUS_CODE _ZelDulmeEnableBypassWatchdogTimer(ADAPTER_HANDLE handle, u8 enable);
STATUS_CODE _ZelDulmeGetBypassMode(ADAPTER_HANDLE handle, u32 event, u32 *action);
STATUS_CODE _ZelDulmeGetBypassWatchdogSettings(ADAPTER_HANDLE handle, u8 *enabled, u32 *index);
STATUS_CODE _ZelDulmeClearBypassLog(ADAPTER_HANDLE handle);
void _ZelDulmeIcspDetectRegister(ADAPTER_STRUCTURE *adapter);
STATUS_CODE _ZelDulmeForceAccessToFlashByRegisters(ADAPTER_HANDLE handle, u32 flags);

/* Register paths. */
STATUS_CODE _ZelDulmeReadMacRegister32(ADAPTER_HANDLE handle, u32 offset, u32 *value);
STATUS_CODE _ZelDulmeWriteMacRegister32(ADAPTER_HANDLE handle, u32 offset, u32 value);
STATUS_CODE _ZelDulmeReadMacRegisterIo32(ADAPTER_HANDLE handle, u32 offset, u32 *value);
STATUS_CODE _ZelDulmeWriteMacRegisterIo32(ADAPTER_HANDLE handle, u32 offset, u32 value);
STATUS_CODE _ZelDulmeReadPhyRegister16(ADAPTER_HANDLE handle, u32 reg, u16 *value);
STATUS_CODE _ZelDulmeWritePhyRegister16(ADAPTER_HANDLE handle, u32 reg, u16 value);
STATUS_CODE _ZelDulmeReadPhyRegister16Ex(ADAPTER_HANDLE handle, u32 device, u32 reg, u16 *value);
STATUS_CODE _ZelDulmeWritePhyRegister16Ex(ADAPTER_HANDLE handle, u32 device, u32 reg, u16 value);
STATUS_CODE _ZelDulmeReadAnalogReg8(ADAPTER_HANDLE handle, u32 reg, u8 *value);
STATUS_CODE _ZelDulmeWriteAnalogReg8(ADAPTER_HANDLE handle, u32 reg, u8 value);
STATUS_CODE _ZelDulmeReadAnalogReg8Ex(ADAPTER_HANDLE handle, u32 page, u32 reg, u8 *value);
STATUS_CODE _ZelDulmeWriteAnalogReg8Ex(ADAPTER_HANDLE handle, u32 page, u32 reg, u8 value);
STATUS_CODE _ZelDulmeReadSBOxbrRegister32(ADAPTER_HANDLE handle, u32 offset, u32 target_port, u32 *value);
STATUS_CODE _ZelDulmeWriteSBOxbrRegister32(ADAPTER_HANDLE handle, u32 offset, u32 target_port, u32 value);
STATUS_CODE _ZelDulmeReadI2CEeprom8(ADAPTER_HANDLE handle, u32 offset, u8 *value);
STATUS_CODE _ZelDulmeWriteI2CEeprom8(ADAPTER_HANDLE handle, u32 offset, u8 value);
/* EEPROM glue. */
STATUS_CODE _ZelDulmeGetEepromSize(ADAPTER_HANDLE handle, u32 *words);
STATUS_CODE _ZelDulmeManuallyDetectEeprom(ADAPTER_HANDLE handle);
STATUS_CODE _ZelDulmeReadEeprom16(ADAPTER_HANDLE handle, u32 word, u16 *value);
STATUS_CODE _ZelDulmeWriteEeprom16(ADAPTER_HANDLE handle, u32 word, u16 value);
STATUS_CODE _ZelDulmeReadEepromBuffer16(ADAPTER_HANDLE handle, u32 first, u32 count, u16 *buffer);
STATUS_CODE _ZelDulmeWriteEepromBuffer16(ADAPTER_HANDLE handle, u32 first, u32 count, const u16 *buffer);
STATUS_CODE _ZelDulmeValidateEepromChecksum(ADAPTER_HANDLE handle);
STATUS_CODE _ZelDulmeCalculateEepromChecksum(ADAPTER_HANDLE handle, u16 *checksum);
STATUS_CODE _ZelDulmeUpdateEepromChecksum(ADAPTER_HANDLE handle);
STATUS_CODE _ZelDulmeCalculateEepromSizeWordEx(ADAPTER_HANDLE handle, u16 *word, const u16 *image, bool use_image);
STATUS_CODE _ZelDulmeCalculateEepromSizeWord(ADAPTER_HANDLE handle, u16 *word);
STATUS_CODE _ZelDulmeUpdateEepromSizeWord(ADAPTER_HANDLE handle, u16 *image, u32 image_words, void *changed);
STATUS_CODE _ZelDulmeVerifyEepromSizeWord(ADAPTER_HANDLE handle);
u32 _ZelDulmeGetAsfEepromSupport(ADAPTER_HANDLE handle, void *, u32);
STATUS_CODE _ZelDulmeReadETrackId(ADAPTER_HANDLE handle, u32 *etrack);
STATUS_CODE _ZelDulmeWriteETrackId(ADAPTER_HANDLE handle, u32 etrack);
/* The second table's original-ETrack-offset operation: the offset is 0. */
STATUS_CODE _ZelDulmeGetOriginalETrackIdOffset(u32 *offset);
STATUS_CODE _ZelDulmeGetEepromVersion(ADAPTER_HANDLE handle, char *text);
u8 _ZelDulmeIsEepromWordPointer(ADAPTER_HANDLE handle, u32 word);
u32 _ZelDulmeGetLanPort(ADAPTER_HANDLE handle);
STATUS_CODE _ZelDulmeEvaluateEepromManageabilityCrcs(ADAPTER_HANDLE handle, u16 *image, u32 image_words, u8 update);
/* The WQ70's SMBus block CRC-8 at the pointer in the given word; bank is the
 * image's valid flash bank, or null for the image or EEPROM itself. */
STATUS_CODE _ZelWQ70CalculateSmbusAsf2Crc(ADAPTER_HANDLE handle, u16 *image, u32 image_words, u16 *bank, u32 word,
                                          u8 *crc, u16 *pointer);
STATUS_CODE _ZelWQ70EvaluateSmbusAsf2Crc(ADAPTER_HANDLE handle, u16 *image, u32 image_words, u16 *bank, u32 word,
                                         u8 update);
STATUS_CODE _ZelDulmeReadI2CByte(ADAPTER_HANDLE handle, u8 offset, u8 address, u8 *value);
STATUS_CODE _ZelDulmeWriteI2CByte(ADAPTER_HANDLE handle, u8 offset, u8 address, u8 value);
STATUS_CODE _ZelDulmeReadI2CCombined(ADAPTER_HANDLE handle, u16 reg, u16 *value, u8 address);
STATUS_CODE _ZelDulmeWriteI2CCombined(ADAPTER_HANDLE handle, u16 reg, u16 value, u8 address);

/* Link control and PHY identification. */
void _ZelDulmeSetupDefaultLinkSettings(ADAPTER_STRUCTURE *adapter, LINK_SETTINGS *settings);
STATUS_CODE _ZelDulmeGetPhyId(ADAPTER_HANDLE handle, u32 *id);
STATUS_CODE _ZelDulmeGetPhyFwVersion(ADAPTER_HANDLE handle, void *version);
u32 _ZelDulmeGetMediaType(ADAPTER_HANDLE handle);
STATUS_CODE _ZelDulmeGetSupportedPhysicalLayerType(ADAPTER_HANDLE handle, u64 *layers);
STATUS_CODE _ZelDulmeGetLinkCapabilities(ADAPTER_HANDLE handle, u32 *capabilities);
STATUS_CODE _ZelDulmeGetLinkSettings(ADAPTER_HANDLE handle, LINK_SETTINGS *settings);
STATUS_CODE _ZelDulmeGetLinkState(ADAPTER_HANDLE handle, LINK_STATE *state);
u8 _ZelDulmeHasLinkChanged(ADAPTER_HANDLE handle);
STATUS_CODE _ZelDulmeResetLink(ADAPTER_HANDLE handle, LINK_SETTINGS *settings, LINK_STATE *state);
/* Link modes of the ZV58 and ZV59 (other MACs list none), the PHY address. */
STATUS_CODE _ZelDulmeGetSupportedLinkMode(ADAPTER_HANDLE handle, LINK_MODE *modes, u32 *count);
LINK_MODE _ZelDulmeGetLinkMode(ADAPTER_HANDLE handle);
STATUS_CODE _ZelDulmeSetLinkMode(ADAPTER_HANDLE handle, LINK_MODE mode);
STATUS_CODE _ZelDulmeSetPhyAddress(ADAPTER_HANDLE handle, u32 address);
/* The PHY's init slot, then its identification (a known type stays). */
s32 _ZelDulmeDetectPhy(ADAPTER_HANDLE handle);
/* Loopback modes (0 none, 1 MAC, 2 PHY, 3 transceiver, 4 external). */
STATUS_CODE _ZelDulmeSetLoopbackMode(ADAPTER_HANDLE handle, LINK_SETTINGS *settings);
STATUS_CODE _ZelDulmeApplyLoopbackMode(ADAPTER_HANDLE handle, u32 mode);
STATUS_CODE _ZelDulmeRevertLoopbackMode(ADAPTER_HANDLE handle, u32 mode);
void _ZelDulmeApplyMacLoopbackMode(ADAPTER_HANDLE handle);
void _ZelDulmeRevertMacLoopbackMode(ADAPTER_HANDLE handle);
STATUS_CODE _ZelDulmeApplyPhyLoopbackMode(ADAPTER_HANDLE handle);
STATUS_CODE _ZelDulmeRevertPhyLoopbackMode(ADAPTER_HANDLE handle);
STATUS_CODE _ZelDulmeApplyTranscieverLoopbackMode(ADAPTER_HANDLE handle);
STATUS_CODE _ZelDulmeRevertTranscieverLoopbackMode(ADAPTER_HANDLE handle);
STATUS_CODE _ZelDulmeApplyExternalLoopbackMode(ADAPTER_HANDLE handle);
STATUS_CODE _ZelDulmeRevertExternalLoopbackMode(ADAPTER_HANDLE handle);
STATUS_CODE _ZelDulmeGetLoopbackMode(ADAPTER_HANDLE handle, u32 *mode);
void _ZelZV58DisableTxDrovel(ADAPTER_HANDLE handle);
STATUS_CODE _ZelZV58EnableTxDrovel(ADAPTER_HANDLE handle);
STATUS_CODE _ZelDulmeSetLineLoopback(ADAPTER_HANDLE handle, u8 enable);
u32 _ZelDulmeGetSfpType(ADAPTER_HANDLE handle);

/* Queries built ahead of their home issues. */
STATUS_CODE _ZelDulmeConfigurePciCsr(ADAPTER_STRUCTURE *adapter);
u8 _ZelDulmeIsPciCsrSupported(ADAPTER_HANDLE handle);
void *_ZelDulmeGetRegisterSetAddress(ADAPTER_HANDLE handle, u64 *physical);
u64 _ZelDulmeGetRegisterSetIoAddress(ADAPTER_HANDLE handle);
u32 _ZelDulmeGetMsixMemorySize(ADAPTER_HANDLE handle);
u32 _ZelDulmeGetAdapterFamily(ADAPTER_HANDLE handle);
/* The shared-code record's FPGA-model flag. */
u8 _ZelDulmeIsFpgaDevice(ADAPTER_HANDLE handle);
u32 _ZelDulmeGetAdapterMsiXInterruptMask(ADAPTER_HANDLE handle);
STATUS_CODE _ZelDulmeSetIoMode(ADAPTER_HANDLE handle, u32 mode, u32 option);
/* The flash window's physical address into the adapter structure; 0xC86A200D without one. */
STATUS_CODE _ZelDulmeStoreFlashAddress(ADAPTER_STRUCTURE *adapter, const ZEL_DEVICE *device);
STATUS_CODE _ZelDulmeSetDriverLoadedBit(ADAPTER_STRUCTURE *adapter, u8 loaded);
STATUS_CODE _ZelDulmeInitializeOffloadCapabilities(ADAPTER_HANDLE handle);
void _ZelDulmeInitOffloadDefaults(ADAPTER_HANDLE handle);
STATUS_CODE _ZelDulmeReadAdapterMacAddress(ADAPTER_HANDLE handle, u8 *address);
u32 _ZelDulmeGetPhyAddress(ADAPTER_HANDLE handle);
u8 _ZelDulmeCheckIfPhyResetIsBlocked(ADAPTER_HANDLE handle);

/* The names of the operations the filler puts into a table, for tests and
 * debug lines; null for an operation this tree does not carry. */
const char *_ZelDulmeFilledName(const ADAPTER_STRUCTURE *adapter, u32 slot);
/* True when the operation the filler named for the slot comes with a later issue (the slot stays empty). */
u8 _ZelDulmeFilledPending(const ADAPTER_STRUCTURE *adapter, u32 slot);

#endif
