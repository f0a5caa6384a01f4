// AdminQueueCtrlStatusOKL: the admin-queue component of the 100-gigabit and
// system-on-chip PHYs: the opcode vocabulary and return-code texts with
// their lookups (admin_queue_vocabulary.cpp), the PHY-type names, and the
// direct commands (link management, loopbacks, DNL run, link topology, GPIO,
// MDIO, P-Store reads). Stand-in in part: these operations are declared on
// this class; the interface's full slot list, the link-status, PHY-ability
// and report operations come with their own issues.
#ifndef AGENT_FAMILIES_ADMIN_QUEUE_CTRL_STATUS_OKL_H
#define AGENT_FAMILIES_ADMIN_QUEUE_CTRL_STATUS_OKL_H

#include <string>

#include "admin_queue_ctrl_status.h"

class CAdapter;

// What the vocabulary tells of an opcode.
struct AQOpcodeDetails {
    u16 dataLength = 0;
    u16 flags = 0;
    std::string name;
    std::string hint; // the flags to set, for a person composing a raw command
};

class AdminQueueCtrlStatusOKL : public AdminQueueCtrlStatus {
public:
    explicit AdminQueueCtrlStatusOKL(CAdapter *adapter) : adapter_(adapter) {}
    CAdapter *GetCurrentAdapter() const { return adapter_; }

    // Lookups: every opcode has details ("Unknown" for one the vocabulary
    // lacks), every code a text, every PHY-type bit or index a name.
    virtual u32 GetAQOpcodeInfo(u16 opcode, AQOpcodeDetails &details);
    virtual std::string GetAQErrorCode(u16 code);
    // The name of the lowest set bit within the table (the high one: bits
    // 64-68), or "UNKNOWN".
    virtual std::string GetLinkGetStatusPhyType(u64 bits, bool high);
    // Indexes 0-63 the low table, 64-68 the high one, else "UNKNOWN".
    std::string GetPhyTypeFromIdx(u16 index);

    // 0x0605; the PHY's FEC counters are cleared first. 0xC86B8012 without a
    // current PHY.
    u32 AQRestartLink() override;
    // 0x0622: byte 19 = 0x40 to enable; 0x50 (all links) or 0x48 to disable.
    virtual u32 AQEnableLinkManagement(bool enable, bool allLinks);
    // 0x0622: 0x40 with PHY management, ORed with 0x10 (all links) or 0x08
    // when link management is off.
    virtual u32 AQEnableFWManagement(bool phyManagement, bool linkManagement, bool allLinks);
    virtual u32 AQSetMACLoopback(bool enable);
    // "DISABLE", "LOCAL-PMD", "REMOTE-PMD", "LOCAL-PCS", "REMOTE-PCS"; 1 for
    // another text, nothing sent.
    virtual u32 AQSetPhyLoopback(std::string mode);
    // Not on this family: 0xC86A0003, nothing sent.
    virtual u32 AQSoftReset();
    virtual u32 AQHardReset();
    virtual u32 DNLRunCommand(u32 command, u16 value, bool flag);
    virtual u32 TopologyAQAccessGPIO(u16 pin, bool &value, u16 controllerHandle, bool write);
    // Clause-45 registers; the port is not carried. A firmware return code
    // is the read's result.
    virtual u32 ReadMDIO(u16 port, u8 device, u16 reg, u16 &value);
    virtual u32 WriteMDIO(u16 port, u8 device, u16 reg, u16 value);
    // P-Store words of the adapter's port: 22 (its byte 3 × 200 ms) and 21
    // (bit 5 of its byte 3).
    virtual u32 LESMStateTimer(u32 &milliseconds);
    virtual u32 GetLinkStatusPStore(bool &flag);
    // 0x06E0: the topology handle and part number of a node (context and
    // node type), of the function's own port or, unless withoutPort, of
    // `port`. Both outputs are cleared first; a firmware return code is the
    // result and both outputs; a send that failed before the firmware
    // answered gives the access layer's status.
    virtual u32 GetPortHandleUsingTopologyAQ(u16 context, u16 nodeType, u16 &handle, u16 &partNumber,
                                             bool withoutPort, u16 port);

private:
    u32 PortStore(u16 address, u8 *buffer, u16 length);

    CAdapter *adapter_;
};

#endif
