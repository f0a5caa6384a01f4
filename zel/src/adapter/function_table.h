/* The adapter function table: 404 operation slots per open adapter, in a
 * fixed order that every family module fills and every public call reads by
 * number. Reserved slots keep their places so that later slots keep theirs. */
#ifndef ZEL_FUNCTION_TABLE_H
#define ZEL_FUNCTION_TABLE_H

#include "zel_types.h"

/* An open adapter: the address of its ADAPTER_STRUCTURE, opaque to callers. */
typedef void *ADAPTER_HANDLE;

/* An untyped operation; each slot's own type is given by ZEL_SLOT_SIGNATURE. */
typedef void (*ZEL_SLOT_FUNCTION)(void);

#define ZEL_FUNCTION_TABLE_SIZE 404

/* Every slot, X(number, name), in table order. */
#define ZEL_FUNCTION_TABLE_SLOTS(X) \
    X(0, InitializeAdapter) \
    X(1, ReleaseAdapter) \
    X(2, StartAdapter) \
    X(3, StopAdapter) \
    X(4, ResetAdapter) \
    X(5, ResetAdapterEx) \
    X(6, ResetPhy) \
    X(7, SetIoMode) \
    X(8, ToggleAdapterLed) \
    X(9, InitializeAdminQ) \
    X(10, ShutdownAdminQ) \
    X(11, SendAdminQCmd) \
    X(12, ClearSendAdminQ) \
    X(13, ReceiveAdminQCmd) \
    X(14, InitializeControlQ) \
    X(15, ShutdownControlQ) \
    X(16, SendControlQCmd) \
    X(17, ClearSendControlQ) \
    X(18, ReceiveControlQCmd) \
    X(19, IsControlQSupported) \
    X(20, GetRegisterSetAddress) \
    X(21, ReadMacRegister32) \
    X(22, ReadMacRegister16) \
    X(23, ReadMacRegister8) \
    X(24, WriteMacRegister32) \
    X(25, WriteMacRegister16) \
    X(26, WriteMacRegister8) \
    X(27, GetRegisterSetIoAddress) \
    X(28, ReadMsixMemory32) \
    X(29, WriteMsixMemory32) \
    X(30, GetMsixMemorySize) \
    X(31, GetPhyAddress) \
    X(32, GetPhyId) \
    X(33, ReadPhyRegister16) \
    X(34, ReadPhyRegister16Ex) \
    X(35, WritePhyRegister16) \
    X(36, WritePhyRegister16Ex) \
    X(37, ReadMphyRegister32) \
    X(38, WriteMphyRegister32) \
    X(39, ExtractPhyPage) \
    X(40, GetPhyFirmwareVersion) \
    X(41, GetPhyFirmwareVersionEx) \
    X(42, GetPhyFirmwareVersionExString) \
    X(43, ReadI2CEeprom8) \
    X(44, WriteI2CEeprom8) \
    X(45, ReadI2CByte) \
    X(46, ReadI2CCombined) \
    X(47, ReadI2CByteByMdioPort) \
    X(48, WriteI2CByte) \
    X(49, WriteI2CCombined) \
    X(50, ReadAnalogReg8) \
    X(51, WriteAnalogReg8) \
    X(52, SetMphyGbeMode) \
    X(53, SetMphySapisMode) \
    X(54, SetMphyLoopbackInSapisMode) \
    X(55, AllocateTransmitResources) \
    X(56, AllocateTxBlastResources) \
    X(57, AllocateReceiveResources) \
    X(58, FreeTransmitResources) \
    X(59, FreeReceiveResources) \
    X(60, ReleaseReceiveResourcesPerQueue) \
    X(61, MoveAndSetupRxResourcesToQueue) \
    X(62, DisableRxQueue) \
    X(63, SetTransmitUnit) \
    X(64, SetReceiveUnit) \
    X(65, SetInterrupts) \
    X(66, TransmitDataOnQueue) \
    X(67, TransmitDataOnQueueAndConfirm) \
    X(68, TransmitDataAndDescOnQueueAndConfirm) \
    X(69, TransmitDescriptorOnQueue) \
    X(70, ReceiveDataOnQueue) \
    X(71, ReceiveDataAndDescriptorOnQueue) \
    X(72, GetTransmitResourceCountOnQueue) \
    X(73, GetReceiveResourceCountOnQueue) \
    X(74, TransmitDataAndDescriptorOnQueue) \
    X(75, GetTxMode) \
    X(76, SetTxMode) \
    X(77, SetRxDescriptorType) \
    X(78, SetTxDescriptorType) \
    X(79, GetRxDescriptorType) \
    X(80, GetTxDescriptorType) \
    X(81, SetResourceCalculationMethod) \
    X(82, GetSupportedResourceMethods) \
    X(83, ResetLink) \
    X(84, GetLinkState) \
    X(85, GetLinkSettings) \
    X(86, GetFlowControlPauseTime) \
    X(87, SetFlowControlPauseTime) \
    X(88, GetLinkCapabilities) \
    X(89, HasLinkChanged) \
    X(90, GetFecModeFromPhy) \
    X(91, SetFecModeToPhy) \
    X(92, ReadAdapterMacAddress) \
    X(93, GetEepromSize) \
    X(94, CalculateEepromSizeWord) \
    X(95, UpdateEepromSizeWord) \
    X(96, VerifyEepromSizeWord) \
    X(97, IsEepromSizeWordReadOnly) \
    X(98, ReadEeprom16) \
    X(99, ReadEepromBuffer16) \
    X(100, WriteEeprom16) \
    X(101, WriteEepromBuffer16) \
    X(102, UpdateEepromChecksum) \
    X(103, ValidateEepromChecksum) \
    X(104, CalculateEepromChecksum) \
    X(105, EvaluateManageabilityCrcs) \
    X(106, GetAsfEepromSupport) \
    X(107, WriteEepromImage) \
    X(108, WriteEepromImageKeepConfig) \
    X(109, WriteSharedEepromImage) \
    X(110, WriteEepromImageToBuffer) \
    X(111, ManuallyDetectEeprom) \
    X(112, EraseEepromImage) \
    X(113, ReadPartNumber) \
    X(114, ReadPartNumberString) \
    X(115, ReadETrackId) \
    X(116, WriteETrackId) \
    X(117, GetFlashAddress) \
    X(118, GetFlashSize) \
    X(119, GetFlashChipId) \
    X(120, GetFlashChipIdString) \
    X(121, GetFlashInfoStructure) \
    X(122, GetFlashProgrammingMode) \
    X(123, GetFlashImageType) \
    X(124, IsFlashModuleSupported) \
    X(125, IsFlashModuleSigned) \
    X(126, UpdateChecksumInImage) \
    X(127, GetFlashModuleSize) \
    X(128, GetFlashModuleSizeFromBuffer) \
    X(129, GetModuleFromComboImage) \
    X(130, GetFlashModulePointerOffset) \
    X(131, GetFlashModulePointer) \
    X(132, GetFlashModuleOffset) \
    X(133, GetFlashOffset) \
    X(134, FindPfaSubmoduleOffsetInBuffer) \
    X(135, GetTlvOffset) \
    X(136, GetTlvSize) \
    X(137, GetTlvsFromPfa) \
    X(138, FindPfaSubmoduleInBuffer) \
    X(139, GetPfa) \
    X(140, ReadFlash32) \
    X(141, ReadFlash16) \
    X(142, ReadFlash8) \
    X(143, ReadFlashImage) \
    X(144, ReadFlashModule) \
    X(145, FlashWriteEnable) \
    X(146, FlashWriteDisable) \
    X(147, WriteFlash32) \
    X(148, WriteFlash16) \
    X(149, WriteFlash8) \
    X(150, EraseFlashImage) \
    X(151, EraseFlashRegion) \
    X(152, UpdateFlashModule) \
    X(153, UpdateFlashModuleEx) \
    X(154, UpdateFlashModuleChecksum) \
    X(155, WriteFlashImage) \
    X(156, WriteFlashImageEx) \
    X(157, WriteActivate) \
    X(158, GetFwLog) \
    X(159, WriteFlashRegion) \
    X(160, WriteFlashRegionEx) \
    X(161, WriteSharedFlashImageEx) \
    X(162, GetFlashWritePercentage) \
    X(163, SelectFlashChip) \
    X(164, AcquireFlashOwnership) \
    X(165, ReleaseFlashOwnership) \
    X(166, VerifyFlash) \
    X(167, GetEepromFlashSize) \
    X(168, GetFlashVerifyStartOffset) \
    X(169, VerifyNvm) \
    X(170, VerifyNvmModule) \
    X(171, ValidateImageForUpdate) \
    X(172, IsOptInSupported) \
    X(173, UpdateMinimalSecurityRevision) \
    X(174, ReadSideBandOxbrRegister32) \
    X(175, WriteSideBandOxbrRegister32) \
    X(176, AddUdpTunnel) \
    X(177, DelUdpTunnel) \
    X(178, RunOemPostUpdate) \
    X(179, SerialFlashWriteStatusRegister) \
    X(180, Reserved180) \
    X(181, Reserved181) \
    X(182, Reserved182) \
    X(183, GetAdapterStatistics) \
    X(184, ClearAdapterStatistics) \
    X(185, UpdateTxRxStatistics) \
    X(186, GetHwStatFailures) \
    X(187, IsDeviceDriverLoaded) \
    X(188, UnloadDeviceDriver) \
    X(189, ReloadDeviceDriver) \
    X(190, GetLanPort) \
    X(191, GetMediaType) \
    X(192, GetSupportedPhysicalLayerType) \
    X(193, GetSfpType) \
    X(194, GetRxControlStructure) \
    X(195, GetRxControlStructureForQueue) \
    X(196, GetTxControlStructure) \
    X(197, GetTxControlStructureForQueue) \
    X(198, GetCurrentTxHwBuffer) \
    X(199, GetCurrentRxHwBuffer) \
    X(200, GiveCurrentRxResourceBackToHw) \
    X(201, SetCurrentTxQueue) \
    X(202, SetCurrentRxQueue) \
    X(203, EnableTxRoundRobinQueue) \
    X(204, GetCurrentTxQueue) \
    X(205, GetCurrentRxQueue) \
    X(206, GetTxQueueCount) \
    X(207, GetRxQueueCount) \
    X(208, GetFilterCount) \
    X(209, IsQueueEnabled) \
    X(210, GetTxResourceAllocationAmount) \
    X(211, GetRxResourceAllocationAmount) \
    X(212, BlinkAdapterLed) \
    X(213, BlinkAdapterLeds) \
    X(214, LoadPackets) \
    X(215, LoadBlastPacket) \
    X(216, TransmitPackets) \
    X(217, BlastTransmitPackets) \
    X(218, SetRarEntry) \
    X(219, GetRarEntry) \
    X(220, Reserved220) \
    X(221, Reserved221) \
    X(222, Reserved222) \
    X(223, InitAdapterFunctions) \
    X(224, SetPhyDevice) \
    X(225, SetPhyAddress) \
    X(226, GetConfigurationByteMap) \
    X(227, SetConfigurationByteMap) \
    X(228, ForceAccessToFlashByRegisters) \
    X(229, GetFifoSize) \
    X(230, GetMaxPacketSize) \
    X(231, ReadFifo32) \
    X(232, WriteFifo32) \
    X(233, ReadSelectedFifo32) \
    X(234, GetFifoRange) \
    X(235, GetMsiXCapabilities) \
    X(236, GetPepNumber) \
    X(237, ReadPepNumber) \
    X(238, ConfigureVxlanUdpPort) \
    X(239, GetMsiCapabilities) \
    X(240, GetUltData) \
    X(241, InitializeOffloadCapabilities) \
    X(242, SetOffloadMode) \
    X(243, IsVlanIdEnabled) \
    X(244, SetupVlanFiltering) \
    X(245, SetHwMacAddressPacketClassification) \
    X(246, SetHwDceArbiterConfiguration) \
    X(247, GetAdapterMsiXInterruptMask) \
    X(248, GetNumberOfRarEntries) \
    X(249, IsLinkSecCapable) \
    X(250, GetIpSecMaxSecurityAssociations) \
    X(251, IsRscCapable) \
    X(252, GetUsedIpSecSaCount) \
    X(253, EnableVirtualDevices) \
    X(254, ScanForEnabledVirtualDevices) \
    X(255, SendVirtualMail) \
    X(256, ReceiveVirtualMail) \
    X(257, GetAdapterFamily) \
    X(258, SetStoreBadPacket) \
    X(259, GetVfDeviceCount) \
    X(260, SetLineLoopback) \
    X(261, EnableEth2FilterRx) \
    X(262, UpdatePacketContextInfo) \
    X(263, GetDescriptorCacheSize) \
    X(264, GetDescriptorCacheRange) \
    X(265, ReadDescriptorCache32) \
    X(266, GetTransmitDescriptorCountOnQueue) \
    X(267, GetNoOfVmdqPoolsSupported) \
    X(268, CheckValidTimeStamp) \
    X(269, SetPromiscuousMode) \
    X(270, SetMacAddress) \
    X(271, StartInterruptThrottleTimer) \
    X(272, GetNoOfVfsSupported) \
    X(273, GetRssHwSpecs) \
    X(274, ConfigureRssForTest) \
    X(275, GetQueueFromRDTable) \
    X(276, CheckMacAdrForQueue) \
    X(277, GetLinkMode) \
    X(278, SetLinkMode) \
    X(279, GetSupportedLinkModes) \
    X(280, EnableRxFcoeFiltering) \
    X(281, SetLegacyRxFcoeFiltering) \
    X(282, ReadMacAddressFromEeprom) \
    X(283, WriteMacAddressToEeprom) \
    X(284, ReadMacAddressFromEepromByIndex) \
    X(285, WriteMacAddressToEepromByIndex) \
    X(286, WriteIndexedMacRegister32) \
    X(287, ReadIndexedMacRegister32) \
    X(288, GetEepromVersion) \
    X(289, GetEepromVersionEx) \
    X(290, GetNetlistVersion) \
    X(291, GetOtpVersion) \
    X(292, IsEepromWordPointer) \
    X(293, TimesyncGetSystemTime) \
    X(294, TimesyncGetTxPacketTimestamp) \
    X(295, TimesyncGetRxPacketTimestamp) \
    X(296, TimesyncClearTxPacketTimestamp) \
    X(297, TimesyncClearRxPacketTimestamp) \
    X(298, TimesyncGetRxSequenceId) \
    X(299, TimesyncAdjustForClockRateError) \
    X(300, TimesyncIncrementTargetTimeClock) \
    X(301, TimesyncSetupSystemTimer) \
    X(302, TimesyncWriteTimeAdjustment) \
    X(303, SetWakeUpFilters) \
    X(304, ClearWakeUpStatus) \
    X(305, GetWakeUpStatus) \
    X(306, GetCtsSiaHeaderInfo) \
    X(307, EnableDoubleVlanTag) \
    X(308, UpdateSiaHeaderInfo) \
    X(309, IsPciCsrSupported) \
    X(310, SetEeeParameter) \
    X(311, GetEeeParameter) \
    X(312, GetEeeStatus) \
    X(313, SetEeeParametersDefaults) \
    X(314, SetEeeSupport) \
    X(315, ConfigureK1) \
    X(316, ConfigureEcc) \
    X(317, ConfigureJumboFrames) \
    X(318, CheckOverheating) \
    X(319, ReloadPhyImage) \
    X(320, GetOverheatingMitigation) \
    X(321, LoadFirmware) \
    X(322, GetFirmwareVersion) \
    X(323, GetFirmwareStatus) \
    X(324, GetFirmwareRecoveryMode) \
    X(325, GetFwLockdownSupport) \
    X(326, GetFwLockdownStatus) \
    X(327, CheckIfPhyResetIsBlocked) \
    X(328, InitializeOtp) \
    X(329, IsOtpAvailable) \
    X(330, GetOtpSize) \
    X(331, ReadOtp) \
    X(332, WriteOtp) \
    X(333, WriteOtpToShadowRam) \
    X(334, ReadOtp32) \
    X(335, WriteOtp32) \
    X(336, GetOtpLockBit) \
    X(337, SetOtpLockBit) \
    X(338, GetOtpProtectionStatus) \
    X(339, GetAvailableOtpSize) \
    X(340, ReadThermalData) \
    X(341, SetBypassMode) \
    X(342, SetBypassWatchdogTimer) \
    X(343, EnableBypassWatchdogTimer) \
    X(344, GetBypassMode) \
    X(345, GetBypassWatchdogSettings) \
    X(346, ClearBypassLog) \
    X(347, ReadAltRam32) \
    X(348, WriteAltRam32) \
    X(349, ReadAltRam) \
    X(350, WriteAltRam) \
    X(351, GetAltRamSize) \
    X(352, AcquirePhyFlashOwnership) \
    X(353, ReleasePhyFlashOwnership) \
    X(354, WritePhyFlash8) \
    X(355, WritePhyFlash16) \
    X(356, WritePhyFlash32) \
    X(357, WritePhyFlashImage) \
    X(358, ReadPhyFlash8) \
    X(359, ReadPhyFlash16) \
    X(360, ReadPhyFlash32) \
    X(361, ReadPhyFlashImage) \
    X(362, ErasePhyFlash) \
    X(363, GetPhyFlashInfo) \
    X(364, UploadPhyFirmwareModule) \
    X(365, DownloadPhyFirmwareModule) \
    X(366, WritePhyEeprom8) \
    X(367, WritePhyEepromImage) \
    X(368, ReadPhyEeprom8) \
    X(369, ReadPhyEepromImage) \
    X(370, ErasePhyEeprom) \
    X(371, GetPhyEepromInfo) \
    X(372, IsAnvmSupported) \
    X(373, ReadNvmImmediateFields) \
    X(374, WriteNvmImmediateFields) \
    X(375, WriteNvmFeatureConfig) \
    X(376, ReadNvmFeatureConfig) \
    X(377, SaveFactorySettings) \
    X(378, IsPhyIdNvmSupported) \
    X(379, WritePhyIdNvm8) \
    X(380, ReadPhyIdNvm8) \
    X(381, WritePhyIdNvmImage) \
    X(382, ReadPhyIdNvmImage) \
    X(383, GetFecCapabilities) \
    X(384, GetFecMode) \
    X(385, SetFecMode) \
    X(386, AcquirePhyInterfaceOwnership) \
    X(387, ReleasePhyInterfaceOwnership) \
    X(388, GetBaseDriverFeatures) \
    X(389, WriteDdpPackage) \
    X(390, ReadDdpPackageSelected) \
    X(391, GetDdpPackageInfo) \
    X(392, GetDdpPackageInfoFromBuffer) \
    X(393, TestDdpPackage) \
    X(394, ActivateNewFirmware) \
    X(395, IsPendingUpdate) \
    X(396, CheckFwApiSupport) \
    X(397, IsEomDone) \
    X(398, PrepareUpdate) \
    X(399, SendHostInterfaceCmd) \
    X(400, IsFpgaDevice) \
    X(401, CompleteUpdate) \
    X(402, ReadSerialNumber) \
    X(403, ValidateModuleForUpdate)

enum ZEL_SLOT_NUMBER {
#define ZEL_SLOT_ENUMERATOR(number, name) ZEL_SLOT_##name = number,
    ZEL_FUNCTION_TABLE_SLOTS(ZEL_SLOT_ENUMERATOR)
#undef ZEL_SLOT_ENUMERATOR
};

typedef struct _ADAPTER_FUNCTION_TABLE {
    ZEL_SLOT_FUNCTION Slot[ZEL_FUNCTION_TABLE_SIZE];
} ADAPTER_FUNCTION_TABLE;

/* The name of a slot ("reserved" for a reserved one), null past the table. */
ZEL_API const char *_ZelGetFunctionTableSlotName(u32 slot);

/* Stores an operation in a slot. In C++ the operation's type must be the
 * slot's own signature: another type does not compile. */
#ifdef __cplusplus
#define ZEL_SET_SLOT(table, name, function) zel::core::SetSlot<ZEL_SLOT_##name>((table), (function))
/* A named operation for a filler's list: the name it answers to (the
 * function's own, or another), the function and its type. */
#define ZEL_NAMED_OPERATION(function) ZEL_NAMED_OPERATION_AS(#function, function)
#define ZEL_NAMED_OPERATION_AS(name, function)                                                                         \
    zel::core::NamedOperation                                                                                          \
    {                                                                                                                  \
        name, reinterpret_cast<ZEL_SLOT_FUNCTION>(&(function)), zel::core::TypeTokenOf(&(function))                    \
    }
/* The operation of a row for slot number `slot`, checked against its type. */
#define ZEL_SLOT_OPERATION(slot, function) zel::core::SlotOperation<(slot)>(&(function))
#else
#define ZEL_SET_SLOT(table, name, function) ((table)->Slot[ZEL_SLOT_##name] = (ZEL_SLOT_FUNCTION)(function))
#endif

#ifdef __cplusplus
namespace zel::core {

// The slot numbers are consecutive from 0 and end at 403.
constexpr bool SlotNumbersAreConsecutive()
{
    u32 expected = 0;
    bool ok = true;
#define ZEL_SLOT_CHECK(number, name) ok = ok && (number) == expected++;
    ZEL_FUNCTION_TABLE_SLOTS(ZEL_SLOT_CHECK)
#undef ZEL_SLOT_CHECK
    return ok && expected == ZEL_FUNCTION_TABLE_SIZE;
}
static_assert(SlotNumbersAreConsecutive(), "the function table's slots are numbered 0 to 403 in order");

// The typed signature of a slot: the operation takes the adapter's handle
// first, then the public call's arguments (ZEL_SLOT_SIGNATURE), or the few
// slots whose operations take no handle give their whole type
// (ZEL_SLOT_TYPE). A slot without a signature (a reserved one) takes no
// operation: storing or reading it does not compile.
template <u32 Slot> struct SlotSignature;
// Whether the slot's signature is declared where this is asked.
template <u32 Slot> constexpr bool kSlotHasSignature = requires { typename SlotSignature<Slot>::Type; };

// The parameter has the slot's own type: a function (or a lambda without
// captures) of exactly that type converts to it, one of any other type
// does not compile.
template <u32 Slot> inline void SetSlot(ADAPTER_FUNCTION_TABLE *table, typename SlotSignature<Slot>::Type function)
{
    static_assert(Slot < ZEL_FUNCTION_TABLE_SIZE, "no such slot");
    table->Slot[Slot] = reinterpret_cast<ZEL_SLOT_FUNCTION>(function);
}

// An operation for a filler's table of (slot number, operation) rows, which
// the filler later copies into the table: its type is checked against the
// slot's signature as SetSlot checks it.
template <u32 Slot> inline ZEL_SLOT_FUNCTION SlotOperation(typename SlotSignature<Slot>::Type function)
{
    static_assert(Slot < ZEL_FUNCTION_TABLE_SIZE, "no such slot");
    return reinterpret_cast<ZEL_SLOT_FUNCTION>(function);
}

// A function type's token, compared by address: fillers that look their
// operations up by name keep each one untyped with the token of its type,
// and store it only in a slot whose signature has that token.
template <typename Function> inline constexpr char kFunctionTypeToken = 0;
template <typename Function> constexpr const void *TypeTokenOf(Function *)
{
    return &kFunctionTypeToken<Function *>;
}
// Whether an operation of that type token belongs in the slot (never for a
// reserved slot, nor past the table).
bool SlotTakes(u32 slot, const void *type_token);

// An operation of a filler's list, looked up by the name it answers to.
struct NamedOperation {
    const char *name;
    ZEL_SLOT_FUNCTION function;
    const void *type; // TypeTokenOf the operation
};

// Stores a named operation (null: empties the slot) where its type is the
// slot's; one of another type is refused and leaves the slot empty. Returns
// whether the slot holds the operation.
inline bool SetNamedSlot(ADAPTER_FUNCTION_TABLE *table, u32 slot, const NamedOperation *operation)
{
    const bool fits = !operation || SlotTakes(slot, operation->type);
    table->Slot[slot] = operation && fits ? operation->function : nullptr;
    return fits;
}

// A slot read with its own type; null when the slot is empty.
template <u32 Slot> inline typename SlotSignature<Slot>::Type GetSlot(const ADAPTER_FUNCTION_TABLE *table)
{
    static_assert(Slot < ZEL_FUNCTION_TABLE_SIZE, "no such slot");
    return reinterpret_cast<typename SlotSignature<Slot>::Type>(table->Slot[Slot]);
}

} // namespace zel::core

#define ZEL_SLOT_SIGNATURE(name, result, ...)                                                                          \
    template <> struct zel::core::SlotSignature<ZEL_SLOT_##name> {                                                     \
        using Type = result (*)(ADAPTER_HANDLE __VA_OPT__(, ) __VA_ARGS__);                                           \
    }
// A slot whose operation does not take the handle first: its whole type.
#define ZEL_SLOT_TYPE(name, ...)                                                                                       \
    template <> struct zel::core::SlotSignature<ZEL_SLOT_##name> {                                                     \
        using Type = __VA_ARGS__;                                                                                      \
    }
#endif

#endif
