// The TAP state walk and its VCD trace.
#include "sim/blocks/tap_walk.h"

namespace zkt::sim {

// Gives the TAP's next state from a table and, separately, writes TCK cycles to a VCD file. Start
// has to succeed before Cycle or Stop writes anything.
TapState TapNext(TapState state, int tms)
{
    // Rows follow the enum's order, columns are TMS 0 and 1. Five ones lead from kTapShiftDr
    // through Exit1Dr, UpdateDr, SelectDr and SelectIr to kTapReset.
    static const TapState kTable[16][2] = {
        {kTapIdle, kTapReset},          {kTapIdle, kTapSelectDr},      {kTapCaptureDr, kTapSelectIr},
        {kTapShiftDr, kTapExit1Dr},     {kTapShiftDr, kTapExit1Dr},    {kTapPauseDr, kTapUpdateDr},
        {kTapPauseDr, kTapExit2Dr},     {kTapShiftDr, kTapUpdateDr},   {kTapIdle, kTapSelectDr},
        {kTapCaptureIr, kTapReset},     {kTapShiftIr, kTapExit1Ir},    {kTapShiftIr, kTapExit1Ir},
        {kTapPauseIr, kTapUpdateIr},    {kTapPauseIr, kTapExit2Ir},    {kTapShiftIr, kTapUpdateIr},
        {kTapIdle, kTapSelectDr},
    };
    return kTable[state][tms ? 1 : 0];
}

bool TapTrace::Start(const std::string &path)
{
    Stop();
    if (!vcd_.Open(path, "1 us", "jtag", {"TCK", "TMS", "TDI", "TDO"}))
        return false;
    time_ = 0;
    return true;
}

void TapTrace::Cycle(int tms, int tdi, int tdo)
{
    if (!vcd_.is_open())
        return;
    // TMS, TDI and TDO change with TCK low, so they are settled at its rising edge.
    vcd_.Sample(time_, {0, tms, tdi, tdo});
    vcd_.Sample(time_ + 1, {1, tms, tdi, tdo});
    last_ = {tms, tdi, tdo};
    time_ += 2;
}

void TapTrace::Stop()
{
    if (!vcd_.is_open())
        return;
    vcd_.Sample(time_, {0, last_[0], last_[1], last_[2]});
    // Gives the closing low level a width of two units.
    vcd_.Mark(time_ + 2);
    vcd_.Close();
}

} // namespace zkt::sim
