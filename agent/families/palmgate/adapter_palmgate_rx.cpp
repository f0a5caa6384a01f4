// Adapter_PalmgateNS's receive side: "RX GET-STATUS" (the Jastro lane's
// equaliser read-out, or the external PHY's receive status), "RX
// GET-EYE-SCORE" (the LDRV PHY's), "RX GET-EHM" (the firmware's eye-height
// margining) and "RX GET-VOM" (the QLLN PHY's).
#include <list>
#include <string>
#include <utility>

#include "adapter_palmgate.h"
#include "command_checks.h"
#include "json_writer.h"
#include "number_word.h"
#include "palmgate_words.h"
#include "phy_ctrl_status.h"
#include "rx_eye_ctrl.h"
#include "rx_link_ctrl.h"
#include "rx_status_phy.h"

namespace {

constexpr u32 kRefused = 1;
constexpr u32 kNoPhyWord = 0xC86B8012u;
constexpr unsigned long kMaxLaneText = 255;

} // namespace

u32 Adapter_PalmgateNS::RxGetStatus(std::list<std::string> &words, std::string &out)
{
    std::string side;
    u16 lane = 0;
    if (const u32 status = StatusLaneWords(words, false, side, lane))
        return status;
    Phy *current = getCurrentPhy();
    switch (getCurrentPhyType()) {
    case PHY_TYPE_LDRV: {
        RxStatusPhy *rx = current ? current->getRxStatusPhyObj() : nullptr;
        if (side != "HOST" && side != "LINE")
            return kRefused;
        if (!rx)
            return ZEL_NOT_IMPLEMENTED;
        const std::string laneText = std::to_string(lane);
        if (const u32 status = side == "HOST" ? rx->RxGetStatusHostSide(laneText) : rx->RxGetStatusLineSide(laneText))
            return status;
        return TakeResult("RX-STATUS", out, true);
    }
    case PHY_TYPE_QLLN: {
        if (QuillonSide(side) != 0)
            return kRefused;
        const std::string laneText = std::to_string(functionNumber & 3);
        if (RxStatusPhy *rx = current ? current->getRxStatusPhyObj() : nullptr)
            rx->GetAllRx(laneText);
        if (RxLinkCtrl *link = current ? current->getRxLinkCtrlObj() : nullptr) {
            link->GetRxPolarity(laneText);
            link->GetPhyLoopback(laneText);
        }
        return TakeResult("RX-STATUS", out, true);
    }
    case PHY_TYPE_PALMGATE_NS: {
        PhyCtrlStatus *serdes = current ? current->getPhyCtrlStatusObj() : nullptr;
        if (!serdes)
            return ZEL_NOT_IMPLEMENTED;
        // A register that cannot be read is the handler's status: the
        // pairs read before it would pass for the lane's whole read-out.
        std::list<std::pair<std::string, s32>> pairs;
        if (const u32 status = serdes->GetDfxRxffeDataAll(lane, pairs))
            return status;
        JSONWriter w;
        for (const auto &[name, value] : pairs)
            w.AddKeyValue(name, static_cast<int32_t>(value));
        out = w.GetJsonString();
        return 0;
    }
    default:
        return kRefused;
    }
}

// A lane text above 255 is refused: taken as 8 bits it would name a low lane.
// An empty score is 0xC86A0003, or the status of the read that failed.
u32 Adapter_PalmgateNS::RxGetEyeScore(std::string lane, std::string &out)
{
    u64 number = 0;
    if (!ReadDecimal(lane, kMaxLaneText, &number) || number >= GetPhyLaneCount())
        return kRefused;
    if (getCurrentPhyType() != PHY_TYPE_LDRV)
        return ZEL_NOT_IMPLEMENTED;
    Phy *current = getCurrentPhy();
    RxStatusPhy *rx = current ? current->getRxStatusPhyObj() : nullptr;
    const u32 status = rx ? rx->GetEyeScore(lane) : 0;
    if (TakeResult("EYE-SCORE", out, true) != 0)
        return ZEL_NOT_IMPLEMENTED;
    if (out != "{\r\n}")
        return 0;
    // Nothing written: a register read the component could not make is its
    // status; a lane it refuses (1) is a lane without a score.
    return status != 0 && status != kRefused ? status : ZEL_NOT_IMPLEMENTED;
}

u32 Adapter_PalmgateNS::RxGetEHM(std::list<std::string> &words, std::string &out)
{
    const auto word = std::find_if(words.begin(), words.end(),
                                   [](const std::string &w) { return PalmgateWords::IsKeyWord(w, "PHY:"); });
    if (word == words.end())
        return kNoPhyWord;
    std::string tag;
    if (!PalmgateWords::Value(*word, "PHY:", tag) || setCurrentPhy(tag) != 0)
        return kRefused;
    Phy *current = getCurrentPhy();
    RxEyeCtrl *eye = current ? current->getRxEyeCtrlObj() : nullptr;
    const u32 status = eye ? eye->runEhm(static_cast<void *>(nullptr)) : ZEL_NOT_IMPLEMENTED;
    TakeResult("RX-EYE-CTRL-EHM", out, false);
    return status;
}

u32 Adapter_PalmgateNS::RxGetVOM(std::list<std::string> &words, std::string &out)
{
    u16 lane = 0;
    const PalmgateWords read({{"PHY:", PalmgateWords::Phy(*this, {"QLLN"})},
                              {"SIDE:",
                               [this](const std::string &side) -> u32 {
                                   phySide = side == "HOST" ? 1 : 0;
                                   return 0;
                               }},
                              // A lane is checked before the QLLN PHY's
                              // components are given it.
                              {"L:", [&](const std::string &text) -> u32 {
                                   if (LineLane(text, false, lane) != 0)
                                       return kRefused;
                                   laneArgument = text;
                                   return 0;
                               }}});
    if (const u32 status = read.Read(words))
        return status;
    if (!selectJsonObj(std::string("VOM")))
        return ZEL_NOT_IMPLEMENTED;
    Phy *current = getCurrentPhy();
    RxStatusPhy *rx = current ? current->getRxStatusPhyObj() : nullptr;
    const u32 status = rx ? rx->GetVOM(std::to_string(lane)) : ZEL_NOT_IMPLEMENTED;
    TakeResult("VOM", out, true);
    return status;
}
