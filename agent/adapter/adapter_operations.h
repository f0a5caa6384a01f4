// The operations of the adapter interface, in slot order: every derived
// class overrides in this order. OP(name, parameters) is an operation that
// answers the not-implemented status 0xC86A0003 unless a class overrides it;
// OPX(result, name, parameters) one whose default does something else (see
// adapter.cpp).
#ifndef AGENT_ADAPTER_ADAPTER_OPERATIONS_H
#define AGENT_ADAPTER_ADAPTER_OPERATIONS_H

#define CADAPTER_OPERATIONS(OP, OPX) \
    /* Admin-queue state and Nerida PHY access hooks */ \
    OP(GetAQLinkFWManagementStatus, ()) \
    OPX(bool, getAdminqStatus, ()) \
    OPX(void, AQ_API_MDIO_Write, (u32 device, u32 page, u32 offset, u32 value)) \
    OPX(u16, AQ_API_MDIO_Read, (u32 device, u32 page, u32 offset)) \
    OP(AQGetLinkStatus, ()) \
    /* Register, memory and bus access */ \
    OP(BlinkLED, ()) \
    OP(ReadEEPROM, (u32 offset, u16 *value)) \
    OP(WriteEEPROM, (u32 offset, u16 value)) \
    OP(ReadMac, (u32 reg, u32 *value)) \
    OP(WriteMac, (u32 reg, u32 value)) \
    OP(ReadPhy, (u32 page, u32 reg, u16 *value)) \
    OP(WritePhy, (u32 page, u32 reg, u16 value)) \
    OP(ReadTesk, (u32 device, u32 offset, u32 msb, u32 lsb, u32 *value)) \
    OP(ReadTeskByPort, (u32 device, u32 offset, u32 msb, u32 lsb, u32 *value)) \
    OP(WriteTesk, (u32 device, u32 offset, u32 msb, u32 lsb, u32 value)) \
    OP(WriteTeskByPort, (u32 device, u32 offset, u32 msb, u32 lsb, u32 value)) \
    OP(ReadFlash, (u32 offset, u16 *value)) \
    OP(WriteFlash, (u32 offset, u16 value)) \
    OP(ReadPCIe, (u32 offset, u32 *value)) \
    OP(WritePCIe, (u32 offset, u32 value)) \
    OP(ReadAnalogPCIe, (u32 offset, u32 *value)) \
    OP(WriteAnalogPCIe, (u32 offset, u32 value)) \
    OP(ReadI2C, (u8 device, u8 offset, u8 *value)) \
    OP(WriteI2C, (u8 device, u8 offset, u8 value)) \
    OP(ReadCI2C, (u8 device, u16 reg, u16 *value)) \
    OP(WriteCI2C, (u8 device, u16 reg, u16 value)) \
    /* Statistics and traffic */ \
    OP(SendStatCounters, (tdQueryType)) \
    OP(TransmitReceive, ()) \
    OP(WritePhyBits, (u32, u32, u16, u8)) \
    OP(ThreadedTransmit, ()) \
    /* IEEE link and PHY state getters */ \
    OP(getSpeedDuplex, ()) \
    OP(getForceLink, ()) \
    OP(getScrambler, ()) \
    OP(get4B5B, ()) \
    OP(getForce34, ()) \
    OP(getSmartSpeed, ()) \
    OP(getMasterSlave, ()) \
    OP(getANE, ()) \
    OP(getMDI, ()) \
    OP(getEee, ()) \
    OP(getThermalData, ()) \
    OP(getLinkStatus, ()) \
    OP(getMSFault, ()) \
    OP(getRemoteFault, (CFunctionInfo *)) \
    OP(getLocalFault, (CFunctionInfo *)) \
    OP(getLocalReceiver, ()) \
    OP(getRemoteReceiver, ()) \
    OP(getPolarity, ()) \
    OP(getMSE, (CFunctionInfo *)) \
    OP(getSPD, ()) \
    OP(getSpeed, ()) \
    OP(getDuplex, ()) \
    /* Versions, port numbers, summaries and test patterns */ \
    OP(GetNVMVersion, (std::string &)) \
    OP(GetPHYNVMVersion, (std::string &)) \
    OP(GetPHYNVMSteppingVersion, (std::string &)) \
    OP(GetEtrackId, (std::string &)) \
    OP(GetPHYPortNumber, (std::string &)) \
    OP(GetMACPortNumber, (std::string &)) \
    OP(KillTxThread, ()) \
    OP(GetMACLinkStatus, (CFunctionInfo *, std::list<Linkstatusreq>)) \
    OP(GetTxRxBandwidth, (std::string &)) \
    OP(GetSummaryGeneral, (JSONWriter &)) \
    OP(GetSummaryStatus, (std::string &)) \
    OP(SetZKTPattern, (std::string)) \
    OP(SetZKTPattern, (std::string, std::string)) \
    /* IEEE link and PHY setters */ \
    OP(setSpeed, (char *)) \
    OP(setDuplex, (ModeType)) \
    OP(setSpeedDuplex, (char *, ModeType)) \
    OP(setForceLink, (_IEEE_FORCE_LINK)) \
    OP(setScrambler, (_IEEE_DISABLE_SCRAMBLER)) \
    OP(set4B5B, (_IEEE_DISABLE_4B5B)) \
    OP(setForce34, (_IEEE_FORCE_34)) \
    OP(setSmartSpeed, (_IEEE_SMART_SPEED)) \
    OP(setMasterSlave, (_IEEE_MASTER_SLAVE)) \
    OP(setANE, (_IEEE_ANE)) \
    OP(setMDI, (_IEEE_MDI_TYPE)) \
    OP(setEee, (u8)) \
    OP(ClearEEEStat, (std::list<std::string> &)) \
    OP(set10BASETE, (u8)) \
    OP(get10BaseTE, ()) \
    OP(getMacAddress, ()) \
    /* Time to link, transmit equalisation, patterns, receive status, loopback and packet generator */ \
    OP(getTTL, (u64, u64)) \
    OP(getTTL, (_TTL_PARAMS &, std::string, std::string &)) \
    OP(SetTXFFEForce, (PHY_PARAM)) \
    OP(SetTXFFEInitial, (std::string, std::string, std::string, std::string)) \
    OP(EnableForcedTXFFE, (std::string, bool)) \
    OP(TxSetPattern, (std::string, std::string)) \
    OP(TxGetValidPatterns, (std::vector<std::string> &)) \
    OP(TxSetForceMode, (std::string, bool, std::string)) \
    OP(GetCurrentLinkMode, (std::string, std::string &, std::string &)) \
    OP(GetCurrentLinkMode, (u16, std::string &, std::string &)) \
    OP(GetTxForceMode, (std::string, std::string &, std::string &)) \
    OP(GetTxForceMode, (u16, std::string &, std::string &)) \
    OP(TxGetStatus, (std::string, std::string &)) \
    OP(RxGetStatus, (std::string, std::string &)) \
    OP(RxGetVOM, (std::string, std::string &)) \
    OP(RxGetEHM, (_EHM_PARAMS &, std::string, std::string &)) \
    OP(RxGetEyeScore, (std::string, std::string &)) \
    OP(GetTrainingCoeffLogs, (std::string, std::string &)) \
    OP(SetForceKX4, (std::string, bool)) \
    OP(SetForceKX, (std::string, bool)) \
    OP(SetLoopback, (std::string, bool)) \
    OP(execLBC, (E_LBCSUBCOMMAND, i32, i32)) \
    OPX(u32, setPhySide, (std::string)) \
    OP(IsFunctionSwapped, (std::string &)) \
    OP(PacketGetStatus, (std::string, std::string &)) \
    OP(EnablePacketGenerator, (std::string, bool)) \
    OP(EnablePacketChecker, (std::string, bool)) \
    OP(PacketResetCounters, (std::string)) \
    OPX(u32, setPacketSrcAddress, (u64)) \
    OPX(u32, setPacketDestAddress, (u64)) \
    OPX(u32, showPacket, ()) \
    OP(SetLinkMode, (_tdHSSMode)) \
    /* Admin queue, debug mode and firmware versions */ \
    OPX(std::string, AQVer, ()) \
    OP(GetAdminqStatus, ()) \
    OP(GetALEFData, (std::string &)) \
    OP(isSOC, (bool &)) \
    OP(AQPhyReset, (u8, u8)) \
    OP(AQPhyLinkManage, (bool)) \
    OP(AQPhyLinkManageAllPorts, (u8)) \
    OP(AQRestartAN, (u8)) \
    OP(GetDebugMode, (std::string &)) \
    OP(GetFirmwareVersion, (std::string &)) \
    OP(GetPHYFirmwareVersion, (std::string &)) \
    OP(GetPHYFirmwareSVNVersion, (std::string &)) \
    /* PCIe resets, power management and pluggable module */ \
    OP(PcieSecondaryBusReset, ()) \
    OP(PcieLinkDisable, (bool)) \
    OP(PciePerformEq, ()) \
    OP(GetPCIeLinkNumber, (std::string &)) \
    OP(SetASPMState, (std::string)) \
    OP(GetASPMState, (std::string &, std::string &)) \
    OP(PMEnable, (bool)) \
    OPX(u32, GetModuleInfo, (CFunctionInfo *)) \
    /* Resets, execution tracker, DFX mode, FEC and test matrix */ \
    OP(ResetHW, ()) \
    OP(ResetSW, ()) \
    OP(ResetPCS, ()) \
    OPX(u32, EMPReset, ()) \
    OPX(u32, GlobalReset, ()) \
    OP(SetLinkModeZKT, (std::string)) \
    OP(ClearExecTracker, ()) \
    OP(ExecTrackerSetCaptureMode, (bool)) \
    OP(EnableExecTracker, (bool)) \
    OP(ExecTrackerOutput, (std::string &)) \
    OP(ExecTrackerGetStatus, (std::string &)) \
    OP(SetDfxMode, (std::string, std::string)) \
    OP(GetRxErrorCount, (std::list<std::string> &, std::string &)) \
    OP(RxClearErrorCount, (std::list<std::string> &)) \
    OP(RxSetPattern, (std::list<std::string> &, std::string &)) \
    OP(InjectErrorsOnTxPath, (std::list<std::string> &)) \
    OP(SetPCSConfig, (std::string, std::string, std::string, std::string, std::string)) \
    OP(SetFecRequested, (std::string, bool)) \
    OPX(u32, processMatrix, ()) \
    OPX(std::vector<u32>, getMatrix, ()) \
    /* PCIe link control block, LTSSM, PCIe equalisation, receive and transmit, PCIe counters */ \
    OP(ExecutePCIeLCB, (u32, u32 &, E_EXECUTION_MODE_PCIE_LCB)) \
    OP(ExecutePCIeLCB, (u32, u32 &, E_EXECUTION_MODE_PCIE_LCB, E_REGISTER_SPACE_PCIE_LCB)) \
    OP(RetrainPCIELink, ()) \
    OP(IsPCIeLinkTrainingInProgress, (bool &)) \
    OP(IsPCIeLinkUp, (bool &)) \
    OP(GetPCIeAdvertizedCapabilities, (std::vector<std::string> &)) \
    OP(GetCurrentPCIeLinkSpeed, (std::string &)) \
    OP(SetCurrentPCIeLinkSpeed, (std::string)) \
    OP(SetAdvertizedCapability, (std::string, bool)) \
    OP(GetPCIeLTSSMStates, (std::string &, std::string &)) \
    OP(GetPCIeLTSSMAllMainStates, (std::vector<std::string> &)) \
    OP(GetPCIeLTSSMAllSubStates, (std::string, std::vector<std::string> &)) \
    OP(GetPCIeLTSSMAllExitArcs, (std::string, std::vector<std::string> &)) \
    OP(GetLTSSMExitArcNames, (std::string, std::string &)) \
    OP(GetPCIeDSPState, (std::string &)) \
    OP(LTSSMLoggerGetStatus, (std::string &)) \
    OP(SetPCIeLTSSMLoggerEnabled, (bool)) \
    OP(StartPCIeLTSSMLoggerTrigger, (bool)) \
    OP(StopPCIeLTSSMLoggerTrigger, (bool)) \
    OP(ClearPCIeLTSSMLogger, ()) \
    OP(GetPCIeLTSSMLogRecord, (std::string &)) \
    OP(GetLTSSMMainAndSubStateInternal, (i32, i32, std::string &, std::string &)) \
    OP(GetLTSSMMainStateValue, (std::string, u32 &)) \
    OP(GetLTSSMSubStateValue, (std::string, u32 &)) \
    OP(GetLTSSMExitArcValue, (std::string, u32 &)) \
    OP(SetPCIeLTSSMInternalTrigger, (std::string, std::string, std::string)) \
    OP(StopPCIeLTSSMInternalTrigger, (std::string, std::string, std::string)) \
    OP(IsPCIeLinkReversed, (bool &)) \
    OP(GetPCIeLinkWidth, (u32 &)) \
    OP(SetPCIeLinkWidth, (u32)) \
    OP(GetPCIeTxFFEValues, (std::string, JSONWriter &)) \
    OP(GetPCIePartnerTxFFEValues, (std::string, JSONWriter &)) \
    OP(GetPCIePresetValues, (std::string, JSONWriter &)) \
    OP(GetPCIePartnerPresetValues, (std::string, JSONWriter &)) \
    OP(GetPcieSummaryStatus, (std::string &)) \
    OP(PCIeRxGetVOM, (std::string, JSONWriter &)) \
    OP(PCIeRxGetVGA, (std::string, JSONWriter &, JSONWriter &, JSONWriter &)) \
    OP(PCIeRxGetCtle, (std::string, JSONWriter &)) \
    OP(PCIeGetRxDetect, (std::string, JSONWriter &)) \
    OP(PcieRxGetStatus, (std::string, std::string &)) \
    OP(GetFramingErrors, (std::string &)) \
    OP(GetLTSSMErrors, (std::string &)) \
    OP(GetLTSSMErrors, (std::list<std::string> &, std::string &)) \
    OP(ClearFramingErrors, ()) \
    OP(GetFramingErrors, (std::list<std::string> &, std::string &)) \
    OP(GetPCIeLTSSMAllMainStates, (std::list<std::string> &, std::vector<std::string> &)) \
    OP(GetPCIeLTSSMAllSubStates, (std::list<std::string> &, std::string, std::vector<std::string> &)) \
    OP(GetPCIeLTSSMAllExitArcs, (std::list<std::string> &, std::string, std::vector<std::string> &)) \
    OP(PciePerformEqImproved, (std::list<std::string> &)) \
    OP(PciePMEnable, (std::list<std::string>)) \
    OP(PcieSecondaryBusReset, (std::list<std::string>)) \
    OP(PcieClearFramingErrors, (std::list<std::string>)) \
    OP(PcieClearLTSSMErrors, (std::list<std::string>)) \
    OP(PCIeLinkRetrainImproved, (std::list<std::string>)) \
    OP(PCIeClearAERErrors, ()) \
    OP(PCIeClearPhyLogicErrors, ()) \
    OP(PCIeClear, (std::list<std::string> &)) \
    OP(ClearLTSSMErrors, ()) \
    OP(ClearElasticBuffer, ()) \
    OP(GetEqExitStatus, (JSONWriter &)) \
    OP(GetElasticBufferStatus, (JSONWriter &)) \
    OP(GetPowerState, (std::string &)) \
    OP(PCIeLinkGetStatus, (std::string &)) \
    OP(SetPcieAdvertizedCapability, (std::list<std::string>, std::string &)) \
    OP(ResetPcieAdvertizedCapability, (std::list<std::string>, std::string &)) \
    OP(PCIeTXFFEForce, (std::string, i8, i8, i8)) \
    OP(SetPCIeTXFFEForce, (std::string, std::string, std::string, std::string)) \
    OP(PCIeEnableForcedTXFFE, (std::string, bool)) \
    OP(PCIeTxGetStatus, (std::string, std::string &)) \
    OP(PcieRxGetVOM, (std::string, std::string &)) \
    OP(GetTxEqData, (std::string, JSONWriter &)) \
    OP(GetPartnerTxEqData, (std::string, JSONWriter &)) \
    OP(PCIeDeviceGetStatus, (std::string &)) \
    OP(PCIeDeviceStartCounters, ()) \
    OP(PCIeDeviceStopCounters, ()) \
    OP(PCIeDeviceResetCounters, ()) \
    OP(PCIeDeviceConfigureCounters, (std::map<std::string, std::string>)) \
    OP(DecodePCIeCounterType, (u32, std::string &)) \
    OP(SetTxRxPolarity, (std::string, bool, i32)) \
    /* Link speeds, statistics, LESM, firmware logs, events and health */ \
    OP(GetInterruptMonitor, (std::string &)) \
    OP(GetSupportedLinkSpeeds, (std::vector<std::string> &)) \
    OP(SetCurrentLinkSpeed, (std::string)) \
    OP(GetCurrentLinkSpeed, (std::string &)) \
    OP(LinkGetStats, (std::string &)) \
    OP(GetSymbolErrors, (bool &)) \
    OP(EnableTxRx, (bool)) \
    OP(ClearFecCounters, (std::string)) \
    OP(FWGetStatus, (std::string &)) \
    OP(EnableAutoFec, (bool)) \
    OP(EnableLESM, (bool)) \
    OP(EnableLESMState, (std::string, bool)) \
    OP(SetLesmTimeout, (std::string, i32)) \
    OP(GetLesmLog, (std::string &)) \
    OP(BuildLesmLog, (lesmLogBuilder, std::string &)) \
    OP(ConfigureAqFwLogForDNL, (std::list<std::string>, std::string &)) \
    OP(GetFwEvent, (bool *, u32, std::string)) \
    OP(ThreadedFwEventStartStop, (bool, u32, std::string)) \
    OP(FwGetLog, (std::list<std::string> &, std::string &)) \
    OP(FwStartLog, (std::list<std::string> &)) \
    OP(FwStopLog, (std::list<std::string> &)) \
    OP(setHealthConfig, (std::list<std::string> &)) \
    OP(getHealthEvents, (std::list<std::string> &, std::string &)) \
    OP(clearHealthEvents, (std::list<std::string> &)) \
    /* Help */ \
    OP(getHelp, (std::string, std::string &)) \
    /* PCIe structured-command operations */ \
    OP(PCIeTxGetStatus, (std::list<std::string>, std::string &)) \
    OP(PCIeRxGetStatus, (std::list<std::string>, std::string &)) \
    OP(PCIeRxGetVOM, (std::list<std::string>, std::string &)) \
    OP(PCIeRxGetEye, (std::list<std::string> &, std::string &)) \
    OP(PCIeLinkGetStatus, (std::list<std::string>, std::string &)) \
    OP(PCIeLinkGetCapability, (std::list<std::string>, std::string &)) \
    OP(PCIeLinkSetCurrentSpeed, (std::list<std::string> &)) \
    OP(PCIeDisableLBErrCnt, (std::list<std::string> &)) \
    OP(PCIeEnableLBTrigger, (std::list<std::string> &)) \
    OP(PCIeClearLBThresholdStatus, (std::list<std::string> &)) \
    OP(PCIeLinkRetrain, ()) \
    OP(PCIeLinkSetCurrentWidth, (std::list<std::string> &)) \
    OP(PCIeLinkSetCurrentASPMState, (std::list<std::string> &)) \
    /* Raw admin-queue command, register explorer, simulation */ \
    OP(SendAdminQueueCommand, (std::list<std::string>, std::string &)) \
    OPX(void *, GetRegObj, ()) \
    OPX(bool, IsSimulation, ()) \
    /* Link, firmware, system, packet and LTSSM-logger structured-command operations */ \
    OP(AdvertizedCapability, (std::list<std::string> &, std::string &)) \
    OP(SetLimitedReachMode, (std::list<std::string> &, std::string &)) \
    OP(SetPausedFrameMode, (std::list<std::string> &, std::string &)) \
    OP(ReplaceLineFaults, (std::list<std::string> &, std::string &)) \
    OP(LinkGetStatus, (std::list<std::string> &, std::string &)) \
    OP(FwGetStatus, (std::list<std::string> &, std::string &)) \
    OP(FwGetLesmStates, (std::list<std::string> &, std::string &)) \
    OP(DNLEngineReset, (std::list<std::string> &)) \
    OP(LinkGetAdvancedStatus, (std::list<std::string> &, std::string &)) \
    OP(LinkGetStatusBar, (std::list<std::string> &, std::string &)) \
    OP(TxGetStatus, (std::list<std::string> &, std::string &)) \
    OP(RxGetStatus, (std::list<std::string> &, std::string &)) \
    OP(RxGetVOM, (std::list<std::string> &, std::string &)) \
    OP(RxGetEye, (std::list<std::string> &, std::string &)) \
    OP(RxGetSNRMarginStatus, (std::list<std::string> &, std::string &)) \
    OP(RxGetEHM, (std::list<std::string> &, std::string &)) \
    OP(LinkGetTTL, (std::list<std::string> &, std::string &)) \
    OP(getDramRegAdress, (u16, u16)) \
    OP(RestartLink, (std::list<std::string> &, std::string &)) \
    OP(GetTxRxBandwidth, (std::list<std::string> &, std::string &)) \
    OP(LinkGetStats, (std::list<std::string> &, std::string &)) \
    OP(TxSetPattern, (std::list<std::string> &, std::string &)) \
    OP(DFXTestBitErrorRate, (std::list<std::string> &, std::string &)) \
    OP(DFXMeasureBER, (std::list<std::string> &, std::string &)) \
    OP(DFXInjectError, (std::list<std::string> &, std::string &)) \
    OP(SetPhyConfigRaw, (std::list<std::string> &, std::string &)) \
    OP(SetPhyConfig, (std::list<std::string> &, std::string &)) \
    OP(GetPortOptions, (std::list<std::string> &, std::string &)) \
    OP(SetPortOption, (std::list<std::string> &)) \
    OP(GetPhyAbilities, (std::list<std::string> &, std::string &)) \
    OP(SetTxffeForce, (std::list<std::string> &)) \
    OP(PCIeSetTxffeForce, (std::list<std::string> &)) \
    OP(ReadOXBR, (u32 offset, u32 *value)) \
    OP(WriteOXBR, (u32 offset, u32 value)) \
    OP(ReadOXBRByPort, (u32 offset, u32 *value)) \
    OP(WriteOXBRByPort, (u32 offset, u32 value)) \
    OP(EnableLinkManagement, (std::list<std::string> &)) \
    OP(EnableFWManagement, (std::list<std::string> &)) \
    OP(SoftReset, (std::list<std::string> &)) \
    OP(HardReset, (std::list<std::string> &)) \
    OP(GetValidLinkModes, (std::list<std::string> &, std::string &)) \
    OP(TxEnableSerdes, (std::list<std::string> &)) \
    OP(SetPMD, (std::list<std::string> &)) \
    OP(GetSystemTemperature, (std::list<std::string> &, std::string &)) \
    OP(GetSystemVoltage, (std::list<std::string> &, std::string &)) \
    OP(GetModuleInfo, (std::list<std::string> &, std::string &)) \
    OP(GetRxPPM, (std::list<std::string> &, std::string &)) \
    OP(SetRxLoopback, (std::list<std::string> &)) \
    OP(SetPhyLoopback, (std::list<std::string> &)) \
    OP(SetMACLoopback, (std::list<std::string> &)) \
    OP(ClearFecCounters, (std::list<std::string> &)) \
    OP(RestoreFWDefault, (std::list<std::string> &)) \
    OP(GetNvmSecurityStatus, (std::string &)) \
    OP(SystemGetStatus, (std::list<std::string> &, std::string &)) \
    OP(SystemSetLowTempWarning, (std::list<std::string> &)) \
    OP(SystemSetUpperTempWarning, (std::list<std::string> &)) \
    OP(SystemSet1588Mode, (std::list<std::string> &)) \
    OP(SetJumboPkt, (std::list<std::string> &)) \
    OP(SetMSConfig, (std::list<std::string> &)) \
    OP(SetMDIX, (std::list<std::string> &)) \
    OP(SetPCSLoopback, (std::list<std::string> &)) \
    OP(SetEEEMode, (std::list<std::string> &)) \
    OP(clearEEEStat, (std::list<std::string> &)) \
    OP(TriggerFastRetrain, (std::list<std::string> &)) \
    OP(SetFRCapabilities, (std::list<std::string> &, std::string &)) \
    OP(SetSubLfRfStatus, (std::list<std::string> &)) \
    OP(GetPacketConfig, (std::list<std::string> &, std::string &)) \
    OP(SetPacketConfig, (std::list<std::string> &)) \
    OP(PCIeRxGetEyeData, (std::list<std::string> &, std::string &)) \
    OP(LTSSMLoggerGetStatus, (std::list<std::string> &, std::string &)) \
    OP(LTSSMLoggerGetLog, (std::list<std::string> &, std::string &)) \
    OP(LTSSMLoggerSetTrigger, (std::list<std::string> &)) \
    OP(LTSSMLoggerClearLog, (std::list<std::string> &)) \
    /* Bit-programming (SerDes firmware test) operations */ \
    OP(GetBERTestType, (std::string, u16 *)) \
    OP(GetMode, (u16, std::string, void *)) \
    OP(GetDFXPattern, (std::string, void *)) \
    OP(GetSymbol, (std::string, void *)) \
    OP(SetPortAttribute, (void *, const void *)) \
    OP(GetTxPort, (std::string, u16 *)) \
    OP(GetSpeed, (std::string, void *)) \
    OPX(u32, GetPortAsLane, (u32 port)) \
    OP(ExecuteDFXTest, (u32)) \
    OPX(void, GetErrorString, (u32)) \
    OP(ExtractStatus, (void *)) \
    OP(ExtractStatusSync, (u32 *)) \
    OP(ReadDramData, (u32, u32, u64 *)) \
    OP(ReadTTLFromDram, (u32 *)) \
    OP(GetSymbolCountErrorCount, (u64 *, u64 *)) \
    OP(GetSymbolCountErrorCountRealTime, (u64 *, u64 *)) \
    OP(ReadSummaryReg, (void *)) \
    OPX(u32, GetBERTestStatus, (u32 *)) \
    OPX(u32, GetDFXTestStatus, (u32 *)) \
    OP(FormInstructionForDFXTest, (u16, u16, u16, u16, u16, u16, u16)) \
    OP(mapDORVPatternToBitProgPattern, (_DORV_IEEE_CONFORMANCE_TEST_SETTING, void *)) \
    OP(mapBitProgPatternToDORVPattern, (std::string, _DORV_IEEE_CONFORMANCE_TEST_SETTING *)) \
    OP(GetPortNumberMapping, (i32, bool)) \
    /* Register, PCIe, EEPROM, GPIO, I2C and SerDes-bus access by argument list */ \
    OP(PCIeReadFromParent, (std::list<std::string> &)) \
    OP(GetPCIeSpeedWidthASPM, (JSONWriter &)) \
    OP(GetPCIeLinkCapabilities, (JSONWriter &)) \
    OP(ReadEthW32, (u32, u32, u32 *)) \
    OP(WriteEthW32, (u32, u32, u32)) \
    OP(WritePCIeSBus, (u32, u32, u32)) \
    OP(ReadPCIeSBus, (u32, u32, u32 *)) \
    OP(RegRead, (std::list<std::string> &, std::string &, E_REG_ACCESS_MODE)) \
    OP(RegWrite, (std::list<std::string> &, E_REG_ACCESS_MODE)) \
    OP(AccessPCIe, (std::list<std::string> &, std::string &, bool)) \
    OP(AccessEEPROM, (std::list<std::string> &, std::string &, bool)) \
    OP(AccessGPIO, (std::list<std::string> &, std::string &, bool)) \
    OP(ReadDNLpStore, (std::list<std::string> &, std::string &)) \
    OP(ReadI2C, (std::list<std::string> &, std::string &)) \
    OP(WriteI2C, (std::list<std::string> &)) \
    OP(SetFecRequested, (std::list<std::string> &)) \
    OP(SetTxInvertPolarity, (std::list<std::string> &)) \
    OP(SetRxInvertPolarity, (std::list<std::string> &)) \
    /* SerDes firmware memory read-outs */ \
    OP(GetPPMDramData, (u32 *, u32 *)) \
    OP(GetStatusOfExecution, (u32 *)) \
    OP(GetErrorCodeOfTest, (u32 *)) \
    OP(GetDramAGCCoEfficientsS3, (u32 *)) \
    OP(GetDramAGCCoEfficientsS3EDG, (u32 *)) \
    OP(GetDramAGCCoEfficientsS1, (u32 *)) \
    OP(GetDramDFECoefficients, (u32 *, u32 *, u32 *, u32 *)) \
    OP(GetDramTDFECoefficients, (u32 *, u32 *, u32 *, u32 *, u32 *, u32 *)) \
    OPX(i32, TwosComplement, (u32 value, u8 lowBit, u8 highBit)) \
    OP(GetChannelEstRegValues, (std::vector<u32> &)) \
    OP(GetTxffeAddress, (u16, u32 &)) \
    /* Lane summary */ \
    OP(GetLaneSummary, (std::string &)) \
    /* end */

#endif
