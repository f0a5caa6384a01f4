// Adapter_PalmgateNS's "TX SET-TXFFE-FORCE": the three transmit FFE
// coefficients of a lane forced, on the Jastro lane within the widths of
// its register fields, or on the QLLN PHY as given.
#include <cerrno>
#include <cstdlib>
#include <string>

#include "adapter_palmgate.h"
#include "number_word.h"
#include "palmgate_words.h"
#include "phy_ctrl_status.h"
#include "tx_eq_ctrl.h"
#include "tx_param_records.h"

namespace {

constexpr u32 kRefused = 1;
constexpr u16 kAllLanes = 0xFFFF;

// The Jastro lane's limits, the widths of its register fields.
struct Limit {
    u16 low, high;
};
constexpr Limit kCm1Limit = {0, 7}, kC0Limit = {22, 41}, kC1Limit = {0, 15};

// A decimal coefficient with an optional sign that fits 16 signed bits
// (leading zeros of any length).
bool Coefficient(const std::string &text, s16 &value)
{
    s64 number = 0;
    if (!ReadNumber(text, {NumberForm::Base::Decimal, true}, -32768, 32767, &number))
        return false;
    value = (s16)number;
    return true;
}

bool Within(s16 value, Limit limit) { return (u16)value >= limit.low && (u16)value <= limit.high; }

} // namespace

u32 Adapter_PalmgateNS::SetTxffeForce(std::list<std::string> &words)
{
    std::string side;
    u16 lane = 0;
    s16 coefficients[3] = {};
    bool given[3] = {}, laneGiven = false;
    u32 status = ZEL_NOT_IMPLEMENTED;
    auto coefficient = [&](int i) {
        return [&, i](const std::string &text) -> u32 {
            given[i] = true;
            return Coefficient(text, coefficients[i]) ? 0 : kRefused;
        };
    };
    const PalmgateWords read({{"PHY:",
                               [&](const std::string &tag) -> u32 {
                                   status = setCurrentPhy(tag);
                                   return status == 0 ? 0 : kRefused;
                               }},
                              {"CM1:", coefficient(0)},
                              {"C0:", coefficient(1)},
                              {"C1:", coefficient(2)},
                              {"SIDE:", PalmgateWords::Store(side)},
                              {"L:", [&](const std::string &text) -> u32 {
                                   laneGiven = true;
                                   return LineLane(text, true, lane);
                               }}});
    if (const u32 refused = read.Read(words))
        return refused;
    if (!laneGiven || !given[0] || !given[1] || !given[2])
        return kRefused;
    Phy *current = getCurrentPhy();
    switch (getCurrentPhyType()) {
    case PHY_TYPE_LDRV:
        return ZEL_NOT_IMPLEMENTED;
    case PHY_TYPE_QLLN: {
        if (QuillonSide(side) != 0)
            return kRefused;
        PHY_PARAM param;
        param.lane = (u8)(functionNumber & 3);
        param.cm1 = (s8)(coefficients[0] & 0xFF);
        param.c0 = (s8)(coefficients[1] & 0xFF);
        param.c1 = (s8)(coefficients[2] & 0xFF);
        TxEqCtrl *eq = current ? current->getTxEqControl() : nullptr;
        return eq ? eq->setTxCoefs(param) : ZEL_NOT_IMPLEMENTED;
    }
    case PHY_TYPE_PALMGATE_NS: {
        if (side != "LINE")
            return kRefused;
        if (!Within(coefficients[0], kCm1Limit) || !Within(coefficients[1], kC0Limit) ||
            !Within(coefficients[2], kC1Limit))
            return kRefused;
        PhyCtrlStatus *serdes = current ? current->getPhyCtrlStatusObj() : nullptr;
        if (!serdes)
            return ZEL_NOT_IMPLEMENTED;
        const TXFFE_COEF values = {coefficients[0], coefficients[1], coefficients[2], 0, 0};
        if (lane != kAllLanes)
            return serdes->SetDfxTxffeValues(lane, values);
        for (u16 l = 0; l < lanesPrimaryPhyLine; l++) {
            if (const u32 failed = serdes->SetDfxTxffeValues(l, values))
                return failed;
        }
        return lanesPrimaryPhyLine == 0 ? status : 0;
    }
    default:
        return kRefused;
    }
}
