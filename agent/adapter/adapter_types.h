// Parameter types of the adapter interface that belong to subsystems built
// later (PHY and SerDes components, IEEE test modes, the family adapters):
// the 32-bit choice values as enumerations and the records as plain
// structures; the PHY and MAC classes the adapter keeps lists of come from
// agent/phy.
#ifndef AGENT_ADAPTER_ADAPTER_TYPES_H
#define AGENT_ADAPTER_ADAPTER_TYPES_H

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dorv_ieee.h"
#include "zel_types.h"

using i8 = s8;
using i32 = s32;

class CAdapter;
class CFunctionInfo;
class JSONWriter;
class HSS_Base;

// IEEE link-test choices: 1 and 2 (3 for the MDI type) select, any other value
// leaves the PHY bit unchanged.
enum _IEEE_FORCE_LINK : u32 {};
enum _IEEE_DISABLE_SCRAMBLER : u32 {};
enum _IEEE_DISABLE_4B5B : u32 {};
enum _IEEE_FORCE_34 : u32 {};
enum _IEEE_SMART_SPEED : u32 {};
enum _IEEE_MASTER_SLAVE : u32 {};
enum _IEEE_ANE : u32 {};
enum _IEEE_MDI_TYPE : u32 {};
enum _IEEE_TXRX_STATE : u32 {};
enum _DORV_IEEE_CONFORMANCE_TEST_SETTING : u32 {};
enum _DORV_PACKET_HEADER : u32 {};
enum _DORV_PACKET_DATA : u32 {};
enum ModeType : u32 {};
enum tdQueryType : u32 {};
// A SerDes (HSS) mode, 0 to 39, as the HSS objects and the transmit-lane
// control take it.
enum _tdHSSMode : u32 {
    HSS_MODE_UNDEFINED = 0, HSS_MODE_XAUI = 1, HSS_MODE_CX4 = 2, HSS_MODE_KX = 3, HSS_MODE_KX4 = 4,
    HSS_MODE_KR4AN = 5, HSS_MODE_BX = 6, HSS_MODE_BXAN = 7, HSS_MODE_SFI1G = 8, HSS_MODE_SFI1GAN = 9,
    HSS_MODE_SFI10G = 10, HSS_MODE_KR = 11, HSS_MODE_XFI = 12, HSS_MODE_KX4BP = 13, HSS_MODE_KX4BPAN = 14,
    HSS_MODE_KX4BPSGMII = 15, HSS_MODE_SGMIIKXBX = 16, HSS_MODE_SGMIISFI = 17, HSS_MODE_KXBX = 18, HSS_MODE_KXBXAN = 19,
    HSS_MODE_SERDES = 20, HSS_MODE_CR4 = 21, HSS_MODE_KR4 = 22, HSS_MODE_XLAUI = 23, HSS_MODE_XLPPI = 24,
    HSS_MODE_XGMIISFI = 25, HSS_MODE_SGMII = 26, HSS_MODE_CR1 = 27, HSS_MODE_CR4CU = 28, HSS_MODE_CR1CU = 29,
    HSS_MODE_HUNDRED = 30, HSS_MODE_GIG = 31, HSS_MODE_TENGB = 32, HSS_MODE_SR = 33, HSS_MODE_LR = 34,
    HSS_MODE_SFPCU = 35, HSS_MODE_SR4 = 36, HSS_MODE_LR4 = 37, HSS_MODE_KR2 = 38, HSS_MODE_SKIP = 39,
};
enum CurrentHssPhyDef : u32 { HSS_PHY_NONE = 0, HSS_PHY_INTERNAL = 1, HSS_PHY_EXTERNAL = 2 };
enum E_EXECUTION_MODE_PCIE_LCB : u32 { PCIE_LCB_READ = 0, PCIE_LCB_WRITE = 1 };
enum E_REGISTER_SPACE_PCIE_LCB : u32 {};
enum E_REG_ACCESS_MODE : u32 {};
enum E_LBCSUBCOMMAND : u32 {};
// PHY kinds; 0 is no (external) PHY. 16 is a second number of the
// PalmGateNS kind that no adapter uses.
enum PHY_TYPE : u32 {
    PHY_TYPE_NONE = 0,
    PHY_TYPE_RAVESK = 1,
    PHY_TYPE_MEROPHY = 2,
    PHY_TYPE_RAVESK73 = 3,
    PHY_TYPE_ONDEL = 4,
    PHY_TYPE_ORRIMO_OR4223 = 5,
    PHY_TYPE_OSML = 6,
    PHY_TYPE_LDRV = 7,
    PHY_TYPE_RAVESK73_MLW = 8,
    PHY_TYPE_TRVQ = 9,
    PHY_TYPE_QLLN = 10,
    PHY_TYPE_OTHER_BASET = 11,
    PHY_TYPE_OKL = 12,
    PHY_TYPE_YSKA = 13,
    PHY_TYPE_M46K = 14,
    PHY_TYPE_PALMGATE_NS = 15,
    PHY_TYPE_PALMGATE_NS_ALT = 16,
};


// The parameter record of every tap-forcing and test-pattern request. Taken
// by value everywhere: a callee works on its own copy, text included. A tap
// of 127 asks to keep the tap's present value; lane 255 names no lane.
struct PHY_PARAM {
    u8 lane = 0;
    u32 patternCode = 0;    // test-pattern or IEEE test-mode code
    u32 prbsSelect = 0;     // 0 PRBS31, 1 PRBS7, 2 PRBS9, 15 square wave
    u32 prbsSubSelect = 0;  // 0, or 4 with the square wave
    u32 squareWave = 0;     // 4 for "SQUARE8", else 0
    s8 cm1 = 0;             // pre-cursor tap C(-1)
    s8 c0 = 0;              // main tap C(0)
    s8 c1 = 0;              // post-cursor tap C(+1)
    std::string modeText;   // equaliser mode or table name
    s32 balanceLegCode = 0;
    bool balanceLegEnable = false;
};
// How the time-to-link measurement takes the link down. The values past 3
// (negative ones too) restart autonegotiation through the current PHY.
enum LINKDOWN_METHOD : s32 {
    LINKDOWN_AN_RESTART = 0,
    LINKDOWN_AQ_RESET = 1,
    LINKDOWN_MAC_RESET = 2,
    LINKDOWN_PHY_RESET = 3,
};
// What one time-to-link measurement is asked to do; times in milliseconds.
struct _TTL_PARAMS {
    std::string laneText;          // kept, never read
    u64 timeoutMs = 0;             // each waiting phase; 0 is refused
    u64 initialWaitMs = 0;         // OSML path: wait after taking the link down
    u64 reserved1 = 0, reserved2 = 0;
    LINKDOWN_METHOD linkDownMethod = LINKDOWN_AN_RESTART;
    u64 glitchDurationMs = 0;      // 0: no glitch check
    u64 glitchSampleIntervalMs = 0;
    u64 pollIntervalMs = 0;        // 0: the link-up watch polls without pause
};
// What the LINK command's time-to-link measurement starts from: 15 s per
// waiting phase, 50 ms initial wait, autonegotiation restart, no glitch
// check (sampled every second when asked for), polls without pause.
inline _TTL_PARAMS LinkTtlDefaults()
{
    _TTL_PARAMS params;
    params.timeoutMs = 15000;
    params.initialWaitMs = 50;
    params.linkDownMethod = LINKDOWN_AN_RESTART;
    params.glitchDurationMs = 0;
    params.glitchSampleIntervalMs = 1000;
    params.pollIntervalMs = 0;
    return params;
}
// One eye-margin run; a record made without values (a caller that fills in
// only some) holds zeros, so copying it never reads an unset field.
struct _EHM_PARAMS {
    std::string mode;
    std::string results;
    std::string format;
    u32 polls = 0;
    bool verbose = false;
    u32 start = 0, end = 0, min = 0, max = 0, error = 0;
};
struct portMapping {
    u32 port = 0;
    u32 lane = 0;
    u32 function = 0;
    u16 externalPhyCode = 0;  // 50 names the LDRV external PHY, 49 the QLLN one
    std::list<u32> lanes;
    std::list<u32> ports;
    // The 100-gigabit and system-on-chip families' port (255: not found).
    static constexpr u16 kNotFound = 255;
    u16 macPort = 0;          // logical port of the PCI function; its low byte goes to the firmware
    u16 pcsPort = 0;          // lane within the PCS quad
    u16 pmdSerdesNumber = 0;  // first SerDes lane of the port
    u16 pcsQuad = 0;
    u16 cageNodeHandle = 0;   // topology handle of the module cage
    u16 cageType = 0;         // 17/18 SFP, 19/20 QSFP, 255 none
    std::vector<s32> sharedCagePorts;
    bool muxed = false;
    bool breakout = false;
    std::vector<u16> serdesAddresses;
    u16 sensorAddress = 0;    // the SBus address of the port's sensor block
};
struct Linkstatusreq {
    std::string name;
    u32 request = 0;  // 3 remote fault, 4 local fault
};
struct lesmLogBuilder {};

// A test matrix bound to an adapter (hal_matrix.h).
class HAL_Matrix;

// The PHY container and the MAC model (agent/phy).
#include "mac.h"
#include "phy.h"

#endif
