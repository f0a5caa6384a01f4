// Adapter_PalmgateNS's transmit side: "TX GET-STATUS" (the QLLN PHY's
// transmit state, or the Jastro lane's FFE coefficients), "TX SET-PATTERN"
// (the LDRV PHY's copper test modes over MDIO, or PRBS patterns through the
// Jastro firmware's command port, lane registers and pattern components) and
// "TX ENABLE-SERDES".
#include <list>
#include <string>

#include "adapter_palmgate.h"
#include "admin_queue_ctrl_status.h"
#include "jastro_cpi.h"
#include "json_writer.h"
#include "link_ctrl.h"
#include "orvu.h"
#include "palmgate_words.h"
#include "phy_ctrl_status.h"
#include "tx_eq_ctrl.h"
#include "tx_link_ctrl.h"
#include "tx_pat_gen.h"
#include "zel_os.h"

namespace {

constexpr u32 kRefused = 1;
constexpr u32 kTeskPort = 2;
constexpr u32 kSpeedWord = 0xA0030000, kStepWord = 0xA00F0001, kMiddleStepWord = 0xA00F0003;
constexpr u32 kQuillonLaneValue = 0xC0000140, kLaneEnableBits = 0xC0000000;
constexpr u32 kLastSerdesLane = 7;
constexpr u16 kAllLanes = 0xFFFF;

// Lanes 0 to 3 upwards from 0x80008, lanes 4 to 7 downwards from 0x106008.
u32 LaneRegister(u32 lane) { return lane < 4 ? 0x80008 + 0x2000 * lane : 0x106008 - 0x2000 * (lane - 4); }

struct SpeedCode {
    const char *text;
    u32 code;
};
constexpr SpeedCode kQuillonSpeeds[] = {{"10G", 0x0C}, {"25G", 0x15}};
constexpr SpeedCode kJastroSpeeds[] = {{"1G", 0x06}, {"10G", 0x0C}, {"25G", 0x15}};

// The first table entry the speed text contains; 0 for none.
template <size_t N> u32 SpeedCodeOf(const SpeedCode (&table)[N], const std::string &speed)
{
    for (const SpeedCode &s : table) {
        if (speed.find(s.text) != std::string::npos)
            return s.code;
    }
    return 0;
}

// The LDRV PHY's copper test modes: register and the bits of the mode.
struct TestMode {
    const char *name;
    u32 device, reg;
    u16 bits;
};
constexpr u32 kGigabitTestDevice = 0x1D, kGigabitTestRegister = 0xC501, kTenGigTestDevice = 1, kTenGigTestRegister = 0x84;
constexpr TestMode kTestModes[] = {
    {"G1", 0x1D, 0xC501, 0x2000},   {"G2", 0x1D, 0xC501, 0x4000},   {"G3", 0x1D, 0xC501, 0x6000},
    {"G4", 0x1D, 0xC501, 0x8000},   {"XG1", 1, 0x84, 0x2000},       {"XG2", 1, 0x84, 0x4000},
    {"XG3", 1, 0x84, 0x6000},       {"XG4DT1", 1, 0x84, 0x8400},    {"XG4DT2", 1, 0x84, 0x8800},
    {"XG4DT3", 1, 0x84, 0x9000},    {"XG4DT4", 1, 0x84, 0x9400},    {"XG4DT5", 1, 0x84, 0x9800},
    {"XG5", 1, 0x84, 0xA000},       {"XG6", 1, 0x84, 0xC000},       {"XG7", 1, 0x84, 0xE000},
};
constexpr u32 kTestModeSettleMs = 100;

} // namespace

u32 Adapter_PalmgateNS::TxGetStatus(std::list<std::string> &words, std::string &out)
{
    std::string side;
    u16 lane = 0;
    // A word of no accepted form is refused.
    if (const u32 status = StatusLaneWords(words, true, side, lane))
        return status;
    Phy *current = getCurrentPhy();
    switch (getCurrentPhyType()) {
    case PHY_TYPE_LDRV:
        return ZEL_NOT_IMPLEMENTED;
    case PHY_TYPE_QLLN: {
        if (QuillonSide(side) != 0)
            return kRefused;
        const std::string laneText = std::to_string(functionNumber & 3);
        if (TxLinkCtrl *link = current ? current->getTxLinkCtrlObj() : nullptr) {
            link->GetTxPolarity(laneText);
            link->GetPcsPmdModeType(laneText);
            link->GetForcedModeStatus(laneText);
        }
        if (TxEqCtrl *eq = current ? current->getTxEqControl() : nullptr)
            eq->getTxCoefs(laneText);
        if (TakeResult("TX-STATUS", out, true) != 0 || out == "{\r\n}")
            return ZEL_NOT_IMPLEMENTED;
        return 0;
    }
    case PHY_TYPE_PALMGATE_NS: {
        if (side != "LINE")
            return kRefused;
        PhyCtrlStatus *serdes = current ? current->getPhyCtrlStatusObj() : nullptr;
        if (!serdes)
            return ZEL_NOT_IMPLEMENTED;
        std::list<s32> values;
        if (const u32 status = serdes->GetDfxTxffeDataAll(lane, values))
            return status;
        JSONWriter w;
        const char *const keys[] = {"CM1", "C0", "C1"};
        auto value = values.begin();
        for (const char *key : keys)
            w.AddKeyValue(key, static_cast<int32_t>(value != values.end() ? *value++ : 0));
        out = w.GetJsonString();
        return 0;
    }
    default:
        return kRefused;
    }
}

u32 Adapter_PalmgateNS::TxSetPattern(std::list<std::string> &words, std::string &)
{
    std::string speed, pattern;
    bool speedGiven = false, patternGiven = false, laneGiven = false, transmitEnable = false;
    u16 lane = 0;
    u32 status = ZEL_NOT_IMPLEMENTED;
    const PalmgateWords read({{"PHY:",
                               [&](const std::string &tag) -> u32 {
                                   status = setCurrentPhy(tag);
                                   return status == 0 ? 0 : kRefused;
                               }},
                              {"SPD:",
                               [&](const std::string &value) -> u32 {
                                   speed = value;
                                   speedGiven = true;
                                   return 0;
                               }},
                              {"PAT:",
                               [&](const std::string &value) -> u32 {
                                   pattern = value;
                                   patternGiven = true;
                                   return 0;
                               }},
                              {"TX:", PalmgateWords::Bool(transmitEnable)},
                              {"SIDE:", PalmgateWords::SideLine()},
                              {"L:", [&](const std::string &text) -> u32 {
                                   laneGiven = true;
                                   return LineLane(text, true, lane);
                               }}});
    if (const u32 refused = read.Read(words))
        return refused;
    if (!patternGiven)
        return kRefused;

    Phy *current = getCurrentPhy();
    Phy *jastro = selectPhy("JASTRO");
    JastroCPI *cpi = jastro ? jastro->getCPIInterface() : nullptr;
    auto commandPort = [this](u32 n, u32 code) {
        for (u32 word : {kSpeedWord | code, kStepWord, kMiddleStepWord, kStepWord})
            WriteTesk(kTeskPort, JastroCPI::kControl, 31, 0, word | n << 24);
    };
    switch (getCurrentPhyType()) {
    case PHY_TYPE_LDRV: {
        // The MDIO accesses are the answer, with or without a "PHY:" word: a
        // refused one is not reported as a set pattern, and a refused read
        // does not write its 0 back with the mode's bits.
        if (const u32 cleared = WritePhy(kGigabitTestDevice, kGigabitTestRegister, 0))
            return cleared;
        if (const u32 cleared = WritePhy(kTenGigTestDevice, kTenGigTestRegister, 0))
            return cleared;
        ZelDelayMilliseconds(kTestModeSettleMs);
        status = 0;
        for (const TestMode &mode : kTestModes) {
            if (pattern != mode.name)
                continue;
            u16 value = 0;
            status = ReadPhy(mode.device, mode.reg, &value);
            if (status == 0)
                status = WritePhy(mode.device, mode.reg, value | mode.bits);
        }
        break;
    }
    case PHY_TYPE_QLLN: {
        const u32 port = functionNumber & 3;
        laneArgument = std::to_string(port);
        if (AdminQueueCtrlStatus *queue = jastro ? jastro->getAdminQueueObj() : nullptr)
            queue->AQEnableLinkManagement(false, true);
        if (cpi)
            cpi->RequestCpiOwnership();
        commandPort(port, SpeedCodeOf(kQuillonSpeeds, speed));
        WriteTesk(kTeskPort, LaneRegister(port), 31, 0, kQuillonLaneValue);
        LinkCtrl *link = current ? current->getLinkCtrlObj() : nullptr;
        if (link && speed.find("10G") != std::string::npos)
            link->SetPMD("P10LN-P10LN");
        else if (link && speed.find("25G") != std::string::npos)
            link->SetPMD("P25LR-P25LR");
        TxPatGen *generator = current ? current->getTxPatGenObj() : nullptr;
        status = generator ? generator->selectTxPattern(laneArgument, pattern) : ZEL_NOT_IMPLEMENTED;
        // The port is given back: left owned it would lock out the
        // firmware's other clients.
        if (cpi)
            cpi->ReleaseCpiOwnership();
        break;
    }
    case PHY_TYPE_PALMGATE_NS: {
        if (!speedGiven || !laneGiven)
            return ZEL_NOT_IMPLEMENTED;
        if (AdminQueueCtrlStatus *queue = CurrentQueue())
            queue->AQEnableLinkManagement(false, true);
        if (cpi)
            cpi->RequestCpiOwnership();
        const u32 n = GetPortAsLane(lane) & 0xFF;
        commandPort(n, SpeedCodeOf(kJastroSpeeds, speed));
        auto release = [cpi](u32 answer) {
            if (cpi)
                cpi->ReleaseCpiOwnership();
            return answer;
        };
        if (n > kLastSerdesLane)
            return release(ZEL_NOT_IMPLEMENTED);
        // A lane register that cannot be read is not written back with
        // whatever the failed read left.
        u32 value = 0;
        if (const u32 read = ReadTesk(kTeskPort, LaneRegister(n), 31, 0, &value))
            return release(read);
        if (const u32 written = WriteTesk(kTeskPort, LaneRegister(n), 31, 0, value | kLaneEnableBits))
            return release(written);
        PhyCtrlStatus *serdes = current ? current->getPhyCtrlStatusObj() : nullptr;
        if (!serdes)
            return release(ZEL_NOT_IMPLEMENTED);
        if (lane != kAllLanes) {
            status = serdes->SetDfxPattern(lane, pattern, transmitEnable);
        } else {
            for (u16 l = 0; l < lanesPrimaryPhyLine; l++) {
                status = serdes->SetDfxPattern(l, pattern, transmitEnable);
                if (status != 0)
                    return release(status);
            }
        }
        release(0);
        break;
    }
    default:
        break;
    }
    if (status == 0)
        OrvuPrintText("Set pattern.\r\n");
    return status;
}

u32 Adapter_PalmgateNS::TxEnableSerdes(std::list<std::string> &words)
{
    u16 lane = 0;
    bool enable = false;
    const PalmgateWords read({{"PHY:", PalmgateWords::Phy(*this)},
                              {"SIDE:", PalmgateWords::SideLine()},
                              // A lane is checked before it is kept.
                              {"L:",
                               [&](const std::string &text) -> u32 {
                                   if (LineLane(text, true, lane) != 0)
                                       return kRefused;
                                   laneArgument = text;
                                   return 0;
                               }},
                              {"EN:", [&enable](const std::string &value) -> u32 {
                                   enable = value == "TRUE";
                                   return 0;
                               }}});
    if (const u32 status = read.Read(words))
        return status;
    Phy *current = getCurrentPhy();
    PhyCtrlStatus *serdes = current ? current->getPhyCtrlStatusObj() : nullptr;
    return serdes ? serdes->SetDfxEnableTXSerdes(lane, enable) : ZEL_NOT_IMPLEMENTED;
}
