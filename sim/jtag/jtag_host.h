// The USB-JTAG cables of the simulated host and the cable library's entry
// points over them. Cables come in two kinds, high-speed ones (listed first)
// and low-speed ones; each may carry one board on its chain (jtag_boards.h).
// The entry points are those the agent's cable table reaches by ordinal:
// counting, describing, opening and initialising cables, shifting a register
// at once, the queued command sequence (clear, append a write, append a
// read, run) and extra clock pulses. Every shift walks the board's TAP from
// Run-Test/Idle along the standard path and back to Run-Test/Idle, which a
// cable's trace writes as a VCD of TCK, TMS, TDI and TDO; every call is kept
// in a log with its arguments and the bytes it was given, and any entry point
// fails on request.
//
// Topology lines (host lines, before or between functions):
//   jtag-cable high|low [wendrak|ondel|calderwyn|brenmoor]
//   jtag-setting <key> <value>       a setting of the last cable or its board
// Cable settings:
//   name <text>          the device name the library reports
//   location <n>         the USB location id
//   fail-init 1          its initialisation (ordinal 6) fails
//   fail <ordinal>[:count[:skip]]  calls of that entry point fail (count 0,
//                        the default, every one; the first skip pass)
//   trace <file>         the VCD of the cable's shifts
//   call-log <file>      every call of the library from then on, of any
//                        cable, one line each as it ends: ordinal, handle,
//                        selector, bits and status in hex, then the bytes
//                        it was given (a program outside reads what the
//                        calls carried)
//   reported-count <n>   the count the counting call of the cable's kind
//                        reports, whatever cables there are (a library that
//                        miscounts)
// Board settings: idcode <n> (the value its ID register captures), and those
// of jtag_boards.h.
#ifndef ZKT_SIM_JTAG_JTAG_HOST_H
#define ZKT_SIM_JTAG_JTAG_HOST_H

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sim/blocks/tap_walk.h"
#include "sim/jtag/jtag_boards.h"
#include "zel_types.h"

namespace zkt::sim::jtag {

// The library's status of a failed call.
constexpr u32 kFailed = 1;
// The handle of the first cable opened; the next ones follow.
constexpr u32 kFirstHandle = 0x0A10;

class JtagHost {
public:
    struct Cable {
        bool high_speed = true;
        std::string name;
        std::string channel;
        u32 location = 0;
        u32 handle = 0;         // 0 until opened
        bool fail_init = false;
        std::unique_ptr<JtagBoard> board;
        // What the agent set up.
        u32 divisor = 0;        // of the last initialisation
        u32 latency = 0;
        bool divide_by_five_off = false, adaptive_off = false;
        u32 clocks = 0;         // extra clock pulses given
        struct Step {
            bool read;
            bool ir;
            u32 bits;
            std::vector<u8> bytes;
        };
        std::vector<Step> queue;
        TapTrace trace;
    };
    // One call of an entry point: its handle (or index), register selector,
    // bit count, the bytes it was given and its status.
    struct Call {
        u32 ordinal;
        u32 handle;
        u32 selector;
        u32 bits;
        std::vector<u8> bytes;
        u32 status;
    };

    // A cable at the end of its kind's list; board "" for an empty chain.
    // Null with the reason for an unknown board.
    Cable *AddCable(bool high_speed, const std::string &board, std::string *error);
    // One topology line's words ("jtag-cable" or "jtag-setting"); false with
    // the reason.
    bool Line(const std::vector<std::string> &words, std::string *error);
    bool Configure(Cable &cable, const std::string &key, const std::string &value, std::string *error);
    // The calls of an entry point fail: count 0 every one, the first skip pass.
    void FailOrdinal(u32 ordinal, u32 count = 0, u32 skip = 0);
    // The count the counting call of a kind reports from now on.
    void ReportCount(bool high_speed, u32 count);

    // The cables in the library's order: every high-speed cable, then the
    // low-speed ones.
    std::vector<Cable *> Cables();
    Cable *ByHandle(u32 handle);
    const std::vector<Call> &calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }
    // The calls of one entry point.
    std::vector<Call> CallsOf(u32 ordinal) const;

    // The entry points, by ordinal.
    u32 CountHighSpeed(u32 *count);                                                        // 27
    u32 CountLowSpeed(u32 *count);                                                         // 1
    u32 DescribeHighSpeed(u32 index, char *name, u32 name_size, u32 *location, char *channel, u32 channel_size,
                          u32 *type);                                                       // 28
    u32 OpenHighSpeed(const char *name, u32 location, const char *channel, u32 *handle);   // 29
    u32 DescribeLowSpeed(u32 index, char *name, u32 name_size, u32 *location);             // 2
    u32 OpenLowSpeed(const char *name, u32 location, u32 *handle);                         // 3
    u32 InitDevice(u32 handle, u32 divisor);                                               // 6
    u32 SetLatencyTimer(u32 handle, u8 latency);                                           // 35
    u32 TurnOffDivideByFive(u32 handle);                                                   // 32
    u32 TurnOffAdaptiveClocking(u32 handle);                                               // 34
    u32 WriteRegister(u32 handle, u32 selector, u32 bits, const u8 *buffer, u32 bytes, u32 end_state); // 12
    u32 ReadData(u32 handle, u32 selector, u32 bits, u8 *buffer, u32 *bytes, u32 end_state); // 13
    u32 RunSequence(u32 handle, u8 *buffer, u32 *bytes);                                   // 21
    u32 ClearSequence(u32 handle);                                                         // 22
    u32 AppendWrite(u32 handle, u32 selector, u32 bits, const u8 *buffer, u32 bytes, u32 end_state); // 23
    u32 AppendRead(u32 handle, u32 selector, u32 bits, u32 end_state);                     // 24
    u32 ClockPulses(u32 handle, u32 count);                                                // 26

private:
    struct Fault {
        u32 count;
        u32 skip;
    };
    // Logs the call and answers whether a fault fails it.
    bool Fails(u32 ordinal, u32 handle, u32 selector, u32 bits, const u8 *bytes, u32 count);
    // A call on a cable: logged, then its cable, or null when a fault fails
    // the call or no cable has the handle.
    Cable *Entered(u32 ordinal, u32 handle, u32 selector, u32 bits, const u8 *bytes, u32 count);
    u32 Finish(u32 status);
    u32 ClockingOff(u32 ordinal, u32 handle, bool Cable::*flag);
    // One shift on the board's TAP: the bits out for the bits in.
    std::vector<u8> Shift(Cable &cable, bool ir, const std::vector<u8> &in);
    Cable *Described(bool high_speed, u32 index);

    std::vector<std::unique_ptr<Cable>> high_, low_;
    // The counts the counting calls report instead of the cables' (high
    // speed, low speed), when set.
    bool reported_set_[2] = {false, false};
    u32 reported_[2] = {0, 0};
    Cable *last_ = nullptr;
    std::map<u32, std::vector<Fault>> faults_;
    std::vector<Call> calls_;
    std::ofstream call_log_;
    u32 next_handle_ = kFirstHandle;
};

// Bits in shift order from a buffer (bit 0 of byte 0 first) and back.
std::vector<u8> Unpack(const u8 *buffer, u32 bits);
void Pack(const std::vector<u8> &bits, u8 *buffer);

} // namespace zkt::sim::jtag

#endif
