// A responder station at the far end of a cable: a partner on the wire for
// the network tests, plugged into a cable by a topology's "responder" line
// in place of a second port. It echoes every frame it takes (those to its
// own address and broadcasts) back to the port it came from, the sender's
// address as destination and its own as source, the rest as it arrived;
// command frames ("DORV COMMAND" at bytes 14-25, the code at 26) with code
// 1 (reset), 3 (stop) and 4 (clear statistics) are obeyed with nothing on
// the wire, code 6 is answered with a code-6 command frame carrying the
// station's 48-byte IEEE statistics record (frames received less the
// request, CRC errors, receives dropped, frames sent), any other code is
// echoed. A stop leaves the station silent. Every frame it sends leaves a
// turnaround after the frame that caused it, on the virtual clock. Its
// faults: every N-th echo lost, or no answer at all.
#ifndef ZKT_SIM_BLOCKS_RESPONDER_STATION_H
#define ZKT_SIM_BLOCKS_RESPONDER_STATION_H

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/blocks/cable.h"
#include "sim/blocks/frame_log.h"

namespace zkt::sim {

class VirtualClock;

// What a topology's "responder <cable> [drop-every <N>] [silent]" line asks for.
struct ResponderLine {
    std::string cable;
    u32 drop_every = 0; // every N-th echo is lost; 0 loses none
    bool silent = false; // takes frames and answers none
};
// Reads the line's words (the first is "responder"); false with the problem.
bool ParseResponderLine(const std::vector<std::string> &words, ResponderLine *line, std::string *problem);

class ResponderStation final : public CableEnd {
public:
    // Between the end of a frame taken and the start of its answer.
    static constexpr u64 kTurnaroundNs = 20000;

    // The first three are the station's statistics, which codes 1 and 4
    // clear; the others count from the start.
    struct Counters {
        u64 received = 0;    // frames taken (to the station or broadcast), bad ones too
        u64 crc_errors = 0;  // frames taken with a receive error: never answered
        u64 sent = 0;        // frames put on the cable
        u64 echoed = 0;      // echoes among the frames sent
        u64 echoes_lost = 0; // echoes the drop-every fault lost
        u64 commands = 0;    // command frames obeyed (codes 1, 3, 4 and 6)
    };

    ResponderStation(VirtualClock &clock, const ResponderLine &line, const std::array<u8, 6> &address);
    ~ResponderStation() override;
    ResponderStation(const ResponderStation &) = delete;
    ResponderStation &operator=(const ResponderStation &) = delete;

    void FromCable(const Frame &frame, u8 errors) override;

    const std::array<u8, 6> &address() const { return address_; }
    const std::string &cable() const { return line_.cable; }
    Counters counters() const;
    bool stopped() const;
    // The frames the station put on the cable, oldest first.
    std::vector<Frame> sent() const;

private:
    // Takes the frame, answering it under the lock: the frame to send, if any.
    bool Answer(const Frame &frame, u8 errors, Frame *out);
    void Send(Frame frame);

    VirtualClock &clock_;
    const ResponderLine line_;
    const std::array<u8, 6> address_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    mutable std::mutex mutex_;
    Counters counters_;
    u64 echoes_ = 0; // echoes due since the start, lost ones too
    bool stopped_ = false;
    FrameLog log_;
};

} // namespace zkt::sim

#endif
