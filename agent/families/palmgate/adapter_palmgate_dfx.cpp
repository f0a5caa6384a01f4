// Adapter_PalmgateNS's firmware bit-error-rate tests: "RX DFX-BER-TEST" (the
// link configured for the test, then the test started by the Jastro PHY's
// receive-lane component) and "RX MEASURE-BER" (the test's counters).
#include <string>

#include "adapter_palmgate.h"
#include "palmgate_words.h"
#include "rx_link_ctrl.h"

namespace {

constexpr u32 kRefused = 1;

enum class Counters { kNone, kStart, kStop, kClear, kRealTime };
struct CounterAction {
    const char *word;
    Counters action;
};
constexpr CounterAction kActions[] = {
    {"START", Counters::kStart}, {"STOP", Counters::kStop}, {"CLEAR", Counters::kClear}, {"GETCOUNTERS", Counters::kRealTime}};

} // namespace

u32 Adapter_PalmgateNS::DFXTestBitErrorRate(std::list<std::string> &words, std::string &out)
{
    std::string test = "EXT", port = "1", symbols = "2POWER13", inject = "1E-7", pattern = "PRBS31", speed = "10GS",
                mode;
    bool allLanes = false, requested = false;
    const PalmgateWords read({{"PHY:",
                               [&](const std::string &tag) -> u32 {
                                   if (tag == "JASTRO") {
                                       setCurrentPhy(tag);
                                       requested = true;
                                   }
                                   return 0;
                               }},
                              {"TEST:", PalmgateWords::Store(test)},
                              {"TXPORT:", PalmgateWords::Store(port)},
                              {"TXSYMBOLS:", PalmgateWords::Store(symbols)},
                              {"ERR-INJECT:", PalmgateWords::Store(inject)},
                              {"PATTERN:", PalmgateWords::Store(pattern)},
                              {"SPEED:", PalmgateWords::Store(speed)},
                              {"MODE:", PalmgateWords::Store(mode)},
                              {"ALLLANES:", [&allLanes](const std::string &value) -> u32 {
                                   allLanes = allLanes || value == "TRUE";
                                   return 0;
                               }}});
    if (const u32 status = read.Read(words))
        return status;
    if (!requested)
        return kRefused;
    std::list<std::string> configuration = {"PHY:JASTRO", "SIDE:LINE", "AFEC:FALSE", "LESM:FALSE",
                                            "FEC:NO",     "MODE:" + mode, "SPD:" + speed};
    std::string scratch;
    SetPhyConfig(configuration, scratch);
    Phy *current = getCurrentPhy();
    RxLinkCtrl *rx = current ? current->getRxLinkCtrlObj() : nullptr;
    const u32 status = rx ? rx->BitErrorRate(test, port, symbols, inject, pattern, speed, allLanes) : ZEL_NOT_IMPLEMENTED;
    TakeResult("RX-LINK-CTRL", out, false);
    return status;
}

u32 Adapter_PalmgateNS::DFXMeasureBER(std::list<std::string> &words, std::string &out)
{
    Counters action = Counters::kNone;
    bool phyGiven = false;
    const PalmgateWords read({{"PHY:",
                               [&](const std::string &tag) -> u32 {
                                   phyGiven = true;
                                   return PalmgateWords::Phy(*this)(tag);
                               }},
                              {"V:", [&action](const std::string &value) -> u32 {
                                   for (const CounterAction &a : kActions) {
                                       if (value == a.word)
                                           action = a.action;
                                   }
                                   return 0;
                               }}});
    if (const u32 status = read.Read(words))
        return status;
    if (!phyGiven || action == Counters::kNone)
        return kRefused;
    Phy *jastro = selectPhy("JASTRO");
    RxLinkCtrl *rx = jastro ? jastro->getRxLinkCtrlObj() : nullptr;
    u32 status = ZEL_NOT_IMPLEMENTED;
    if (rx) {
        switch (action) {
        case Counters::kStart: status = rx->BERCounterStart(); break;
        // Counters that did not stop are the answer: a result read from
        // them would pass for the finished test's.
        case Counters::kStop:
            status = rx->BERCounterStop();
            if (status == 0)
                status = rx->ReadDramData();
            break;
        case Counters::kClear: status = rx->BERCounterClear(); break;
        default: status = rx->GetBERCountersRealTime(); break;
        }
    }
    TakeResult("RX-LINK-CTRL", out, false);
    return status;
}
