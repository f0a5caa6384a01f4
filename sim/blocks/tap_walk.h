// The JTAG TAP controller's sixteen states and their walk on TMS (the
// standard state diagram), and a VCD trace of TCK, TMS, TDI and TDO with one
// TCK period of two time units per cycle (low, then high).
#ifndef ZKT_SIM_BLOCKS_TAP_WALK_H
#define ZKT_SIM_BLOCKS_TAP_WALK_H

#include <array>
#include <string>

#include "sim/blocks/vcd_writer.h"

namespace zkt::sim {

enum TapState {
    kTapReset, kTapIdle, kTapSelectDr, kTapCaptureDr, kTapShiftDr, kTapExit1Dr, kTapPauseDr, kTapExit2Dr,
    kTapUpdateDr, kTapSelectIr, kTapCaptureIr, kTapShiftIr, kTapExit1Ir, kTapPauseIr, kTapExit2Ir, kTapUpdateIr
};

// The state after a rising TCK edge with this TMS level.
TapState TapNext(TapState state, int tms);

class TapTrace {
public:
    ~TapTrace() { Stop(); }
    // Starts the file (a running trace is ended first); false when it cannot
    // be written.
    bool Start(const std::string &path);
    bool running() const { return vcd_.is_open(); }
    // One TCK cycle with the levels the TAP saw and drove.
    void Cycle(int tms, int tdi, int tdo);
    // Ends the file with TCK low, so a reader takes the last cycle whole.
    void Stop();

private:
    VcdWriter vcd_;
    std::array<int, 3> last_ = {0, 0, 0}; // TMS, TDI and TDO of the last cycle traced
    u64 time_ = 0;
};

} // namespace zkt::sim

#endif
