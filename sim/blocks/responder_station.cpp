// The responder station on a cable: the frames it takes, its echoes and
// command answers on the virtual clock, and its topology line.
#include "sim/blocks/responder_station.h"

#include <stdlib.h>

#include <algorithm>
#include <cstring>

#include "sim/core/virtual_clock.h"

namespace zkt::sim {

namespace {

// Acts as the partner on a cable: FromCable passes each arriving frame to Answer, which filters,
// counts and, if one is due, builds the reply under the mutex; Send then delivers it from the
// virtual clock. The mutex also covers the accessors, which hand out copies of the counters and
// the log. ParseResponderLine turns the topology words into the settings that the station keeps
// unchanged for its whole life.
constexpr char kCommandWord[] = "DORV COMMAND";
constexpr size_t kCommandWordOffset = 14;
constexpr size_t kCommandCodeOffset = 26;
constexpr size_t kCommandDataOffset = 30;
constexpr size_t kCommandFrameBytes = 100;
constexpr size_t kIeeeRecordWords = 6; // 48 bytes

constexpr u32 kCodeReset = 1;
constexpr u32 kCodeStop = 3;
constexpr u32 kCodeClearStatistics = 4;
constexpr u32 kCodeIeeeStatistics = 6;

// The command code of a command frame; 0 for any other frame.
u32 CommandCode(const Frame &frame)
{
    // Thirty bytes cover both the word at 14-25 and the four code bytes at 26-29, so the reads
    // below stay inside the frame. The terminating zero of the word is not compared.
    if (frame.size() < kCommandDataOffset ||
        std::memcmp(frame.data() + kCommandWordOffset, kCommandWord, sizeof kCommandWord - 1) != 0)
        return 0;
    u32 code = 0;
    // The code is stored lowest byte first: 06 00 00 00 reads as 6.
    for (size_t i = 0; i < 4; i++)
        code |= (u32)frame[kCommandCodeOffset + i] << (8 * i);
    return code;
}

bool Broadcast(const u8 *address)
{
    return std::all_of(address, address + 6, [](u8 b) { return b == 0xFF; });
}

void PutU64(u8 *at, u64 value)
{
    for (int i = 0; i < 8; i++)
        at[i] = (u8)(value >> (8 * i));
}

} // namespace

bool ParseResponderLine(const std::vector<std::string> &words, ResponderLine *line, std::string *problem)
{
    *line = ResponderLine();
    if (words.size() < 2 || words[1] == "loopback") {
        *problem = "\"responder\" needs the name of a cable (not loopback)";
        return false;
    }
    line->cable = words[1];
    for (size_t i = 2; i < words.size(); i++) {
        if (words[i] == "silent") {
            line->silent = true;
        } else if (words[i] == "drop-every" && i + 1 < words.size()) {
            char *end = nullptr;
            // Base 0 also takes hexadecimal, so 0x10 means 16. The end check refuses "12x", and a
            // number too large for the type comes back as the maximum and fails the range check.
            const unsigned long long n = strtoull(words[i + 1].c_str(), &end, 0);
            if (words[i + 1].empty() || *end != '\0' || n > 1000000) {
                *problem = "\"responder\" drop-every takes 0 to 1000000, not \"" + words[i + 1] + "\"";
                return false;
            }
            line->drop_every = (u32)n;
            i++;
        } else {
            *problem = "\"responder\" takes a cable name, then drop-every <N> or silent, not \"" + words[i] + "\"";
            return false;
        }
    }
    return true;
}

ResponderStation::ResponderStation(VirtualClock &clock, const ResponderLine &line, const std::array<u8, 6> &address)
    : clock_(clock), line_(line), address_(address)
{
    // Plugging in comes after the members are set up, since frames can arrive from then on.
    PlugCable(this, line_.cable);
}

// Answers may still be waiting on the clock. Each holds its own reference to the flag, so clearing
// it makes them return without touching the destroyed station.
ResponderStation::~ResponderStation()
{
    *alive_ = false;
    UnplugCable(this);
}

void ResponderStation::FromCable(const Frame &frame, u8 errors)
{
    Frame out;
    // Answer has released the mutex by the time Send calls the clock.
    if (Answer(frame, errors, &out))
        Send(std::move(out));
}

bool ResponderStation::Answer(const Frame &frame, u8 errors, Frame *out)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Its receive filter: its own address and broadcasts.
    if (frame.size() < 14 || (std::memcmp(frame.data(), address_.data(), 6) != 0 && !Broadcast(frame.data())))
        return false;
    // Counting comes before the checks below, so damaged frames and those reaching a silent or
    // stopped station are included.
    counters_.received++;
    if (errors) {
        counters_.crc_errors++;
        return false;
    }
    // Once stopped, the station ignores even a reset command, as nothing here sets the flag back.
    if (stopped_ || line_.silent)
        return false;
    const u32 code = CommandCode(frame);
    // Reset and clear do the same: they zero the three statistics and leave commands, echoed and
    // echoes_lost. With three frames taken after a reset, the next statistics request makes
    // received 4 and reports 3.
    if (code == kCodeReset || code == kCodeClearStatistics || code == kCodeStop) {
        counters_.commands++;
        if (code == kCodeStop)
            stopped_ = true;
        else
            counters_.received = counters_.crc_errors = counters_.sent = 0;
        return false;
    }
    if (code == kCodeIeeeStatistics) {
        counters_.commands++;
        out->assign(kCommandFrameBytes, 0);
        std::memcpy(out->data(), frame.data() + 6, 6);
        std::memcpy(out->data() + 6, address_.data(), 6);
        (*out)[12] = (u8)kCommandFrameBytes;
        std::memcpy(out->data() + kCommandWordOffset, kCommandWord, sizeof kCommandWord - 1);
        (*out)[kCommandCodeOffset] = (u8)kCodeIeeeStatistics;
        // Frames received (less the request itself), CRC errors, receives
        // dropped, frames sent (this answer among them).
        const u64 record[kIeeeRecordWords] = {counters_.received - 1, counters_.crc_errors, 0, counters_.sent + 1};
        // Six words of eight bytes fill bytes 30-77; the last two words are zero, since the
        // initializer gives only four values.
        for (size_t i = 0; i < kIeeeRecordWords; i++)
            PutU64(out->data() + kCommandDataOffset + 8 * i, record[i]);
        counters_.sent++;
        log_.Append(*out);
        return true;
    }
    // Any other frame, an unhandled command among them, goes back to its sender.
    echoes_++;
    // Lost echoes count too, so a setting of 3 loses echoes 3, 6 and 9. Testing for 0 first avoids
    // a division by zero.
    if (line_.drop_every && echoes_ % line_.drop_every == 0) {
        counters_.echoes_lost++;
        return false;
    }
    *out = frame;
    // Both addresses are rewritten, so the echo of a broadcast carries the station's own address
    // as source.
    std::memcpy(out->data(), frame.data() + 6, 6);
    std::memcpy(out->data() + 6, address_.data(), 6);
    counters_.sent++;
    counters_.echoed++;
    log_.Append(*out);
    return true;
}

void ResponderStation::Send(Frame frame)
{
    // Sent from the clock, not from inside the sender's transmit: the port
    // takes it as any frame arriving on its cable.
    clock_.ScheduleAfter(kTurnaroundNs, [this, alive = alive_, frame = std::move(frame)] {
        if (!*alive)
            return;
        // The peer is looked up at delivery: if none is there by then, the frame is gone, though
        // Answer has already counted and logged it as sent.
        if (CableEnd *peer = CablePeer(this, line_.cable))
            peer->FromCable(frame, 0);
    });
}

ResponderStation::Counters ResponderStation::counters() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return counters_;
}

bool ResponderStation::stopped() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return stopped_;
}

std::vector<Frame> ResponderStation::sent() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return log_.frames();
}

} // namespace zkt::sim
