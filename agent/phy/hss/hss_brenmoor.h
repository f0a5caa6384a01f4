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
#include "function_info.h"
#include "hss_base.h"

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
    // 0, or the status of a failed read of the port's configuration with
    // nothing written.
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
    // I2C devices on the bus lines of MAC register 0x881B8.
    u32 ReadI2C(u32 device, u32 reg, u32 *value) override;
    u32 WriteI2C(u32 device, u32 reg, u32 value) override;
    u32 GetTTL(CFunctionInfo *record, u64 timeout, u64 stable) override;

    // Receive read-outs.
    using HSS_Base::GetDSPState;
    using HSS_Base::GetPPM;
    using HSS_Base::GetRemoteTXFFE;
    using HSS_Base::GetVOM;
    using HSS_Base::GetRXFFE;
    using HSS_Base::GetRXDFE;
    using HSS_Base::GetRXTDFE;
    using HSS_Base::GetVGA;
    u32 GetDSPState(u8 lane, std::string &out) override;
    u32 GetDSPState(u8 lane, CFunctionInfo *record);
    u32 GetTFLState(u8 lane, std::string &out) override;
    u32 GetRemoteTXFFE(u8 lane, CFunctionInfo *record) override;
    u32 GetRemoteTXFFE(std::string lane, JSONWriter &out) override;
    u32 GetPPM(u8 lane, CFunctionInfo *record) override;
    u32 GetPPM(CFunctionInfo *record) override { return GetPPM(8, record); }
    u32 GetPPM(std::string lane, JSONWriter &out) override;
    u32 GetVOM(u8 physicalLane, u32 count, u32 timeout, u8 sym1, u8 sym2, CFunctionInfo *record) override;
    u32 GetVOM(u8 physicalLane, u32 count, u32 timeout, u8 sym1, u8 sym2, double &out) override;
    u32 GetPCIVOM(u8 pcieLane, CFunctionInfo *record) override;
    struct PcieVomSample {
        double p, q, r, s, e;
    };
    PcieVomSample CalculatePCIVOM(u8 pcieLane);
    u32 GetRXStatus(_td_RX_STATUS_SETTING setting, CFunctionInfo *record) override;
    // Not on this family: nothing added.
    u32 GetRXFFE(u8, CFunctionInfo *) override { return 0; }
    u32 GetRXDFE(u8, CFunctionInfo *) override { return 0; }
    u32 GetRXTDFE(u8, CFunctionInfo *) override { return 0; }
    u32 GetRXFFE(std::string, JSONWriter &, JSONWriter &) override { return 0; }
    u32 GetRXDFE(std::string, JSONWriter &, JSONWriter &) override { return 0; }
    u32 GetRXTDFE(std::string, JSONWriter &, JSONWriter &) override { return 0; }
    u32 GetVGA(u8, CFunctionInfo *) override { return 0; }
    u32 GetVGA(std::string, JSONWriter &, JSONWriter &, JSONWriter &) override { return 0; }
    u32 GetEHM(u8, JSONWriter &, JSONWriter &) override { return 0; }
    u32 GetRXFFE(CFunctionInfo *record) override { return GetRXFFE(8, record); }
    u32 GetRXDFE(CFunctionInfo *record) override { return GetRXDFE(8, record); }
    u32 GetRXTDFE(CFunctionInfo *record) override { return GetRXTDFE(8, record); }
    u32 GetAGC(CFunctionInfo *) override { return Silent(); }
    u32 GetXTX(CFunctionInfo *) override { return Silent(); }
    u32 GetSNR(CFunctionInfo *) override { return Silent(); }
    u32 GetMSE(CFunctionInfo *) override { return Silent(); }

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
    // Byte-argument forms beside the interface's: without a caller, not
    // implemented. The interface's forms stay reachable by their bool.
    using HSS_Base::SetDUTLPAbilities;
    using HSS_Base::SetFECRequest;
    using HSS_Base::SetFECAbility;
    using HSS_Base::SetPDD;
    u32 SetDUTLPAbilities(u32, u8) { return ZEL_NOT_IMPLEMENTED; }
    u32 SetFECRequest(u8) { return ZEL_NOT_IMPLEMENTED; }
    u32 SetFECAbility(u8) { return ZEL_NOT_IMPLEMENTED; }
    u32 SetPDD(u8) { return ZEL_NOT_IMPLEMENTED; }

    // Reads the block's registers and maps its lanes to the ports.
    PortLaneMap GetPortMap();

    CAdapter *adapter;

protected:
    BrenmoorFamilyAccess *Family() const;
    // The adapter's supported physical-layer bits from the access layer.
    virtual u64 SupportedPhysicalLayerBits();
    // The access layer's link state (the receive report's VOM item).
    virtual bool AccessLayerLinkUp();
    // Calls each(j, L) for port lane `lane` when it is below laneCount, else
    // for every lane of the port with a "Lane" result before each.
    template <typename Each> void ForReadOut(u8 lane, CFunctionInfo *record, Each each)
    {
        if (lane < laneCount && lane < physicalLanes.size()) {
            each(static_cast<u32>(lane), static_cast<u32>(physicalLanes[lane]));
            return;
        }
        for (u32 j = 0; j < laneCount && j < physicalLanes.size() && j < 4; j++) {
            if (record)
                record->AddResult("Lane", static_cast<u8>(j));
            each(j, static_cast<u32>(physicalLanes[j]));
        }
    }
    // VOM samples of a physical lane, averaged over those that completed;
    // false when none did. Reports into the record when one is given.
    bool MeasureVom(u8 physicalLane, u32 count, u32 timeout, u8 sym1, u8 sym2, CFunctionInfo *record, double &vom);
    // The port lane a decimal text names, or -1.
    int LaneOfText(const std::string &lane) const;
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
