// The simulated USB-JTAG cables and the cable library's entry points.
#include "sim/jtag/jtag_host.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "sim/blocks/model_log.h"

namespace zkt::sim::jtag {

namespace {

// Keeps two lists of simulated USB-JTAG cables and answers a cable library's calls on them.
// Topology lines build the cables and set faults, traces and logs; opening a cable gives it the
// handle by which later calls find it. Each entry point first goes through Fails, directly or by
// Entered, which records the call and applies a due fault, and returns through Finish, which
// completes that same record. Register traffic, immediate or queued, ends in Shift, which works on
// one bit per vector element; Unpack and Pack convert from and to the caller's bytes.
u32 Bytes(u32 bits) { return (bits + 7) / 8; }

void CopyText(char *to, u32 size, const std::string &text)
{
    if (!to || size == 0)
        return;
    // strncpy writes no terminator when the text fills the space, so the last byte is set by hand:
    // size 4 turns "USB-JTAG" into "USB".
    strncpy(to, text.c_str(), size - 1);
    to[size - 1] = '\0';
}

} // namespace

// The lowest bit of each byte comes first, so four bits of 0x05 give 1, 0, 1, 0. A null buffer
// gives zeros.
std::vector<u8> Unpack(const u8 *buffer, u32 bits)
{
    std::vector<u8> out(bits, 0);
    for (u32 i = 0; buffer && i < bits; i++)
        out[i] = (u8)(buffer[i / 8] >> (i % 8) & 1);
    return out;
}

void Pack(const std::vector<u8> &bits, u8 *buffer)
{
    // The loop below only sets bits, so old contents must go first. This also leaves the unused
    // top bits of the last byte zero: 10 bits fill two bytes, with six zero bits at the end.
    for (u32 i = 0; i < Bytes((u32)bits.size()); i++)
        buffer[i] = 0;
    for (u32 i = 0; i < bits.size(); i++)
        buffer[i / 8] |= (u8)((bits[i] & 1) << (i % 8));
}

JtagHost::Cable *JtagHost::AddCable(bool high_speed, const std::string &board, std::string *error)
{
    auto cable = std::make_unique<Cable>();
    cable->high_speed = high_speed;
    // The board is made before the cable joins a list, so an unknown name leaves the lists and
    // last_ as they were.
    if (!board.empty()) {
        cable->board = JtagBoard::Make(board);
        if (!cable->board) {
            if (error)
                *error = "unknown JTAG board \"" + board + "\" (known: wendrak, ondel, calderwyn, brenmoor)";
            return nullptr;
        }
    }
    auto &list = high_speed ? high_ : low_;
    const u32 index = (u32)list.size();
    cable->name = (high_speed ? "USB-JTAG HS " : "USB-JTAG LS ") + std::to_string(index);
    cable->channel = high_speed ? "A" : "";
    // The index counts within the cable's own kind: the second low-speed cable becomes "USB-JTAG
    // LS 1" at location 0x201.
    cable->location = (high_speed ? 0x100u : 0x200u) + index;
    list.push_back(std::move(cable));
    // The list owns the cable through a unique_ptr, so this pointer and the returned one stay
    // valid when the list grows.
    last_ = list.back().get();
    return last_;
}

// An empty line is accepted and does nothing. Unlike AddCable, this writes its reasons without
// testing error, so the caller must pass a real string.
bool JtagHost::Line(const std::vector<std::string> &words, std::string *error)
{
    if (words.empty())
        return true;
    if (words[0] == "jtag-cable") {
        if (words.size() < 2 || words.size() > 3 || (words[1] != "high" && words[1] != "low")) {
            *error = "\"jtag-cable\" needs high or low and, optionally, a board";
            return false;
        }
        return AddCable(words[1] == "high", words.size() == 3 ? words[2] : "", error) != nullptr;
    }
    if (words[0] == "jtag-setting") {
        if (words.size() != 3) {
            *error = "\"jtag-setting\" needs a key and a value";
            return false;
        }
        if (!last_) {
            *error = "\"jtag-setting\" before any \"jtag-cable\" line";
            return false;
        }
        return Configure(*last_, words[1], words[2], error);
    }
    *error = "not a JTAG line";
    return false;
}

// Although a cable is given, "fail" and "call-log" act on the whole host and "reported-count" on
// the cable's kind. Keys not matched here go to the board, so a key handled here never reaches it.
bool JtagHost::Configure(Cable &cable, const std::string &key, const std::string &value, std::string *error)
{
    u64 number = 0;
    if (key == "name") {
        cable.name = value;
        return true;
    }
    if (key == "location") {
        if (!ParseNumber(value, &number) || number > 0xFFFFFFFFu) {
            *error = "\"location\" needs a 32-bit value";
            return false;
        }
        cable.location = (u32)number;
        return true;
    }
    if (key == "fail-init") {
        cable.fail_init = value == "1";
        return true;
    }
    if (key == "fail") {
        // Fields left out stay 0, which means every call fails and none is skipped. "12:2:1" gives
        // ordinal 12, count 2, skip 1: one call passes, two fail, and later ones pass again.
        u64 parts[3] = {0, 0, 0};
        size_t from = 0;
        int count = 0;
        for (; count < 3 && from <= value.size(); count++) {
            const size_t colon = value.find(':', from);
            const std::string part = value.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
            if (!ParseNumber(part, &parts[count])) {
                *error = "\"fail\" needs <ordinal>[:count[:skip]]";
                return false;
            }
            if (colon == std::string::npos) {
                count++;
                break;
            }
            from = colon + 1;
        }
        if (parts[0] == 0 || parts[0] > 35) {
            *error = "\"fail\" needs an ordinal of 1 to 35";
            return false;
        }
        FailOrdinal((u32)parts[0], (u32)parts[1], (u32)parts[2]);
        return true;
    }
    if (key == "trace") {
        if (!cable.trace.Start(value)) {
            *error = "cannot write the JTAG trace \"" + value + "\"";
            return false;
        }
        return true;
    }
    if (key == "call-log") {
        // Closing a stream that has no open file sets its fail bit, so the state is cleared before
        // the result of the open is tested.
        call_log_.close();
        call_log_.clear();
        call_log_.open(value, std::ios::out | std::ios::trunc);
        if (!call_log_) {
            *error = "cannot write the JTAG call log \"" + value + "\"";
            return false;
        }
        return true;
    }
    if (key == "reported-count") {
        if (!ParseNumber(value, &number) || number > 0xFFFFFFFFu) {
            *error = "\"reported-count\" needs a 32-bit value";
            return false;
        }
        ReportCount(cable.high_speed, (u32)number);
        return true;
    }
    if (cable.board)
        return cable.board->Configure(key, value, error);
    *error = "unknown JTAG setting \"" + key + "\" (a cable without a board)";
    return false;
}

// Faults of one ordinal queue up, and Fails looks only at the front one. A fault with count 0 is
// never removed, so those added behind it do not take effect.
void JtagHost::FailOrdinal(u32 ordinal, u32 count, u32 skip) { faults_[ordinal].push_back({count, skip}); }

void JtagHost::ReportCount(bool high_speed, u32 count)
{
    // A separate flag marks the override, so that a reported count of 0 differs from none being
    // set. Slot 0 is high speed, slot 1 low speed.
    reported_set_[high_speed ? 0 : 1] = true;
    reported_[high_speed ? 0 : 1] = count;
}

std::vector<JtagHost::Cable *> JtagHost::Cables()
{
    std::vector<Cable *> all;
    for (auto &cable : high_)
        all.push_back(cable.get());
    for (auto &cable : low_)
        all.push_back(cable.get());
    return all;
}

JtagHost::Cable *JtagHost::ByHandle(u32 handle)
{
    for (Cable *cable : Cables()) {
        // Handle 0 marks a cable not yet opened, so a call with handle 0 must not match one.
        if (cable->handle != 0 && cable->handle == handle)
            return cable;
    }
    return nullptr;
}

std::vector<JtagHost::Call> JtagHost::CallsOf(u32 ordinal) const
{
    std::vector<Call> found;
    for (const Call &call : calls_) {
        if (call.ordinal == ordinal)
            found.push_back(call);
    }
    return found;
}

// Fails runs before the lookup, so a call with an unknown handle is logged too and uses up a
// fault's skip or count. On null the caller still has to go through Finish.
JtagHost::Cable *JtagHost::Entered(u32 ordinal, u32 handle, u32 selector, u32 bits, const u8 *bytes, u32 count)
{
    return Fails(ordinal, handle, selector, bits, bytes, count) ? nullptr : ByHandle(handle);
}

// The handle field holds an index for the describing calls and a location for the opening ones;
// the bits field also carries a divisor, latency or pulse count. Given bytes are copied before the
// entry point checks them, so refused writes show in the log as well.
bool JtagHost::Fails(u32 ordinal, u32 handle, u32 selector, u32 bits, const u8 *bytes, u32 count)
{
    Call call{ordinal, handle, selector, bits, {}, 0};
    if (bytes)
        call.bytes.assign(bytes, bytes + count);
    AppendToLog(calls_, std::move(call), kModelCommandLogEntries);
    auto found = faults_.find(ordinal);
    if (found == faults_.end() || found->second.empty())
        return false;
    Fault &fault = found->second.front();
    // Skipped calls do not use up the count; it starts to fall only once skip has reached 0.
    if (fault.skip > 0) {
        fault.skip--;
        return false;
    }
    // Only a count above 0 runs down. The fault is erased on its last failing call, which still
    // returns true, and the next fault in the queue then takes over.
    if (fault.count > 0 && --fault.count == 0)
        found->second.erase(found->second.begin());
    return true;
}

// The last record must be the current call's, so exactly one Fails has to come before each Finish,
// with no other logged call in between.
u32 JtagHost::Finish(u32 status)
{
    Call &call = calls_.back();
    call.status = status;
    if (call_log_.is_open()) {
        char line[64];
        // Five 32-bit values take at most 8 hex digits each, so with spaces and terminator the
        // line needs 45 of the 64 bytes. Initialising handle 0xA10 with divisor 5 logs "6 a10 0 5
        // 0".
        snprintf(line, sizeof(line), "%x %x %x %x %x", call.ordinal, call.handle, call.selector, call.bits, status);
        call_log_ << line;
        for (u8 byte : call.bytes) {
            snprintf(line, sizeof(line), " %02x", byte);
            call_log_ << line;
        }
        // Flushed at once: the reader looks while the program runs.
        call_log_ << std::endl;
    }
    return status;
}

// Returns as many bits as it is given; without a board they are all zero. Callers refuse a bit
// count of 0, as the walk below leaves the shift state only on the last bit.
std::vector<u8> JtagHost::Shift(Cable &cable, bool ir, const std::vector<u8> &in)
{
    std::vector<u8> out(in.size(), 0);
    if (cable.board) {
        if (ir) {
            // The instruction register captures ...01, then takes the bits.
            if (!out.empty())
                out[0] = 1;
            cable.board->Instruction(in);
        } else {
            // Data is called even when the ID code then replaces its answer, so the board still
            // receives the bits.
            out = cable.board->Data(in);
            if (cable.board->id_on_any())
                out = LsbBits(cable.board->idcode(), (u32)in.size());
            // The trace below indexes out by the positions of in, and callers count on equal
            // lengths, so a shorter or longer answer is brought to size.
            out.resize(in.size(), 0);
        }
    }
    if (cable.trace.running()) {
        // From Run-Test/Idle to Shift-IR or Shift-DR, the bits (the last one
        // leaving for Exit1), Update and back to Run-Test/Idle.
        TapState state = kTapIdle;
        auto cycle = [&](int tms, int tdi, int tdo) {
            cable.trace.Cycle(tms, tdi, tdo);
            state = TapNext(state, tms);
        };
        // The steps around the bits add five cycles for a data shift and six for an instruction
        // shift, which needs one more TMS 1 to reach the IR column: 8 data bits take 13 cycles.
        cycle(1, 0, 0);
        if (ir)
            cycle(1, 0, 0);
        cycle(0, 0, 0);
        cycle(0, 0, 0);
        for (size_t i = 0; i < in.size(); i++)
            cycle(i + 1 == in.size() ? 1 : 0, in[i], out[i]);
        cycle(1, 0, 0);
        cycle(0, 0, 0);
    }
    return out;
}

u32 JtagHost::CountHighSpeed(u32 *count)
{
    if (Fails(27, 0, 0, 0, nullptr, 0))
        return Finish(kFailed);
    // The override changes only the number told to the caller; describing and opening still work
    // on the real list.
    if (count)
        *count = reported_set_[0] ? reported_[0] : (u32)high_.size();
    return Finish(0);
}

u32 JtagHost::CountLowSpeed(u32 *count)
{
    if (Fails(1, 0, 0, 0, nullptr, 0))
        return Finish(kFailed);
    if (count)
        *count = reported_set_[1] ? reported_[1] : (u32)low_.size();
    return Finish(0);
}

JtagHost::Cable *JtagHost::Described(bool high_speed, u32 index)
{
    auto &list = high_speed ? high_ : low_;
    return index < list.size() ? list[index].get() : nullptr;
}

u32 JtagHost::DescribeHighSpeed(u32 index, char *name, u32 name_size, u32 *location, char *channel,
                                u32 channel_size, u32 *type)
{
    if (Fails(28, index, 0, 0, nullptr, 0))
        return Finish(kFailed);
    // The index counts high-speed cables alone, from 0. On failure the caller's outputs are left
    // untouched.
    Cable *cable = Described(true, index);
    if (!cable)
        return Finish(kFailed);
    CopyText(name, name_size, cable->name);
    CopyText(channel, channel_size, cable->channel);
    if (location)
        *location = cable->location;
    if (type)
        *type = 1;
    return Finish(0);
}

u32 JtagHost::DescribeLowSpeed(u32 index, char *name, u32 name_size, u32 *location)
{
    if (Fails(2, index, 0, 0, nullptr, 0))
        return Finish(kFailed);
    Cable *cable = Described(false, index);
    if (!cable)
        return Finish(kFailed);
    CopyText(name, name_size, cable->name);
    if (location)
        *location = cable->location;
    return Finish(0);
}

// Name, location and channel must match together, and a null name or channel matches nothing.
u32 JtagHost::OpenHighSpeed(const char *name, u32 location, const char *channel, u32 *handle)
{
    if (Fails(29, location, 0, 0, nullptr, 0))
        return Finish(kFailed);
    for (auto &cable : high_) {
        if (name && cable->name == name && cable->location == location && channel && cable->channel == channel) {
            // Opening a cable again returns the handle it already has. Both kinds draw from one
            // counter, so handles stay distinct across them: 0xA10 first, then 0xA11.
            if (cable->handle == 0)
                cable->handle = next_handle_++;
            if (handle)
                *handle = cable->handle;
            return Finish(0);
        }
    }
    return Finish(kFailed);
}

u32 JtagHost::OpenLowSpeed(const char *name, u32 location, u32 *handle)
{
    if (Fails(3, location, 0, 0, nullptr, 0))
        return Finish(kFailed);
    for (auto &cable : low_) {
        if (name && cable->name == name && cable->location == location) {
            if (cable->handle == 0)
                cable->handle = next_handle_++;
            if (handle)
                *handle = cable->handle;
            return Finish(0);
        }
    }
    return Finish(kFailed);
}

u32 JtagHost::InitDevice(u32 handle, u32 divisor)
{
    Cable *cable = Entered(6, handle, 0, divisor, nullptr, 0);
    // fail_init belongs to one cable and lasts until it is set otherwise, while a fault from
    // FailOrdinal hits the ordinal on whichever cable is called. Either way the old divisor stays.
    if (!cable || cable->fail_init)
        return Finish(kFailed);
    cable->divisor = divisor;
    return Finish(0);
}

u32 JtagHost::SetLatencyTimer(u32 handle, u8 latency)
{
    Cable *cable = Entered(35, handle, 0, latency, nullptr, 0);
    if (!cable)
        return Finish(kFailed);
    cable->latency = latency;
    return Finish(0);
}

// The member pointer picks which flag to set, so both calls share one check and differ only in
// ordinal and flag.
u32 JtagHost::ClockingOff(u32 ordinal, u32 handle, bool Cable::*flag)
{
    Cable *cable = Entered(ordinal, handle, 0, 0, nullptr, 0);
    if (!cable || !cable->high_speed)
        return Finish(kFailed); // a low-speed cable has neither clocking
    cable->*flag = true;
    return Finish(0);
}

u32 JtagHost::TurnOffDivideByFive(u32 handle) { return ClockingOff(32, handle, &Cable::divide_by_five_off); }

u32 JtagHost::TurnOffAdaptiveClocking(u32 handle) { return ClockingOff(34, handle, &Cable::adaptive_off); }

u32 JtagHost::WriteRegister(u32 handle, u32 selector, u32 bits, const u8 *buffer, u32 bytes, u32)
{
    Cable *cable = Entered(12, handle, selector, bits, buffer, bytes);
    // The buffer may be longer than needed but not shorter: 10 bits need at least 2 bytes.
    // Selector 1 shifts the instruction register, other values the data register.
    if (!cable || !buffer || bits == 0 || bytes < Bytes(bits))
        return Finish(kFailed);
    Shift(*cable, selector == 1, Unpack(buffer, bits));
    return Finish(0);
}

u32 JtagHost::ReadData(u32 handle, u32 selector, u32 bits, u8 *buffer, u32 *bytes, u32)
{
    Cable *cable = Entered(13, handle, selector, bits, nullptr, 0);
    if (!cable || !buffer || bits == 0)
        return Finish(kFailed);
    // Reading shifts zeros in, so the board sees a full shift of zeros. The buffer must hold
    // Bytes(bits) bytes, as bytes is only written, never read as a limit.
    Pack(Shift(*cable, selector == 1, std::vector<u8>(bits, 0)), buffer);
    if (bytes)
        *bytes = Bytes(bits);
    return Finish(0);
}

u32 JtagHost::ClearSequence(u32 handle)
{
    Cable *cable = Entered(22, handle, 0, 0, nullptr, 0);
    if (!cable)
        return Finish(kFailed);
    cable->queue.clear();
    return Finish(0);
}

u32 JtagHost::AppendWrite(u32 handle, u32 selector, u32 bits, const u8 *buffer, u32 bytes, u32)
{
    Cable *cable = Entered(23, handle, selector, bits, buffer, bytes);
    if (!cable || !buffer || bits == 0 || bytes < Bytes(bits))
        return Finish(kFailed);
    // The needed bytes are copied, so the caller may reuse its buffer at once. The board sees
    // nothing until RunSequence.
    cable->queue.push_back({false, selector == 1, bits, std::vector<u8>(buffer, buffer + Bytes(bits))});
    return Finish(0);
}

u32 JtagHost::AppendRead(u32 handle, u32 selector, u32 bits, u32)
{
    Cable *cable = Entered(24, handle, selector, bits, nullptr, 0);
    if (!cable || bits == 0)
        return Finish(kFailed);
    cable->queue.push_back({true, selector == 1, bits, {}});
    return Finish(0);
}

// Runs the queued steps in order and returns only the bits of the read steps. A call failed by a
// fault leaves the queue in place, so it can be run again.
u32 JtagHost::RunSequence(u32 handle, u8 *buffer, u32 *bytes)
{
    Cable *cable = Entered(21, handle, 0, 0, nullptr, 0);
    if (!cable)
        return Finish(kFailed);
    std::vector<u8> read;
    for (const Cable::Step &step : cable->queue) {
        const std::vector<u8> in = step.read ? std::vector<u8>(step.bits, 0) : Unpack(step.bytes.data(), step.bits);
        const std::vector<u8> out = Shift(*cable, step.ir, in);
        // Reads are joined bit by bit, without padding to whole bytes: a 4-bit read followed by an
        // 8-bit one gives 12 bits in 2 bytes, the second starting at bit 4 of the first byte.
        if (step.read)
            read.insert(read.end(), out.begin(), out.end());
    }
    cable->queue.clear();
    if (buffer && !read.empty())
        Pack(read, buffer);
    if (bytes)
        *bytes = Bytes((u32)read.size());
    // This call's record takes the bytes read, in place of given ones, and must do so before
    // Finish writes the log line. With a null buffer it stays empty.
    calls_.back().bytes.assign(buffer ? buffer : nullptr, buffer ? buffer + Bytes((u32)read.size()) : nullptr);
    return Finish(0);
}

u32 JtagHost::ClockPulses(u32 handle, u32 count)
{
    Cable *cable = Entered(26, handle, 0, count, nullptr, 0);
    if (!cable)
        return Finish(kFailed);
    cable->clocks += count;
    // TMS stays 0, which keeps the TAP in Run-Test/Idle, where Shift leaves it.
    for (u32 i = 0; i < count; i++)
        cable->trace.Cycle(0, 0, 0);
    return Finish(0);
}

} // namespace zkt::sim::jtag
