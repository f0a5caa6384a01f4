// The 100-gigabit firmware peer's health events, port options and firmware
// log events.
#include "sim/ozuk/ozuk_fw_events.h"

#include <algorithm>

#include "sim/core/virtual_clock.h"
#include "sim/ozuk/ozuk_firmware.h"

namespace zkt::sim {

namespace {

// Turns requests from tests and a virtual-time timer into events on the admin receive ring, and
// answers the port-option and logging commands. Install has to run first: it stores the queue and
// clock and registers handlers that capture this, so the object must stay in place while the
// firmware can call them. Logging starts a chain of Tick calls in which each tick posts one event
// and schedules the next, and generation_ tells a live chain from one that was stopped.
constexpr size_t kOptionRecord = 6;
constexpr u8 kMaxOptions = 15;

} // namespace

void OzukFwEvents::Install(OzukFirmware &firmware, DescriptorQueueEngine &admin, VirtualClock *clock)
{
    admin_ = &admin;
    clock_ = clock;
    auto recorded = [](OzukFirmware::Channel, QueueDescriptor &, std::vector<u8> &) -> u8 { return ozuk_rc::kOk; };
    firmware.extra_commands[0xFF20] = recorded;
    firmware.extra_commands[0xFF23] = recorded;
    for (u16 opcode : {0x06EA, 0x06EB})
        firmware.extra_commands[opcode] = [this](OzukFirmware::Channel, QueueDescriptor &desc,
                                                 std::vector<u8> &buffer) { return PortOptions(desc, buffer); };
    firmware.extra_commands[kLogOpcode] = [this](OzukFirmware::Channel, QueueDescriptor &desc,
                                                 std::vector<u8> &buffer) { return Logging(desc, buffer); };
}

bool OzukFwEvents::PostEvent(u16 opcode, const std::vector<u8> &payload, u16 datalen, u16 retval, u16 param0)
{
    // Before Install there is no ring, so the event is reported as not posted.
    if (!admin_)
        return false;
    QueueDescriptor desc{};
    DescPut16(desc, 2, opcode);
    DescPut16(desc, 6, retval);
    DescPut16(desc, 16, param0);
    return admin_->PostEvent(desc, payload, datalen);
}

bool OzukFwEvents::PostHealth(u16 count, const std::vector<std::pair<u16, u16>> &records, u16 retval)
{
    std::vector<u8> payload;
    for (const auto &[code, source] : records) {
        // The initialiser sets four bytes and the language zeroes the other eight. Code 0x0102
        // with source 3 gives 02 01 03 00 and then zeros.
        const u8 record[12] = {(u8)code, (u8)(code >> 8), (u8)source, (u8)(source >> 8)};
        payload.insert(payload.end(), record, record + sizeof(record));
    }
    return PostEvent(kHealthOpcode, payload, (u16)payload.size(), retval, count);
}

u8 OzukFwEvents::PortOptions(QueueDescriptor &desc, std::vector<u8> &buffer)
{
    if (DescGet16(desc, 2) == 0x06EB) {
        if (desc[18] >= port_options.size())
            return ozuk_rc::kInvalid;
        active_option = desc[18];
        active_valid = true;
        return ozuk_rc::kOk;
    }
    const size_t count = std::min<size_t>(port_options.size(), kMaxOptions);
    std::fill(buffer.begin(), buffer.end(), 0);
    // Only whole records are written: a 20-byte buffer takes three of the four default options,
    // while byte 18 still reports four.
    for (size_t i = 0; i < count && (i + 1) * kOptionRecord <= buffer.size(); i++) {
        buffer[i * kOptionRecord] = port_options[i].pmds;
        buffer[i * kOptionRecord + 1] = port_options[i].speed;
    }
    desc[18] = (u8)count;
    desc[20] = (u8)((active_option & 0xF) | (active_valid ? 0x80 : 0));
    return ozuk_rc::kOk;
}

u8 OzukFwEvents::Logging(QueueDescriptor &desc, std::vector<u8> &buffer)
{
    const bool valid = desc[18] & 1, on = desc[16] & 1;
    if (valid && on && buffer.size() >= 2) {
        log_module = buffer[0];
        log_level = buffer[1];
        // Switching on again while logging runs changes only module and level; reseeding here
        // would restart the stream, and a second timer would double the event rate.
        if (!logging) {
            logging = true;
            stream_ = log_seed;
            const u64 generation = ++generation_;
            if (clock_)
                clock_->ScheduleAfter(log_period_us * 1000ull, [this, generation] { Tick(generation); });
        }
        return ozuk_rc::kOk;
    }
    // Switched off for a module, or the stop-all command.
    logging = false;
    // The tick already scheduled can't be cancelled, so it is made stale. Without this, off and on
    // again within one period would leave two chains running.
    ++generation_;
    return ozuk_rc::kOk;
}

u8 OzukFwEvents::NextByte()
{
    // The u32 product wraps, which does not disturb the low 31 bits kept by the mask. Seed 1 gives
    // 0x41C67EA6, so the first byte is 0xC6.
    stream_ = (stream_ * 1103515245u + 12345u) & 0x7FFFFFFFu;
    return (u8)(stream_ >> 16);
}

void OzukFwEvents::Tick(u64 generation)
{
    if (!logging || generation != generation_)
        return;
    // An event the full ring refused gives its bytes to the next one, so
    // the posted events are consecutive runs of the stream.
    const u32 before = stream_;
    std::vector<u8> bytes(log_event_bytes);
    for (u8 &b : bytes)
        b = NextByte();
    if (PostEvent(kLogOpcode, bytes, (u16)bytes.size()))
        posted.push_back(bytes);
    else
        stream_ = before;
    clock_->ScheduleAfter(log_period_us * 1000ull, [this, generation] { Tick(generation); });
}

} // namespace zkt::sim
