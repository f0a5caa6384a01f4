// Adapter_PalmgateNS: the agent's adapter of the system-on-chip family, an
// Ethernet controller whose SerDes lanes the firmware of its internal PHY
// ("JASTRO") drives and whose firmware speaks the 100-gigabit family's admin
// queue; a board may add an external PHY, "LDRV" (copper) or "QLLN". At
// construction it builds its PHYs and works out where its PCI function sits
// (MAC port, SerDes lane, cage and the ports sharing it, line lanes); its
// operations are mostly list handlers of the structured commands
// (palmgate_words.h), answering JSON.
#ifndef AGENT_FAMILIES_ADAPTER_PALMGATE_H
#define AGENT_FAMILIES_ADAPTER_PALMGATE_H

#include <list>
#include <string>
#include <vector>

#include "zkt_adapter.h"

class AdminQueueCtrlStatus;
class PhyBuilder;
struct ozuk_aqc_get_link_status_data;

class Adapter_PalmgateNS : public CZKTAdapter {
public:
    static constexpr u16 kNotFound = 255;
    static constexpr u16 kQuillonPart = 0x31, kLdrvPart = 0x32;

    Adapter_PalmgateNS(unsigned slot, ZEL_DEVICE *record, unsigned initFlags);
    ~Adapter_PalmgateNS() override;

    // Fills the port mapping of PCI function f; always 0.
    int GetPortNumberMappingByPF(int f);
    // The maximum lane speed code of the active port option; 0 when the
    // firmware does not answer or names no option it listed.
    int GetActivePortOptionMaxSpeed();
    // DI names the class that answers the function's commands.
    std::string GetClassName() override { return "Adapter_PalmgateNS"; }

    using CZKTAdapter::LinkGetStats;
    using CAdapter::RestoreFWDefault;
    using CAdapter::SetFecRequested;
    using CAdapter::RxGetStatus;
    using CAdapter::RxGetVOM;
    using CAdapter::RxGetEHM;
    using CAdapter::TxGetStatus;
    using CAdapter::TxSetPattern;
    using CZKTAdapter::ReadI2C;
    using CZKTAdapter::WriteI2C;

    // Register, PHY and MDIO access (adapter_palmgate_access.cpp).
    void AQ_API_MDIO_Write(u32 port, u32 device, u32 reg, u32 value) override;
    u16 AQ_API_MDIO_Read(u32 port, u32 device, u32 reg) override;
    u32 AQ_API_MDIO_ReadStatus(u32 port, u32 device, u32 reg, u16 *value) override;
    u32 AQ_API_MDIO_WriteStatus(u32 port, u32 device, u32 reg, u16 value) override;
    u32 ReadPhy(u32 device, u32 reg, u16 *value) override;
    u32 WritePhy(u32 device, u32 reg, u16 value) override;
    u32 ReadTesk(u32 port, u32 offset, u32 msb, u32 lsb, u32 *value) override;
    u32 WriteTesk(u32 port, u32 offset, u32 msb, u32 lsb, u32 value) override;
    // Summaries (adapter_palmgate_summary.cpp).
    u32 GetSummaryStatus(std::string &out) override;
    u32 GetDebugMode(std::string &text) override;
    // "ADMINQ SEND C: B:" (adapter_palmgate_adminq.cpp).
    u32 SendAdminQueueCommand(std::list<std::string> words, std::string &out) override;
    // "LINK GET-STATUS", "GET-STATUS-BAR" (adapter_palmgate_link.cpp) and
    // "GET-STATS" (adapter_palmgate_stats.cpp).
    u32 LinkGetStatus(std::list<std::string> &words, std::string &out) override;
    u32 LinkGetStatusBar(std::list<std::string> &words, std::string &out) override;
    u32 LinkGetStats(std::list<std::string> &words, std::string &out) override;
    u32 ReadOXBR(u32 address, u32 *value) override;
    u32 GetPortAsLane(u32 port) override;
    u32 GetLaneSummary(std::string &out) override;

    // PHY abilities and configuration (adapter_palmgate_phy_config.cpp).
    u32 GetValidLinkModes(std::list<std::string> &words, std::string &out) override;
    u32 GetPhyAbilities(std::list<std::string> &words, std::string &out) override;
    u32 SetPhyConfig(std::list<std::string> &words, std::string &out) override;
    u32 SetFecRequested(std::list<std::string> &words) override;
    u32 SetPMD(std::list<std::string> &words) override;
    // Link, loopback and firmware management (adapter_palmgate_link_mgmt.cpp).
    u32 RestartLink(std::list<std::string> &words, std::string &out) override;
    u32 EnableLinkManagement(std::list<std::string> &words) override;
    u32 EnableFWManagement(std::list<std::string> &words) override;
    u32 RestoreFWDefault(std::list<std::string> &words) override;
    u32 SetPhyLoopback(std::list<std::string> &words) override;
    // Firmware link-engine states, the DNL engine and P-Store
    // (adapter_palmgate_firmware.cpp), GPIO pins (adapter_palmgate_gpio.cpp).
    u32 FwGetLesmStates(std::list<std::string> &words, std::string &out) override;
    u32 DNLEngineReset(std::list<std::string> &words) override;
    u32 ReadDNLpStore(std::list<std::string> &words, std::string &out) override;
    u32 AccessGPIO(std::list<std::string> &words, std::string &out, bool write) override;
    // Time to link (adapter_palmgate_ttl.cpp).
    u32 LinkGetTTL(std::list<std::string> &words, std::string &out) override;
    // Receive status and margins (adapter_palmgate_rx.cpp).
    u32 RxGetStatus(std::list<std::string> &words, std::string &out) override;
    u32 RxGetEyeScore(std::string lane, std::string &out) override;
    u32 RxGetEHM(std::list<std::string> &words, std::string &out) override;
    u32 RxGetVOM(std::list<std::string> &words, std::string &out) override;
    // Transmit status, patterns, enable and equaliser force
    // (adapter_palmgate_tx.cpp, adapter_palmgate_txffe.cpp).
    u32 TxGetStatus(std::list<std::string> &words, std::string &out) override;
    u32 TxSetPattern(std::list<std::string> &words, std::string &out) override;
    u32 TxEnableSerdes(std::list<std::string> &words) override;
    u32 SetTxffeForce(std::list<std::string> &words) override;
    // The firmware's bit-error-rate tests (adapter_palmgate_dfx.cpp).
    u32 DFXTestBitErrorRate(std::list<std::string> &words, std::string &out) override;
    u32 DFXMeasureBER(std::list<std::string> &words, std::string &out) override;

    // The link-status decodings LINK GET-STATUS and GET-STATUS-BAR share.
    std::string FecModeText(const ozuk_aqc_get_link_status_data &data) const;
    std::string LinkSpeedText(const ozuk_aqc_get_link_status_data &data) const;
    std::string LinkModeText(const ozuk_aqc_get_link_status_data &data, AdminQueueCtrlStatus &queue) const;

    // Own members.
    PhyBuilder *phyBuilder = nullptr;
    Phy *internalPhy = nullptr;
    Phy *externalPhy = nullptr;
    u16 phyNodeHandle = 0;
    u16 phyNodePartNumber = 0;
    std::vector<u16> laneOrder;

private:
    // The "JASTRO" PHY's admin-queue object (none without it).
    AdminQueueCtrlStatus *JastroQueue();
    // The current PHY's admin-queue object (none for the external PHYs).
    AdminQueueCtrlStatus *CurrentQueue();
    // The QLLN PHY's components take the port from the PCI function's low
    // two bits.
    void QuillonPortText() { laneArgument = std::to_string((int)(functionNumber & 3)); }
    // The text of a tagged result object; with clear, the object is emptied
    // unless its text is the empty object's. 0xC86A0003 without the object.
    u32 TakeResult(const char *tag, std::string &out, bool clear);
    // A lane word against the line lanes: decimal digits below the count
    // ("ALL" too where allowed, as 0xFFFF).
    u32 LineLane(const std::string &text, bool allowAll, u16 &lane) const;
    // The words of the lane status handlers: "PHY:", "SIDE:" (kept), "L:" a
    // line lane, a word of digits a lane without the count check; other
    // words ignored, or refused with refuseOthers. 1 without a lane.
    u32 StatusLaneWords(const std::list<std::string> &words, bool refuseOthers, std::string &side, u16 &lane);
    // The QLLN PHY's side word: sets the PHY-side flag; 1 for another side.
    u32 QuillonSide(const std::string &side);
};

#endif
