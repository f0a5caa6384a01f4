// The 10-gigabit function table of an opened function, per MAC type and per
// device role (bypass on either PCI function, Nerida, Orrimo over I2C and
// over MDIO, over-temperature, ZV58 revision 0): every slot of the table
// holds what the family's slot table below gives for that function, or
// stays empty where no row names it. The rows are the family's own table,
// written out here slot by slot with their conditions; a later row for the
// same slot overrides an earlier one, as in the filling order.
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "../function_table_ids_support.h"
#include "dulme_test_support.h"
#include "phy_flash.h"
#include "zel_phy_calls.h"

namespace zkt::test {
namespace dulme_table_ids {
namespace {

using namespace zel::dulme;

// What the rows look at: the opened function's identity.
struct Id {
    u32 code;
    u16 device_id;
    u8 revision;
    u8 pci_function;
    u32 programming_mode; // the WQ72 family's flash programming mode
    bool flash_mapped;    // the open mapped the flash (INIT_FLAGS bit 30)
};
using When = std::function<bool(const Id &)>;

When Code(u32 code)
{
    return [=](const Id &f) { return f.code == code; };
}
When CodeFrom(u32 code)
{
    return [=](const Id &f) { return f.code >= code; };
}
When Codes(u32 a, u32 b)
{
    return [=](const Id &f) { return f.code == a || f.code == b; };
}
template <u32 N> When OneOf(const u16 (&ids)[N])
{
    return [&ids](const Id &f) { return Contains(ids, f.device_id); };
}
When DeviceId(u16 id)
{
    return [=](const Id &f) { return f.device_id == id; };
}
When Not(When w)
{
    return [=](const Id &f) { return !w(f); };
}
When Any(When a, When b)
{
    return [=](const Id &f) { return a(f) || b(f); };
}
When All(When a, When b)
{
    return [=](const Id &f) { return a(f) && b(f); };
}

const When kAlways = [](const Id &) { return true; };
const When kZv58 = Code(0x30001), kZv59 = Code(0x30002), kWq70 = Code(0x30003);
const When kZv59On = CodeFrom(0x30002), kWq70On = CodeFrom(0x30003), kAfterWq70 = CodeFrom(0x30004);
const When kZv58OrZv59 = Codes(0x30001, 0x30002);
const When kEmbedded = Codes(0x30005, 0x30006), kWq72EmA = Code(0x30006);
const When kRev0 = All(kZv58, [](const Id &f) { return f.revision == 0; });
const When kNerida = OneOf(kNeridaPhyIds);
const When kOrrimoI2c = DeviceId(kOrrimoI2cPhyId), kOrrimoMdio = DeviceId(kOrrimoMdioPhyId);
const When kOrrimo = Any(kOrrimoI2c, kOrrimoMdio);
const When kBypass = All(OneOf(kBypassIds), [](const Id &f) { return f.pci_function == 0; });

struct Row {
    u32 slot;
    const char *operation; // "" empties the slot
    When when;
};

std::vector<Row> SlotTable()
{
    std::vector<Row> t;
    auto always = [&t](u32 slot, const char *operation) { t.push_back({slot, operation, kAlways}); };
    auto when = [&t](When w, u32 slot, const char *operation) { t.push_back({slot, operation, w}); };
    auto zv58_or_later = [&t](u32 slot, const char *zv58, const char *later) {
        t.push_back({slot, zv58, kZv58});
        t.push_back({slot, later, kZv59On});
    };

    // Life cycle, identity and LEDs.
    always(0, "_ZelDulmeInitializeAdapter");
    always(1, "_ZelDulmeReleaseAdapter");
    always(2, "_ZelDulmeStartAdapter");
    always(3, "_ZelDulmeStopAdapter");
    always(4, "_ZelDulmeResetAdapter");
    always(6, "_ZelDulmeResetPhy");
    always(7, "_ZelDulmeSetIoMode");
    always(8, "_ZelDulmeToggleAdapterLed");
    always(212, "_ZelDulmeBlinkAdapterLed");
    always(223, "_ZelDulmeInitAdapterFunctions");
    always(228, "_ZelDulmeForceAccessToFlashByRegisters");
    always(257, "_ZelDulmeGetAdapterFamily");
    // The is-FPGA and serial-number slots every family of this kind fills.
    always(400, "_ZelDulmeIsFpgaDevice");
    always(402, "_ZelGenericReadSerialNumber");

    // Register, side-band and interrupt-memory access (the memory-mapped path).
    always(20, "_ZelDulmeGetRegisterSetAddress");
    always(21, "_ZelDulmeReadMacRegister32");
    always(24, "_ZelDulmeWriteMacRegister32");
    always(27, "_ZelDulmeGetRegisterSetIoAddress");
    always(28, "_ZelGenericReadMsixMemory32");
    always(29, "_ZelGenericWriteMsixMemory32");
    always(30, "_ZelDulmeGetMsixMemorySize");
    always(235, "_ZelGenericGetMsiXCapabilities");
    always(239, "_ZelGenericGetMsiCapabilities");
    always(247, "_ZelDulmeGetAdapterMsiXInterruptMask");
    when(kEmbedded, 174, "_ZelDulmeReadSBOxbrRegister32");
    when(kEmbedded, 175, "_ZelDulmeWriteSBOxbrRegister32");

    // PHY, I2C and analog access.
    always(31, "_ZelDulmeGetPhyAddress");
    when(kOrrimoI2c, 31, "_ZelOrrimoGetI2CPhyAddress");
    always(32, "_ZelDulmeGetPhyId");
    always(33, "_ZelDulmeReadPhyRegister16");
    when(kOrrimoI2c, 33, "_ZelOrrimoReadI2CPhyRegister16");
    when(kOrrimoMdio, 33, "_ZelOrrimoReadMdioPhyRegister16");
    always(34, "_ZelDulmeReadPhyRegister16Ex");
    when(kOrrimoI2c, 34, "_ZelOrrimoReadI2CPhyRegister16Ex");
    always(35, "_ZelDulmeWritePhyRegister16");
    when(kOrrimoI2c, 35, "_ZelOrrimoWriteI2CPhyRegister16");
    when(kOrrimoMdio, 35, "_ZelOrrimoWriteMdioPhyRegister16");
    always(36, "_ZelDulmeWritePhyRegister16Ex");
    when(kOrrimoI2c, 36, "_ZelOrrimoWriteI2CPhyRegister16Ex");
    always(225, "_ZelDulmeSetPhyAddress");
    always(40, "_ZelDulmeGetPhyFwVersion");
    when(kNerida, 40, "_ZelNeridaGetExternalPhyFirmwareVersion");
    when(kOrrimo, 40, "_ZelOrrimoGetPhyFirmwareVersion");
    when(kNerida, 41, "_ZelLodrevanGetPhyFirmwareVersionEx");
    when(kOrrimo, 41, "_ZelOrrimoGetPhyFirmwareVersionEx");
    when(kNerida, 42, "_ZelLodrevanGetPhyFirmwareVersionExString");
    when(kOrrimo, 42, "_ZelOrrimoGetPhyFirmwareVersionExString");
    always(43, "_ZelDulmeReadI2CEeprom8");
    always(44, "_ZelDulmeWriteI2CEeprom8");
    always(45, "_ZelDulmeReadI2CByte");
    always(46, "_ZelDulmeReadI2CCombined");
    always(48, "_ZelDulmeWriteI2CByte");
    always(49, "_ZelDulmeWriteI2CCombined");
    always(50, "_ZelDulmeReadAnalogReg8Ex");
    always(51, "_ZelDulmeWriteAnalogReg8Ex");
    always(386, "_ZelDulmeAcquirePhyInterfaceOwnership");
    always(387, "_ZelDulmeReleasePhyInterfaceOwnership");
    when(kZv59On, 327, "_ZelDulmeCheckIfPhyResetIsBlocked");
    when(Any(Codes(0x30003, 0x30004), OneOf(kOverTemperatureIds)), 318, "_ZelDulmeCheckOverheating");
    when(kNerida, 318, "_ZelWQ72EmTCheckOverheating");
    when(Codes(0x30003, 0x30004), 319, "_ZelWQ70ReloadPhyImage");
    when(kZv59On, 340, "_ZelDulmeReadThermalData");

    // Link, media and loopback.
    always(83, "_ZelDulmeResetLink");
    always(84, "_ZelDulmeGetLinkState");
    always(85, "_ZelDulmeGetLinkSettings");
    always(86, "_ZelDulmeGetFlowControlPauseTime");
    always(87, "_ZelDulmeSetFlowControlPauseTime");
    always(88, "_ZelDulmeGetLinkCapabilities");
    always(89, "_ZelDulmeHasLinkChanged");
    always(190, "_ZelDulmeGetLanPort");
    always(191, "_ZelDulmeGetMediaType");
    always(192, "_ZelDulmeGetSupportedPhysicalLayerType");
    always(193, "_ZelDulmeGetSfpType");
    when(kZv58OrZv59, 277, "_ZelDulmeGetLinkMode");
    when(kZv58OrZv59, 278, "_ZelDulmeSetLinkMode");
    always(279, "_ZelDulmeGetSupportedLinkMode");
    when(kZv58OrZv59, 260, "_ZelDulmeSetLineLoopback");

    // Statistics.
    always(183, "_ZelDulmeGetAdapterStatistics");
    when(All(kZv58, Not(kRev0)), 183, "_ZelDulmeZV58GetAdapterStatistics");
    always(184, "_ZelDulmeClearAdapterStatistics");
    always(185, "_ZelDulmeUpdateTxRxStatistics");
    always(186, "_ZelDulmeGetHwStatFailures");

    // Transmit and receive resources and queues.
    always(55, "_ZelDulmeAllocateTransmitResources");
    always(56, "_ZelDulmeAllocateTxBlastResources");
    always(57, "_ZelDulmeAllocateReceiveResources");
    always(58, "_ZelDulmeFreeTransmitResources");
    always(59, "_ZelDulmeFreeReceiveResources");
    always(60, "_ZelDulmeFreeReceiveResourcesPerQueue");
    always(61, "_ZelDulmeMoveAndSetupRxResourcesToQueue");
    always(62, "_ZelDulmeDisableRxQueue");
    always(63, "_ZelDulmeSetTransmitUnit");
    always(64, "_ZelDulmeSetReceiveUnit");
    always(65, "_ZelDulmeSetInterrupts");
    always(66, "_ZelDulmeTransmitDataOnQueue");
    always(67, "_ZelDulmeTransmitDataOnQueueAndConfirm");
    when(kRev0, 67, "_ZelDulmeZV58Rev0TransmitDataOnQueueAndConfirm");
    always(68, "_ZelDulmeTransmitDataAndDescOnQueueAndConfirm");
    always(69, "_ZelDulmeTransmitDescriptorOnQueue");
    always(70, "_ZelDulmeReceiveDataOnQueue");
    always(71, "_ZelDulmeReceiveDataAndDescriptorOnQueue");
    when(kRev0, 71, "_ZelDulmeZV58Rev0ReceiveDataAndDescriptorOnQueue");
    always(72, "_ZelGetTransmitResourceCountOnQueue");
    always(73, "_ZelDulmeGetReceiveResourceCountOnQueue");
    when(kRev0, 73, "_ZelDulmeZV58Rev0GetReceiveResourceCountOnQueue");
    always(74, "_ZelDulmeTransmitDataAndDescriptorOnQueue");
    when(kRev0, 74, "_ZelDulmeZV58Rev0TransmitDataAndDescriptorOnQueue");
    always(77, "_ZelDulmeSetRxDescriptorType");
    always(78, "_ZelDulmeSetTxDescriptorType");
    always(79, "_ZelDulmeGetRxDescriptorType");
    always(80, "_ZelDulmeGetTxDescriptorType");
    always(81, "_ZelDulmeSetResourceCalculationMethod");
    always(82, "_ZelDulmeGetSupportedResourceMethods");
    always(194, "_ZelDulmeGetRxControlStructure");
    always(195, "_ZelDulmeGetRxControlStructureForQueue");
    always(196, "_ZelDulmeGetTxControlStructure");
    always(197, "_ZelDulmeGetTxControlStructureForQueue");
    always(201, "_ZelDulmeSetCurrentTxQueue");
    always(202, "_ZelDulmeSetCurrentRxQueue");
    zv58_or_later(203, "_ZelDulmeZV58EnableRoundRobinTxQueue", "_ZelDulmeZV59EnableRoundRobinTxQueue");
    always(204, "_ZelDulmeGetCurrentTxQueue");
    always(205, "_ZelDulmeGetCurrentRxQueue");
    always(206, "_ZelDulmeGetTxQueueCount");
    always(207, "_ZelDulmeGetRxQueueCount");
    always(209, "_ZelDulmeIsQueueEnabled");

    // Packet loading, data-path parameters and filters.
    always(210, "_ZelDulmeGetTxResourceAllocationAmount");
    always(211, "_ZelDulmeGetRxResourceAllocationAmount");
    always(214, "_ZelDulmeLoadPackets");
    when(kRev0, 214, "_ZelDulmeZV58Rev0LoadPackets");
    always(215, "_ZelDulmeLoadBlastPacket");
    always(216, "_ZelDulmeTransmitPackets");
    when(kRev0, 216, "_ZelDulmeZV58Rev0TransmitPackets");
    always(217, "_ZelDulmeBlastTransmitPackets");
    always(266, "_ZelDulmeGetTransmitDescriptorCountOnQueue");
    when(kRev0, 266, "_ZelDulmeZV58Rev0GetTransmitDescriptorCountOnQueue");
    always(230, "_ZelDulmeCalculateMaxPacketSize");
    always(258, "_ZelDulmeSetStoreBadPacket");
    always(269, "_ZelDulmeSetPromiscuousMode");
    always(262, "_ZelDulmeUpdatePacketContextInfo");
    always(241, "_ZelDulmeInitializeOffloadCapabilities");
    always(242, "_ZelDulmeSetOffloadMode");
    always(251, "_ZelDulmeIsRscCapable");
    always(208, "_ZelDulmeGetFilterCount");
    always(218, "_ZelDulmeSetRarEntry");
    always(219, "_ZelDulmeGetRarEntry");
    always(248, "_ZelDulmeGetNumberOfRarEntries");
    always(243, "_ZelDulmeIsVlanIdEnabled");
    always(244, "_ZelDulmeSetupVlanFiltering");
    always(245, "_ZelDulmeSetHwMacAddressPacketClassification");
    when(kRev0, 245, "_ZelDulmeZV58Rev0SetHwMacAddressPacketClassification");
    zv58_or_later(246, "_ZelDulmeZV58SetHwDcbArbiterConfiguration", "_ZelDulmeZV59SetHwDcbArbiterConfiguration");
    always(261, "_ZelDulmeEnableEth2FilterRx");
    always(267, "_ZelDulmeGetNoOfVmdqPoolsSupported");
    always(270, "_ZelDulmeSetMacAddress");
    always(271, "_ZelDulmeStartInterruptThrottleTimer");
    always(273, "_ZelDulmeGetRssHwSpecs");
    always(274, "_ZelDulmeSetupRss");
    always(275, "_ZelDulmeGetQueueFromRDTable");
    always(276, "_ZelDulmeCheckMacAdrForQueue");
    when(kAfterWq70, 238, "_ZelWQ72ConfigureVxlanUdpPort");

    // Features of ZV59 and later.
    for (const Row &r : std::vector<Row>{{250, "_ZelDulmeGetIpSecMaxSaCount", kZv59On},
                                         {252, "_ZelDulmeGetUsedSaCount", kZv59On},
                                         {253, "_ZelDulmeEnableVirtualDevices", kZv59On},
                                         {254, "_ZelDulmeScanForEnabledVirtualDevices", kZv59On},
                                         {255, "_ZelDulmeSendPhysicalFunctionMail", kZv59On},
                                         {256, "_ZelDulmeRcvPhysicalFunctionMail", kZv59On},
                                         {272, "_ZelDulmeGetNumOfSupportedVfs", kZv59On},
                                         {268, "_ZelDulmeCheckValidTimeStamp", kZv59On},
                                         {280, "_ZelDulmeEnableRxFcoeFiltering", kZv59On},
                                         {281, "_ZelDulmeSetLegacyRxFcoeFiltering", kZv59On},
                                         {293, "_ZelDulmeTimesyncGetSystemTime", kZv59On},
                                         {294, "_ZelDulmeTimesyncGetTxPacketTimestamp", kZv59On},
                                         {295, "_ZelDulmeTimesyncGetRxPacketTimestamp", kZv59On},
                                         {296, "_ZelDulmeTimesyncClearTxPacketTimestamp", kZv59On},
                                         {297, "_ZelDulmeTimesyncClearRxPacketTimestamp", kZv59On},
                                         {298, "_ZelDulmeTimesyncGetRxTimestampSequenceId", kZv59On},
                                         {299, "_ZelDulmeTimesyncAdjustForClockRateError", kZv59On},
                                         {302, "_ZelDulmeTimesyncWriteTimeAdjustment", kZv59On},
                                         {303, "_ZelDulmeSetWakeUpFilters", kZv59On},
                                         {304, "_ZelDulmeClearWakeUpStatus", kZv59On},
                                         {305, "_ZelDulmeGetWakeUpStatus", kZv59On},
                                         {306, "_ZelDulmeGetCtsSiaHeaderInfo", kZv59On},
                                         {307, "_ZelDulmeEnableDoubleVlanTag", kZv59On},
                                         {308, "_ZelDulmeUpdateSiaHeaderInfo", kZv59On}})
        t.push_back(r);

    // FIFO, descriptor cache and test data.
    always(229, "_ZelDulmeGetFifoSize");
    zv58_or_later(231, "_ZelDulmeZV58ReadFifo32", "_ZelDulmeZV59ReadFifo32");
    zv58_or_later(232, "_ZelDulmeZV58WriteFifo32", "_ZelDulmeZV59WriteFifo32");
    always(234, "_ZelDulmeGetFifoRange");
    always(263, "_ZelDulmeGetDescriptorCacheSize");
    always(264, "_ZelDulmeGetDescriptorCacheRange");
    zv58_or_later(265, "_ZelZV58ReadDescriptorCache32", "_ZelZV59ReadDescriptorCache32");
    zv58_or_later(240, "_ZelDulmeGetUltData", "_ZelDulmeZV59GetUltData");

    // EEPROM and NVM.
    always(92, "_ZelDulmeReadAdapterMacAddress");
    always(93, "_ZelDulmeGetEepromSize");
    always(94, "_ZelDulmeCalculateEepromSizeWord");
    when(kZv58OrZv59, 95, "_ZelDulmeUpdateEepromSizeWord");
    when(kZv58OrZv59, 96, "_ZelDulmeVerifyEepromSizeWord");
    always(98, "_ZelDulmeReadEeprom16");
    always(99, "_ZelDulmeReadEepromBuffer16");
    always(100, "_ZelDulmeWriteEeprom16");
    always(101, "_ZelDulmeWriteEepromBuffer16");
    always(102, "_ZelDulmeUpdateEepromChecksum");
    always(103, "_ZelDulmeValidateEepromChecksum");
    always(104, "_ZelDulmeCalculateEepromChecksum");
    always(105, "_ZelDulmeEvaluateEepromManageabilityCrcs");
    always(106, "_ZelDulmeGetAsfEepromSupport");
    always(107, "_ZelDulmeWriteEepromImage");
    always(108, "_ZelDulmeWriteEepromImageKeepConfig");
    always(109, "_ZelDulmeWriteSharedEepromImage");
    always(110, "_ZelDulmeWriteEepromImageToBuffer");
    always(111, "_ZelDulmeManuallyDetectEeprom");
    always(113, "_ZelDulmeReadPartNumber");
    always(114, "_ZelDulmeReadPartNumberString");
    always(115, "_ZelDulmeReadETrackId");
    always(116, "_ZelDulmeWriteETrackId");
    always(167, "_ZelIDulmeGetEepromFlashSize");
    always(282, "_ZelDulmeReadMacAddressFromEeprom");
    always(283, "_ZelDulmeWriteMacAddressToEeprom");
    always(284, "_ZelIDulmeReadMacAddressByIndex");
    always(288, "_ZelDulmeGetEepromVersion");
    always(292, "_ZelDulmeIsEepromWordPointer");
    when(kWq72EmA, 374, "_ZelDulmeWriteNvmImmediateFields");
    when(kWq72EmA, 375, "_ZelDulmeWriteNvmFeatureConfig");
    when(kWq72EmA, 376, "_ZelDulmeReadNvmFeatureConfig");

    // Flash, the memory-mapped defaults (semaphores from WQ70 on).
    always(117, "_ZelDulmeGetFlashAddress");
    always(118, "_ZelDulmeGetFlashSize");
    always(119, "_ZelDulmeGetFlashChipId");
    always(120, "");
    always(121, "_ZelDulmeGetFlashInfoStructure");
    const struct {
        u32 slot;
        const char *memory, *semaphore;
    } words[] = {{140, "ZelMemReadFlash32", "ZelMemReadFlash32WithSemaphore"},
                 {141, "ZelMemReadFlash16", "ZelMemReadFlash16WithSemaphore"},
                 {142, "ZelMemReadFlash8", "ZelMemReadFlash8WithSemaphore"},
                 {147, "ZelMemWriteFlash32", "ZelMemWriteFlash32WithSemaphore"},
                 {148, "ZelMemWriteFlash16", "ZelMemWriteFlash16WithSemaphore"},
                 {149, "ZelMemWriteFlash8", "ZelMemWriteFlash8WithSemaphore"}};
    for (const auto &w : words) {
        when(Not(kWq70On), w.slot, w.memory);
        when(kWq70On, w.slot, w.semaphore);
    }
    when(kZv58, 143, "");
    when(kZv59On, 143, "ZelMemReadFlashImageWithSemaphore");
    always(145, "_ZelDulmeEnableFlashWrites");
    always(146, "_ZelDulmeDisableFlashWrites");
    always(150, "_ZelSerialEraseFlashImage");
    when(kWq70, 150, "_ZelDulmeRegisterSetEraseFlashImage");
    always(151, "_ZelSerialEraseFlashRegion");
    when(kWq70, 151, "_ZelDulmeRegisterSetEraseFlashRegion");
    always(155, "ZelGenericWriteFlashImage");
    always(156, "ZelGenericWriteFlashImageEx");
    always(159, "ZelGenericWriteFlashRegion");
    when(kWq70, 161, "_ZelWQ70WriteSharedFlashImageEx");
    when(kAfterWq70, 161, "ZelGenericWriteFlashImageEx");
    always(162, "");
    when(kZv59, 164, "_ZelZV59AcquireFlashOwnership");
    when(kWq70On, 164, "_ZelWQ70AcquireFlashOwnership");
    when(kZv59, 165, "_ZelZV59ReleaseFlashOwnership");
    when(kWq70On, 165, "_ZelWQ70ReleaseFlashOwnership");
    always(166, "_ZelVerifyFlash");
    always(169, "ZelGenericVerifyNvm");
    always(170, "_ZelGenericVerifyNvmModule");
    always(179, "_ZelSerialFlashWriteStatusRegister");
    when(kWq70, 124, "_ZelWQ70IsFlashModuleSupported");
    when(kWq70, 125, "_ZelDulmeIsFlashModuleSigned");
    when(kWq70, 127, "_ZelWQ70GetFlashModuleSize");
    when(kWq70, 128, "_ZelWQ70GetFlashModuleSizeFromBuffer");
    when(kWq70, 129, "_ZelWQ70GetModuleFromComboImage");
    when(kAfterWq70, 129, "_ZelWQ72GetModuleFromComboImage");
    when(kWq70, 130, "_ZelWQ70GetFlashModulePointer");
    when(kWq70, 132, "_ZelWQ70GetFlashModuleOffset");
    when(kWq70, 144, "_ZelWQ70ReadFlashModule");
    when(kWq70, 152, "_ZelWQ70UpdateFlashModule");
    when(kWq70, 168, "_ZelWQ70GetFlashVerifyStartOffset");
    when(kAfterWq70, 122, "_ZelWQ72GetFlashProgrammingMode");

    // Firmware, host interface and security.
    when(kWq70, 322, "_ZelDulmeGetFirmwareVersion");
    when(kAfterWq70, 322, "_ZelWQ72GetFirmwareVersion");
    when(kWq70On, 323, "_ZelWQ72GetFirmwareStatus");
    when(kAfterWq70, 324, "_ZelDulmeGetFirmwareRecoveryMode");
    when(kAfterWq70, 399, "_ZelWQ72SendHostInterfaceCommand");
    when(kAfterWq70, 172, "_ZelWQ72IsOptInSupported");
    when(kAfterWq70, 173, "_ZelWQ72UpdateMinimalSecurityRevision");

    // External-PHY flash (Nerida) and EEPROM (Orrimo).
    for (const Row &r : std::vector<Row>{{352, "_ZelNeridaPreparePhyFlash", kNerida},
                                         {353, "_ZelNeridaReleasePhyFlash", kNerida},
                                         {354, "_ZelNeridaWritePhyFlash8", kNerida},
                                         {355, "_ZelWritePhyFlash16", kNerida},
                                         {356, "_ZelWritePhyFlash32", kNerida},
                                         {357, "_ZelNeridaWritePhyFlashImage", kNerida},
                                         {358, "_ZelNeridaReadPhyFlash8", kNerida},
                                         {359, "_ZelReadPhyFlash16", kNerida},
                                         {360, "_ZelReadPhyFlash32", kNerida},
                                         {361, "_ZelDulmeReadNeridaPhyFlashImage", kNerida},
                                         {362, "_ZelNeridaErasePhyFlash", kNerida},
                                         {363, "_ZelNeridaDetectPhyFlash", kNerida},
                                         {352, "_ZelDulmeAcquirePhyFlashOwnership", kOrrimo},
                                         {353, "_ZelDulmeReleasePhyFlashOwnership", kOrrimo},
                                         {366, "_ZelOrrimoWritePhyEeprom8", kOrrimo},
                                         {367, "_ZelOrrimoWritePhyEepromImage", kOrrimo},
                                         {368, "_ZelOrrimoReadPhyEeprom8", kOrrimo},
                                         {369, "_ZelOrrimoReadPhyEepromImage", kOrrimo},
                                         {370, "_ZelOrrimoErasePhyEeprom", kOrrimo},
                                         {371, "_ZelOrrimoDetectI2CPhyEeprom", kOrrimoI2c},
                                         {371, "_ZelOrrimoDetectMdioPhyEeprom", kOrrimoMdio}})
        t.push_back(r);

    // Bypass adapters, on PCI function 0 only.
    when(kBypass, 341, "_ZelDulmeSetBypassMode");
    when(kBypass, 342, "_ZelDulmeSetBypassWatchdogTimer");
    when(kBypass, 343, "_ZelDulmeEnableBypassWatchdogTimer");
    when(kBypass, 344, "_ZelDulmeGetBypassMode");
    when(kBypass, 345, "_ZelDulmeGetBypassWatchdogSettings");
    when(kBypass, 346, "_ZelDulmeClearBypassLog");

    // The WQ72 family's flash through the firmware, installed by the flash
    // mapping of the open (after the filler) unless the flash is reached
    // through the memory window (programming mode 4).
    const When firmware_flash = All(kAfterWq70, [](const Id &f) { return f.flash_mapped && f.programming_mode != 4; });
    const When wq73 = All(firmware_flash, CodeFrom(0x30005));
    when(firmware_flash, 124, "_ZelWQ72IsFlashModuleSupported");
    when(wq73, 124, "_ZelWQ73IsFlashModuleSupported");
    for (const Row &r : std::vector<Row>{{125, "_ZelDulmeIsFlashModuleSigned", firmware_flash},
                                         {127, "_ZelWQ72GetFlashModuleSize", firmware_flash},
                                         {128, "_ZelWQ72GetFlashModuleSizeFromBuffer", firmware_flash},
                                         {130, "_ZelWQ72GetFlashModulePointer", firmware_flash},
                                         {132, "_ZelWQ72GetFlashModuleOffset", firmware_flash},
                                         {140, "_ZelDulmeHostIfReadFlash32", firmware_flash},
                                         {141, "_ZelDulmeHostIfReadFlash16", firmware_flash},
                                         {142, "_ZelDulmeHostIfReadFlash8", firmware_flash},
                                         {147, "_ZelDulmeHostIfWriteFlash32", firmware_flash},
                                         {148, "_ZelDulmeHostIfWriteFlash16", firmware_flash},
                                         {149, "_ZelDulmeHostIfWriteFlash8", firmware_flash},
                                         {145, "_ZelFlswFlashWriteEnable", firmware_flash},
                                         {146, "_ZelFlswFlashWriteDisable", firmware_flash},
                                         {143, "_ZelDulmeHostIfReadFlashImage", firmware_flash},
                                         {151, "_ZelDulmeHostIfEraseFlashRegion", firmware_flash},
                                         {159, "_ZelDulmeHostIfWriteFlashRegion", firmware_flash},
                                         {166, "_ZelVerifyFlash", firmware_flash},
                                         {155, "_ZelWQ72WriteProtectedFlashImage", firmware_flash},
                                         {144, "_ZelWQ72ReadFlashModule", firmware_flash},
                                         {152, "_ZelWQ72UpdateFlashModule", firmware_flash},
                                         {161, "_ZelWQ72WriteSharedFlashImageEx", firmware_flash},
                                         {171, "_ZelWQ72ValidateImageForUpdate", firmware_flash}})
        t.push_back(r);
    const When direct = All(All(firmware_flash, Not(kWq72EmA)), [](const Id &f) { return f.programming_mode != 0; });
    const When window = [](const Id &f) { return f.programming_mode == 4; };
    when(All(direct, window), 142, "ZelMemReadFlash8");
    when(All(direct, window), 149, "ZelMemWriteFlash8");
    when(All(direct, Not(window)), 142, "ZelSerialReadFlash8");
    when(All(direct, Not(window)), 149, "ZelSerialWriteFlash8");
    when(direct, 155, "_ZelWQ72DebugWriteFlashImage");
    when(direct, 166, "_ZelWQ72DebugVerifyFlash");
    when(direct, 150, "_ZelSerialEraseFlashImage");
    return t;
}

// One function of the test host per MAC type and per device role.
struct Function {
    const char *name;
    u8 device;
    u8 pci_function;
    u16 device_id;
    u8 revision;
    const char *bars;
};

const Function kFunctions[] = {
    {"ZV58", 0x10, 0, 0x2A00, 1, kBarsZv58},
    {"ZV58 revision 0", 0x11, 0, 0x2A00, 0, kBarsZv58},
    {"ZV59", 0x12, 0, 0x2A10, 1, kBars128K},
    {"ZV59 bypass, function 0", 0x13, 0, kBypassIds[0], 1, kBars128K},
    {"ZV59 bypass, function 1", 0x13, 1, kBypassIds[0], 1, kBars128K},
    {"WQ70", 0x14, 0, 0x2A40, 1, kBars128K},
    {"WQ70 bypass, function 0", 0x15, 0, kBypassIds[1], 1, kBars128K},
    {"WQ70 bypass, function 1", 0x15, 1, kBypassIds[1], 1, kBars128K},
    {"WQ72", 0x16, 0, 0x2A50, 1, kBars256K},
    {"WQ72EM_x", 0x17, 0, 0x2A60, 1, kBars256K},
    {"WQ72EM_x Nerida", 0x18, 0, kNeridaPhyIds[0], 1, kBars256K},
    {"WQ72EM_x Orrimo I2C", 0x19, 0, kOrrimoI2cPhyId, 1, kBars256K},
    {"WQ72EM_a", 0x1A, 0, 0x2A70, 1, kBars256K},
    {"WQ72EM_a Nerida", 0x1B, 0, kNeridaPhyIds[1], 1, kBars256K},
    {"WQ72EM_a Orrimo MDIO", 0x1C, 0, kOrrimoMdioPhyId, 1, kBars256K},
    {"WQ72EM_a over-temperature", 0x1D, 0, kOverTemperatureIds[0], 1, kBars256K},
    {"WQ72EM_a over-temperature, second", 0x1E, 0, kOverTemperatureIds[1], 1, kBars256K},
};

std::string Topology()
{
    std::string text = DulmeTestTopology();
    for (const Function &f : kFunctions) {
        char head[200];
        snprintf(head, sizeof(head),
                 "\nfunction 0002:00:%02x.%u\n  ids 0x1e5a 0x%04x 0x1e5a 0x0001\n  "
                 "class 0x020000\n  revision 0x%02x\n",
                 f.device, f.pci_function, f.device_id, f.revision);
        text += std::string(head) + f.bars +
                "  capability pm\n  capability msix 64 3 0x0 3 0x2000\n  driver "
                "dulme\n  model dulme\n";
    }
    return text;
}

class DulmeFunctionTableIds : public DulmeHostTest {
protected:
    void SetUp() override { StartHostFromText(Topology()); }

    // Opens the function and gives the table's operation for each slot ("" empty).
    std::vector<std::string> OpenAndExpect(const Function &f, INIT_FLAGS flags, Id *id)
    {
        EXPECT_EQ(Open(f.device, flags, f.pci_function), ZEL_SUCCESS);
        std::vector<std::string> expected(ZEL_FUNCTION_TABLE_SIZE);
        if (!handle_)
            return expected;
        ADAPTER_STRUCTURE &a = adapter();
        *id = Id{(u32)a.MacType,
                 a.DeviceId,
                 a.RevisionId,
                 f.pci_function,
                 CodeOf(&a) >= 0x30004 ? _ZelWQ72GetFlashProgrammingMode(&a) : 0,
                 flags != 0 && a.Flash.FlashSize != 0};
        EXPECT_EQ(id->device_id, f.device_id);
        EXPECT_EQ(id->revision, f.revision);
        for (const Row &row : table_) {
            if (row.when(*id))
                expected[row.slot] = row.operation;
        }
        return expected;
    }

    // Runs check on every function of the host, opened without and with the
    // flash mapped, and releases it again.
    template <typename Check> void ForEachOpened(Check check)
    {
        for (const Function &f : kFunctions) {
            for (INIT_FLAGS flags : {0u, 0x40000000u}) {
                SCOPED_TRACE(std::string(f.name) + (flags ? ", flash mapped" : ""));
                Id id{};
                const std::vector<std::string> expected = OpenAndExpect(f, flags, &id);
                ASSERT_NE(handle_, nullptr);
                check(f, flags, id, expected);
                Release();
            }
        }
    }

    const std::vector<Row> table_ = SlotTable();
};

TEST_F(DulmeFunctionTableIds, EverySlotHoldsTheOperationOfItsRowForTheFunctionsIdentity)
{
    ForEachOpened([&](const Function &f, INIT_FLAGS flags, const Id &id, const std::vector<std::string> &expected) {
        ADAPTER_STRUCTURE &a = adapter();
        std::string differences;
        for (u32 slot = 0; slot < ZEL_FUNCTION_TABLE_SIZE; slot++) {
            const char *name = _ZelDulmeFilledName(&a, slot);
            const std::string filled = a.Functions.Slot[slot] ? (name ? name : "(unnamed)") : "";
            if (filled != expected[slot])
                differences += "\n  slot " + std::to_string(slot) + " " + _ZelGetFunctionTableSlotName(slot) +
                               ": holds \"" + filled + "\", the table gives \"" + expected[slot] + "\"";
        }
        EXPECT_EQ(differences, "") << f.name << (flags ? ", flash mapped" : "") << ", programming mode "
                                   << id.programming_mode;
    });
}

// Operations that answer Not Implemented themselves in a case the open
// function is in.
struct OwnAnswer {
    u32 slot;
    When when;
    const char *why;
};
const OwnAnswer kOwnNotImplemented[] = {
    {159, kAlways, "the generic region write answers Not Implemented without a chip description"},
    {261, kZv58, "the EtherType filter is ZV59 and later"},
    {322, [](const Id &f) { return f.code >= 0x30004 && !f.flash_mapped; },
     "the WQ72 firmware version answers the module-offset lookup, empty until the flash is mapped"},
};

bool AnswersNotImplementedItself(u32 slot, const Id &id)
{
    for (const OwnAnswer &own : kOwnNotImplemented) {
        if (own.slot == slot && own.when(id))
            return true;
    }
    return false;
}

// Each public call of the shared table whose slot the function's table fills,
// made once with plain arguments, reaches an operation: none answers Not
// Implemented unless its operation answers so itself for that function.
TEST_F(DulmeFunctionTableIds, EveryFilledSlotsPublicCallAnswersSomethingOtherThanNotImplemented)
{
    std::vector<public_calls::Case> cases = public_calls::AllCases();
    for (const public_calls::Case &c : function_table_ids::PhyCases())
        cases.push_back(c);
    ForEachOpened([&](const Function &f, INIT_FLAGS, const Id &id, const std::vector<std::string> &expected) {
        std::string answered;
        for (const public_calls::Case &c : cases) {
            if (c.slot >= ZEL_FUNCTION_TABLE_SIZE || expected[c.slot].empty() ||
                AnswersNotImplementedItself(c.slot, id))
                continue;
            function_table_ids::ResetArguments();
            if (c.call(handle_, false) == ZEL_NOT_IMPLEMENTED)
                answered +=
                    std::string("\n  ") + c.name + " (slot " + std::to_string(c.slot) + " " + expected[c.slot] + ")";
        }
        EXPECT_EQ(answered, "") << f.name << ": these answer Not Implemented";
    });
}

} // namespace
} // namespace dulme_table_ids
} // namespace zkt::test
