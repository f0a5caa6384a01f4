// The 10-gigabit function-table filler: one declarative table of (slot,
// operation, condition) rows in the order of the filling steps; a later row
// overrides an earlier one. A row whose operation a later issue builds is
// pending: its slot is left empty and the name is kept for the listing.
#include <string.h>

#include "dulme_adapter.h"
#include "dulme_ipsec.h"
#include "dulme_queue.h"
#include "dulme_setups.h"
#include "dulme_offload_setups.h"
#include "dulme_vf.h"
#include "dulme_device_ids.h"
#include "dulme_flash.h"
#include "dulme_eeprom_image.h"
#include "zel_debug.h"
#include "dulme_flash_update.h"
#include "dulme_nvm_features.h"
#include "dulme_phy_flash.h"
#include "phy_flash.h"
#include "vf_slot_signatures.h"
#include "zel_generic.h"
#include "zel_os.h"
#include "zel_pciexp.h"
#include "zel_flash_calls.h"

#include "netdriver.h"
#include "zel_flash.h"

namespace {

using namespace zel::dulme;

struct FillState {
    u32 code;
    u16 device_id;
    u8 revision;
    u8 pci_function;
    u32 path;
    bool base_driver;
    bool driverless_unmapped; // driverless, no process mapping, no base-driver connection
};

// The conditions of the table, by the adapter's MAC type code, device ID,
// revision, PCI function and the flags of the fill.
enum class When {
    Always,
    WindowPath,  // register path 2 on WQ70 and later
    PortPath,    // register path 4
    SerialFlash, // step 3's serial flash conditions
    BaseDriver,
    Zv58,
    NotZv58,
    Zv58Rev0,
    Zv58OrZv59,
    Zv59,
    Zv59On,
    Wq70,
    Wq70On,
    AfterWq70,
    Wq70OrWq72,
    Embedded,
    Wq72EmA,
    OverTemperature, // WQ70, WQ72 and the over-temperature device IDs
    Nerida,
    Orrimo,
    OrrimoI2c,
    OrrimoMdio,
    Bypass, // a bypass device ID on PCI function 0
    VfId,
};

bool Holds(When when, const FillState &s)
{
    const u32 c = s.code;
    switch (when) {
    case When::Always:
        return true;
    case When::WindowPath:
        return s.path == DULME_FLAG_CONFIG_WINDOW && c >= 0x30003;
    case When::PortPath:
        return s.path == DULME_FLAG_PORT_IO;
    case When::SerialFlash:
        return (s.path != 0 && (c == 0x30002 || c == 0x30003)) ||
               (s.driverless_unmapped && c >= 0x30001 && c <= 0x30003);
    case When::BaseDriver:
        return s.base_driver;
    case When::Zv58:
        return c == 0x30001;
    case When::NotZv58:
        return c != 0x30001;
    case When::Zv58Rev0:
        return c == 0x30001 && s.revision == 0;
    case When::Zv58OrZv59:
        return c == 0x30001 || c == 0x30002;
    case When::Zv59:
        return c == 0x30002;
    case When::Zv59On:
        return c >= 0x30002;
    case When::Wq70:
        return c == 0x30003;
    case When::Wq70On:
        return c >= 0x30003;
    case When::AfterWq70:
        return c >= 0x30004;
    case When::Wq70OrWq72:
        return c == 0x30003 || c == 0x30004;
    case When::Embedded:
        return c == 0x30005 || c == 0x30006;
    case When::Wq72EmA:
        return c == 0x30006;
    case When::OverTemperature:
        return c == 0x30003 || c == 0x30004 || Contains(kOverTemperatureIds, s.device_id);
    case When::Nerida:
        return Contains(kNeridaPhyIds, s.device_id);
    case When::Orrimo:
        return s.device_id == kOrrimoI2cPhyId || s.device_id == kOrrimoMdioPhyId;
    case When::OrrimoI2c:
        return s.device_id == kOrrimoI2cPhyId;
    case When::OrrimoMdio:
        return s.device_id == kOrrimoMdioPhyId;
    case When::Bypass:
        return Contains(kBypassIds, s.device_id) && s.pci_function == 0;
    case When::VfId:
        return _ZelDulmeIsVirtualFunction(s.device_id) != 0;
    }
    return false;
}

struct Row {
    u32 slot;
    const char *name; // null: the slot is emptied
    When when;
};

#define DULME_OP(function) ZEL_NAMED_OPERATION(function)
using Operation = zel::core::NamedOperation;
const Operation kBuilt[] = {
    DULME_OP(_ZelDulmeGetIpSecMaxSaCount),
    DULME_OP(_ZelDulmeGetUsedSaCount),
    DULME_OP(_ZelDulmeGetFlowControlPauseTime),
    DULME_OP(_ZelDulmeSetFlowControlPauseTime),
    DULME_OP(_ZelDulmeSetInterrupts),
    DULME_OP(_ZelDulmeStartInterruptThrottleTimer),
    DULME_OP(_ZelWQ72ConfigureVxlanUdpPort),
    DULME_OP(_ZelDulmeSendPhysicalFunctionMail),
    DULME_OP(_ZelDulmeRcvPhysicalFunctionMail),
    DULME_OP(_ZelDulmeGetNumOfSupportedVfs),
    DULME_OP(_ZelDulmeSetWakeUpFilters),
    DULME_OP(_ZelDulmeClearWakeUpStatus),
    DULME_OP(_ZelDulmeGetWakeUpStatus),
    DULME_OP(_ZelDulmeGetCtsSiaHeaderInfo),
    DULME_OP(_ZelDulmeEnableDoubleVlanTag),
    DULME_OP(_ZelDulmeUpdateSiaHeaderInfo),
    DULME_OP(_ZelWQ72IsOptInSupported),
    DULME_OP(_ZelDulmeCheckValidTimeStamp),
    DULME_OP(_ZelDulmeTimesyncGetSystemTime),
    DULME_OP(_ZelDulmeTimesyncGetTxPacketTimestamp),
    DULME_OP(_ZelDulmeTimesyncGetRxPacketTimestamp),
    DULME_OP(_ZelDulmeTimesyncClearTxPacketTimestamp),
    DULME_OP(_ZelDulmeTimesyncClearRxPacketTimestamp),
    DULME_OP(_ZelDulmeTimesyncGetRxTimestampSequenceId),
    DULME_OP(_ZelDulmeTimesyncAdjustForClockRateError),
    DULME_OP(_ZelDulmeTimesyncWriteTimeAdjustment),
    ZEL_NAMED_OPERATION_AS("_ZelWQ72UpdateMinimalSecurityRevision", _ZelWQ72UpdateMinimalSecurityRevisionSlot),
    DULME_OP(_ZelDulmeInitializeAdapter),
    DULME_OP(_ZelDulmeReleaseAdapter),
    DULME_OP(_ZelDulmeStartAdapter),
    DULME_OP(_ZelDulmeStopAdapter),
    DULME_OP(_ZelDulmeResetAdapter),
    DULME_OP(_ZelDulmeVfResetAdapter),
    DULME_OP(_ZelDulmeResetPhy),
    DULME_OP(_ZelDulmeInitAdapterFunctions),
    DULME_OP(_ZelDulmeGetAdapterFamily),
    DULME_OP(_ZelDulmeIsFpgaDevice),
    DULME_OP(_ZelGenericReadSerialNumber),
    DULME_OP(_ZelDulmeGetAdapterMsiXInterruptMask),
    DULME_OP(_ZelDulmeSetIoMode),
    DULME_OP(_ZelDulmeForceAccessToFlashByRegisters),
    DULME_OP(_ZelDulmeSetBypassMode),
    DULME_OP(_ZelDulmeSetBypassWatchdogTimer),
    DULME_OP(_ZelDulmeEnableBypassWatchdogTimer),
    DULME_OP(_ZelDulmeGetBypassMode),
    DULME_OP(_ZelDulmeGetBypassWatchdogSettings),
    DULME_OP(_ZelDulmeClearBypassLog),
    DULME_OP(_ZelDulmeEnableVirtualDevices),
    DULME_OP(_ZelDulmeScanForEnabledVirtualDevices),
    DULME_OP(_ZelDulmeInitializeOffloadCapabilities),
    DULME_OP(_ZelDulmeGetRegisterSetAddress),
    DULME_OP(_ZelDulmeReadMacRegister32),
    DULME_OP(_ZelDulmeWriteMacRegister32),
    DULME_OP(_ZelDulmeReadMacRegisterIo32),
    DULME_OP(_ZelDulmeWriteMacRegisterIo32),
    DULME_OP(_ZelGenericReadMacRegister32Pci),
    DULME_OP(_ZelGenericWriteMacRegister32Pci),
    DULME_OP(_ZelBaseDriverReadRegister32),
    DULME_OP(_ZelBaseDriverWriteRegister32),
    DULME_OP(_ZelDulmeIsPciCsrSupported),
    DULME_OP(_ZelDulmeGetRegisterSetIoAddress),
    DULME_OP(_ZelGenericReadMsixMemory32),
    DULME_OP(_ZelGenericWriteMsixMemory32),
    DULME_OP(_ZelDulmeGetMsixMemorySize),
    DULME_OP(_ZelGenericGetMsiXCapabilities),
    DULME_OP(_ZelGenericGetMsiCapabilities),
    DULME_OP(_ZelDulmeGetPhyAddress),
    DULME_OP(_ZelDulmeReadPhyRegister16),
    DULME_OP(_ZelDulmeReadPhyRegister16Ex),
    DULME_OP(_ZelDulmeWritePhyRegister16),
    DULME_OP(_ZelDulmeWritePhyRegister16Ex),
    DULME_OP(_ZelDulmeReadI2CEeprom8),
    DULME_OP(_ZelDulmeWriteI2CEeprom8),
    DULME_OP(_ZelDulmeReadI2CByte),
    DULME_OP(_ZelDulmeGetPhyId),
    DULME_OP(_ZelDulmeGetPhyFwVersion),
    DULME_OP(_ZelDulmeGetMediaType),
    DULME_OP(_ZelDulmeGetSupportedPhysicalLayerType),
    DULME_OP(_ZelDulmeGetLinkCapabilities),
    DULME_OP(_ZelDulmeGetLinkSettings),
    DULME_OP(_ZelDulmeSetLineLoopback),
    DULME_OP(_ZelDulmeGetSupportedLinkMode),
    DULME_OP(_ZelDulmeGetLinkMode),
    DULME_OP(_ZelDulmeSetLinkMode),
    DULME_OP(_ZelDulmeSetPhyAddress),
    DULME_OP(_ZelDulmeGetLinkState),
    DULME_OP(_ZelDulmeHasLinkChanged),
    DULME_OP(_ZelDulmeResetLink),
    DULME_OP(_ZelDulmeGetSfpType),
    DULME_OP(_ZelDulmeReadI2CCombined),
    DULME_OP(_ZelDulmeWriteI2CByte),
    DULME_OP(_ZelDulmeWriteI2CCombined),
    DULME_OP(_ZelDulmeReadAnalogReg8Ex),
    DULME_OP(_ZelDulmeWriteAnalogReg8Ex),
    DULME_OP(_ZelDulmeReadSBOxbrRegister32),
    DULME_OP(_ZelDulmeWriteSBOxbrRegister32),
    DULME_OP(_ZelDulmeCheckIfPhyResetIsBlocked),
    DULME_OP(_ZelDulmeReadAdapterMacAddress),
    DULME_OP(_ZelDulmeGetEepromSize),
    DULME_OP(_ZelDulmeCalculateEepromSizeWord),
    DULME_OP(_ZelDulmeUpdateEepromSizeWord),
    DULME_OP(_ZelDulmeVerifyEepromSizeWord),
    DULME_OP(_ZelDulmeReadEeprom16),
    DULME_OP(_ZelDulmeReadEepromBuffer16),
    DULME_OP(_ZelDulmeWriteEeprom16),
    DULME_OP(_ZelDulmeWriteEepromBuffer16),
    DULME_OP(_ZelDulmeUpdateEepromChecksum),
    DULME_OP(_ZelDulmeValidateEepromChecksum),
    DULME_OP(_ZelDulmeCalculateEepromChecksum),
    DULME_OP(_ZelDulmeGetAsfEepromSupport),
    DULME_OP(_ZelDulmeEvaluateEepromManageabilityCrcs),
    DULME_OP(_ZelDulmeManuallyDetectEeprom),
    DULME_OP(_ZelDulmeReadETrackId),
    DULME_OP(_ZelDulmeWriteETrackId),
    DULME_OP(_ZelDulmeGetLanPort),
    DULME_OP(_ZelDulmeGetEepromVersion),
    DULME_OP(_ZelDulmeIsEepromWordPointer),
    // Flash layout and register-level flash access.
    DULME_OP(_ZelWQ70IsFlashModuleSupported),
    DULME_OP(_ZelDulmeIsFlashModuleSigned),
    DULME_OP(_ZelWQ70GetFlashModuleSize),
    DULME_OP(_ZelWQ70GetFlashModuleSizeFromBuffer),
    DULME_OP(_ZelWQ70GetFlashModulePointer),
    DULME_OP(_ZelWQ70GetFlashModuleOffset),
    DULME_OP(_ZelWQ70GetFlashVerifyStartOffset),
    DULME_OP(_ZelWQ72GetFlashProgrammingMode),
    DULME_OP(_ZelDulmeEnableFlashWrites),
    DULME_OP(_ZelDulmeDisableFlashWrites),
    DULME_OP(_ZelDulmeRegisterSetEraseFlashImage),
    DULME_OP(_ZelDulmeRegisterSetEraseFlashRegion),
    DULME_OP(_ZelZV59AcquireFlashOwnership),
    DULME_OP(_ZelZV59ReleaseFlashOwnership),
    DULME_OP(_ZelWQ70AcquireFlashOwnership),
    DULME_OP(_ZelWQ70ReleaseFlashOwnership),
    DULME_OP(_ZelWQ72GetFirmwareStatus),
    DULME_OP(_ZelDulmeGetFirmwareRecoveryMode),
    DULME_OP(_ZelIDulmeGetEepromFlashSize),
    DULME_OP(_ZelWQ70ReloadPhyImage),
    DULME_OP(_ZelDulmeGetFlashAddress),
    DULME_OP(_ZelDulmeReadMacAddressFromEeprom),
    DULME_OP(_ZelDulmeReadNeridaPhyFlashImage),
    DULME_OP(_ZelDulmeAcquirePhyInterfaceOwnership),
    DULME_OP(_ZelDulmeReleasePhyInterfaceOwnership),
    DULME_OP(_ZelDulmeAcquirePhyFlashOwnership),
    DULME_OP(_ZelDulmeReleasePhyFlashOwnership),
    DULME_OP(_ZelDulmeCheckOverheating),
    DULME_OP(_ZelWQ72EmTCheckOverheating),
    DULME_OP(_ZelDulmeReadThermalData),
    DULME_OP(_ZelNeridaPreparePhyFlash),
    DULME_OP(_ZelNeridaReleasePhyFlash),
    DULME_OP(_ZelNeridaWritePhyFlash8),
    DULME_OP(_ZelWritePhyFlash16),
    DULME_OP(_ZelWritePhyFlash32),
    DULME_OP(_ZelNeridaWritePhyFlashImage),
    DULME_OP(_ZelNeridaReadPhyFlash8),
    DULME_OP(_ZelReadPhyFlash16),
    DULME_OP(_ZelReadPhyFlash32),
    DULME_OP(_ZelNeridaErasePhyFlash),
    DULME_OP(_ZelNeridaDetectPhyFlash),
    DULME_OP(_ZelNeridaGetExternalPhyFirmwareVersion),
    DULME_OP(_ZelLodrevanGetPhyFirmwareVersionEx),
    DULME_OP(_ZelLodrevanGetPhyFirmwareVersionExString),
    // The Orrimo PHY: its registers over I2C or MDIO, its EEPROM and firmware versions.
    DULME_OP(_ZelOrrimoGetI2CPhyAddress),
    DULME_OP(_ZelOrrimoReadI2CPhyRegister16),
    DULME_OP(_ZelOrrimoReadI2CPhyRegister16Ex),
    DULME_OP(_ZelOrrimoWriteI2CPhyRegister16),
    DULME_OP(_ZelOrrimoWriteI2CPhyRegister16Ex),
    DULME_OP(_ZelOrrimoReadMdioPhyRegister16),
    DULME_OP(_ZelOrrimoWriteMdioPhyRegister16),
    DULME_OP(_ZelOrrimoGetPhyFirmwareVersion),
    DULME_OP(_ZelOrrimoGetPhyFirmwareVersionEx),
    DULME_OP(_ZelOrrimoGetPhyFirmwareVersionExString),
    DULME_OP(_ZelOrrimoWritePhyEeprom8),
    DULME_OP(_ZelOrrimoWritePhyEepromImage),
    DULME_OP(_ZelOrrimoReadPhyEeprom8),
    DULME_OP(_ZelOrrimoReadPhyEepromImage),
    DULME_OP(_ZelOrrimoErasePhyEeprom),
    DULME_OP(_ZelOrrimoDetectI2CPhyEeprom),
    DULME_OP(_ZelOrrimoDetectMdioPhyEeprom),
    DULME_OP(_ZelDulmeWriteNvmImmediateFields),
    DULME_OP(_ZelDulmeWriteNvmFeatureConfig),
    DULME_OP(_ZelDulmeReadNvmFeatureConfig),
    DULME_OP(_ZelWQ72SendHostInterfaceCommand),
    DULME_OP(_ZelDulmeGetFlashOffset),
    DULME_OP(_ZelWQ70ReadFlashModule),
    DULME_OP(_ZelWQ70UpdateFlashModule),
    DULME_OP(_ZelWQ70GetModuleFromComboImage),
    DULME_OP(_ZelWQ72GetModuleFromComboImage),
    DULME_OP(_ZelWQ70WriteSharedFlashImageEx),
    DULME_OP(_ZelDulmeWriteMacAddressToEeprom),
    DULME_OP(_ZelIDulmeReadMacAddressByIndex),
    DULME_OP(_ZelDulmeWriteEepromImage),
    DULME_OP(_ZelDulmeWriteEepromImageKeepConfig),
    DULME_OP(_ZelDulmeWriteSharedEepromImage),
    DULME_OP(_ZelDulmeWriteEepromImageToBuffer),
    DULME_OP(_ZelDulmeGetFlashSize),
    DULME_OP(_ZelDulmeGetFlashChipId),
    DULME_OP(_ZelDulmeGetFlashInfoStructure),
    DULME_OP(_ZelWQ72GetFirmwareVersion),
    DULME_OP(_ZelDulmeGetFirmwareVersion),
    // The access layer's generic operations the table names.
    DULME_OP(ZelMemReadFlash32),
    DULME_OP(ZelMemReadFlash16),
    DULME_OP(ZelMemReadFlash8),
    DULME_OP(ZelMemWriteFlash32),
    DULME_OP(ZelMemWriteFlash16),
    DULME_OP(ZelMemWriteFlash8),
    DULME_OP(ZelMemReadFlash32WithSemaphore),
    DULME_OP(ZelMemReadFlash16WithSemaphore),
    DULME_OP(ZelMemReadFlash8WithSemaphore),
    DULME_OP(ZelMemWriteFlash32WithSemaphore),
    DULME_OP(ZelMemWriteFlash16WithSemaphore),
    DULME_OP(ZelMemWriteFlash8WithSemaphore),
    DULME_OP(ZelSerialReadFlash32),
    DULME_OP(ZelSerialReadFlash16),
    DULME_OP(ZelSerialReadFlash8),
    DULME_OP(ZelSerialWriteFlash32),
    DULME_OP(ZelSerialWriteFlash16),
    DULME_OP(ZelSerialWriteFlash8),
    DULME_OP(ZelMemReadFlashImageWithSemaphore),
    DULME_OP(_ZelSerialEraseFlashImage),
    DULME_OP(_ZelSerialEraseFlashRegion),
    DULME_OP(ZelGenericWriteFlashImage),
    DULME_OP(ZelGenericWriteFlashImageEx),
    DULME_OP(ZelGenericWriteFlashRegion),
    DULME_OP(_ZelVerifyFlash),
    DULME_OP(ZelGenericVerifyNvm),
    DULME_OP(_ZelGenericVerifyNvmModule),
    DULME_OP(_ZelSerialFlashWriteStatusRegister),
    DULME_OP(_ZelBaseDriverReadFlash32),
    DULME_OP(_ZelBaseDriverReadFlash16),
    DULME_OP(_ZelBaseDriverReadFlash8),
    DULME_OP(_ZelBaseDriverWriteFlash32),
    DULME_OP(_ZelBaseDriverWriteFlash16),
    DULME_OP(_ZelBaseDriverWriteFlash8),
    DULME_OP(_ZelBaseDriverReadFlashImage),
    DULME_OP(_ZelDulmeBaseDriverVerifyFlash),
    DULME_OP(_ZelGetTransmitResourceCountOnQueue),
    // The data path.
    DULME_OP(_ZelDulmeAllocateTransmitResources),
    DULME_OP(_ZelDulmeAllocateTxBlastResources),
    DULME_OP(_ZelDulmeAllocateReceiveResources),
    DULME_OP(_ZelDulmeFreeTransmitResources),
    DULME_OP(_ZelDulmeFreeReceiveResources),
    DULME_OP(_ZelDulmeFreeReceiveResourcesPerQueue),
    DULME_OP(_ZelDulmeMoveAndSetupRxResourcesToQueue),
    DULME_OP(_ZelDulmeDisableRxQueue),
    DULME_OP(_ZelDulmeSetTransmitUnit),
    DULME_OP(_ZelDulmeSetReceiveUnit),
    DULME_OP(_ZelDulmeTransmitDataOnQueue),
    DULME_OP(_ZelDulmeTransmitDataOnQueueAndConfirm),
    DULME_OP(_ZelDulmeTransmitDataAndDescOnQueueAndConfirm),
    DULME_OP(_ZelDulmeTransmitDescriptorOnQueue),
    DULME_OP(_ZelDulmeReceiveDataOnQueue),
    DULME_OP(_ZelDulmeReceiveDataAndDescriptorOnQueue),
    DULME_OP(_ZelDulmeGetReceiveResourceCountOnQueue),
    DULME_OP(_ZelDulmeTransmitDataAndDescriptorOnQueue),
    DULME_OP(_ZelDulmeSetRxDescriptorType),
    DULME_OP(_ZelDulmeSetTxDescriptorType),
    DULME_OP(_ZelDulmeGetRxDescriptorType),
    DULME_OP(_ZelDulmeGetTxDescriptorType),
    DULME_OP(_ZelDulmeSetResourceCalculationMethod),
    DULME_OP(_ZelDulmeGetSupportedResourceMethods),
    DULME_OP(_ZelDulmeGetRxControlStructure),
    DULME_OP(_ZelDulmeGetRxControlStructureForQueue),
    DULME_OP(_ZelDulmeGetTxControlStructure),
    DULME_OP(_ZelDulmeGetTxControlStructureForQueue),
    DULME_OP(_ZelDulmeSetCurrentTxQueue),
    DULME_OP(_ZelDulmeSetCurrentRxQueue),
    DULME_OP(_ZelDulmeZV59EnableRoundRobinTxQueue),
    DULME_OP(_ZelDulmeZV58EnableRoundRobinTxQueue),
    DULME_OP(_ZelDulmeGetCurrentTxQueue),
    DULME_OP(_ZelDulmeGetCurrentRxQueue),
    DULME_OP(_ZelDulmeGetTxQueueCount),
    DULME_OP(_ZelDulmeGetRxQueueCount),
    DULME_OP(_ZelDulmeIsQueueEnabled),
    DULME_OP(_ZelDulmeGetTxResourceAllocationAmount),
    DULME_OP(_ZelDulmeGetRxResourceAllocationAmount),
    DULME_OP(_ZelDulmeLoadPackets),
    DULME_OP(_ZelDulmeLoadBlastPacket),
    DULME_OP(_ZelDulmeTransmitPackets),
    DULME_OP(_ZelDulmeBlastTransmitPackets),
    DULME_OP(_ZelDulmeGetTransmitDescriptorCountOnQueue),
    DULME_OP(_ZelDulmeCalculateMaxPacketSize),
    DULME_OP(_ZelDulmeSetStoreBadPacket),
    DULME_OP(_ZelDulmeSetPromiscuousMode),
    DULME_OP(_ZelDulmeUpdatePacketContextInfo),
    DULME_OP(_ZelDulmeSetOffloadMode),
    DULME_OP(_ZelDulmeIsRscCapable),
    DULME_OP(_ZelDulmeUpdateTxRxStatistics),
    DULME_OP(_ZelDulmeGetHwStatFailures),
    DULME_OP(_ZelDulmeZV58Rev0TransmitDataOnQueueAndConfirm),
    DULME_OP(_ZelDulmeZV58Rev0ReceiveDataAndDescriptorOnQueue),
    DULME_OP(_ZelDulmeZV58Rev0GetReceiveResourceCountOnQueue),
    DULME_OP(_ZelDulmeZV58Rev0TransmitDataAndDescriptorOnQueue),
    DULME_OP(_ZelDulmeZV58Rev0LoadPackets),
    DULME_OP(_ZelDulmeZV58Rev0TransmitPackets),
    DULME_OP(_ZelDulmeZV58Rev0GetTransmitDescriptorCountOnQueue),
    DULME_OP(_ZelDulmeGetAdapterStatistics),
    DULME_OP(_ZelDulmeZV58GetAdapterStatistics),
    DULME_OP(_ZelDulmeClearAdapterStatistics),
    DULME_OP(_ZelDulmeToggleAdapterLed),
    DULME_OP(_ZelDulmeBlinkAdapterLed),
    DULME_OP(_ZelDulmeReadPartNumber),
    DULME_OP(_ZelDulmeReadPartNumberString),
    DULME_OP(_ZelDulmeGetNumberOfRarEntries),
    DULME_OP(_ZelDulmeSetRarEntry),
    DULME_OP(_ZelDulmeSetMacAddress),
    DULME_OP(_ZelDulmeGetRarEntry),
    DULME_OP(_ZelDulmeGetNoOfVmdqPoolsSupported),
    DULME_OP(_ZelDulmeSetHwMacAddressPacketClassification),
    DULME_OP(_ZelDulmeZV58Rev0SetHwMacAddressPacketClassification),
    DULME_OP(_ZelDulmeCheckMacAdrForQueue),
    DULME_OP(_ZelDulmeSetupVlanFiltering),
    DULME_OP(_ZelDulmeIsVlanIdEnabled),
    DULME_OP(_ZelDulmeGetFilterCount),
    DULME_OP(_ZelDulmeEnableEth2FilterRx),
    DULME_OP(_ZelDulmeEnableRxFcoeFiltering),
    DULME_OP(_ZelDulmeSetLegacyRxFcoeFiltering),
    DULME_OP(_ZelDulmeGetRssHwSpecs),
    DULME_OP(_ZelDulmeGetQueueFromRDTable),
    DULME_OP(_ZelDulmeSetupRss),
    DULME_OP(_ZelDulmeZV59SetHwDcbArbiterConfiguration),
    DULME_OP(_ZelDulmeZV58SetHwDcbArbiterConfiguration),
    DULME_OP(_ZelDulmeGetFifoSize),
    DULME_OP(_ZelDulmeGetFifoRange),
    DULME_OP(_ZelDulmeZV58ReadFifo32),
    DULME_OP(_ZelDulmeZV59ReadFifo32),
    DULME_OP(_ZelDulmeZV58WriteFifo32),
    DULME_OP(_ZelDulmeZV59WriteFifo32),
    DULME_OP(_ZelDulmeGetDescriptorCacheSize),
    DULME_OP(_ZelDulmeGetDescriptorCacheRange),
    DULME_OP(_ZelZV58ReadDescriptorCache32),
    DULME_OP(_ZelZV59ReadDescriptorCache32),
    DULME_OP(_ZelDulmeZV59GetUltData),
    DULME_OP(_ZelDulmeGetUltData),
};

// The table in the order of the filling steps; a later row overrides an
// earlier one for the same slot.
const Row kRows[] = {
    // 1. Unconditional slots, with the MAC-type variants in place.
    {0, "_ZelDulmeInitializeAdapter", When::Always},
    {1, "_ZelDulmeReleaseAdapter", When::Always},
    {2, "_ZelDulmeStartAdapter", When::Always},
    {3, "_ZelDulmeStopAdapter", When::Always},
    {4, "_ZelDulmeResetAdapter", When::Always},
    {6, "_ZelDulmeResetPhy", When::Always},
    {7, "_ZelDulmeSetIoMode", When::Always},
    {8, "_ZelDulmeToggleAdapterLed", When::Always},
    {212, "_ZelDulmeBlinkAdapterLed", When::Always},
    {223, "_ZelDulmeInitAdapterFunctions", When::Always},
    {228, "_ZelDulmeForceAccessToFlashByRegisters", When::Always},
    {257, "_ZelDulmeGetAdapterFamily", When::Always},
    {400, "_ZelDulmeIsFpgaDevice", When::Always},
    {402, "_ZelGenericReadSerialNumber", When::Always},
    {20, "_ZelDulmeGetRegisterSetAddress", When::Always},
    {21, "_ZelDulmeReadMacRegister32", When::Always},
    {24, "_ZelDulmeWriteMacRegister32", When::Always},
    {27, "_ZelDulmeGetRegisterSetIoAddress", When::Always},
    {28, "_ZelGenericReadMsixMemory32", When::Always},
    {29, "_ZelGenericWriteMsixMemory32", When::Always},
    {30, "_ZelDulmeGetMsixMemorySize", When::Always},
    {235, "_ZelGenericGetMsiXCapabilities", When::Always},
    {239, "_ZelGenericGetMsiCapabilities", When::Always},
    {247, "_ZelDulmeGetAdapterMsiXInterruptMask", When::Always},
    {31, "_ZelDulmeGetPhyAddress", When::Always},
    {32, "_ZelDulmeGetPhyId", When::Always},
    {33, "_ZelDulmeReadPhyRegister16", When::Always},
    {34, "_ZelDulmeReadPhyRegister16Ex", When::Always},
    {35, "_ZelDulmeWritePhyRegister16", When::Always},
    {36, "_ZelDulmeWritePhyRegister16Ex", When::Always},
    {225, "_ZelDulmeSetPhyAddress", When::Always},
    {40, "_ZelDulmeGetPhyFwVersion", When::Always},
    {43, "_ZelDulmeReadI2CEeprom8", When::Always},
    {44, "_ZelDulmeWriteI2CEeprom8", When::Always},
    {45, "_ZelDulmeReadI2CByte", When::Always},
    {46, "_ZelDulmeReadI2CCombined", When::Always},
    {48, "_ZelDulmeWriteI2CByte", When::Always},
    {49, "_ZelDulmeWriteI2CCombined", When::Always},
    {50, "_ZelDulmeReadAnalogReg8Ex", When::Always},
    {51, "_ZelDulmeWriteAnalogReg8Ex", When::Always},
    {386, "_ZelDulmeAcquirePhyInterfaceOwnership", When::Always},
    {387, "_ZelDulmeReleasePhyInterfaceOwnership", When::Always},
    {327, "_ZelDulmeCheckIfPhyResetIsBlocked", When::Zv59On},
    {340, "_ZelDulmeReadThermalData", When::Zv59On},
    {83, "_ZelDulmeResetLink", When::Always},
    {84, "_ZelDulmeGetLinkState", When::Always},
    {85, "_ZelDulmeGetLinkSettings", When::Always},
    {86, "_ZelDulmeGetFlowControlPauseTime", When::Always},
    {87, "_ZelDulmeSetFlowControlPauseTime", When::Always},
    {88, "_ZelDulmeGetLinkCapabilities", When::Always},
    {89, "_ZelDulmeHasLinkChanged", When::Always},
    {190, "_ZelDulmeGetLanPort", When::Always},
    {191, "_ZelDulmeGetMediaType", When::Always},
    {192, "_ZelDulmeGetSupportedPhysicalLayerType", When::Always},
    {193, "_ZelDulmeGetSfpType", When::Always},
    {277, "_ZelDulmeGetLinkMode", When::Zv58OrZv59},
    {278, "_ZelDulmeSetLinkMode", When::Zv58OrZv59},
    {279, "_ZelDulmeGetSupportedLinkMode", When::Always},
    {260, "_ZelDulmeSetLineLoopback", When::Zv58OrZv59},
    {183, "_ZelDulmeGetAdapterStatistics", When::NotZv58},
    {183, "_ZelDulmeZV58GetAdapterStatistics", When::Zv58},
    {184, "_ZelDulmeClearAdapterStatistics", When::Always},
    {185, "_ZelDulmeUpdateTxRxStatistics", When::Always},
    {186, "_ZelDulmeGetHwStatFailures", When::Always},
    {55, "_ZelDulmeAllocateTransmitResources", When::Always},
    {56, "_ZelDulmeAllocateTxBlastResources", When::Always},
    {57, "_ZelDulmeAllocateReceiveResources", When::Always},
    {58, "_ZelDulmeFreeTransmitResources", When::Always},
    {59, "_ZelDulmeFreeReceiveResources", When::Always},
    {60, "_ZelDulmeFreeReceiveResourcesPerQueue", When::Always},
    {61, "_ZelDulmeMoveAndSetupRxResourcesToQueue", When::Always},
    {62, "_ZelDulmeDisableRxQueue", When::Always},
    {63, "_ZelDulmeSetTransmitUnit", When::Always},
    {64, "_ZelDulmeSetReceiveUnit", When::Always},
    {65, "_ZelDulmeSetInterrupts", When::Always},
    {66, "_ZelDulmeTransmitDataOnQueue", When::Always},
    {67, "_ZelDulmeTransmitDataOnQueueAndConfirm", When::Always},
    {68, "_ZelDulmeTransmitDataAndDescOnQueueAndConfirm", When::Always},
    {69, "_ZelDulmeTransmitDescriptorOnQueue", When::Always},
    {70, "_ZelDulmeReceiveDataOnQueue", When::Always},
    {71, "_ZelDulmeReceiveDataAndDescriptorOnQueue", When::Always},
    {72, "_ZelGetTransmitResourceCountOnQueue", When::Always},
    {73, "_ZelDulmeGetReceiveResourceCountOnQueue", When::Always},
    {74, "_ZelDulmeTransmitDataAndDescriptorOnQueue", When::Always},
    {77, "_ZelDulmeSetRxDescriptorType", When::Always},
    {78, "_ZelDulmeSetTxDescriptorType", When::Always},
    {79, "_ZelDulmeGetRxDescriptorType", When::Always},
    {80, "_ZelDulmeGetTxDescriptorType", When::Always},
    {81, "_ZelDulmeSetResourceCalculationMethod", When::Always},
    {82, "_ZelDulmeGetSupportedResourceMethods", When::Always},
    {194, "_ZelDulmeGetRxControlStructure", When::Always},
    {195, "_ZelDulmeGetRxControlStructureForQueue", When::Always},
    {196, "_ZelDulmeGetTxControlStructure", When::Always},
    {197, "_ZelDulmeGetTxControlStructureForQueue", When::Always},
    {201, "_ZelDulmeSetCurrentTxQueue", When::Always},
    {202, "_ZelDulmeSetCurrentRxQueue", When::Always},
    {203, "_ZelDulmeZV59EnableRoundRobinTxQueue", When::NotZv58},
    {203, "_ZelDulmeZV58EnableRoundRobinTxQueue", When::Zv58},
    {204, "_ZelDulmeGetCurrentTxQueue", When::Always},
    {205, "_ZelDulmeGetCurrentRxQueue", When::Always},
    {206, "_ZelDulmeGetTxQueueCount", When::Always},
    {207, "_ZelDulmeGetRxQueueCount", When::Always},
    {209, "_ZelDulmeIsQueueEnabled", When::Always},
    {210, "_ZelDulmeGetTxResourceAllocationAmount", When::Always},
    {211, "_ZelDulmeGetRxResourceAllocationAmount", When::Always},
    {214, "_ZelDulmeLoadPackets", When::Always},
    {215, "_ZelDulmeLoadBlastPacket", When::Always},
    {216, "_ZelDulmeTransmitPackets", When::Always},
    {217, "_ZelDulmeBlastTransmitPackets", When::Always},
    {266, "_ZelDulmeGetTransmitDescriptorCountOnQueue", When::Always},
    {230, "_ZelDulmeCalculateMaxPacketSize", When::Always},
    {258, "_ZelDulmeSetStoreBadPacket", When::Always},
    {269, "_ZelDulmeSetPromiscuousMode", When::Always},
    {262, "_ZelDulmeUpdatePacketContextInfo", When::Always},
    {241, "_ZelDulmeInitializeOffloadCapabilities", When::Always},
    {242, "_ZelDulmeSetOffloadMode", When::Always},
    {251, "_ZelDulmeIsRscCapable", When::Always},
    {208, "_ZelDulmeGetFilterCount", When::Always},
    {218, "_ZelDulmeSetRarEntry", When::Always},
    {219, "_ZelDulmeGetRarEntry", When::Always},
    {248, "_ZelDulmeGetNumberOfRarEntries", When::Always},
    {243, "_ZelDulmeIsVlanIdEnabled", When::Always},
    {244, "_ZelDulmeSetupVlanFiltering", When::Always},
    {245, "_ZelDulmeSetHwMacAddressPacketClassification", When::Always},
    {246, "_ZelDulmeZV59SetHwDcbArbiterConfiguration", When::NotZv58},
    {246, "_ZelDulmeZV58SetHwDcbArbiterConfiguration", When::Zv58},
    {261, "_ZelDulmeEnableEth2FilterRx", When::Always},
    {267, "_ZelDulmeGetNoOfVmdqPoolsSupported", When::Always},
    {270, "_ZelDulmeSetMacAddress", When::Always},
    {271, "_ZelDulmeStartInterruptThrottleTimer", When::Always},
    {273, "_ZelDulmeGetRssHwSpecs", When::Always},
    {274, "_ZelDulmeSetupRss", When::Always},
    {275, "_ZelDulmeGetQueueFromRDTable", When::Always},
    {276, "_ZelDulmeCheckMacAdrForQueue", When::Always},
    {229, "_ZelDulmeGetFifoSize", When::Always},
    {231, "_ZelDulmeZV59ReadFifo32", When::NotZv58},
    {231, "_ZelDulmeZV58ReadFifo32", When::Zv58},
    {232, "_ZelDulmeZV59WriteFifo32", When::NotZv58},
    {232, "_ZelDulmeZV58WriteFifo32", When::Zv58},
    {234, "_ZelDulmeGetFifoRange", When::Always},
    {263, "_ZelDulmeGetDescriptorCacheSize", When::Always},
    {264, "_ZelDulmeGetDescriptorCacheRange", When::Always},
    {265, "_ZelZV59ReadDescriptorCache32", When::NotZv58},
    {265, "_ZelZV58ReadDescriptorCache32", When::Zv58},
    {240, "_ZelDulmeZV59GetUltData", When::NotZv58},
    {240, "_ZelDulmeGetUltData", When::Zv58},
    // 2. The register path.
    {21, "_ZelGenericReadMacRegister32Pci", When::WindowPath},
    {24, "_ZelGenericWriteMacRegister32Pci", When::WindowPath},
    {309, "_ZelDulmeIsPciCsrSupported", When::WindowPath},
    {21, "_ZelDulmeReadMacRegisterIo32", When::PortPath},
    {24, "_ZelDulmeWriteMacRegisterIo32", When::PortPath},
    // 3. EEPROM and flash.
    {92, "_ZelDulmeReadAdapterMacAddress", When::Always},
    {93, "_ZelDulmeGetEepromSize", When::Always},
    {94, "_ZelDulmeCalculateEepromSizeWord", When::Always},
    {95, "_ZelDulmeUpdateEepromSizeWord", When::Zv58OrZv59},
    {96, "_ZelDulmeVerifyEepromSizeWord", When::Zv58OrZv59},
    {98, "_ZelDulmeReadEeprom16", When::Always},
    {99, "_ZelDulmeReadEepromBuffer16", When::Always},
    {100, "_ZelDulmeWriteEeprom16", When::Always},
    {101, "_ZelDulmeWriteEepromBuffer16", When::Always},
    {102, "_ZelDulmeUpdateEepromChecksum", When::Always},
    {103, "_ZelDulmeValidateEepromChecksum", When::Always},
    {104, "_ZelDulmeCalculateEepromChecksum", When::Always},
    {105, "_ZelDulmeEvaluateEepromManageabilityCrcs", When::Always},
    {106, "_ZelDulmeGetAsfEepromSupport", When::Always},
    {107, "_ZelDulmeWriteEepromImage", When::Always},
    {108, "_ZelDulmeWriteEepromImageKeepConfig", When::Always},
    {109, "_ZelDulmeWriteSharedEepromImage", When::Always},
    {110, "_ZelDulmeWriteEepromImageToBuffer", When::Always},
    {111, "_ZelDulmeManuallyDetectEeprom", When::Always},
    {113, "_ZelDulmeReadPartNumber", When::Always},
    {114, "_ZelDulmeReadPartNumberString", When::Always},
    {115, "_ZelDulmeReadETrackId", When::Always},
    {116, "_ZelDulmeWriteETrackId", When::Always},
    {167, "_ZelIDulmeGetEepromFlashSize", When::Always},
    {282, "_ZelDulmeReadMacAddressFromEeprom", When::Always},
    {283, "_ZelDulmeWriteMacAddressToEeprom", When::Always},
    {284, "_ZelIDulmeReadMacAddressByIndex", When::Always},
    {288, "_ZelDulmeGetEepromVersion", When::Always},
    {292, "_ZelDulmeIsEepromWordPointer", When::Always},
    {117, "_ZelDulmeGetFlashAddress", When::Always},
    {118, "_ZelDulmeGetFlashSize", When::Always},
    {119, "_ZelDulmeGetFlashChipId", When::Always},
    {120, nullptr, When::Always},
    {121, "_ZelDulmeGetFlashInfoStructure", When::Always},
    {140, "ZelMemReadFlash32", When::Always},
    {141, "ZelMemReadFlash16", When::Always},
    {142, "ZelMemReadFlash8", When::Always},
    {147, "ZelMemWriteFlash32", When::Always},
    {148, "ZelMemWriteFlash16", When::Always},
    {149, "ZelMemWriteFlash8", When::Always},
    {140, "ZelMemReadFlash32WithSemaphore", When::Wq70On},
    {141, "ZelMemReadFlash16WithSemaphore", When::Wq70On},
    {142, "ZelMemReadFlash8WithSemaphore", When::Wq70On},
    {147, "ZelMemWriteFlash32WithSemaphore", When::Wq70On},
    {148, "ZelMemWriteFlash16WithSemaphore", When::Wq70On},
    {149, "ZelMemWriteFlash8WithSemaphore", When::Wq70On},
    {140, "ZelSerialReadFlash32", When::SerialFlash},
    {141, "ZelSerialReadFlash16", When::SerialFlash},
    {142, "ZelSerialReadFlash8", When::SerialFlash},
    {147, "ZelSerialWriteFlash32", When::SerialFlash},
    {148, "ZelSerialWriteFlash16", When::SerialFlash},
    {149, "ZelSerialWriteFlash8", When::SerialFlash},
    {143, nullptr, When::Zv58},
    {143, "ZelMemReadFlashImageWithSemaphore", When::Zv59On},
    {145, "_ZelDulmeEnableFlashWrites", When::Always},
    {146, "_ZelDulmeDisableFlashWrites", When::Always},
    {150, "_ZelSerialEraseFlashImage", When::Always},
    {151, "_ZelSerialEraseFlashRegion", When::Always},
    {155, "ZelGenericWriteFlashImage", When::Always},
    {156, "ZelGenericWriteFlashImageEx", When::Always},
    {159, "ZelGenericWriteFlashRegion", When::Always},
    {162, nullptr, When::Always},
    {166, "_ZelVerifyFlash", When::Always},
    {169, "ZelGenericVerifyNvm", When::Always},
    {170, "_ZelGenericVerifyNvmModule", When::Always},
    {179, "_ZelSerialFlashWriteStatusRegister", When::Always},
    // 4. MAC-family slots.
    {150, "_ZelDulmeRegisterSetEraseFlashImage", When::Wq70},
    {151, "_ZelDulmeRegisterSetEraseFlashRegion", When::Wq70},
    {161, "_ZelWQ70WriteSharedFlashImageEx", When::Wq70},
    {161, "ZelGenericWriteFlashImageEx", When::AfterWq70},
    {164, "_ZelZV59AcquireFlashOwnership", When::Zv59},
    {165, "_ZelZV59ReleaseFlashOwnership", When::Zv59},
    {164, "_ZelWQ70AcquireFlashOwnership", When::Wq70On},
    {165, "_ZelWQ70ReleaseFlashOwnership", When::Wq70On},
    {124, "_ZelWQ70IsFlashModuleSupported", When::Wq70},
    {125, "_ZelDulmeIsFlashModuleSigned", When::Wq70},
    {127, "_ZelWQ70GetFlashModuleSize", When::Wq70},
    {128, "_ZelWQ70GetFlashModuleSizeFromBuffer", When::Wq70},
    {129, "_ZelWQ70GetModuleFromComboImage", When::Wq70},
    {129, "_ZelWQ72GetModuleFromComboImage", When::AfterWq70},
    {130, "_ZelWQ70GetFlashModulePointer", When::Wq70},
    {132, "_ZelWQ70GetFlashModuleOffset", When::Wq70},
    {144, "_ZelWQ70ReadFlashModule", When::Wq70},
    {152, "_ZelWQ70UpdateFlashModule", When::Wq70},
    {168, "_ZelWQ70GetFlashVerifyStartOffset", When::Wq70},
    {122, "_ZelWQ72GetFlashProgrammingMode", When::AfterWq70},
    {322, "_ZelDulmeGetFirmwareVersion", When::Wq70},
    {322, "_ZelWQ72GetFirmwareVersion", When::AfterWq70},
    {323, "_ZelWQ72GetFirmwareStatus", When::Wq70On},
    {324, "_ZelDulmeGetFirmwareRecoveryMode", When::AfterWq70},
    {399, "_ZelWQ72SendHostInterfaceCommand", When::AfterWq70},
    {172, "_ZelWQ72IsOptInSupported", When::AfterWq70},
    {173, "_ZelWQ72UpdateMinimalSecurityRevision", When::AfterWq70},
    {238, "_ZelWQ72ConfigureVxlanUdpPort", When::AfterWq70},
    {319, "_ZelWQ70ReloadPhyImage", When::Wq70OrWq72},
    {250, "_ZelDulmeGetIpSecMaxSaCount", When::Zv59On},
    {252, "_ZelDulmeGetUsedSaCount", When::Zv59On},
    {253, "_ZelDulmeEnableVirtualDevices", When::Zv59On},
    {254, "_ZelDulmeScanForEnabledVirtualDevices", When::Zv59On},
    {255, "_ZelDulmeSendPhysicalFunctionMail", When::Zv59On},
    {256, "_ZelDulmeRcvPhysicalFunctionMail", When::Zv59On},
    {272, "_ZelDulmeGetNumOfSupportedVfs", When::Zv59On},
    {268, "_ZelDulmeCheckValidTimeStamp", When::Zv59On},
    {280, "_ZelDulmeEnableRxFcoeFiltering", When::Zv59On},
    {281, "_ZelDulmeSetLegacyRxFcoeFiltering", When::Zv59On},
    {293, "_ZelDulmeTimesyncGetSystemTime", When::Zv59On},
    {294, "_ZelDulmeTimesyncGetTxPacketTimestamp", When::Zv59On},
    {295, "_ZelDulmeTimesyncGetRxPacketTimestamp", When::Zv59On},
    {296, "_ZelDulmeTimesyncClearTxPacketTimestamp", When::Zv59On},
    {297, "_ZelDulmeTimesyncClearRxPacketTimestamp", When::Zv59On},
    {298, "_ZelDulmeTimesyncGetRxTimestampSequenceId", When::Zv59On},
    {299, "_ZelDulmeTimesyncAdjustForClockRateError", When::Zv59On},
    {302, "_ZelDulmeTimesyncWriteTimeAdjustment", When::Zv59On},
    {303, "_ZelDulmeSetWakeUpFilters", When::Zv59On},
    {304, "_ZelDulmeClearWakeUpStatus", When::Zv59On},
    {305, "_ZelDulmeGetWakeUpStatus", When::Zv59On},
    {306, "_ZelDulmeGetCtsSiaHeaderInfo", When::Zv59On},
    {307, "_ZelDulmeEnableDoubleVlanTag", When::Zv59On},
    {308, "_ZelDulmeUpdateSiaHeaderInfo", When::Zv59On},
    // 5. ZV58 revision 0: its transmit and receive variants; statistics by the common reader.
    {67, "_ZelDulmeZV58Rev0TransmitDataOnQueueAndConfirm", When::Zv58Rev0},
    {71, "_ZelDulmeZV58Rev0ReceiveDataAndDescriptorOnQueue", When::Zv58Rev0},
    {73, "_ZelDulmeZV58Rev0GetReceiveResourceCountOnQueue", When::Zv58Rev0},
    {74, "_ZelDulmeZV58Rev0TransmitDataAndDescriptorOnQueue", When::Zv58Rev0},
    {214, "_ZelDulmeZV58Rev0LoadPackets", When::Zv58Rev0},
    {216, "_ZelDulmeZV58Rev0TransmitPackets", When::Zv58Rev0},
    {266, "_ZelDulmeZV58Rev0GetTransmitDescriptorCountOnQueue", When::Zv58Rev0},
    {245, "_ZelDulmeZV58Rev0SetHwMacAddressPacketClassification", When::Zv58Rev0},
    {183, "_ZelDulmeGetAdapterStatistics", When::Zv58Rev0},
    // 6. The OS base driver.
    {21, "_ZelBaseDriverReadRegister32", When::BaseDriver},
    {24, "_ZelBaseDriverWriteRegister32", When::BaseDriver},
    {140, "_ZelBaseDriverReadFlash32", When::BaseDriver},
    {141, "_ZelBaseDriverReadFlash16", When::BaseDriver},
    {142, "_ZelBaseDriverReadFlash8", When::BaseDriver},
    {147, "_ZelBaseDriverWriteFlash32", When::BaseDriver},
    {148, "_ZelBaseDriverWriteFlash16", When::BaseDriver},
    {149, "_ZelBaseDriverWriteFlash8", When::BaseDriver},
    {143, "_ZelBaseDriverReadFlashImage", When::BaseDriver},
    {166, "_ZelDulmeBaseDriverVerifyFlash", When::BaseDriver},
    {133, "_ZelDulmeGetFlashOffset", When::BaseDriver},
    // 7. Device-ID specials.
    {318, "_ZelDulmeCheckOverheating", When::OverTemperature},
    {318, "_ZelWQ72EmTCheckOverheating", When::Nerida},
    {40, "_ZelNeridaGetExternalPhyFirmwareVersion", When::Nerida},
    {41, "_ZelLodrevanGetPhyFirmwareVersionEx", When::Nerida},
    {42, "_ZelLodrevanGetPhyFirmwareVersionExString", When::Nerida},
    {352, "_ZelNeridaPreparePhyFlash", When::Nerida},
    {353, "_ZelNeridaReleasePhyFlash", When::Nerida},
    {354, "_ZelNeridaWritePhyFlash8", When::Nerida},
    {355, "_ZelWritePhyFlash16", When::Nerida},
    {356, "_ZelWritePhyFlash32", When::Nerida},
    {357, "_ZelNeridaWritePhyFlashImage", When::Nerida},
    {358, "_ZelNeridaReadPhyFlash8", When::Nerida},
    {359, "_ZelReadPhyFlash16", When::Nerida},
    {360, "_ZelReadPhyFlash32", When::Nerida},
    {361, "_ZelDulmeReadNeridaPhyFlashImage", When::Nerida},
    {362, "_ZelNeridaErasePhyFlash", When::Nerida},
    {363, "_ZelNeridaDetectPhyFlash", When::Nerida},
    {40, "_ZelOrrimoGetPhyFirmwareVersion", When::Orrimo},
    {41, "_ZelOrrimoGetPhyFirmwareVersionEx", When::Orrimo},
    {42, "_ZelOrrimoGetPhyFirmwareVersionExString", When::Orrimo},
    {352, "_ZelDulmeAcquirePhyFlashOwnership", When::Orrimo},
    {353, "_ZelDulmeReleasePhyFlashOwnership", When::Orrimo},
    {366, "_ZelOrrimoWritePhyEeprom8", When::Orrimo},
    {367, "_ZelOrrimoWritePhyEepromImage", When::Orrimo},
    {368, "_ZelOrrimoReadPhyEeprom8", When::Orrimo},
    {369, "_ZelOrrimoReadPhyEepromImage", When::Orrimo},
    {370, "_ZelOrrimoErasePhyEeprom", When::Orrimo},
    {371, "_ZelOrrimoDetectI2CPhyEeprom", When::OrrimoI2c},
    {371, "_ZelOrrimoDetectMdioPhyEeprom", When::OrrimoMdio},
    {31, "_ZelOrrimoGetI2CPhyAddress", When::OrrimoI2c},
    {33, "_ZelOrrimoReadI2CPhyRegister16", When::OrrimoI2c},
    {34, "_ZelOrrimoReadI2CPhyRegister16Ex", When::OrrimoI2c},
    {35, "_ZelOrrimoWriteI2CPhyRegister16", When::OrrimoI2c},
    {36, "_ZelOrrimoWriteI2CPhyRegister16Ex", When::OrrimoI2c},
    {33, "_ZelOrrimoReadMdioPhyRegister16", When::OrrimoMdio},
    {35, "_ZelOrrimoWriteMdioPhyRegister16", When::OrrimoMdio},
    {341, "_ZelDulmeSetBypassMode", When::Bypass},
    {342, "_ZelDulmeSetBypassWatchdogTimer", When::Bypass},
    {343, "_ZelDulmeEnableBypassWatchdogTimer", When::Bypass},
    {344, "_ZelDulmeGetBypassMode", When::Bypass},
    {345, "_ZelDulmeGetBypassWatchdogSettings", When::Bypass},
    {346, "_ZelDulmeClearBypassLog", When::Bypass},
    {4, "_ZelDulmeVfResetAdapter", When::VfId},
    // 8. Side-band and NVM feature configuration of the embedded variants.
    {174, "_ZelDulmeReadSBOxbrRegister32", When::Embedded},
    {175, "_ZelDulmeWriteSBOxbrRegister32", When::Embedded},
    {374, "_ZelDulmeWriteNvmImmediateFields", When::Wq72EmA},
    {375, "_ZelDulmeWriteNvmFeatureConfig", When::Wq72EmA},
    {376, "_ZelDulmeReadNvmFeatureConfig", When::Wq72EmA},
};

const Operation *Find(const char *name)
{
    for (const Operation &operation : kBuilt) {
        if (strcmp(operation.name, name) == 0)
            return &operation;
    }
    return nullptr;
}

} // namespace

void _ZelDulmeInitAdapterFunctions(ADAPTER_STRUCTURE *adapter, INIT_FLAGS flags)
{
    if (!adapter)
        return;
    const FillState state{CodeOf(adapter),
                          adapter->DeviceId,
                          adapter->RevisionId,
                          ZEL_LOCATION_FUNCTION(adapter->Location),
                          flags & DULME_FLAG_REGISTER_PATH,
                          (flags & DULME_FLAG_BASE_DRIVER) ||
                              ((flags & DULME_FLAG_BASE_DRIVER_IF_EXCLUSIVE) && adapter->MemoryBarExclusive),
                          ZelIsDriverlessMode() && !ZelCanMapMemoryToUserSpace() && !adapter->BaseDriverFound};
    DULME_PRIVATE *block = PrivateOf(adapter);
    for (const Row &row : kRows) {
        if (!Holds(row.when, state))
            continue;
        // An operation of another type than the slot's leaves it empty.
        const Operation *operation = row.name ? Find(row.name) : nullptr;
        const bool fits = zel::core::SetNamedSlot(&adapter->Functions, row.slot, operation);
        if (!fits)
            ZelMaskedDebugPrint(ZEL_DEBUG_INIT, "%s does not fit slot %s: the slot is left empty\n", row.name,
                                _ZelGetFunctionTableSlotName(row.slot));
        if (block) {
            block->FilledNames[row.slot] = row.name;
            block->FilledPending[row.slot] = row.name && !(operation && fits) ? 1 : 0;
        }
    }
    // The WQ72 family's firmware flash operations come back with the
    // mapping, which installs them once it knows the programming mode.
    if (state.code >= 0x30004 && adapter->Flash.FlashSize != 0)
        _ZelWQ72InitFlashFunctions(adapter);
    // The second table: the original ETrack ID's offset, on every adapter.
    if (adapter->VfOperations)
        adapter->VfOperations->Slot[ZEL_VF_SLOT_GET_ORIGINAL_ETRACK_ID_OFFSET] =
            reinterpret_cast<ZEL_SLOT_FUNCTION>(&_ZelDulmeGetOriginalETrackIdOffset);
    // The second table: the feature-configuration preservation of WQ72EM_a.
    if (adapter->VfOperations && Holds(When::Wq72EmA, state))
        ZEL_SET_VF_SLOT(adapter->VfOperations, ZEL_VF_SLOT_PRESERVE_FEATURE_CONFIG, _ZelDulmePreserveFeatureConfig);
    // The second table: the Nerida PHY's flash pages.
    if (adapter->VfOperations && Holds(When::Nerida, state))
        ZEL_SET_VF_SLOT(adapter->VfOperations, ZEL_VF_SLOT_WRITE_PHY_FLASH_PAGE, _ZelDulmeWriteNeridaPhyFlashPage);
    // The kind of NVM behind the external PHY, read by the PHY-flash and PHY-EEPROM calls.
    if (Holds(When::Nerida, state))
        adapter->PhyNvmType = 2;
    else if (Holds(When::Orrimo, state))
        adapter->PhyNvmType = 1;
}

u8 _ZelDulmeFilledPending(const ADAPTER_STRUCTURE *adapter, u32 slot)
{
    DULME_PRIVATE *block = PrivateOf(adapter);
    return block && slot < ZEL_FUNCTION_TABLE_SIZE ? block->FilledPending[slot] : 0;
}

const char *_ZelDulmeFilledName(const ADAPTER_STRUCTURE *adapter, u32 slot)
{
    DULME_PRIVATE *block = PrivateOf(adapter);
    return block && slot < ZEL_FUNCTION_TABLE_SIZE ? block->FilledNames[slot] : nullptr;
}
