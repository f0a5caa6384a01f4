// Adapter_Oskaland: the agent's adapter of the 100-gigabit family. It builds
// its OKL PHY, finds the port, PCS quad, SerDes lanes and module cage of its
// PCI function (the port mapping), switches the firmware's link management
// on, and gives the access primitives the PHY components and the SerDes
// library use: MAC registers, SerDes registers over the firmware's side
// band, module I2C bytes and the PCIe link-control-block window.
#ifndef AGENT_FAMILIES_ADAPTER_OSKALAND_H
#define AGENT_FAMILIES_ADAPTER_OSKALAND_H

#include <fstream>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <thread>

#include "oskaland_words.h"
#include "zkt_adapter.h"

class AdminQueueCtrlStatusOKL;
class JSONWriter;
class LTSSMLogger;
class PCIeLink;
class PhyCtrlStatus;
class SharedAQ;

class Adapter_Oskaland : public CZKTAdapter {
public:
    Adapter_Oskaland(unsigned slot, ZEL_DEVICE *record, unsigned initFlags);
    ~Adapter_Oskaland() override;

    // The family's start-up: PHY library, name tables, link management on,
    // port mapping. Failures are console warnings.
    void init();
    // Recomputes the port mapping of PCI function pf; 0.
    u32 GetPortNumberMappingByPF(int pf);
    // A cage type's name: "SFP+", "SFP28", "QSFP+", "QSFP28", else "Unknown+".
    static const char *CageTypeName(u16 type);
    // DI names the class that answers the function's commands.
    std::string GetClassName() override { return "Adapter_Oskaland"; }

    using CZKTAdapter::ExecutePCIeLCB;
    using CZKTAdapter::GetModuleInfo;
    using CZKTAdapter::ReadI2C;
    using CZKTAdapter::WriteI2C;
    using CZKTAdapter::RxGetStatus;
    using CZKTAdapter::TxGetStatus;
    using CZKTAdapter::TxSetPattern;
    using CZKTAdapter::PCIeRxGetVOM;
    using CZKTAdapter::PCIeLinkGetStatus;
    using CZKTAdapter::LTSSMLoggerGetStatus;
    using CZKTAdapter::PCIeTxGetStatus;
    using CZKTAdapter::LinkGetStats;
    using CZKTAdapter::ClearFecCounters;
    u32 ReadMac(u32 reg, u32 *value) override;
    u32 WriteMac(u32 reg, u32 value) override;
    // The module's byte through the current PHY's register explorer
    // (offset, device address, byte).
    u32 ReadI2C(u8 offset, u8 deviceAddress, u8 *value) override;
    u32 WriteI2C(u8 offset, u8 deviceAddress, u8 value) override;
    u32 GetDebugMode(std::string &text) override;
    u32 ExecutePCIeLCB(u32 address, u32 &data, E_EXECUTION_MODE_PCIE_LCB mode) override;
    u32 ExecutePCIeLCB(u32 address, u32 &data, E_EXECUTION_MODE_PCIE_LCB mode,
                       E_REGISTER_SPACE_PCIE_LCB space) override;
    void *GetRegObj() override;
    bool IsSimulation() override;
    u32 GetNvmSecurityStatus(std::string &text) override;
    u32 GetPortNumberMapping(i32 portCount, bool muxed) override;
    u32 ReadEthW32(u32 busAddress, u32 reg, u32 *value) override;
    u32 WriteEthW32(u32 busAddress, u32 reg, u32 value) override;
    u32 WritePCIeSBus(u32 busAddress, u32 reg, u32 value) override;
    u32 ReadPCIeSBus(u32 busAddress, u32 reg, u32 *value) override;
    // "LINK GET-MODULE-INFO": the module report of the port's cage between
    // link management off and on (adapter_oskaland_module.cpp).
    u32 GetModuleInfo(std::list<std::string> &words, std::string &result) override;
    // "ADMINQ SEND C:<64 digits> B:<80 digits>" (adapter_oskaland_adminq.cpp).
    u32 SendAdminQueueCommand(std::list<std::string> words, std::string &result) override;
    // The help of "<group> <operation>": 1 for a key not in the catalogue,
    // 0xC86A0003 for the two keys without text (oskaland_help.cpp).
    u32 getHelp(std::string key, std::string &text) override;

    // Raw access (adapter_oskaland_reg.cpp): wrapper registers by mode (0
    // Ethernet SerDes block, 1 Ethernet direct, 2 PCIe SerDes block, 3 PCIe
    // PCS block; at most 65,536 registers a range), module EEPROM bytes (P
    // the address, O the selector, V the byte), GPIO pins ("T:IO" 0-23,
    // "T:EXPANDER" 0-15) and module I2C bytes at 0xA0.
    u32 RegRead(std::list<std::string> &words, std::string &result, E_REG_ACCESS_MODE mode) override;
    u32 RegWrite(std::list<std::string> &words, E_REG_ACCESS_MODE mode) override;
    u32 AccessEEPROM(std::list<std::string> &words, std::string &result, bool write) override;
    u32 AccessGPIO(std::list<std::string> &words, std::string &result, bool write) override;
    u32 ReadI2C(std::list<std::string> &words, std::string &result) override;
    u32 WriteI2C(std::list<std::string> &words) override;
    // The TX and RX lane commands (adapter_oskaland_serdes.cpp): "L:" names a
    // lane of the port, or "ALL" where the command takes it.
    u32 TxGetStatus(std::list<std::string> &words, std::string &result) override;
    u32 RxGetStatus(std::list<std::string> &words, std::string &result) override;
    u32 TxSetPattern(std::list<std::string> &words, std::string &result) override;
    u32 RxSetPattern(std::list<std::string> &words, std::string &result) override;
    u32 TxEnableSerdes(std::list<std::string> &words) override;
    u32 SetTxffeForce(std::list<std::string> &words) override;
    u32 SetTxInvertPolarity(std::list<std::string> &words) override;
    u32 SetRxInvertPolarity(std::list<std::string> &words) override;
    u32 InjectErrorsOnTxPath(std::list<std::string> &words) override;
    u32 GetRxErrorCount(std::list<std::string> &words, std::string &result) override;
    u32 RxClearErrorCount(std::list<std::string> &words) override;
    u32 RxGetEye(std::list<std::string> &words, std::string &result) override;
    // "SUMMARY GET-STATUS" (adapter_oskaland_summary.cpp).
    u32 GetSummaryStatus(std::string &result) override;
    // "LINK GET-STATUS" and "LINK GET-STATUS-BAR" (adapter_oskaland_link.cpp).
    u32 LinkGetStatus(std::list<std::string> &words, std::string &result) override;
    u32 LinkGetStatusBar(std::list<std::string> &words, std::string &result) override;
    // "LINK RESTART-AUTO-NEG" and "LINK GET-PHY-ABILITIES"
    // (adapter_oskaland_phy_config.cpp).
    u32 RestartLink(std::list<std::string> &words, std::string &result) override;
    u32 GetPhyAbilities(std::list<std::string> &words, std::string &result) override;
    u32 GetValidLinkModes(std::list<std::string> &words, std::string &result) override;
    // "LINK SET-PCS-CONFIG SPD: MODE: FEC: [AFEC:] [LESM:]" and the free lists
    // of "MODE:" and "FEC:" with "EN:", "AUTO:", "LESM:" and "AFEC:".
    u32 SetPhyConfig(std::list<std::string> &words, std::string &result) override;
    u32 SetPhyConfigRaw(std::list<std::string> &words, std::string &result) override;
    // "LINK GET-STATS" and "LINK GET-TTL" (adapter_oskaland_stats.cpp).
    u32 LinkGetStats(std::list<std::string> &words, std::string &result) override;
    u32 LinkGetTTL(std::list<std::string> &words, std::string &result) override;
    // The PCIe receive commands (adapter_oskaland_pcie_rx.cpp): "L:" a PCIe
    // lane 0 to 15.
    u32 PCIeRxGetStatus(std::list<std::string> words, std::string &result) override;
    u32 PCIeRxGetVOM(std::list<std::string> words, std::string &result) override;
    u32 PCIeRxGetEye(std::list<std::string> &words, std::string &result) override;
    // The PCIe transmit commands (adapter_oskaland_pcie_tx.cpp): "L:" a PCIe
    // lane 0 to 15 ("ALL" for the force), "A:HOST"; reads that fail show
    // their presets (0xFFFFFFFF, 0x7FFF), |CM1| + |C0| + |C1| at most 32.
    u32 PCIeTxGetStatus(std::list<std::string> words, std::string &result) override;
    u32 PCIeSetTxffeForce(std::list<std::string> &words) override;
    // "PCIE-LINK GET-STATUS" and the adapter's own link capabilities
    // (adapter_oskaland_pcie_link.cpp): words only "A:HOST".
    u32 PCIeLinkGetStatus(std::list<std::string> words, std::string &result) override;
    u32 GetPCIeLinkCapabilities(JSONWriter &writer) override;
    // PCIe link control (adapter_oskaland_pcie_control.cpp): retrain, speed,
    // width and ASPM (strict words), the leaky-bucket count (lenient) and
    // "CLEAR T:<list>", which tries every flagged clear and answers the
    // first failure.
    u32 PCIeLinkRetrain() override;
    u32 PCIeClearAERErrors() override;
    u32 PCIeLinkSetCurrentSpeed(std::list<std::string> &words) override;
    u32 PCIeLinkSetCurrentWidth(std::list<std::string> &words) override;
    u32 PCIeLinkSetCurrentASPMState(std::list<std::string> &words) override;
    u32 PCIeDisableLBErrCnt(std::list<std::string> &words) override;
    u32 PCIeClear(std::list<std::string> &words) override;
    // "PERFORM-EQ [EN:TRUE|FALSE|GEN3|GEN4]": the root port's perform-
    // equalisation bit, then the speed change and 100 ms; a refused change
    // clears the bit again.
    u32 PciePerformEqImproved(std::list<std::string> &words) override;
    // "REG RPCIE O: [E:] C: S:" and "REG WPCIE O: C: V: S:"
    // (adapter_oskaland_pcie_config.cpp); a "C:RAW S:DOWN" write into the
    // root port's header dwords 0 to 15 answers 1.
    u32 AccessPCIe(std::list<std::string> &words, std::string &result, bool write) override;
    // The LTSSM logger commands on trigger 0 (adapter_oskaland_ltssm.cpp):
    // CLEAR-LOG (words not looked at), SET-TRIGGER "MANUAL:" "T:" [MAIN:
    // [SUB: [ARC:]]], GET-STATUS and GET-LOG [INC:AUTO|MAN], each with "A:".
    u32 LTSSMLoggerClearLog(std::list<std::string> &words) override;
    u32 LTSSMLoggerSetTrigger(std::list<std::string> &words) override;
    u32 LTSSMLoggerGetStatus(std::list<std::string> &words, std::string &result) override;
    u32 LTSSMLoggerGetLog(std::list<std::string> &words, std::string &result) override;
    // Link management, loopbacks, resets, the firmware's default
    // configuration, port options and FEC counters
    // (adapter_oskaland_link_mgmt.cpp). "RX SET-SERDES-LOOPBACK L:ALL" on a
    // port without lanes answers 1.
    u32 EnableLinkManagement(std::list<std::string> &words) override;
    u32 SetMACLoopback(std::list<std::string> &words) override;
    u32 SetPhyLoopback(std::list<std::string> &words) override;
    u32 SetRxLoopback(std::list<std::string> &words) override;
    u32 SoftReset(std::list<std::string> &words) override;
    u32 HardReset(std::list<std::string> &words) override;
    // The words are not looked at.
    u32 RestoreFWDefault(std::list<std::string> &words) override;
    u32 GetPortOptions(std::list<std::string> &words, std::string &result) override;
    u32 SetPortOption(std::list<std::string> &words) override;
    u32 ClearFecCounters(std::list<std::string> &words) override;
    // The firmware commands (adapter_oskaland_firmware.cpp): status, LESM
    // states, DNL reset and P-Stores, firmware management, health.
    u32 FwGetStatus(std::list<std::string> &words, std::string &result) override;
    u32 FwGetLesmStates(std::list<std::string> &words, std::string &result) override;
    u32 DNLEngineReset(std::list<std::string> &words) override;
    u32 ReadDNLpStore(std::list<std::string> &words, std::string &result) override;
    u32 EnableFWManagement(std::list<std::string> &words) override;
    u32 setHealthConfig(std::list<std::string> &words) override;
    u32 getHealthEvents(std::list<std::string> &words, std::string &result) override;
    u32 clearHealthEvents(std::list<std::string> &words) override;
    // Firmware logging and the DNL log capture (adapter_oskaland_fw_log.cpp).
    // Only the DNL module's logging is switched on; stopping asks every
    // module, then stops all.
    u32 FwStartLog(std::list<std::string> &words) override;
    u32 FwStopLog(std::list<std::string> &words) override;
    // One log event: its 32 bytes as ASCII85 character codes; "No events to
    // log" on standard output for anything else.
    u32 FwGetLog(std::list<std::string> &words, std::string &result) override;
    // "LINK DNL-LOGGER EN: [F:] [POLL:] [MODULE:] [DIR:]": the capture file
    // is opened before the event thread starts; a capture that runs refuses
    // another start before anything changes.
    u32 ConfigureAqFwLogForDNL(std::list<std::string> words, std::string &result) override;
    // The event thread: started once, stopped and joined (also when the
    // adapter goes); its body writes each log event in the format.
    u32 ThreadedFwEventStartStop(bool start, u32 poll, std::string format) override;
    u32 GetFwEvent(bool *run, u32 poll, std::string format) override;
    // The firmware's log buffer (4096 bytes as hexadecimal texts) and its
    // clearing.
    u32 GetAqFwLog(std::string &result);
    u32 ClearAqFwLog();
    // "TEMPERATURE" (through the PHY firmware on the eight-SerDes variant,
    // the SerDes sensor on the other) and "VOLTAGE" (the SerDes sensor).
    u32 GetSystemTemperature(std::list<std::string> &words, std::string &result) override;
    u32 GetSystemVoltage(std::list<std::string> &words, std::string &result) override;

    // Test packets (adapter_oskaland_packets.cpp): the settings in the
    // adapter's own parameter record, which a new transmit worker copies
    // (with the packet count when one is set).
    u32 SetPacketConfig(std::list<std::string> &words) override;
    u32 GetPacketConfig(std::list<std::string> &words, std::string &result) override;
    _DORV_TXRX_PARAMETERS TransmitParameters() override;
    static _DORV_TXRX_PARAMETERS InitialTransmitParameters();

    // Own fields, in declaration order.
    std::unique_ptr<std::thread> fwEventThread;
    bool fwEventRun = false; // read and written through std::atomic_ref
    std::string fwLogFileName;
    std::string lastFwLogFileName;
    std::string fwLogDirectory;               // kept, not used
    std::unique_ptr<std::ofstream> fwLogFile; // opened by the start, taken by the thread
    bool simulation = false;
    bool fwLoggerRunning = false;
    void *regObj = nullptr;
    Phy *phy = nullptr;
    _DORV_TXRX_PARAMETERS txrxParameters = InitialTransmitParameters();

private:
    AdminQueueCtrlStatusOKL *AdminQueue();
    SharedAQ *SharedQueue();
    // The call after the "PHY:" and "SIDE:LINE" words of a lenient handler
    // without words of its own; 1 for a refused word.
    // Only "PHY:" and "SIDE:LINE" words (strict), or only "PHY:" words; 1
    // for any other.
    u32 StrictPhyAndSideWords(const std::list<std::string> &words);
    u32 OnlyPhyWords(const std::list<std::string> &words);
    void StopFwEventThread();
    // The "PHY:" words among others that are ignored; 1 for a refused one.
    // The last one is kept in *last when asked.
    u32 ApplyPhyWords(const std::list<std::string> &words, std::string *last);
    u32 AfterPhyAndSideWords(const std::list<std::string> &words, const std::function<u32()> &call);
    u32 Sideband(u8 destination, bool write, u32 busAddress, u32 reg, u32 *value);
    PhyCtrlStatus *SerdesControl();
    u32 ReadLaneWords(OskalandWords &read, const std::list<std::string> &words,
                      std::initializer_list<const char *> required, PhyCtrlStatus *&serdes);
    OskalandWords::Key LaneKey(bool all);
    u32 ForEachLane(const std::string &lane, const std::function<u32(u16)> &operation);
    u16 SerdesBusAddress(u16 serdesNumber) const;
    u32 SerdesNumber(const std::string &lane, u16 &number) const;
    u32 SetPattern(std::list<std::string> &words, u32 mode);
    u32 SetPolarity(std::list<std::string> &words, bool transmit);
    void ReadLinkStatus(u8 (&bytes)[32]);
    bool PhyTypeIndex(const std::string &name, u32 *index) const;
    u32 SendPhyConfig(const u8 (&config)[24]);
    void AddLinkModeKeys(JSONWriter &w, const u8 *status);
    // The operation on the current PHY's PCIe link component; 0xC86A0003
    // without one.
    u32 WithPcieLink(const std::function<u32(PCIeLink &)> &operation);
    // The operation on the current PHY's LTSSM logger; 0xC86A0003 without one.
    u32 WithLtssmLogger(const std::function<u32(LTSSMLogger &)> &operation);
    u32 ReadRegWords(const std::list<std::string> &words, u32 mode, bool write, OskalandWords &read, u32 &destination,
                     u32 &block);
    u32 PcieEyeScan(const std::list<std::string> &words, std::string &result, bool plot);
    u32 SensorReport(const std::list<std::string> &words, std::string &result, const char *key,
                     const std::function<u32(PhyCtrlStatus &, std::string &)> &read);
};

#endif
