// HSS_Base: the high-speed SerDes object an adapter points to, as the status
// report, the SerDes commands and the structured commands use it. It knows
// the port's lane count and the SerDes quad that serves each lane. This base
// answers for a port without SerDes support: its getters leave the fields as
// they are and report "not implemented" (0xC86A0003), its setters and
// measurements print the refusal. The per-family SerDes classes override
// what their hardware has. Also the records the SerDes commands hand to it.
#ifndef AGENT_PHY_HSS_BASE_H
#define AGENT_PHY_HSS_BASE_H

#include <list>
#include <string>
#include <vector>

#include "adapter_types.h"

// What the HSS command sets: the mode, pattern, coefficients, lanes and
// capacitor, in this order.
struct HSS_SETTING {
    u32 linkMode = 0;
    u32 hssMode = 0;           // _tdHSSMode
    u32 testSetting = 0;       // _DORV_IEEE_CONFORMANCE_TEST_SETTING
    u32 pattern = 0;           // _tdHSS_Patterns
    std::list<u32> fifoWords;
    u8 preCursor = 0;
    u8 mainCursor = 0;
    u8 postCursor = 0;
    u8 laneMask = 0;           // bit n: lane n
    u8 laneFlags[4] = {};
    u8 reserved = 0;
    u8 capacitor = 0;          // 0xFF: off
};

// Which parts of an HSS_SETTING the words gave.
enum HSS_SET_CHK : u32 {
    HSS_SET_MODE = 0x01,
    HSS_SET_PATTERN = 0x02,
    HSS_SET_PRE_CURSOR = 0x04,
    HSS_SET_MAIN = 0x08,
    HSS_SET_POST_CURSOR = 0x10,
    HSS_SET_LANES = 0x20,
    HSS_SET_CAPACITOR = 0x80,
};

// What GETRXSTATUS asks for.
struct _td_RX_STATUS_SETTING {
    u8 laneMask = 0;           // 0xFF: all lanes
    u32 vomValue = 20;
    u32 vomTime = 2000;
    u8 vomSymbol1 = 13;
    u8 vomSymbol2 = 18;
    u32 sampleCount = 5000;
    u32 reportFlags = 0;
    u32 last = 0;
};
constexpr u32 kRxStatusPpm = 0x10;
constexpr u32 kRxStatusDspState = 0x40;
constexpr u32 kRxStatusRemoteTxffe = 0x2000;
constexpr u32 kRxStatusVom = 0x4000;

class HSS_Base {
public:
    HSS_Base() = default;
    HSS_Base(const HSS_Base &) = delete;
    HSS_Base &operator=(const HSS_Base &) = delete;
    virtual ~HSS_Base() = default;

    // Status getters: each refreshes its fields below.
    virtual u32 GetAne();
    virtual u32 GetLinkMode();
    virtual u32 Get1GbAne();
    virtual u32 GetLPAne();
    virtual u32 GetDUTLPAbilities();
    virtual u32 GetFECRequest();
    virtual u32 GetFECAbility();
    virtual u32 GetFECStatus();
    virtual u32 GetPDD();
    virtual u32 Get10GSerialDetect();
    virtual u32 Get10GParallelDetect();
    virtual u32 Get1GSerialDetect();
    // Measurements that add to a result record.
    virtual u32 GetTXFFE(CFunctionInfo *record, u8 all);
    virtual u32 GetRXFFE(CFunctionInfo *record);
    virtual u32 GetRXDFE(CFunctionInfo *record);
    virtual u32 GetRXTDFE(CFunctionInfo *record);
    virtual u32 GetAGC(CFunctionInfo *record);
    virtual u32 GetXTX(CFunctionInfo *record);
    virtual u32 GetMSE(CFunctionInfo *record);
    virtual u32 GetSNR(CFunctionInfo *record);
    virtual u32 GetPPM(CFunctionInfo *record);
    virtual u32 GetPCIVOM(u8 lane, CFunctionInfo *record);
    virtual u32 GetRXStatus(_td_RX_STATUS_SETTING setting, CFunctionInfo *record);
    // Settings and the time-to-link measurement.
    virtual u32 SetHSS(HSS_SETTING setting, HSS_SET_CHK mask);
    virtual u32 SetLinkMode(u32 linkMode);
    virtual u32 SetPattern(_DORV_IEEE_CONFORMANCE_TEST_SETTING setting);
    virtual u32 SetTXFFE(u32 preCursor, u32 mainCursor, u32 postCursor);
    virtual u32 GetTTL(u64 timeout, u64 stable);

    // Link status and lane summary as JSON text.
    virtual u32 LinkGetStatus(std::string &text);
    virtual u32 GetLaneSummary(std::string &text);
    // Link control.
    virtual u32 RestartAN();
    virtual u32 ForceLinkUp(bool on);
    virtual u32 AutoNeg(bool on);
    virtual u32 LinkFECRequest(bool on);
    virtual u32 LinkFECAbility(bool on);
    virtual u32 ANClause37(bool on);
    virtual u32 PCSEnabled(bool on);
    virtual u32 SetPMD(std::string pmd);
    virtual u32 SetSpeed(std::string speed);
    virtual u32 SetCapability(std::string capability);
    virtual u32 ResetCapability(std::string capability);
    virtual u32 GetValidLinkModes(std::vector<std::string> &modes);
    // Also sends "Error: HSS Command Not Supported\r\n" in the base.
    virtual u32 resetLink();
    // The register offset of a lane's initial transmit taps in its quad.
    virtual u32 GetTxffeAddress(std::string lane, unsigned &offset, bool &trained);

    // The SerDes lanes of the port and, per lane, its quad.
    u8 laneCount = 0;
    std::vector<u8> laneQuad;

    // Fields the getters fill (flags 0 or 1).
    u32 ane = 0;
    u32 linkMode = 0;          // a LINK_MODE value
    u32 linkModeSelect = 0;    // 0 to 7
    u32 pmd10g = 0;
    u32 pmd1g = 0;
    u32 krAbility = 0, kxAbility = 0, kx4Ability = 0;
    u32 lpKrAbility = 0, lpKxAbility = 0, lpKx4Ability = 0;
    u32 ane1g = 0;
    u32 lpAne = 0;
    u32 fecRequest = 0, fecAbility = 0, fecStatus = 0;
    u32 parallelDetect = 0;
    u32 serialDetect10g = 0;
    u32 parallelDetect10g[4] = {};
    u32 serialDetect1g = 0;

protected:
    // Prints "Error: HSS Command Not Supported\r\n"; the not-implemented status.
    static u32 Refuse();
};

#endif
