// TxPatGenOSML: the pattern tables and the Quillon driver's PRBS calls.
#include "tx_pat_gen_osml.h"

#include <iterator>

#include "adapter.h"
#include "io_controller.h"
#include "json_writer.h"
#include "phy_quillon.h"

namespace {

using Pattern = TxPatGenOSML::Pattern;

const Pattern kPatterns[] = {
    {"PRBS9", 2, 0, 0, "PATTERN:PRBS9\r\n"},
    {"PRBS31", 0, 0, 0, "PATTERN:PRBS31\r\n"},
    {"SQUARE8", 15, 4, 4, "PATTERN:SQUARE8\r\n"},
    {"PRBS7", 1, 0, 0, "PATTERN:PRBS7\r\n"},
};

const Pattern kInternalPatterns[] = {
    {"PRBS9", 2, 0, 0, "PATTERN:PRBS9\r\n"},        {"PRBS31", 0, 0, 0, "PATTERN:PRBS31\r\n"},
    {"SQUARE8", 15, 4, 4, "PATTERN:SQUARE8\r\n"},   {"PRBS13", 12, 0, 0, "PATTERN:PRBS13\r\n"},
    {"PRBS23", 3, 0, 0, "PATTERN:PRBS23\r\n"},      {"PRBS58", 10, 0, 0, "PATTERN:PRBS58\r\n"},
    {"PRBS7", 1, 0, 0, "PATTERN:PRBS7\r\n"},        {"PRBS15", 8, 0, 0, "PATTERN:PRBS15\r\n"},
    {"IPRBS15", 9, 0, 0, "PATTERN:IPRBS15\r\n"},    {"IPRBS13", 13, 0, 0, "PATTERN:IPRBS13\r\n"},
    {"IPRBS23", 7, 0, 0, "PATTERN:IPRBS23\r\n"},    {"IPRBS58", 11, 0, 0, "PATTERN:IPRBS58\r\n"},
    {"IPRBS7", 5, 0, 0, "PATTERN:IPRBS7\r\n"},      {"IPRBS9", 6, 0, 0, "PATTERN:IPRBS9\r\n"},
    {"IPRBS31", 4, 0, 0, "PATTERN:IPRBS31\r\n"},    {"SQUARE5", 15, 4, 3, "PATTERN:SQUARE5\r\n"},
    {"SQUARE1", 15, 4, 2, "PATTERN:SQUARE1\r\n"},   {"ZEROES", 15, 4, 0, "PATTERN:ALL-ZERO\r\n"},
    {"ONES", 15, 4, 1, "PATTERN:ALL-ONE\r\n"},      {"LOWFREQ", 15, 3, 0, "PATTERN:LOWFREQ\r\n"},
    {"MIXEDFREQ", 15, 5, 0, "PATTERN:MIXEDFREQ\r\n"},
};

constexpr u32 kInternalTypeOfFunctionLane = 15;

} // namespace

TxPatGenOSML::TxPatGenOSML(CAdapter *adapter) : TxPatGen(adapter), adapter_(adapter), port_(adapter->phyPort)
{
    adapter->addJsonObj(new JSONWriter("TX-STATUS"));
}

TxPatGenOSMLInt::TxPatGenOSMLInt(CAdapter *adapter) : TxPatGenOSML(adapter)
{
    adapter->addJsonObj(new JSONWriter("TX-STATUS"));
}

u32 TxPatGenOSML::SelectFrom(const Pattern *table, size_t count, const std::string &laneText, const std::string &name)
{
    PHY_PARAM request;
    unsigned lane = 0;
    if (!PhyLaneLowByte(laneText, lane) || lane >= adapter_->GetPhyLaneCount())
        return 1;
    request.lane = (u8)lane;
    for (size_t i = 0; i < count; ++i) {
        if (name != table[i].name)
            continue;
        request.prbsSelect = table[i].select;
        request.prbsSubSelect = table[i].subSelect;
        request.squareWave = table[i].squareWave;
        vexasend(table[i].message, PRI_SILENT);
        return setTxPattern(request);
    }
    vexasend("Error: Pattern is not supported\r\n", PRI_SILENT);
    return 1;
}

u32 TxPatGenOSML::selectTxPattern(std::string lane, std::string pattern)
{
    return SelectFrom(kPatterns, std::size(kPatterns), lane, pattern);
}

u32 TxPatGenOSMLInt::selectTxPattern(std::string lane, std::string pattern)
{
    return SelectFrom(kInternalPatterns, std::size(kInternalPatterns), lane, pattern);
}

u32 TxPatGenOSML::setTxPattern(PHY_PARAM request)
{
    u32 status = 0;
    PhyQuillonDriven *phy = SelectQuillonPhy(adapter_, &status);
    if (!phy)
        return status;
    qxdDev_ = &phy->qxdDev;
    const bool host = adapter_->phySide != 0;
    const u16 side = host ? 4 : 3;
    const u16 enableLane = adapter_->internalPhyType == kInternalTypeOfFunctionLane ? (u16)adapter_->functionNumber : 0;
    if (qxdSetPRBSEnableTxRx(qxdDev_, 0, side, enableLane, 1, 1) != QXD_OK)
        return 1;
    const auto select = host ? qxdSetHostSidePRBSPattern : qxdSetLineSidePRBSPattern;
    return select(qxdDev_, 0, request.lane, (u16)request.prbsSelect, (u16)request.prbsSubSelect,
                  (u16)request.squareWave) != QXD_OK
               ? 1
               : 0;
}
