// HSS_Kestrolm: the SerDes helper of the KestrolmDE family's Ravesk devices.
// It works on the port's Kestrolm register block in TESK space 0 (port 1
// the second block at 0x8200, every other port the first at 0x4200): link
// status and speed, autonegotiation, the time to link, mode forcing, the
// transmit FFE override and the receive equaliser read-outs; the link
// operations go to the current PHY's link control.
#ifndef AGENT_PHY_HSS_KESTROLM_H
#define AGENT_PHY_HSS_KESTROLM_H

#include "hss_base.h"
#include "tx_param_records.h"

class CAdapter;

class HSS_Kestrolm : public HSS_Base {
public:
    // Offsets from the block's base.
    static constexpr u32 kFirstBlock = 0x4200, kSecondBlock = 0x8200;
    static constexpr u32 kLinkStatus = 0x000, kLinkControl = 0x00C, kLinkControl2 = 0x024, kFecStatus = 0x094,
                         kRxVga = 0x2B0, kRxTdfe1 = 0x2B8, kRxTdfe2 = 0x2BC, kRxTdfe3 = 0x2C0, kRxFfe = 0x2C8,
                         kRxDfe1 = 0x2CC, kRxDfe2 = 0x2D0, kTxFfeOverride = 0x1318, kTxFfeControl = 0x1320,
                         kTxFfeInUse = 0x1340;
    // How often the time to link looks for the link, one millisecond apart.
    static constexpr u32 kTtlPolls = 10000;

    // What the link-status read returns beside its status.
    struct LinkStatusWord {
        u32 speedMbps = 0;
        u8 linkUp = 0;   // bit 27
        u8 autoneg = 0;  // bit 28
        u8 bit29 = 0;
        u8 bit30 = 0;
    };

    explicit HSS_Kestrolm(CAdapter *owner);

    using HSS_Base::GetRXDFE;
    using HSS_Base::GetRXFFE;
    using HSS_Base::GetRXTDFE;
    using HSS_Base::GetTTL;
    using HSS_Base::GetTXFFE;
    using HSS_Base::GetVGA;
    using HSS_Base::SetLinkMode;
    using HSS_Base::SetPattern;
    using HSS_Base::SetTXFFE;

    u32 GetAne() override;
    u32 GetLink() override;
    u32 GetLinkMode() override;
    u32 GetTTL(CFunctionInfo *record, u64 timeout, u64 stable) override;
    u32 GetTTL(u64 timeout, u64 stable) override;
    u32 Get1GbAne() override { return Silent(); }
    u32 GetLPAne() override { return Silent(); }
    u32 SetFunctions() override { return Silent(); }
    u32 SetLanes(_DORV_IEEE_HSS_LANES) override { return Silent(); }
    u32 SetLinkMode(u32) override { return Silent(); }
    u32 SetLinkMode(_tdLinkSettings) override { return Silent(); }
    u32 SetLinkMode(HSS_SETTING) override { return Silent(); }
    u32 SetTXFFE(u32 cm1, u32 c0, u32 c1) override;
    u32 SetHSS(HSS_SETTING setting, HSS_SET_CHK set) override;
    // Sets bit 28 of the link control; a failed read writes nothing and
    // answers its status, else the write's status.
    u32 ResetAutoNegotiation() override;
    u32 SetDirectAttach() override { return Silent(); }
    u32 SetSRLRAttach() override { return Silent(); }
    u32 SetDefaultAttach() override { return Silent(); }
    u32 BERPrbs31(u32) override { return Silent(); }
    u32 GetDUTLPAbilities() override { return 0; }
    u32 GetFECRequest() override { return Silent(); }
    u32 GetFECAbility() override { return Silent(); }
    u32 GetFECStatus() override;
    u32 GetPDD() override { return Silent(); }
    u32 Get10GSerialDetect() override { return Silent(); }
    u32 Get10GParallelDetect() override { return Silent(); }
    u32 Get1GSerialDetect() override { return Silent(); }
    u32 GetRXFFE(CFunctionInfo *record) override;
    u32 GetRXStatus(_td_RX_STATUS_SETTING setting, CFunctionInfo *record) override;
    u32 GetTXFFE(CFunctionInfo *record, u8 all) override;
    u32 GetRXDFE(CFunctionInfo *record) override;
    u32 GetRXTDFE(CFunctionInfo *record) override;
    u32 GetAGC(CFunctionInfo *) override { return Silent(); }
    u32 GetXTX(CFunctionInfo *) override { return Silent(); }
    u32 GetSNR(CFunctionInfo *) override { return Silent(); }
    u32 GetMSE(CFunctionInfo *) override { return Silent(); }
    u32 GetPPM(CFunctionInfo *) override { return Silent(); }
    u32 GetPPM(u8, CFunctionInfo *) override { return Silent(); }
    u32 GetVGA(u8 lane, CFunctionInfo *record) override;
    u32 ReadI2C(u32, u32, u32 *) override { return Silent(); }
    u32 WriteI2C(u32, u32, u32) override { return Silent(); }
    u32 SetPattern(HSS_SETTING setting) override;
    u32 LinkGetStatus(std::string &out) override;
    u32 GetLaneSummary(std::string &out) override;
    u32 ForceLinkUp(bool on) override;
    u32 RestartAN() override;
    u32 AutoNeg(bool) override { return Silent(); }
    u32 LinkFECRequest(bool on) override;
    u32 LinkFECAbility(bool on) override;
    u32 ANClause37(bool on) override;
    u32 SetPMD(std::string) override { return Silent(); }
    u32 SetCapability(std::string capability) override;
    u32 ResetCapability(std::string capability) override;

    // Mode forcing: KR (11) and KX (3) only; any other mode answers 1 and
    // writes nothing.
    u32 ForceLinkMode(HSS_SETTING setting);
    // The coefficient write of the set's coefficient bits; 0.
    u32 SetTXFFE(HSS_SETTING setting, HSS_SET_CHK set);
    // Cm1, C0, C1 from the override or the in-use register; the last read's status.
    u32 GetTXFFE(_tdwLanes lanes, _tdCoefs *coefs);
    // The link-status read: the speed code goes to the current HSS object.
    u32 ReadLinkStatus(LinkStatusWord &word);

    CAdapter *adapter = nullptr;

    // One signed receive tap: its result key and field.
    struct Tap {
        const char *key;
        u32 offset, msb, lsb;
    };

private:
    // Adds the taps' signed values to the record; 0.
    template <size_t N> u32 AddTaps(const Tap (&taps)[N], CFunctionInfo *record);
    u32 Base() const { return port == 1 ? kSecondBlock : kFirstBlock; }
    u32 Read(u32 offset, u32 msb, u32 lsb, u32 &value);
    u32 Write(u32 offset, u32 msb, u32 lsb, u32 value);
    // A field of a register read once, 0 when the read failed.
    u32 Field(u32 offset, u32 msb, u32 lsb);
    // 6 with the link up, 1 otherwise.
    u32 LinkState();
};

#endif
