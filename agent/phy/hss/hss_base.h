// HSS_Base: the high-speed SerDes object of an adapter, which the older
// SerDes commands (HSS, TTL, TXFFE, SNR, PCIVOM, GETRXSTATUS, the status
// report) and the LINK and LANE commands of the structured tree call. The
// plain object answers every operation as "not supported" in one of four
// fixed ways; the family classes override what their hardware has. Also
// the records the commands hand to it, the cache of link and ability state
// its refresh operations fill, and two helpers the family classes share.
#ifndef AGENT_PHY_HSS_BASE_H
#define AGENT_PHY_HSS_BASE_H

#include <list>
#include <string>
#include <vector>

#include "adapter_types.h"
#include "tx_pat_gen.h"

// What the HSS command sets. Passed by value: every callee gets its own
// copy, user-pattern list included.
struct HSS_SETTING {
    u32 linkMode = 0;                          // registered by the mode keyword; 0 none
    _tdHSSMode hssMode = HSS_MODE_UNDEFINED;   // the mode to force
    _DORV_IEEE_CONFORMANCE_TEST_SETTING ieeeTest{};
    _tdHSS_Patterns pattern{};
    std::list<u32> userPattern;                // words of "FIFO:", in order
    u8 cm1 = 0;
    u8 c0 = 0;
    u8 c1 = 0;
    u8 laneMask = 0;                           // bit n: lane n
    u8 laneOn[4] = {};                         // lanes 0 to 3 named
    u8 cap = 0;                                // 0xFF: "OFF"
};

// Which parts of an HSS_SETTING the command was given (0x40 is never set).
enum HSS_SET_CHK : u8 {
    HSS_SET_MODE = 0x01,
    HSS_SET_PATTERN = 0x02,
    HSS_SET_CM1 = 0x04,
    HSS_SET_C0 = 0x08,
    HSS_SET_C1 = 0x10,
    HSS_SET_LANES = 0x20,
    HSS_SET_CAP = 0x80,
};
// The bits that make SetHSS act instead of report.
constexpr u8 kHssActionBits = HSS_SET_MODE | HSS_SET_PATTERN | HSS_SET_CM1 | HSS_SET_C0 | HSS_SET_C1 | HSS_SET_CAP;
constexpr u8 kHssCoefficientBits = HSS_SET_CM1 | HSS_SET_C0 | HSS_SET_C1;

// One transmit coefficient of a family's coefficient register: its bit in
// the set, its field, where the setting keeps it and its label.
struct HssCoefficientField {
    u8 bit;
    u32 msb, lsb;
    u8 HSS_SETTING::*value;
    const char *label;
};

// What GETRXSTATUS asks for.
struct _td_RX_STATUS_SETTING {
    u8 laneMask = 0;           // bit n: lane n; 0xFF all lanes (the command makes 0 all)
    u32 vomValue = 20;
    u32 vomTime = 2000;
    u8 vomSymbol1 = 13;
    u8 vomSymbol2 = 18;
    u32 sampleCount = 5000;
    u32 reportFlags = 0;       // 0: every item
    u32 last = 0;
};
constexpr u32 kRxStatusPpm = 0x10;
constexpr u32 kRxStatusDspState = 0x40;
constexpr u32 kRxStatusRemoteTxffe = 0x2000;
constexpr u32 kRxStatusVom = 0x4000;

// A lane mask, bit n for lane n; all ones for every lane.
using _tdwLanes = u32;
// The diagnostics library's lane set: one byte per lane 0 to 3, non-zero on.
struct _DORV_IEEE_HSS_LANES {
    u8 lane[4];
};
// Taken by SetLinkMode(_tdLinkSettings), which no family implements.
struct _tdLinkSettings {
    u32 value;
};

// The display name of an HSS mode ("UndefinedHSSMode" to "SkipHSSMode";
// "NONE" above 39).
const char *HssModeName(u32 mode);

// The operations in their slot order after the destructor: name, parameters
// and what the plain object does.
#define HSS_BASE_OPERATIONS(X)                                                                                         \
    X(ClearTestSettings, (HSS_SETTING setting), Message())                                                             \
    X(GetAne, (), Message())                                                                                           \
    X(GetLink, (), Message())                                                                                          \
    X(GetLinkMode, (), Message())                                                                                      \
    X(GetTTL, (CFunctionInfo * record, u64 timeout, u64 stable), Message())                                           \
    X(GetTTL, (u64 timeout, u64 stable), Message())                                                                    \
    X(Get1GbAne, (), Message())                                                                                        \
    X(GetLPAne, (), Message())                                                                                         \
    X(SetFunctions, (), Message())                                                                                     \
    X(SetLanes, (_DORV_IEEE_HSS_LANES lanes), Message())                                                               \
    X(SetLinkMode, (u32 linkMode), Message())                                                                          \
    X(SetLinkMode, (_tdLinkSettings settings), Message())                                                              \
    X(SetLinkMode, (HSS_SETTING setting), Message())                                                                   \
    X(resetLink, (), Message())                                                                                        \
    X(SetPattern, (_DORV_IEEE_CONFORMANCE_TEST_SETTING test), Message())                                               \
    X(SetTXFFE, (u32 cm1, u32 c0, u32 c1), Message())                                                                  \
    X(SetHSS, (HSS_SETTING setting, HSS_SET_CHK set), Message())                                                       \
    X(SetInitTXFFE, (std::string lane, s8 cm1, s8 c0, s8 c1), Message())                                              \
    X(SetTXFFEForce, (std::string lane, s8 cm1, s8 c0, s8 c1), Message())                                             \
    X(GetTxffeAddress, (_tdwLanes lanes), Message())                                                                   \
    X(ResetAutoNegotiation, (), Message())                                                                             \
    X(SetDirectAttach, (), Message())                                                                                  \
    X(SetSRLRAttach, (), Message())                                                                                    \
    X(SetDefaultAttach, (), Message())                                                                                 \
    X(BERPrbs31, (u32 seconds), Message())                                                                             \
    X(GetDUTLPAbilities, (), Message())                                                                                \
    X(SetDUTLPAbilities, (u32 bits, bool on), Message())                                                               \
    X(SetFECRequest, (bool on), Message())                                                                             \
    X(GetFECRequest, (), Message())                                                                                    \
    X(SetFECAbility, (bool on), Message())                                                                             \
    X(GetFECAbility, (), Message())                                                                                    \
    X(GetFECStatus, (), Message())                                                                                     \
    X(SetPDD, (bool on), Message())                                                                                    \
    X(GetPDD, (), Message())                                                                                           \
    X(Get10GSerialDetect, (), Message())                                                                               \
    X(Get10GParallelDetect, (), Message())                                                                             \
    X(Get1GSerialDetect, (), Message())                                                                                \
    X(GetRXFFE, (CFunctionInfo * record), RecordError(record))                                                         \
    X(GetRemoteTXFFE, (u8 lane, CFunctionInfo * record), RecordError(record))                                          \
    X(GetRXFFE, (u8 lane, CFunctionInfo * record), RecordError(record))                                                \
    X(GetRXDFE, (u8 lane, CFunctionInfo * record), RecordError(record))                                                \
    X(GetRXTDFE, (u8 lane, CFunctionInfo * record), RecordError(record))                                               \
    X(GetVOM, (u8 lane, u32 level, u32 time, u8 sym1, u8 sym2, CFunctionInfo * record), RecordError(record))          \
    X(GetRXStatus, (_td_RX_STATUS_SETTING setting, CFunctionInfo * record), RxStatusRefusal(record))                   \
    X(GetTXFFE, (CFunctionInfo * record, u8 all), RecordError(record))                                                 \
    X(GetRXDFE, (CFunctionInfo * record), RecordErrorNa(record, "RXDFE"))                                              \
    X(GetRXTDFE, (CFunctionInfo * record), RecordErrorNa(record, "RXTDFE"))                                            \
    X(GetAGC, (CFunctionInfo * record), RecordErrorNa(record, "AGC"))                                                  \
    X(GetXTX, (CFunctionInfo * record), RecordErrorNa(record, "XTX"))                                                  \
    X(GetSNR, (CFunctionInfo * record), RecordErrorNa(record, "SNR"))                                                  \
    X(GetMSE, (CFunctionInfo * record), RecordErrorNa(record, "MSE"))                                                  \
    X(GetPPM, (CFunctionInfo * record), RecordErrorNa(record, "PPM"))                                                  \
    X(GetPPM, (u8 lane, CFunctionInfo * record), RecordErrorNa(record, "PPM"))                                         \
    X(GetVGA, (u8 lane, CFunctionInfo * record), RecordErrorNa(record, "VGA"))                                         \
    X(GetPCIVOM, (u8 lane, CFunctionInfo * record), Message())                                                         \
    X(ReadI2C, (u32 device, u32 reg, u32 * value), Refuse("Error: RI2C Command Not Supported\r\n"))                   \
    X(WriteI2C, (u32 device, u32 reg, u32 value), Refuse("Error: WI2C Command Not Supported\r\n"))                    \
    X(SetPattern, (HSS_SETTING setting), Message())                                                                    \
    X(GetTxffeAddress, (std::string lane, u32 & offset, bool &flag), Silent())                                         \
    X(GetDSPState, (u8 lane, std::string & out), Silent())                                                             \
    X(GetANState, (std::string & out), Silent())                                                                       \
    X(GetTFLState, (u8 lane, std::string & out), Silent())                                                             \
    X(GetRemoteTXFFE, (std::string lane, JSONWriter & out), Silent())                                                  \
    X(GetRXFFE, (std::string lane, JSONWriter & first, JSONWriter & second), Silent())                                 \
    X(GetRXDFE, (std::string lane, JSONWriter & first, JSONWriter & second), Silent())                                 \
    X(GetRXTDFE, (std::string lane, JSONWriter & first, JSONWriter & second), Silent())                                \
    X(GetVOM, (u8 lane, u32 level, u32 time, u8 sym1, u8 sym2, double &out), Silent())                                 \
    X(GetPPM, (std::string lane, JSONWriter & out), Silent())                                                          \
    X(GetVGA, (std::string lane, JSONWriter & first, JSONWriter & second, JSONWriter & third), Silent())               \
    X(GetEHM, (u8 lane, JSONWriter & first, JSONWriter & second), Silent())                                            \
    X(LinkGetStatus, (std::string & out), Silent())                                                                    \
    X(GetLaneSummary, (std::string & out), Silent())                                                                   \
    X(ForceLinkUp, (bool on), Silent())                                                                                \
    X(RestartAN, (), Silent())                                                                                         \
    X(AutoNeg, (bool on), Silent())                                                                                    \
    X(LinkFECRequest, (bool on), Silent())                                                                             \
    X(LinkFECAbility, (bool on), Silent())                                                                             \
    X(ANClause37, (bool on), Silent())                                                                                 \
    X(SetPMD, (std::string pmd), Silent())                                                                             \
    X(SetSpeed, (std::string speed), Silent())                                                                         \
    X(GetValidLinkModes, (std::vector<std::string> & out), Silent())                                                   \
    X(SetCapability, (std::string capability), Silent())                                                               \
    X(ResetCapability, (std::string capability), Silent())                                                             \
    X(PCSEnabled, (bool on), Silent())

class HSS_Base {
public:
    // Everything zero, false or empty, but linkModeSelect 9 (unknown).
    HSS_Base() = default;
    HSS_Base(const HSS_Base &) = delete;
    HSS_Base &operator=(const HSS_Base &) = delete;
    virtual ~HSS_Base() = default;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define HSS_BASE_DECLARE(name, params, plain) virtual u32 name params { return plain; }
    HSS_BASE_OPERATIONS(HSS_BASE_DECLARE)
#undef HSS_BASE_DECLARE
#pragma GCC diagnostic pop

    // The cache the refresh operations fill, in declaration order.
    bool linkUp = false;
    bool anEnabled = false;
    bool oneGigAnEnabled = false;
    bool partnerAnEnabled = false;
    u32 port = 0;
    u32 linkMode = 0;                          // a LINK_MODE value
    _tdHSSMode hssMode = HSS_MODE_UNDEFINED;
    std::string linkModeName;
    u32 speedCode = 0;                         // 1 100M, 2 1G, 3..5 10G, 6 40G, 9 20G, 10 none
    u32 mseValue = 0;
    u32 ppmValue = 0;
    u32 tenGigPmd = 0;                         // an _tdHSSMode value
    u32 linkModeSelect = 9;                    // 0 to 7; 9 unknown
    u32 oneGigPmd = 0;                         // an _tdHSSMode value
    u64 dutAbilities = 0;
    u64 partnerAbilities = 0;
    bool dutKx = false, dutKr = false, dutKx4 = false;
    bool partnerKx = false, partnerKx4 = false, partnerKr = false;
    bool fecRequested = false;
    bool fecAbility = false;
    bool fecActive = false;
    bool pdd = false;
    bool serialSignal10G = false;
    bool parallelSignal10G[4] = {};
    bool serialSignal1G = false;
    u8 laneCount = 0;                          // HSS lanes of the port
    std::vector<u8> physicalLanes;             // physical SerDes lane of each port lane

protected:
    // Sends "Error: HSS Command Not Supported\r\n"; 0xC86A0003.
    static u32 Message();
    // 0xC86A0003 and nothing else.
    static u32 Silent();
    // Adds "HSS Command Not Supported\r\n" to the record; 0xC86A0003.
    static u32 RecordError(CFunctionInfo *record);
    // As RecordError, and "NA\r\n" under the key.
    static u32 RecordErrorNa(CFunctionInfo *record, const char *key);
    // Sends the text; 0xC86A0003.
    static u32 Refuse(const char *text);
    // The receive-status refusal: its error, eight placeholder results and
    // the printed error.
    static u32 RxStatusRefusal(CFunctionInfo *record);
};

// Number of operations after the destructor.
constexpr int CountHssOperations()
{
    int count = 0;
#define HSS_BASE_COUNT(name, params, plain) count++;
    HSS_BASE_OPERATIONS(HSS_BASE_COUNT)
#undef HSS_BASE_COUNT
    return count;
}
static_assert(CountHssOperations() == 84, "the HSS interface has 84 operations after its destructor");

// Shared by the family classes: the status of the adapter's current PHY
// (host or line side by the adapter's PHY side) from its link-status
// component, as the JSON text of the adapter's object with the tag
// ("LINK-STATUS" or "LANE-STATUS"). An empty object ("{\r\n}") answers
// 0xC86A0003 and stays; otherwise the object is emptied and 0 answered.
enum class HssStatusKind { Link, Lane };
u32 HssTaggedStatus(CAdapter *adapter, HssStatusKind kind, std::string &out);
// The second half of it: the tagged object's text; an empty object answers
// 0xC86A0003 and stays, any other is emptied.
u32 HssTakeTaggedObject(CAdapter *adapter, const char *tag, std::string &out);

// The link operations the family classes forward to the current PHY's
// link control, with the status of the component (0xC86A0003 without a
// PHY or component). Clause 37 goes to SetCL37AN or, for the 40-gigabit
// class, to the component's own ANClause37.
enum class HssLinkOp {
    RestartAN, ForceLinkUp, FecRequest, FecAbility, Clause37, AnClause37, SetCapability, ResetCapability,
    AnEnable, PcsEnabled, SetSpeed, SetPmd
};
u32 HssForwardLinkOp(CAdapter *adapter, HssLinkOp op, bool on = false, const std::string &name = "");

// The time-to-link measurements' global interpreter variables, set where an
// interpreter runs.
void HssSetVariable(const char *name, const char *value);
void HssSetFloatVariable(const char *name, float value);
void HssSetIntVariable(const char *name, int value);

#endif
