// AdminQueueCtrlStatusOKL: the admin-queue component of the 100-gigabit and
// system-on-chip PHYs: the opcode vocabulary and return-code texts with
// their lookups (admin_queue_vocabulary.cpp), the PHY-type names, and the
// direct commands (link management, loopbacks, DNL run, link topology, GPIO,
// MDIO, P-Store reads), the link status, PHY abilities and configuration.
#ifndef AGENT_FAMILIES_ADMIN_QUEUE_CTRL_STATUS_OKL_H
#define AGENT_FAMILIES_ADMIN_QUEUE_CTRL_STATUS_OKL_H

#include <functional>
#include <string>
#include <vector>

#include "admin_queue_ctrl_status.h"

class CAdapter;

class AdminQueueCtrlStatusOKL : public AdminQueueCtrlStatus {
public:
    explicit AdminQueueCtrlStatusOKL(CAdapter *adapter) : AdminQueueCtrlStatus(adapter) {}

    // Lookups: every opcode has details ("Unknown" for one the vocabulary
    // lacks), every code a text, every PHY-type bit or index a name.
    u32 GetAQOpcodeInfo(u16 opcode, AQOpcodeDetails &details) override;
    std::string GetAQErrorCode(u16 code) override;
    // The name of the lowest set bit within the table (the high one: bits
    // 64-68), or "UNKNOWN".
    std::string GetLinkGetStatusPhyType(u64 bits, bool high) override;
    // Indexes 0-63 the low table, 64-68 the high one, else "UNKNOWN".
    std::string GetPhyTypeFromIdx(u16 index);

    // 0x0605; the PHY's FEC counters are cleared first. 0xC86B8012 without a
    // current PHY.
    u32 AQRestartLink() override;
    // 0x0622: byte 19 = 0x40 to enable; 0x50 (all links) or 0x48 to disable.
    u32 AQEnableLinkManagement(bool enable, bool allLinks) override;
    // 0x0622: 0x40 with PHY management, ORed with 0x10 (all links) or 0x08
    // when link management is off.
    u32 AQEnableFWManagement(bool phyManagement, bool linkManagement, bool allLinks) override;
    u32 AQSetMACLoopback(bool enable) override;
    // "DISABLE", "LOCAL-PMD", "REMOTE-PMD", "LOCAL-PCS", "REMOTE-PCS"; 1 for
    // another text, nothing sent.
    u32 AQSetPhyLoopback(std::string mode) override;
    // Not on this family: 0xC86A0003, nothing sent.
    u32 AQSoftReset() override;
    u32 AQHardReset() override;
    u32 DNLRunCommand(e_DNL_RUN_CMD command, u16 value, bool flag) override;
    u32 TopologyAQAccessGPIO(u16 pin, bool &value, u16 controllerHandle, bool write) override;
    // Clause-45 registers; the port is not carried. A firmware return code
    // is the read's result.
    u32 ReadMDIO(u16 port, u8 device, u16 reg, u16 &value) override;
    u32 WriteMDIO(u16 port, u8 device, u16 reg, u16 value) override;
    // P-Store words of the adapter's port: 22 (its byte 3 × 200 ms) and 21
    // (bit 5 of its byte 3).
    u32 LESMStateTimer(u32 &milliseconds) override;
    u32 GetLinkStatusPStore(bool &flag) override;
    // 0x06E0: the topology handle and part number of a node (context and
    // node type), of the function's own port or, unless withoutPort, of
    // `port`. Both outputs are cleared first; a firmware return code is the
    // result and both outputs; a send that failed before the firmware
    // answered gives the access layer's status.
    u32 GetPortHandleUsingTopologyAQ(u16 context, u16 nodeType, u16 &handle, u16 &partNumber,
                                             bool withoutPort, u16 port) override;

    // 0x0607 and 0x0600 take their flags and data length from this
    // object's own vocabulary; a failed lookup is the result, nothing sent.
    u32 GetAQLinkStatus(ozuk_aqc_get_link_status_data &data) override;
    // The capabilities go out as a 560-byte buffer. The result is the
    // firmware's return code, or the access layer's status when the send
    // failed before the firmware answered.
    u32 GetAQPhyAbilities(bool qualifiedModules, u16 reportMode, ozuk_aqc_get_phy_caps_data &caps) override;
    // 0x0601 with the 24 bytes unchanged.
    u32 AQSetPhyConfigOzuk(const ozuk_aqc_set_phy_cfg_data &configuration) override;

    // 0x0680: the DNL engine's status text and library version ("major.minor");
    // a failed send leaves both as they were.
    u32 GetDNLStatus(std::string &version, std::string &status) override;
    // Reports (admin_queue_reports_okl.cpp). The PHY types without media
    // (report mode 0) in full and by speed group; built from zeros when the
    // query fails, whose code is the result.
    u32 GetAQPhyAbilitiesNoMedia(std::string &report) override;
    // The port's and the link
    // partner's autonegotiation abilities from P-Store 34, appended in
    // table order; a failed read leaves both lists as they were.
    u32 GetANAbilitiesPhyPStores(std::vector<std::string> &local, std::vector<std::string> &remote) override;
    // The module's identity from the first 80 bytes of the abilities with
    // media; the report is written even after a failed send (all zeros),
    // whose status is the result.
    u32 GetModuleInfoAQPhyAbilities(std::string &report) override;
    // The abilities with media (40 bytes) written back as the configuration
    // with link enabled, module qualification on and autonegotiation mode
    // off; nothing is written after a failed read.
    u32 RestoreFWDefault() override;

    // LESM reads from P-Stores 24 to 27 (admin_queue_lesm_okl.cpp); a failed
    // read leaves every output as it was.
    u32 LESMState(std::string &timer, std::string &phyType, std::string &modeA, std::string &modeB, u32 &value,
                  std::string &fecMode, bool &flag) override;
    u32 LESMStateTimeout(std::vector<std::string> &timeouts) override;
    u32 LESMPhyTypes(std::vector<std::string> &types) override;
    // Exactly four lists, else 1 and nothing sent.
    u32 LESMFecModes(std::vector<std::vector<std::string>> &lists) override;

private:
    u32 PortStore(u16 address, u8 *buffer, u16 length);
    // The four bytes of a port P-Store, each turned into a text and appended.
    u32 StoreTexts(u16 address, std::vector<std::string> &texts, const std::function<std::string(u8)> &text);
    // 0x0600 with report mode 2 (with media) into a buffer of `length` bytes.
    u32 AbilitiesWithMedia(u16 flags, u16 length, u8 *buffer);
};

#endif
