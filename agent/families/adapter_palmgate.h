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

    using CZKTAdapter::LinkGetStats;
    using CZKTAdapter::ReadI2C;
    using CZKTAdapter::WriteI2C;

    // Register, PHY and MDIO access (adapter_palmgate_access.cpp).
    void AQ_API_MDIO_Write(u32 port, u32 device, u32 reg, u32 value) override;
    u16 AQ_API_MDIO_Read(u32 port, u32 device, u32 reg) override;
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
};

#endif
