// The MDIO bus of a controller whose software drives the clock and data pins
// itself: a clause-22 frame decoder on the pin levels. Bits are taken on the
// rising clock edges while the MAC drives the data line: a preamble of ones
// (at least 32), start 01, the opcode (10 read, 01 write), the PHY and
// register addresses; a write frame goes on with the turnaround 10 and 16
// data bits, a read frame with a turnaround clock (the PHY drives 0) and 16
// data bits the PHY puts on the line at each rising edge, most significant
// first. A PHY at another address, or one that does not answer, leaves the
// line to its pull-up (ones).
#ifndef ZKT_SIM_GBE_MDIO_BITBANG_H
#define ZKT_SIM_GBE_MDIO_BITBANG_H

#include <vector>

#include "zel_types.h"

namespace zkt::sim {

class GbePhy;

class GbeMdioBitBang {
public:
    static constexpr u32 kPreambleBits = 32;

    // One frame as the bus saw it.
    struct Frame {
        u32 preamble = 0; // ones before the start bits
        bool read = false;
        u32 phy = 0;
        u32 reg = 0;
        u16 data = 0;     // written, or answered
        bool answered = false; // the PHY took part
    };

    explicit GbeMdioBitBang(GbePhy &phy) : phy_(phy) {}

    // The pins after a write of the control register: clock and data with
    // their directions (true: the MAC drives them).
    void Pins(bool clock, bool clock_out, bool data, bool data_out);
    // The data line as the MAC reads it back while it does not drive it.
    bool DataLine() const { return driving_ ? out_bit_ : true; }
    void Reset();

    // A PHY that never answers a frame.
    void SetSilent(bool silent) { silent_ = silent; }
    // The frames seen, the most recent ones (model_log.h).
    const std::vector<Frame> &frames() const { return frames_; }
    void ClearFrames() { frames_.clear(); }
    // Rising clock edges seen (for the cost of a frame).
    u64 edges() const { return edges_; }

private:
    enum class State { Preamble, Start, Header, WriteTail, ReadTurnaround, ReadData, ReadIdle };
    void Edge(bool data, bool data_out);
    void Begin();

    GbePhy &phy_;
    bool silent_ = false;
    bool clock_ = false;
    State state_ = State::Preamble;
    u32 ones_ = 0;
    u32 bits_ = 0;     // bits collected in the current field
    u32 shift_ = 0;    // the collected bits
    Frame frame_;
    bool driving_ = false; // the PHY drives the data line
    bool out_bit_ = true;
    u16 out_data_ = 0;
    u64 edges_ = 0;
    std::vector<Frame> frames_;
};

} // namespace zkt::sim

#endif
