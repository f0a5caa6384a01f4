// The clause-22 frame decoder of a software-driven MDIO bus.
#include "sim/blocks/mdio_bitbang.h"

#include "sim/blocks/model_log.h"
#include "sim/gigabit/gbe_phy.h"

namespace zkt::sim {

// Decodes MDIO frames one rising clock edge at a time. Pins finds the edges and Edge advances the
// state machine, from the preamble through the header to either the write or the read states.
// Begin drops the current frame and releases the data line, and a finished frame is logged before
// it is called. The count of ones is kept apart from Begin, which leaves it alone.
void GbeMdioBitBang::Reset()
{
    clock_ = false;
    Begin();
    ones_ = 0;
}

void GbeMdioBitBang::Begin()
{
    state_ = State::Preamble;
    bits_ = 0;
    shift_ = 0;
    driving_ = false;
    out_bit_ = true;
    frame_ = Frame{};
}

void GbeMdioBitBang::Pins(bool clock, bool clock_out, bool data, bool data_out)
{
    // An undriven clock counts as low, so starting to drive it high is an edge too.
    const bool rising = clock_out && clock && !clock_;
    clock_ = clock_out && clock;
    if (rising)
        Edge(data, data_out);
}

void GbeMdioBitBang::Edge(bool data, bool data_out)
{
    edges_++;
    // What is on the line at this edge: the MAC's bit, or else the PHY's (or
    // the pull-up).
    const bool bit = data_out ? data : DataLine();
    switch (state_) {
    case State::Preamble:
        if (!data_out)
            return;
        if (bit) {
            ones_++;
            return;
        }
        // A zero after too few ones restarts the count: 31 ones and a zero start no frame.
        if (ones_ >= kPreambleBits) {
            frame_.preamble = ones_;
            state_ = State::Start;
        }
        ones_ = 0;
        return;
    case State::Start:
        if (!bit) { // 00 is no start
            Begin();
            return;
        }
        state_ = State::Header;
        bits_ = 0;
        shift_ = 0;
        return;
    case State::Header:
        shift_ = shift_ << 1 | (bit ? 1u : 0u);
        if (++bits_ < 12)
            return;
        {
            // Twelve bits are opcode, PHY and register: 0x822 splits into 2, 1 and 2, a read of
            // register 2 at PHY 1.
            const u32 op = shift_ >> 10;
            frame_.phy = (shift_ >> 5) & 0x1F;
            frame_.reg = shift_ & 0x1F;
            frame_.answered = !silent_ && frame_.phy == phy_.address();
            if (op == 2) {
                frame_.read = true;
                state_ = State::ReadTurnaround;
            } else if (op == 1) {
                state_ = State::WriteTail;
                bits_ = 0;
                shift_ = 0;
            } else {
                Begin(); // not a clause-22 opcode
            }
        }
        return;
    case State::WriteTail:
        shift_ = shift_ << 1 | (bit ? 1u : 0u);
        if (++bits_ < 18)
            return;
        frame_.data = (u16)shift_;
        // The 18 bits are two of turnaround above 16 of data, so the cast keeps just the data.
        if ((shift_ >> 16) != 0x2)
            frame_.answered = false; // a bad turnaround: the PHY ignores the frame
        if (frame_.answered)
            phy_.Write(frame_.reg, frame_.data);
        AppendToLog(frames_, frame_);
        Begin();
        return;
    case State::ReadTurnaround:
        if (frame_.answered) {
            // The register is read once per frame and latched, before the first data bit goes out.
            out_data_ = phy_.Read(frame_.reg);
            driving_ = true;
            out_bit_ = false; // the PHY's half of the turnaround
        }
        frame_.data = frame_.answered ? out_data_ : 0xFFFF;
        state_ = State::ReadData;
        bits_ = 0;
        return;
    case State::ReadData:
        // The bit is set after the edge is taken, for the MAC to sample before the next one; bit
        // 15 goes first.
        if (driving_)
            out_bit_ = ((out_data_ >> (15 - bits_)) & 1) != 0;
        if (++bits_ == 16)
            state_ = State::ReadIdle;
        return;
    case State::ReadIdle:
        // One more edge ends the frame, which keeps bit 0 on the line until then.
        AppendToLog(frames_, frame_);
        Begin();
        return;
    }
}

} // namespace zkt::sim
