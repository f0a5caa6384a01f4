// HSS_Brenmoor: the high-speed SerDes object of the 40-gigabit family. Its
// port owns one, two or four of the eight physical lanes of a shared SerDes
// block (the lane table is read once, at construction); it reads the link
// mode back from the admin queue or a lane's registers, forces link modes,
// sets CAP and the transmit FFE, starts IEEE test patterns and measures the
// time to link. What it needs of the family adapter beyond register access
// and the adapter interface goes through BrenmoorFamilyAccess, which the
// family adapter implements.
#ifndef AGENT_PHY_HSS_BRENMOOR_H
#define AGENT_PHY_HSS_BRENMOOR_H

#include <string>

#include "brenmoor_phyaccess.h"
#include "hss_base.h"
#include "tx_param_records.h"

// The admin queue's get-link-status reply as the class uses it.
struct BrenmoorLinkStatus {
    u8 phyType = 0;
    u8 speed = 0;      // 2 100M, 4 1G, 8 10G, 0x10 40G, 0x20 20G
    u8 linkInfo = 0;   // bit 0: link up
    u8 anInfo = 0;     // bit 0: autonegotiation complete
};

// What the class needs of the 40-gigabit family adapter beyond the adapter
// interface (whose AQPhyLinkManage, AQRestartAN and GetCurrentLinkMode it
// calls too): the admin queue's get-link-status reply.
class BrenmoorFamilyAccess {
public:
    virtual ~BrenmoorFamilyAccess() = default;
    virtual u32 GetLinkStatus(BrenmoorLinkStatus &reply) = 0;
};

// A lane mode read back: the mode and its name.
struct HssLaneMode {
    _tdHSSMode mode;
    std::string name;
};

// Seven-bit Cm1, C0 and C1 of one lane.
struct BrenmoorCoefs {
    u8 cm1 = 0, c0 = 0, c1 = 0;
};

class HSS_Brenmoor : public HSS_Base {
public:
    // Copies the adapter's port and reads the port's lanes.
    explicit HSS_Brenmoor(CAdapter *adapter);

    using HSS_Base::GetLinkMode;
    using HSS_Base::GetTTL;
    using HSS_Base::GetTXFFE;
    using HSS_Base::GetTxffeAddress;
    using HSS_Base::SetLinkMode;
    using HSS_Base::SetPattern;
    using HSS_Base::SetTXFFE;

    // Link mode.
    u32 GetLinkMode() override;
    HssLaneMode GetLinkMode(_tdwLanes lanes);
    u32 SetLinkMode(HSS_SETTING setting) override;
    u32 ForceLinkMode(HSS_SETTING setting);
    u32 ClearTestSettings(HSS_SETTING setting) override;
    // CAP.
    u32 SetCAP(HSS_SETTING setting);
    u32 GetCAP(_tdwLanes lanes, u8 *values);
    // Settings and patterns.
    u32 SetHSS(HSS_SETTING setting, HSS_SET_CHK set) override;
    u32 SetPattern(HSS_SETTING setting) override;
    // Transmit FFE.
    u32 GetTxffeAddress(_tdwLanes lanes) override;
    u32 GetTxffeAddress(std::string lane, u32 &offset, bool &flag) override;
    u32 GetTXFFE(_tdwLanes lanes, BrenmoorCoefs *coefs);
    u32 GetTXFFE(CFunctionInfo *record, u8 all) override;
    u32 SetTXFFE(HSS_SETTING setting, HSS_SET_CHK set);
    u32 SetTXFFE(u32 cm1, u32 c0, u32 c1) override;
    // Time to link.
    u32 GetTTL(u64 timeout, u64 stable) override;
    u32 GetTTL(CFunctionInfo *record, u64 timeout, u64 stable) override;

    // Link state read-outs and the ability bits.
    u32 GetLink() override;
    u32 GetAne() override;
    u32 GetANState(std::string &out) override;
    u32 LinkGetStatus(std::string &out) override;
    u32 GetLaneSummary(std::string &out) override;
    u32 GetDUTLPAbilities() override;
    u32 GetValidLinkModes(std::vector<std::string> &out) override;
    // Handed to the current PHY's link control.
    u32 ForceLinkUp(bool on) override { return HssForwardLinkOp(adapter, HssLinkOp::ForceLinkUp, on); }
    u32 RestartAN() override { return HssForwardLinkOp(adapter, HssLinkOp::RestartAN); }
    u32 AutoNeg(bool on) override { return HssForwardLinkOp(adapter, HssLinkOp::AnEnable, on); }
    u32 LinkFECRequest(bool on) override { return HssForwardLinkOp(adapter, HssLinkOp::FecRequest, on); }
    u32 LinkFECAbility(bool on) override { return HssForwardLinkOp(adapter, HssLinkOp::FecAbility, on); }
    u32 ANClause37(bool on) override { return HssForwardLinkOp(adapter, HssLinkOp::AnClause37, on); }
    u32 PCSEnabled(bool on) override { return HssForwardLinkOp(adapter, HssLinkOp::PcsEnabled, on); }
    u32 SetCapability(std::string name) override
    {
        return HssForwardLinkOp(adapter, HssLinkOp::SetCapability, false, name);
    }
    u32 ResetCapability(std::string name) override
    {
        return HssForwardLinkOp(adapter, HssLinkOp::ResetCapability, false, name);
    }
    u32 SetSpeed(std::string name) override { return HssForwardLinkOp(adapter, HssLinkOp::SetSpeed, false, name); }
    u32 SetPMD(std::string name) override { return HssForwardLinkOp(adapter, HssLinkOp::SetPmd, false, name); }

    // Not implemented on this family: the not-implemented status, nothing else.
    u32 Get1GbAne() override { return Silent(); }
    u32 GetLPAne() override { return Silent(); }
    u32 SetFunctions() override { return Silent(); }
    u32 SetLanes(_DORV_IEEE_HSS_LANES) override { return Silent(); }
    u32 ResetAutoNegotiation() override { return Silent(); }
    u32 SetDirectAttach() override { return Silent(); }
    u32 SetSRLRAttach() override { return Silent(); }
    u32 SetDefaultAttach() override { return Silent(); }
    u32 BERPrbs31(u32) override { return Silent(); }
    u32 GetFECRequest() override { return Silent(); }
    u32 GetFECAbility() override { return Silent(); }
    u32 GetFECStatus() override { return Silent(); }
    u32 GetPDD() override { return Silent(); }
    u32 Get10GSerialDetect() override { return Silent(); }
    u32 Get10GParallelDetect() override { return Silent(); }
    u32 Get1GSerialDetect() override { return Silent(); }
    u32 SetPort(u32) { return 0; }
    u32 GetPort() { return 0; }

    // Reads the block's registers and maps its lanes to the ports.
    PortLaneMap GetPortMap();

    CAdapter *adapter;

protected:
    BrenmoorFamilyAccess *Family() const;
    // The adapter's supported physical-layer bits from the access layer.
    virtual u64 SupportedPhysicalLayerBits();
    // The admin queue's link-status reply (zeros without the family's access).
    BrenmoorLinkStatus QueryLinkStatus();
    u32 Lane(u32 j) const { return physicalLanes[j]; }
    // Whole-register and field access of physical lane L's window.
    u32 ReadLane(u32 lane, u32 offset, u32 msb, u32 lsb);
    void WriteLane(u32 lane, u32 offset, u32 msb, u32 lsb, u32 value);
    // The port lanes j below laneCount whose bit is set in the mask.
    template <typename Action> void ForLanes(u32 mask, Action action)
    {
        for (u32 j = 0; j < laneCount && j < physicalLanes.size() && j < 32; j++) {
            if (mask & (1u << j))
                action(j, static_cast<u32>(physicalLanes[j]));
        }
    }
};

#endif
