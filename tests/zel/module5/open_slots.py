#!/usr/bin/env python3
"""The 40-gigabit operation table's rows whose operations are built, as
conditions on an open and the slots each fills; checks the slots an open
filled (one case a line: name, flags, memory-BAR-exclusive, then the filled
slot names) against them. Prints "ok" or the differences."""
import sys

ALWAYS = [
    "InitializeAdapter", "InitAdapterFunctions", "ReleaseAdapter", "StartAdapter", "StopAdapter",
    "ResetAdapter", "ResetAdapterEx", "GetAdapterFamily", "IsFpgaDevice", "ReadSerialNumber", "GetRegisterSetAddress", "ReadMacRegister32",
    "WriteMacRegister32", "GetFirmwareStatus", "GetFirmwareVersion", "GetFirmwareRecoveryMode",
    "GetMsixMemorySize", "ValidateImageForUpdate", "GetLinkState", "GetLinkSettings", "GetMediaType",
    "GetLinkCapabilities", "ResetLink", "GetLinkMode", "SetLinkMode", "GetSupportedLinkModes", "HasLinkChanged",
    "SetLineLoopback", "ReadPhyRegister16", "ReadPhyRegister16Ex", "WritePhyRegister16",
    "WritePhyRegister16Ex",
    "GetPhyId", "GetPhyAddress", "SetPhyAddress", "GetSfpType", "ReadI2CEeprom8", "AcquirePhyInterfaceOwnership",
    "ReleasePhyInterfaceOwnership", "GetMsiCapabilities", "GetMsiXCapabilities", "GetFwLockdownSupport",
    "GetFwLockdownStatus", "PrepareUpdate", "CompleteUpdate", "GetPhyFirmwareVersion", "GetSupportedPhysicalLayerType",
    "ReadMsixMemory32", "WriteMsixMemory32", "SerialFlashWriteStatusRegister", "IsPhyIdNvmSupported", "ReadPhyIdNvm8",
    "WritePhyIdNvm8", "ReadPhyIdNvmImage", "WritePhyIdNvmImage",
]
ADMIN_QUEUE = [
    "InitializeAdminQ", "ShutdownAdminQ", "SendAdminQCmd", "ClearSendAdminQ", "ReceiveAdminQCmd",
    "InitializeControlQ", "ShutdownControlQ", "SendControlQCmd", "ClearSendControlQ", "ReceiveControlQCmd",
    "IsControlQSupported", "CheckFwApiSupport", "RunOemPostUpdate",
]
NVM_CONFIG = ["ReadNvmImmediateFields", "WriteNvmImmediateFields", "ReadNvmFeatureConfig", "WriteNvmFeatureConfig"]
ALT_RAM = ["GetAltRamSize", "ReadAltRam32", "WriteAltRam32", "ReadAltRam", "WriteAltRam"]
SHADOW_RAM = [
    "GetEepromSize", "GetEepromVersion", "GetEepromVersionEx", "IsEepromWordPointer", "ReadETrackId",
    "WriteETrackId", "WriteEeprom16", "WriteEepromBuffer16", "ReadEeprom16", "ReadEepromBuffer16",
    "CalculateEepromChecksum", "ValidateEepromChecksum", "UpdateEepromChecksum", "ReadMacAddressFromEeprom",
    "WriteMacAddressToEeprom", "ReadMacAddressFromEepromByIndex", "WriteMacAddressToEepromByIndex",
    "ReadPartNumberString", "WriteEepromImage", "WriteEepromImageToBuffer", "WriteEepromImageKeepConfig",
    "WriteSharedEepromImage",
]
FLASH_OWNERSHIP = ["AcquireFlashOwnership", "ReleaseFlashOwnership"]
FLASH_READS = [
    "ReadFlash32", "ReadFlash16", "ReadFlash8", "ReadFlashModule", "UpdateFlashModule", "GetFlashSize", "GetFlashChipId",
    "GetFlashInfoStructure", "ReadFlashImage", "FlashWriteEnable", "FlashWriteDisable",
    "IsOptInSupported", "UpdateMinimalSecurityRevision", "IsAnvmSupported", "VerifyFlash",
]
FLASH_MODULES = [
    "IsFlashModuleSupported", "IsFlashModuleSigned", "GetFlashModuleSize", "GetFlashModuleSizeFromBuffer",
    "GetModuleFromComboImage", "GetFlashModulePointerOffset", "GetFlashModuleOffset", "VerifyNvm", "VerifyNvmModule",
    "WriteSharedFlashImageEx",
]
QUEUES = [
    "AllocateTransmitResources", "AllocateReceiveResources", "FreeTransmitResources", "FreeReceiveResources",
    "ReleaseReceiveResourcesPerQueue", "MoveAndSetupRxResourcesToQueue", "DisableRxQueue", "SetTransmitUnit",
    "SetReceiveUnit", "SetRxDescriptorType", "GetRxDescriptorType", "GetSupportedResourceMethods",
    "SetResourceCalculationMethod", "GetRxControlStructure", "GetRxControlStructureForQueue", "GetTxControlStructure",
    "GetTxControlStructureForQueue", "SetCurrentTxQueue", "SetCurrentRxQueue", "GetCurrentTxQueue",
    "GetCurrentRxQueue", "GetTxQueueCount", "GetRxQueueCount", "IsQueueEnabled", "GetTxResourceAllocationAmount",
    "GetRxResourceAllocationAmount", "GetMaxPacketSize", "SetStoreBadPacket",
    "GetTransmitDescriptorCountOnQueue", "GetTransmitResourceCountOnQueue", "TransmitDataAndDescriptorOnQueue",
    "TransmitDescriptorOnQueue", "TransmitDataOnQueue", "TransmitDataOnQueueAndConfirm",
    "TransmitDataAndDescOnQueueAndConfirm", "LoadPackets", "TransmitPackets", "GetReceiveResourceCountOnQueue",
    "ReceiveDataAndDescriptorOnQueue", "ReceiveDataOnQueue", "UpdateTxRxStatistics", "GetAdapterStatistics",
    "ClearAdapterStatistics", "GetHwStatFailures", "SetPromiscuousMode", "SetMacAddress", "ReadAdapterMacAddress",
    "SetupVlanFiltering", "IsVlanIdEnabled",
]
FEATURES = [
    "ToggleAdapterLed", "BlinkAdapterLeds", "BlinkAdapterLed", "GetQueueFromRDTable", "GetLanPort",
    "UpdatePacketContextInfo", "AcquirePhyFlashOwnership", "ReleasePhyFlashOwnership", "GetMsiCapabilities",
    "GetMsiXCapabilities", "SetOffloadMode",
    "InitializeOffloadCapabilities", "IsRscCapable", "GetFilterCount", "EnableEth2FilterRx", "GetRssHwSpecs",
    "ConfigureRssForTest", "TimesyncGetSystemTime", "TimesyncGetTxPacketTimestamp", "TimesyncGetRxPacketTimestamp",
    "TimesyncClearTxPacketTimestamp", "TimesyncClearRxPacketTimestamp", "TimesyncAdjustForClockRateError",
    "TimesyncSetupSystemTimer", "TimesyncWriteTimeAdjustment", "GetAdapterMsiXInterruptMask",
    "EnableRxFcoeFiltering", "SetWakeUpFilters", "ClearWakeUpStatus", "GetWakeUpStatus",
    "SetHwDceArbiterConfiguration", "CheckOverheating",
]
TUNNELS = ["AddUdpTunnel", "DelUdpTunnel"]
I2C = [
    "WriteI2CEeprom8", "ReadI2CByte", "WriteI2CByte", "ReadI2CByteByMdioPort", "ReadI2CCombined", "WriteI2CCombined",
]
SIDE_BAND = ["ReadSideBandOxbrRegister32", "WriteSideBandOxbrRegister32"]
# Cases opening a device without the side band (first MAC type, virtual function).
FIRST_MAC_CASES = {"first-generation", "vf"}
FORCE_DRIVERLESS = 0x2000
EEPROM = 0x20000000
FLASH = 0x40000000

ROWS = [
    (lambda flags, exclusive: True, ALWAYS + QUEUES + FEATURES + I2C + ["GetFlashProgrammingMode"]),
    (lambda flags, exclusive: flags & EEPROM, SHADOW_RAM),
    (lambda flags, exclusive: flags & FLASH, FLASH_OWNERSHIP + FLASH_MODULES + FLASH_READS),
    (lambda flags, exclusive: flags & FLASH and flags & FORCE_DRIVERLESS, ["GetBaseDriverFeatures", "ReadFlashImage"]),
    (lambda flags, exclusive: flags != 0 and not flags & FORCE_DRIVERLESS, ADMIN_QUEUE + TUNNELS + NVM_CONFIG + ALT_RAM),
    (lambda flags, exclusive: flags & FORCE_DRIVERLESS, NVM_CONFIG + ["RunOemPostUpdate", "SendAdminQCmd"]),
]


def expected(name, flags, exclusive):
    slots = set(SIDE_BAND) if name not in FIRST_MAC_CASES else set()
    if name == "pci-window":
        slots.add("IsPciCsrSupported")
    for condition, names in ROWS:
        if condition(flags, exclusive):
            slots.update(names)
    return slots


def main(path):
    failures = []
    with open(path) as cases:
        for line in cases:
            fields = line.split()
            if not fields:
                continue
            name, flags, exclusive, filled = fields[0], int(fields[1], 0), int(fields[2]), set(fields[3:])
            want = expected(name, flags, exclusive)
            if filled != want:
                failures.append("%s: missing %s, extra %s" % (name, sorted(want - filled), sorted(filled - want)))
    print("\n".join(failures) if failures else "ok")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
