// Adapter_PalmgateNS's link actions: "LINK RESTART-AUTO-NEG" (by the current
// PHY: its link control, the Jastro firmware's restart with the time to
// link, or the firmware's restart command), link and firmware management,
// the firmware's default configuration and PMD loopbacks on line lanes.
#include <string>

#include "adapter_palmgate.h"
#include "admin_queue_ctrl_status.h"
#include "jastro_bit_prog.h"
#include "json_writer.h"
#include "link_ctrl.h"
#include "number_word.h"
#include "palmgate_words.h"
#include "rx_link_ctrl.h"

namespace {

constexpr u32 kRefused = 1;
constexpr int kCompletionChecks = 10;

} // namespace

u32 Adapter_PalmgateNS::RestartLink(std::list<std::string> &words, std::string &out)
{
    bool ttlWord = false, ttl = false;
    const PalmgateWords read({{"PHY:",
                               [this](const std::string &tag) -> u32 {
                                   if (setCurrentPhy(tag) != 0)
                                       return kRefused;
                                   // The copper PHY's restart takes nothing more.
                                   return tag == "LDRV" ? PalmgateWords::kStop : 0;
                               }},
                              {"SIDE:",
                               [this](const std::string &side) -> u32 {
                                   if (side == "LINE" || side == "HOST")
                                       phySide = side == "HOST" ? 1 : 0;
                                   return 0;
                               }},
                              {"TTL:", [&](const std::string &value) -> u32 {
                                   ttlWord = true;
                                   ttl = value == "TRUE";
                                   return 0;
                               }}});
    if (const u32 status = read.Read(words))
        return status;
    const u32 type = getCurrentPhyType();
    Phy *current = getCurrentPhy();
    if (type == PHY_TYPE_LDRV || type == PHY_TYPE_QLLN) {
        LinkCtrl *link = current ? current->getLinkCtrlObj() : nullptr;
        return link ? link->SetANRestart(true) : ZEL_NOT_IMPLEMENTED;
    }
    if (!ttlWord) {
        AdminQueueCtrlStatus *queue = CurrentQueue();
        return queue ? queue->AQRestartLink() : ZEL_NOT_IMPLEMENTED;
    }
    Phy *jastro = selectPhy("JASTRO");
    JastroBitProg *bitProg = jastro ? jastro->getBitProgInterface() : nullptr;
    if (!bitProg)
        return ZEL_NOT_IMPLEMENTED;
    if (const u32 status = bitProg->RestartAn(true))
        return status;
    for (int check = 0; check < kCompletionChecks && !bitProg->isBitProgComplete(); check++) {
    }
    if (!ttl)
        return 0;
    // The time to link comes from the Jastro firmware's memory; a failed
    // read is reported rather than shown as 0.
    u32 value = 0;
    if (const u32 status = bitProg->ReadTTLFromDram(&value))
        return status;
    JSONWriter w;
    w.AddKeyValue("TTL", value);
    out = w.GetJsonString();
    return 0;
}

u32 Adapter_PalmgateNS::EnableLinkManagement(std::list<std::string> &words)
{
    bool enable = true, all = false;
    const PalmgateWords read({{"PHY:", PalmgateWords::Phy(*this)},
                              {"SIDE:", PalmgateWords::SideLine()},
                              {"EN:", PalmgateWords::Bool(enable)},
                              {"ALL:", PalmgateWords::Bool(all)}});
    if (const u32 status = read.Read(words))
        return status;
    AdminQueueCtrlStatus *queue = JastroQueue();
    return queue ? queue->AQEnableLinkManagement(enable, all) : ZEL_NOT_IMPLEMENTED;
}

u32 Adapter_PalmgateNS::EnableFWManagement(std::list<std::string> &words)
{
    bool phyManagement = true, linkManagement = true, all = true;
    const PalmgateWords read({{"PHY:", PalmgateWords::Phy(*this)},
                              {"SIDE:", PalmgateWords::SideLine()},
                              {"PM:", PalmgateWords::Bool(phyManagement)},
                              {"LM:", PalmgateWords::Bool(linkManagement)},
                              {"ALL:", PalmgateWords::Bool(all)}});
    if (const u32 status = read.Read(words))
        return status;
    AdminQueueCtrlStatus *queue = JastroQueue();
    return queue ? queue->AQEnableFWManagement(phyManagement, linkManagement, all) : ZEL_NOT_IMPLEMENTED;
}

u32 Adapter_PalmgateNS::RestoreFWDefault(std::list<std::string> &)
{
    AdminQueueCtrlStatus *queue = JastroQueue();
    return queue ? queue->RestoreFWDefault() : ZEL_NOT_IMPLEMENTED;
}

u32 Adapter_PalmgateNS::SetPhyLoopback(std::list<std::string> &words)
{
    std::string lane;
    bool haveEnable = false, enable = false, transmitToReceive = false, receiveToTransmit = false;
    const PalmgateWords read({{"PHY:", PalmgateWords::Phy(*this)},
                              {"SIDE:", PalmgateWords::SideLine()},
                              {"L:",
                               [&](const std::string &value) -> u32 {
                                   if (value != "ALL" && (!PalmgateWords::IsU16Number(value) ||
                                                          CheckedDecimal(value) >= lanesPrimaryPhyLine))
                                       return kRefused;
                                   lane = value;
                                   return 0;
                               }},
                              {"EN:",
                               [&](const std::string &value) -> u32 {
                                   haveEnable = true;
                                   return PalmgateWords::Bool(enable)(value);
                               }},
                              {"VAL:", [&](const std::string &value) -> u32 {
                                   if (value != "TX2RX" && value != "RX2TX")
                                       return kRefused;
                                   (value == "TX2RX" ? transmitToReceive : receiveToTransmit) = true;
                                   return 0;
                               }}});
    if (const u32 status = read.Read(words))
        return status;
    if (lane.empty() || !haveEnable || (!transmitToReceive && !receiveToTransmit))
        return kRefused;
    Phy *current = getCurrentPhy();
    RxLinkCtrl *rx = current ? current->getRxLinkCtrlObj() : nullptr;
    if (!rx)
        return ZEL_NOT_IMPLEMENTED;
    auto loop = [&](u16 l) {
        return transmitToReceive ? rx->SetPmdTxLoopback(l, enable) : rx->SetPmdRxLoopback(l, enable, "");
    };
    if (lane != "ALL")
        return loop(static_cast<u16>(CheckedDecimal(lane)));
    // No line lanes: no loopback to set, and nothing to report as done.
    if (lanesPrimaryPhyLine == 0)
        return kRefused;
    for (u16 l = 0; l < lanesPrimaryPhyLine; l++) {
        if (const u32 status = loop(l))
            return status;
    }
    return 0;
}
