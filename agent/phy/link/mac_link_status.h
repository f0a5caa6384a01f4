// MacLinkStatus: what the MAC of the port sees of the link (link up, local
// and remote fault, MAC link speed), from one MAC register. The base answers
// "not implemented" and reports the link up; four variants cover the MAC
// register layouts and report into the adapter's "LINK-STATUS" object.
#ifndef AGENT_PHY_MAC_LINK_STATUS_H
#define AGENT_PHY_MAC_LINK_STATUS_H

#include <string>

#include "phy_component.h"

#define MAC_LINK_STATUS_SLOTS(X)                                                                                       \
    X(u32, GetLinkState, (), ZEL_NOT_IMPLEMENTED)                                                                      \
    X(u32, GetLocalFault, (), ZEL_NOT_IMPLEMENTED)                                                                     \
    X(u32, GetRemoteFault, (), ZEL_NOT_IMPLEMENTED)                                                                    \
    X(u32, GetMacLinkSpeed, (), ZEL_NOT_IMPLEMENTED)                                                                   \
    X(bool, getMacLinkUpStatus, (), true)

class MacLinkStatus : public PhyComponentObject {
public:
    // Registers nothing: the component base keeps a null adapter.
    explicit MacLinkStatus(CAdapter *) {}
    MAC_LINK_STATUS_SLOTS(PHY_DECLARE_SLOT)
};
static_assert(0 MAC_LINK_STATUS_SLOTS(PHY_COUNT_SLOT) == 5, "MAC link status has five operations");

// The register layout of one variant: where operations 1 to 4 read, and how
// the speed field reads as text.
struct MacLinkLayout {
    u32 base;            // register of port 0
    u32 portStride;      // added per port (0: one register for every port)
    const char *linkKey; // key of the link-up flag
    const char *localFaultKey;
    const char *remoteFaultKey;
    const char *(*speedText)(u32 value);
};

// The shared work of the variants: one register read per operation, one key
// per successful read into "LINK-STATUS"; a failed read adds nothing and
// returns its status.
class MacLinkStatusRegister : public MacLinkStatus {
public:
    MacLinkStatusRegister(CAdapter *adapter, const MacLinkLayout &layout);
    u32 GetLinkState() override;
    u32 GetLocalFault() override;
    u32 GetRemoteFault() override;
    u32 GetMacLinkSpeed() override;
    // Bit 30 of the port's register; a failed read is link down.
    bool getMacLinkUpStatus() override;

protected:
    u32 Register() const { return layout_.base + layout_.portStride * port_; }
    // Reads the register; the value stays 0 when the read fails.
    u32 Read(u32 reg, u32 &value) const;
    template <typename Fill> u32 Report(Fill fill);

    CAdapter *adapter_;
    u32 port_;
    std::string tag_ = "LINK-STATUS";

private:
    const MacLinkLayout &layout_;
};

// Speed tables by name of the register layout.
const char *MacLinkSpeedTableA(u32 value); // bits 29..26: 10M .. 100G, UNKNOWN
const char *MacLinkSpeedTableB(u32 value); // bits 29..27: 100M .. 10G, Invalid speed
const char *MacLinkSpeedTableC(u32 value); // bits 29..28 with bit 27

// Register 0x42A4 for every port, speed table C.
class MacLinkStatusTQK : public MacLinkStatusRegister {
public:
    explicit MacLinkStatusTQK(CAdapter *adapter);
};

// Register 0x1E2420 + 4 x port, speed table B.
class MacLinkStatusDNH : public MacLinkStatusRegister {
public:
    explicit MacLinkStatusDNH(CAdapter *adapter);
};

// Register 0x42A4, speed table C; the link-up test reads 0x1E2420 + 4 x the
// port the adapter has at the time of the call.
class MacLinkStatusBNQ : public MacLinkStatusRegister {
public:
    explicit MacLinkStatusBNQ(CAdapter *adapter);
    bool getMacLinkUpStatus() override;
};

// Register 0x1E47A0 + 4 x port, speed table A, "MAC-" keys; GetLinkState
// always reports (link down when the read fails) and answers 0.
class MacLinkStatusMFQ : public MacLinkStatusRegister {
public:
    explicit MacLinkStatusMFQ(CAdapter *adapter);
    u32 GetLinkState() override;
};

#endif
